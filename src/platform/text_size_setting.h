// The stored text size ("plaza.textSize") and its one change signal. Every writer goes
// through store(), so open screens can follow the size live.
#pragma once

#include <QObject>
#include <QString>

class PlazaTextSizeSetting : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "plaza.textSize";

    static PlazaTextSizeSetting& instance();

    // The stored text ("standard" when none).
    QString text() const;
    // Stores the text; changed() follows when it differs from the stored one.
    void store(const QString& raw);

signals:
    void changed(const QString& raw);

private:
    using QObject::QObject;
};
