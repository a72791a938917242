// Small texts and counts of the company pages.
#pragma once

#include <QString>

namespace PlazaCompanyText {

// What a write reloads after the service accepted it.
enum class Reloaded { account, team, connection };
// The banner of a write the service accepted whose reload then failed.
QString refreshFailed(Reloaded what, const QString& description);

// The lists' search: `text` contains `search` ignoring letter case by the rules of the user's
// locale (in Turkish "i" matches "İ", not "I"; "ß" matches "SS"); `search` is used as typed.
bool containsIgnoringCase(const QString& text, const QString& search);

}  // namespace PlazaCompanyText
