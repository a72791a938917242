// Small texts and counts of the company pages.
#pragma once

#include <QString>

namespace PlazaCompanyText {

// Characters as a reader counts them (grapheme clusters).
int graphemes(const QString& text);

// The banner of a write the service accepted whose reload then failed.
QString refreshFailed(bool account, const QString& description);

}  // namespace PlazaCompanyText
