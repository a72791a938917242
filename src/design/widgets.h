// Building blocks shared by the design components: themed plain-text labels, symbol
// views, the progress spinner, painting helpers and the accessibility of custom-painted
// widgets.
#pragma once

#include "design/tokens.h"

#include <QAccessible>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QVariantAnimation;

class QMenu;

namespace plaza::ui {

// Calls `f` now and after every appearance change while `owner` lives.
void onThemeChange(QObject* owner, std::function<void()> f);

// The width a single line of text needs, rounded up so elision never cuts it.
int textWidth(const QFont& font, const QString& text);

// The rounded rectangle every component draws (continuous corners are approximated by
// plain rounded corners).
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// A soft drop shadow under a rounded rectangle: colour, blur radius and vertical offset.
void paintShadow(QPainter* painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur, qreal dy);
// The same shadow under a box that is then filled with an opaque colour: what the box covers
// is left out, so only the band around it is blended (the same pixels, far fewer of them).
void paintShadowUnderOpaqueBox(QPainter* painter, const QRectF& box, qreal radius, const QColor& color, qreal blur,
                               qreal dy);
// Fills and strokes a rounded rectangle; the stroke lies inside the edge.
void paintRoundedBox(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& stroke,
                     qreal strokeWidth);
// The keyboard focus ring around a rounded rectangle.
void paintFocusRing(QPainter* painter, const QRectF& rect, qreal radius);

// The client's scroll bars on a scroll area: thin, without arrow buttons, a rounded thumb
// in the tokens' colours that follows a later change of appearance.
inline constexpr int kScrollBarWidth = 8;
void styleScrollBars(QAbstractScrollArea* area);

// The style sheet of text and choice fields (line and text edits, combo boxes and their lists)
// in the current appearance's tokens: a rounded outline, a 2-point accent outline with focus,
// and a drop-down arrow that reads in light and dark. Screens append rules for other controls
// and set it again on every appearance change.
QString fieldStyleSheet();

// Keeps the keyboard where the user worked across a write. A screen disables its controls while
// a write runs, and Qt hands the focus of a disabled control to the next one in the window's
// chain (often the sidebar); call hold() when the write starts and restore() when the screen has
// been redrawn after it. restore() gives the focus back to the same control when it is still
// there and enabled, else to the control with the same accessible name (a pane rebuilt in
// place), else to `fallback` when given; it does nothing when the user has meanwhile put the
// focus somewhere else inside `area`, or when the focus was not inside `area` to begin with.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* area) : m_area(area) {}
    ~FocusKeeper() { QObject::disconnect(m_watch); }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;
    void hold();
    void restore(QWidget* fallback = nullptr);

private:
    QPointer<QWidget> m_area;
    QPointer<QWidget> m_held;
    QString m_name;
    bool m_holding = false;
    bool m_userMoved = false;  // the user put the focus elsewhere while the write ran
    QMetaObject::Connection m_watch;
};

// What names a control across a rebuild of its pane: its accessible name, a button's title,
// else its object name.
QString focusKey(const QWidget* widget);

// Accessibility of custom-painted widgets. Installs (once) a factory that serves widgets
// marked by these calls with the given role, their accessible name (or, for combined
// elements, the texts of their labels), the selected state and a press action for
// buttons.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// One element that combines its children: screen readers read the children's texts as
// the element's name and do not enter it.
void setAccessibleCombined(QWidget* widget, QAccessible::Role role = QAccessible::StaticText);
// Decorative: hidden from accessibility.
void setAccessibleHidden(QWidget* widget);
// The selected trait (tabs, segments, swatches, rows).
void setAccessibleSelected(QWidget* widget, bool selected);
// The combined text of a widget's visible labels, in layout order.
QString combinedText(const QWidget* widget);
// A menu drawn from the tokens (the popover surface, a bordered box, rounded highlighted
// items), following the appearance.
void styleMenu(QMenu* menu);
// Opens `menu` without a loop of its own below `anchor`, kept inside the anchor's window: its
// trailing edge meets the anchor's when it would run past the window's right edge.
void popupBelow(QMenu* menu, QWidget* anchor);
// Screens of this class (and its subclasses) list, among their accessible children, the menu
// that they or one of their controls have open: Qt lists a popup window under no window, so a
// screen reader walking the window would not find it. Installed once per class.
void listOpenMenusUnder(const QMetaObject& screen);

}  // namespace plaza::ui

// A label that always shows plain text, in a typeface token and a colour token that
// follows the appearance. Optional single-line fitting: the text shrinks down to a
// minimum scale, then is cut with an ellipsis.
class PlazaLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlazaLabel(const QString& text = {}, const QFont& font = PlazaTokens::Typeface::body(),
                        const PlazaColor& color = PlazaTokens::foreground, QWidget* parent = nullptr);

    void setColor(const PlazaColor& color);
    PlazaColor color() const { return m_color; }
    // One line; the text shrinks to `minimumScale` of its size before it is elided.
    void setSingleLine(qreal minimumScale = 1.0);
    // Whether the label fits its text on one line (shrinking, then eliding it with "…").
    bool singleLine() const { return m_singleLine; }
    // The header trait for assistive technology.
    void setHeading(bool heading);
    // Letter spacing in pixels.
    void setTracking(qreal pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();
    PlazaColor m_color;
    bool m_singleLine = false;
    qreal m_minimumScale = 1.0;
};

// A decorative symbol drawn in a colour token at a fixed size.
class PlazaSymbolView : public QWidget {
    Q_OBJECT
public:
    PlazaSymbolView(const QString& symbol, int size, const PlazaColor& color = PlazaTokens::foreground,
                    QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const PlazaColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    PlazaColor m_color;
};

// The small indeterminate progress spinner. It turns only while shown; still in
// screenshots (PLAZA_STILL_SPINNERS) so pictures stay comparable.
class PlazaSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PlazaSpinner(int size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_size;
    int m_step = 0;
    int m_timer = 0;
};
