#include "design/plain_text.h"

#include <QTextDocument>

QString plaza::ui::plainToolTip(const QString& text) {
    // Text Qt would show as written stays as it is; only what would be read as markup is wrapped.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString plaza::ui::literalText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }
