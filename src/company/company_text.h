// Small texts and counts of the company pages.
#pragma once

#include <QString>

namespace PlazaCompanyText {

// The banner of a write the service accepted whose reload then failed.
QString refreshFailed(bool account, const QString& description);

}  // namespace PlazaCompanyText
