#include "books/books_text.h"

#include "books/books_rules.h"

QString plazaBooksMoney(qint64 cents) {
    const QString plain = PlazaBooksValues::dollarsText(cents < 0 ? -cents : cents);
    QString whole = plain.left(plain.indexOf(u'.'));
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + plain.mid(plain.indexOf(u'.'));
}
