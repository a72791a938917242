#include "books/books_text.h"

QString plazaBooksMoney(qint64 cents) {
    // Written from the integer's digits: "$1,234.50", "-$0.05".
    const bool negative = cents < 0;
    quint64 m = negative ? quint64(0) - quint64(cents) : quint64(cents);
    char16_t buf[40];
    int i = 40;
    buf[--i] = char16_t(u'0' + m % 10);
    m /= 10;
    buf[--i] = char16_t(u'0' + m % 10);
    m /= 10;
    buf[--i] = u'.';
    int digits = 0;
    do {
        if (digits && digits % 3 == 0) buf[--i] = u',';
        buf[--i] = char16_t(u'0' + m % 10);
        m /= 10;
        ++digits;
    } while (m);
    buf[--i] = u'$';
    if (negative) buf[--i] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + i), 40 - i);
}
