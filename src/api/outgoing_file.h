// A file the user attaches to a chat message or a mail: its name and its bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct PlazaOutgoingFile {
    QString name;
    QByteArray data;
};
