// Cards and list rows: one corner, border, shadow and hover feedback for the whole client.
//
// Each comes twice: as a container widget (put content in its layout) and as a static
// painter for item delegates that draw rows and cards themselves.
#pragma once

#include "design/tokens.h"

#include <QWidget>

class QVariantAnimation;

// Room around a card for its shadow; a card's content sits inside these margins.
inline constexpr QMargins kPlazaCardShadowMargins{4, 3, 4, 8};

// The interactive card: selectable, with hover feedback (border and shadow ease in and
// out over 0.12 s). Emits clicked() when pressed and released inside its rounded shape.
class PlazaCardChrome : public QWidget {
    Q_OBJECT
public:
    explicit PlazaCardChrome(bool selected = false, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovering; }
    // The content padding inside the card (the shadow margins come on top).
    void setPadding(int padding);

    // Draws a card into `card` (the shadow spills outside it). `hover` runs from 0 (at
    // rest) to 1 (hovered) so animations can pass the values in between.
    static void paint(QPainter* painter, const QRectF& card, bool selected, qreal hover);
    // The card's rectangle inside a widget or item rectangle.
    static QRectF cardRect(const QRectF& outer);
    // What a click or Return does (a screen reader's press).
    Q_INVOKABLE void press() { emit clicked(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovering(bool on);
    bool m_selected;
    bool m_hovering = false;
    bool m_pressed = false;
    qreal m_hover = 0;
    QVariantAnimation* m_animation;
};

// The static card with a caller-chosen corner radius (no hover feedback).
class PlazaCardSurface : public QWidget {
    Q_OBJECT
public:
    explicit PlazaCardSurface(qreal radius = 10, QWidget* parent = nullptr);
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    void setPadding(int padding);

    static void paint(QPainter* painter, const QRectF& card, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

// The hover and selection background of a list row: brandSoft when selected, the accent
// wash while hovered, clear otherwise; the whole rounded area takes hover and clicks.
class PlazaRowHighlight : public QWidget {
    Q_OBJECT
public:
    explicit PlazaRowHighlight(bool selected = false, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovering; }

    static PlazaColor fill(bool selected, bool hovered);
    static void paint(QPainter* painter, const QRectF& row, bool selected, bool hovered);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_selected;
    bool m_hovering = false;
};
