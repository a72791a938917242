#include "company/company_text.h"

namespace PlazaCompanyText {

QString refreshFailed(bool account, const QString& description) {
    return (account ? QStringLiteral("Your account could not refresh: ") : QStringLiteral("The list could not refresh: ")) +
           description;
}

}  // namespace PlazaCompanyText
