/*
 * Makes the styled widgets that profile screens are put together from, along with one font and two
 * text conversions. A builder sets the look and, where the widget needs them, the keyboard focus
 * and accessible name; the parent passed in owns the result and the caller places it in a layout.
 * The painting and the style sheet read the current value of a colour token at the moment they
 * run, so a change of appearance needs a new sheet or a repaint. No state is kept between calls.
 */
#include "profile/profile_widgets.h"

#include "design/cards.h"
#include "money/money_text.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"
#include "design/headers.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <cmath>
#include <QFrame>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace plaza::profile {

namespace {
// HexArgb writes #AARRGGBB, which Qt style sheets accept, so a translucent token keeps its alpha.
// The result is a snapshot of the current appearance.
QString css(const PlazaColor& token) { return token.current().name(QColor::HexArgb); }

// The backdrop of segmentedPicker(). Qt paints a parent before its children, so the segments land
// on top of this box.
class SegmentStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The page colour under the chips, so the selected (card-coloured) chip stands out on a
        // card in either appearance.
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 10, PlazaTokens::background.current(), PlazaTokens::border.current(), 1);
    }
};
}  // namespace

void styleControl(QWidget* field) {
    // The colours are baked in as text, so the whole sheet is built again for a new appearance.
    // arg() binds to the literal alone and leaves the shared field sheet untouched. A focused tool
    // button gains a pixel of border and loses one of padding (1 + 4 = 2 + 3 down, 1 + 8 = 2 + 7
    // across), so focus does not shift the layout; the check box reserves its border in
    // transparent for the same reason.
    const auto apply = [field] {
        field->setStyleSheet(
            plaza::ui::fieldStyleSheet() +
            QStringLiteral(
                "QCheckBox { color: %1; padding: 2px; border: 2px solid transparent; border-radius: 6px; }"
                "QCheckBox:focus { border: 2px solid %2; }"
                "QToolButton { background: transparent; color: %1; border: 1px solid transparent; border-radius: 6px;"
                " padding: 4px 8px; }"
                "QToolButton:hover { background: %4; } QToolButton:focus { border: 2px solid %2; padding: 3px 7px; }"
                "QToolButton:disabled { color: %3; } QToolButton::menu-indicator { image: none; width: 0; }")
                .arg(css(PlazaTokens::foreground), css(PlazaTokens::primary), css(PlazaTokens::faint),
                     css(PlazaTokens::secondary)));
    };
    plaza::ui::onThemeChange(field, apply);
}

PlazaLabel* text(const QString& value, const QFont& font, const PlazaColor& color, QWidget* parent,
                 bool selectable) {
    auto* label = new PlazaLabel(value, font, color, parent);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont sectionTitle() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }

// Menu and button titles show "&" as itself.

QWidget* divider(QWidget* parent, bool vertical) {
    // Only the thickness is fixed; the layout stretches the line in its other direction.
    auto* line = new QWidget(parent);
    if (vertical) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    PlazaShellPaint::fillBackground(line, PlazaTokens::border);
    plaza::ui::setAccessibleHidden(line);
    return line;
}

PlazaButton* button(const QString& title, const QString& symbol, PlazaButtonStyle::Variant variant, QWidget* parent,
                    const QString& accessible) {
    auto* b = new PlazaButton(title, symbol, PlazaButtonStyle{variant, PlazaButtonStyle::Size::small}, parent);
    b->setAccessibleName(accessible.isEmpty() ? title : accessible);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The square icon button of the header: its tooltip and accessible name are the same text.
PlazaButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* b = new PlazaButton(QString(), symbol, PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall},
                              parent);
    // QToolTip reads text that looks like markup as rich text, so the tooltip goes through
    // plainToolTip() while the accessible name takes the string as it is.
    b->setToolTip(plaza::ui::plainToolTip(help));
    b->setAccessibleName(help);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QToolButton* menuButton(const QString& title, const QString& accessible, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(plaza::ui::literalText(title));
    b->setAccessibleName(accessible);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setFocusPolicy(Qt::StrongFocus);
    styleControl(b);
    // setMenu() does not take ownership, so the menu is made a child of the button to be deleted
    // with it. It is handed back empty: the caller fills it through the button's menu().
    auto* menu = new QMenu(b);
    menu->setAccessibleName(accessible);
    b->setMenu(menu);
    return b;
}

QWidget* segmentedPicker(const QStringList& labels, const QString& selected, const QString& accessible, QWidget* parent,
                         std::function<void(int)> chose) {
    auto* strip = new SegmentStrip(parent);
    strip->setAccessibleName(accessible);
    plaza::ui::setAccessibleRole(strip, QAccessible::PageTabList);
    // The strip draws its colours itself in paintEvent(), so it has to be told to repaint.
    plaza::ui::onThemeChange(strip, [strip] { strip->update(); });
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        // Selection is decided by comparing text, so labels should differ: with "A", "B", "A" and
        // "A" selected, both the first and the third segment are marked.
        auto* segment = new PlazaSegment(labels.at(i), {}, labels.at(i) == selected, std::nullopt, strip);
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->setFont(PlazaTokens::Typeface::small());
        segment->setFixedHeight(26);
        segment->setAccessibleName(labels.at(i));
        // The callback is copied into each handler and may be empty. The strip is the context
        // object, so the connection ends with it.
        QObject::connect(segment, &QAbstractButton::clicked, strip, [chose, i] {
            if (chose) chose(i);
        });
        row->addWidget(segment);
    }
    // Maximum stops a layout from stretching the strip beyond its segments. Its height comes to
    // 32: 26 for a segment and 3 above and below.
    strip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return strip;
}

QWidget* emptyNote(const QString& message, QWidget* parent) {
    auto* card = new PlazaCardSurface(10, parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    auto* label = text(message, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, card);
    row->addWidget(label);
    plaza::ui::setAccessibleCombined(card);
    return card;
}

PlazaCardSurface* card(QWidget* parent, QVBoxLayout** column, int margin) {
    auto* surface = new PlazaCardSurface(12, parent);
    auto* col = new QVBoxLayout(surface);
    // The margin argument sets the sides only; top and bottom stay at 8. The column pointer is
    // written without a test, so it must not be null.
    col->setContentsMargins(margin, 8, margin, 8);
    col->setSpacing(0);
    *column = col;
    return surface;
}

QWidget* scroller(QWidget* content, QWidget* parent, const PlazaColor& background) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: focus goes to the controls inside, which scroll into view.
    area->setFocusPolicy(Qt::NoFocus);
    plaza::ui::styleScrollBars(area);
    PlazaShellPaint::fillBackground(content, background);
    // setWidget() takes ownership: the content becomes a child of the area whatever its parent was
    // before.
    area->setWidget(content);
    return area;
}

// US dollars in the user's locale: no decimals for a whole amount, two otherwise. The service's
// number of dollars becomes whole cents once; the text is made from those, exactly.
QString money(double value) {
    // 12.5 becomes 1250 cents and keeps its decimals, while 12.0 becomes 1200 and loses them
    // below. 19.999 rounds to 2000 cents but is not a whole amount, so it keeps its two zeros.
    const QString text = plazaMoneyText(std::llround(value * 100.0));
    if (value != std::trunc(value)) return text;
    // A whole amount: the locale's decimal point and the two zeros after it go.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QString cents = locale.decimalPoint() + QStringLiteral("00");
    // Searched from the end and cut out in place, since some locales put the currency sign after
    // the digits: "1.200,00 $" becomes "1.200 $".
    const qsizetype at = text.lastIndexOf(cents);
    if (at < 0) return text;
    QString out = text;
    out.remove(at, cents.size());
    return out;
}

namespace {

class ActivityDisc : public QWidget {
public:
    ActivityDisc(const QString& symbol, const PlazaColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(28, 28);
        auto* glyph = new PlazaSymbolView(symbol, 12, color, this);
        // Centred by hand, without a layout: 8 + 12 + 8 fills the 28 of the disc.
        glyph->setGeometry(8, 8, 12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.opacity(0.12).current());
        p.drawEllipse(rect());
    }

private:
    PlazaColor m_color;
};

}  // namespace

QWidget* activitySymbol(const QString& symbol, const PlazaColor& color, QWidget* parent) {
    auto* disc = new ActivityDisc(symbol, color, parent);
    disc->setAccessibleName(QString());
    return disc;
}

// Words are split at spaces only, and empty parts are kept, so runs of spaces survive: "follow-up
// CALL" becomes "Follow-up  Call".
QString capitalized(const QString& t) {
    QStringList words = t.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

}  // namespace plaza::profile
