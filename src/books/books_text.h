// How the Books desk writes money: US dollars from integer cents in the user's locale.
#pragma once

#include <QString>

QString plazaBooksMoney(qint64 cents);
