// Small texts and counts of the company pages.
#pragma once

#include <QString>

namespace PlazaCompanyText {

// What a write reloads after the service accepted it.
enum class Reloaded { account, team, connection };
// The banner of a write the service accepted whose reload then failed.
QString refreshFailed(Reloaded what, const QString& description);

}  // namespace PlazaCompanyText
