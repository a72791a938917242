/*
 * Draws a round avatar from nothing but a name. The widget stores the name and hands it to the
 * static paint(), which asks tint() for the colour and initials() for the letters, so code that
 * paints its own items gets the same picture without a widget.
 */
#include "design/contact_avatar.h"

#include <QCryptographicHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

NativeContactAvatar::NativeContactAvatar(const QString& name, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(name);
}

void NativeContactAvatar::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    setAccessibleName(name);
    update();
}

QString NativeContactAvatar::initials(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // The first user-perceived character, so an accented or astral letter stays whole.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words[i]);
        const qsizetype end = finder.toNextBoundary();
        // "ada maria lovelace" gives "AM"; a blank name gives no letters and leaves a plain disc.
        out += words[i].left(end < 0 ? words[i].size() : end).toUpper();
    }
    return out;
}

QColor NativeContactAvatar::tint(const QString& name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    // The first two digest bytes form a 16-bit number: 2 and 0 make 512, so hue 152. The quint8
    // casts matter where char is signed, since a negative byte would spoil the hue.
    const int hue = (quint8(digest[0]) << 8 | quint8(digest[1])) % 360;
    return QColor::fromHsl(hue, 150, 120);
}

void NativeContactAvatar::paint(QPainter& painter, const QRectF& rect, const QString& name) {
    // The painter belongs to the caller, so its font, pen, brush and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = tint(name);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base.darker(112));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(rect);
    QFont font = painter.font();
    // A 40 pixel disc gets 15 pixel letters; the floor of 1 is there because Qt refuses a pixel
    // size of zero.
    font.setPixelSize(qMax(1, int(rect.height() * 0.38)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, initials(name));
    painter.restore();
}

void NativeContactAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), m_name);
}
