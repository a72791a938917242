#include "books/books_text.h"

#include "money/money_text.h"

QString plazaBooksMoney(qint64 cents) { return plazaMoneyText(cents); }
