// The one button style of the client: a variant (colour role) and a size (height,
// padding, typeface). PlazaButton draws a push button in it.
#pragma once

#include "design/tokens.h"

#include <QPushButton>

struct PlazaButtonStyle {
    enum class Variant { primary, secondary, outline, ghost, destructive };
    enum class Size { standard, small, xsmall, large, icon, iconSmall };

    Variant variant;
    Size size;

    int height() const;
    int horizontalPadding() const;
    int minimumWidth() const;  // icon sizes only; 0 otherwise
    const QFont& font() const;
    PlazaColor foreground() const;
    PlazaColor restingFill() const;
    PlazaColor activeFill() const;  // hovered or pressed
    PlazaColor border() const;      // clear except for outline
    // The fill for a state: disabled keeps the resting fill whatever the pointer does (in the
    // dark appearance the neutral disabled fill, see below).
    PlazaColor fill(bool enabled, bool hovered, bool pressed) const;
    // A disabled button is drawn at half opacity. In the light appearance that washes its own
    // colours out; over a dark page a half-transparent accent or tint stays saturated and reads as
    // live, so there a disabled button of any variant takes the neutral colours: the secondary
    // fill where the variant has a fill, the faint text.
    PlazaColor disabledFill() const;
    PlazaColor disabledForeground() const;

    bool operator==(const PlazaButtonStyle&) const = default;
};

class PlazaButton : public QPushButton {
    Q_OBJECT
public:
    PlazaButton(const QString& title, PlazaButtonStyle style, QWidget* parent = nullptr);
    // With a leading symbol (icon sizes show the symbol only; the title stays the
    // accessible name).
    PlazaButton(const QString& title, const QString& symbol, PlazaButtonStyle style, QWidget* parent = nullptr);

    void setButtonStyle(PlazaButtonStyle style);
    PlazaButtonStyle buttonStyle() const { return m_style; }
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    // Stretches to the width it is given (the sidebar's sign-out button).
    void setFullWidth(bool on);
    // A destructive or irreversible action (a charge, a refund, a switch-off) is pressed, never
    // defaulted into: such a button is never a dialog's default button and never takes the
    // focus when its dialog opens. The destructive variant is always so.
    void setIrreversible(bool on);
    bool neverDefault() const { return m_irreversible || m_style.variant == PlazaButtonStyle::Variant::destructive; }

    bool isHovered() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the focus ring is drawn: the keyboard's focus, not the pointer's.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Return and Enter press a focused button, as Space does, wherever it is.
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setUp();
    bool iconOnly() const;
    PlazaButtonStyle m_style;
    QString m_symbol;
    bool m_hovering = false;
    bool m_keyboardFocus = false;
    bool m_irreversible = false;
};
