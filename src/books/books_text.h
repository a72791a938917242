// How the Books desk writes money: the money library's US dollars from integer cents in the
// user's locale.
#pragma once

#include <QString>

QString plazaBooksMoney(qint64 cents);
