#include "profile/profile_widgets.h"

#include "design/cards.h"
#include "design/shell_paint.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace plaza::profile {

namespace {
QString css(const PlazaColor& token) { return token.current().name(QColor::HexArgb); }
}  // namespace

void styleControl(QWidget* field) {
    const auto apply = [field] {
        field->setStyleSheet(
            QStringLiteral(
                "QLineEdit, QPlainTextEdit, QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                " padding: 4px 6px; selection-background-color: %4; }"
                "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %4; padding: 3px 5px; }"
                "QLineEdit:disabled, QComboBox:disabled { color: %5; }"
                "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4; }"
                "QToolButton { background: transparent; color: %2; border: 1px solid transparent; border-radius: 6px;"
                " padding: 4px 8px; }"
                "QToolButton:hover { background: %6; } QToolButton:focus { border: 2px solid %4; padding: 3px 7px; }"
                "QToolButton:disabled { color: %5; } QToolButton::menu-indicator { image: none; width: 0; }")
                .arg(css(PlazaTokens::card), css(PlazaTokens::foreground), css(PlazaTokens::input),
                     css(PlazaTokens::primary), css(PlazaTokens::faint), css(PlazaTokens::secondary)));
    };
    apply();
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
QString literal(QString t) { return t.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QWidget* divider(QWidget* parent, bool vertical) {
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
    b->setToolTip(help.toHtmlEscaped());
    b->setAccessibleName(help);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QToolButton* menuButton(const QString& title, const QString& accessible, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(literal(title));
    b->setAccessibleName(accessible);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setFocusPolicy(Qt::StrongFocus);
    styleControl(b);
    auto* menu = new QMenu(b);
    menu->setAccessibleName(accessible);
    b->setMenu(menu);
    return b;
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
    col->setContentsMargins(margin, 8, margin, 8);
    col->setSpacing(0);
    *column = col;
    return surface;
}

QWidget* scroller(QWidget* content, QWidget* parent, const PlazaColor& background) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(area);
    PlazaShellPaint::fillBackground(content, background);
    area->setWidget(content);
    return area;
}

// US dollars in the user's locale: no decimals for a whole amount, two otherwise.
QString money(double value) {
    QLocale locale;
    if (locale.currencySymbol(QLocale::CurrencyIsoCode) != QLatin1String("USD")) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const bool whole = value == double(qint64(value));
    return locale.toCurrencyString(value, QStringLiteral("$"), whole ? 0 : 2);
}

QString capitalized(const QString& t) {
    QStringList words = t.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

}  // namespace plaza::profile
