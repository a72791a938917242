/*
 * Builds the banner text for a reload that failed after its write succeeded, and matches list
 * searches in the capitals of the user's locale.
 */
#include "company/company_text.h"

#include <QLocale>

namespace PlazaCompanyText {

QString refreshFailed(Reloaded what, const QString& description) {
    switch (what) {
    case Reloaded::account: return QStringLiteral("Done, but your account could not refresh: ") + description;
    case Reloaded::team: return QStringLiteral("Done, but the team list could not refresh: ") + description;
    case Reloaded::connection: return QStringLiteral("Done, but the connection status could not refresh: ") + description;
    }
    // Reached only by a value outside the enumerators; the description then stands alone.
    return description;
}

bool containsIgnoringCase(const QString& text, const QString& search) {
    if (search.isEmpty()) return true;
    const QLocale locale;
    // Compared in the locale's capitals, where "ß" and "SS" meet.
    return locale.toUpper(text).contains(locale.toUpper(search));
}

}  // namespace PlazaCompanyText
