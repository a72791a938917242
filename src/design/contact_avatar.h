// NativeContactAvatar: a round avatar with the initials of the first two words of a name in
// white, over a top-to-bottom gradient of a tint derived from the name (the same name always
// gets the same tint). Drawn by the CRM cards, the calls page and the customer profile.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class NativeContactAvatar : public QWidget {
    Q_OBJECT
public:
    NativeContactAvatar(const QString& name, int size, QWidget* parent = nullptr);
    void setName(const QString& name);
    const QString& name() const { return m_name; }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // Up to two initials: the first letter of each of the first two words, upper-cased.
    static QString initials(const QString& name);
    // The gradient's base tint of a name.
    static QColor tint(const QString& name);
    static void paint(QPainter& painter, const QRectF& rect, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_size;
};
