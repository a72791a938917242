#include "company/company_text.h"

namespace PlazaCompanyText {

QString refreshFailed(Reloaded what, const QString& description) {
    switch (what) {
    case Reloaded::account: return QStringLiteral("Done, but your account could not refresh: ") + description;
    case Reloaded::team: return QStringLiteral("Done, but the team list could not refresh: ") + description;
    case Reloaded::connection: return QStringLiteral("Done, but the connection status could not refresh: ") + description;
    }
    return description;
}

}  // namespace PlazaCompanyText
