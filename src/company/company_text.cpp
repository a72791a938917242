#include "company/company_text.h"

#include <QTextBoundaryFinder>

namespace PlazaCompanyText {

int graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

QString refreshFailed(bool account, const QString& description) {
    return (account ? QStringLiteral("Your account could not refresh: ") : QStringLiteral("The list could not refresh: ")) +
           description;
}

}  // namespace PlazaCompanyText
