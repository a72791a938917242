// The round avatars several screens draw: the agent's (QuillAvatar), a person's or a room's
// initials on a colour picked from a key (MessagesAvatar), and a contact's initials on a tint
// picked from the name (NativeContactAvatar). All are decorative: hidden from accessibility.
#pragma once

#include <QColor>
#include <QImage>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class PlazaCancellation;
class QPainter;

// The agent's picture: the resource ":/QuillAvatar.png", else the application's icon, on the
// card colour, clipped to a circle with a thin border.
class QuillAvatar : public QWidget {
    Q_OBJECT
public:
    explicit QuillAvatar(int size, QWidget* parent = nullptr);
    // The picture, loaded once per process (may be null).
    static const QImage& image();
    // Draws the avatar into `circle` (a square); without a picture, a "Q" on the brand
    // gradient.
    static void paint(QPainter& painter, const QRectF& circle);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};

// The fill and initials of an avatar that read at 4.5:1 wherever the letters sit: in the dark
// appearance white initials on the fill deepened as far as needed, in the light one dark
// initials on the fill lightened as far as needed.
struct PlazaInitialsLook {
    QColor top;
    QColor bottom;
    QColor text;
    // A look for the gradient `top` to `bottom` in the given appearance.
    static PlazaInitialsLook readable(const QColor& top, const QColor& bottom, bool dark);
    // The contrast ratio of two colours (1 to 21), by their relative luminance.
    static double contrast(const QColor& a, const QColor& b);
};

class MessagesAvatar : public QWidget {
    Q_OBJECT
public:
    // `key` picks the colour (the name when empty); a photo address is loaded over https and
    // shown once it arrives, the initials until then and when it fails.
    MessagesAvatar(const QString& name, const QString& key, const QUrl& photoURL, int size, QWidget* parent = nullptr);
    ~MessagesAvatar() override;

    // The palette index of a key: djb2 over its code points, modulo 9.
    static int paletteIndex(const QString& key);
    // The top and bottom colours of a key's gradient.
    static QPair<QColor, QColor> gradient(const QString& key);
    // The key's gradient and initials as drawn in the current appearance.
    static PlazaInitialsLook look(const QString& key);
    static PlazaInitialsLook look(const QString& key, bool dark);

    bool hasPhoto() const { return !m_photo.isNull(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPhoto(const QUrl& url);

    QString m_name;
    QString m_key;
    int m_size;
    QImage m_photo;
    PlazaCancellation* m_photoFetch = nullptr;  // ends the photo's exchange with the avatar
};

class NativeContactAvatar : public QWidget {
    Q_OBJECT
public:
    NativeContactAvatar(const QString& name, int size, QWidget* parent = nullptr);
    void setName(const QString& name);
    const QString& name() const { return m_name; }

    // The initials of the first two space-separated words; empty when the name gives none
    // (the avatar then shows a person symbol).
    static QString initials(const QString& name);
    // One of eight tints (red, orange, pink, purple, indigo, blue, teal, green), the same for
    // the same name.
    static QColor tint(const QString& name);
    // The name's fill and initials as drawn in the given appearance.
    static PlazaInitialsLook look(const QString& name, bool dark);
    // Draws the avatar of a name into a square (item delegates draw it without a widget).
    static void paint(QPainter& painter, const QRectF& square, const QString& name);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_size;
};
