/*
 * Builds the widgets from which the payment screens are put together, and paints the backgrounds
 * of those that draw their own. The free functions hand back new widgets, several of them without
 * a parent, so the caller gives them an owner by adding them to a layout. Colours follow the theme
 * in two ways: painted widgets ask for a repaint and read the current colours in paintEvent, while
 * the divider and the line edit have their style sheets written again. The list card counts its
 * rows to place dividers, and the sheet exposes a column layout for callers to fill.
 */
#include "payments/payments_parts.h"

#include "design/buttons.h"
#include "design/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace plaza::payments {

// The column pointer is written without a test, so it must not be null. The layout it receives
// belongs to the inner widget and lives only as long as the returned area.
QScrollArea* page(QWidget* parent, QVBoxLayout** column, int maxWidth) {
    auto* area = new QScrollArea(parent);
    area->setFocusPolicy(Qt::NoFocus);
    // Makes the canvas follow the viewport's width; without it the width limit and the spacers
    // below would have no width to share out.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(area);
    auto* canvas = new QWidget;
    auto* outer = new QHBoxLayout(canvas);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(canvas);
    inner->setMaximumWidth(maxWidth);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(24);
    // The column fills the width up to its maximum; beyond it the two spacers centre it.
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With a maximum of 1080, a viewport of 1400 gives the column 1080 and each spacer 160; a
    // viewport of 800 gives the column all 800 and the spacers nothing.
    outer->addStretch(0);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    area->setWidget(canvas);
    // The page shows the screen's own background through it: nothing of it fills (a style sheet
    // would do the same, but would restyle every control of the page and cost every paint).
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget(), which turns on the canvas's own background fill.
    canvas->setAutoFillBackground(false);
    *column = v;
    return area;
}

QFont figures(qreal size, QFont::Weight weight) {
    QFont f = PlazaTokens::Typeface::system(size, weight);
    // Equal-width digits: the system face's tabular figures where the face has them.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QWidget* metric(const QString& label, const QString& value, const QString& detail, const PlazaColor& valueColor) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new PlazaLabel(label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
    auto* valueLabel = new PlazaLabel(value, figures(20), valueColor);
    // The name lets the figure be found among the block's labels, which otherwise differ only in
    // text and style.
    valueLabel->setObjectName(QStringLiteral("metricValue"));
    v->addWidget(valueLabel);
    // An empty detail gets no label at all, so the block does not end in a blank line and its 4
    // pixels of spacing.
    if (!detail.isEmpty()) v->addWidget(new PlazaLabel(detail, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
    plaza::ui::setAccessibleCombined(box);
    return box;
}

PlazaListCard::PlazaListCard(QWidget* parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    // One pixel on each side keeps the rows off the border that paintEvent draws.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// The divider goes in front of every row but the first, so none trails at the end. Adding the row
// to the holder's layout makes the holder its parent, and the card then owns it.
void PlazaListCard::addRow(QWidget* row) {
    if (m_rows > 0) {
        auto* divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setObjectName(QStringLiteral("listDivider"));
        // The style sheet contains a fixed colour name, so a theme change has to write it anew; a
        // repaint alone would keep the old colour.
        plaza::ui::onThemeChange(divider, [divider] {
            divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(PlazaTokens::border.current().name()));
        });
        m_layout->addWidget(divider);
    }
    auto* holder = new QWidget(this);
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(16, 11, 16, 11);
    h->addWidget(row);
    m_layout->addWidget(holder);
    // Counts rows and not layout items: after three rows the layout holds five items and m_rows is
    // 3.
    ++m_rows;
}

void PlazaListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 14, PlazaTokens::card.current(), PlazaTokens::border.current(), 1);
}

namespace {
// Serves both moneyBanner() overloads. The action alone decides whether there is a button, so a
// title passed without an action is ignored.
class WarningBanner : public QWidget {
public:
    explicit WarningBanner(const QString& text, const QString& actionTitle = {}, std::function<void()> action = {}) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        auto* icon = new PlazaSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, PlazaTokens::warning, this);
        plaza::ui::setAccessibleHidden(icon);
        auto* label = new PlazaLabel(text, PlazaTokens::Typeface::system(13), PlazaTokens::foreground, this);
        label->setWordWrap(true);
        m_label = label;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        setAccessibleName(text);
        if (action) {
            // The banner's action is a control of its own: the banner stays a group to enter.
            auto* button = new PlazaButton(actionTitle, {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, this);
            // Push buttons in a QDialog are auto-default, so without this Return in a sheet could
            // set off the banner's action.
            button->setAutoDefault(false);
            button->setAccessibleName(actionTitle);
            button->setAccessibleDescription(text);
            // The action is moved into the connection here, so nothing after this line may test or
            // call it.
            QObject::connect(button, &QPushButton::clicked, this, std::move(action));
            row->addWidget(button, 0, Qt::AlignVCenter);
            plaza::ui::setAccessibleRole(this, QAccessible::Grouping);
        } else {
            plaza::ui::setAccessibleCombined(this);
        }
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 10, PlazaTokens::warning.opacity(0.1).current(),
                                   PlazaTokens::warning.opacity(0.3).current(), 1);
    }
    // A sheet sizes itself by its minimum: keep the wrapped lines in it.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The wrapped height at the label's present width becomes its minimum: text that goes from
        // one line of 16 to three lines needs 48. Setting a minimum lays the banner out again and
        // can lead back here, so it is set only when it differs. Widening the banner lowers it
        // again.
        const int h = m_label->heightForWidth(m_label->width());
        if (h > 0 && m_label->minimumHeight() != h) m_label->setMinimumHeight(h);
    }

private:
    PlazaLabel* m_label = nullptr;
};
}  // namespace

QWidget* moneyBanner(const QString& text) { return new WarningBanner(text); }

QWidget* moneyBanner(const QString& text, const QString& actionTitle, std::function<void()> action) {
    return new WarningBanner(text, actionTitle, std::move(action));
}

QWidget* sheetTitle(const QString& title, const QString& detail) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* t = new PlazaLabel(title, PlazaTokens::Typeface::system(20, QFont::DemiBold), PlazaTokens::foreground);
    t->setHeading(true);
    v->addWidget(t);
    if (!detail.isEmpty()) {
        auto* d = new PlazaLabel(detail, PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    return box;
}

QLineEdit* field(const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    // The placeholder disappears once text is typed, so the accessible name keeps the field
    // identifiable.
    edit->setAccessibleName(placeholder);
    plaza::ui::onThemeChange(edit, [edit] { edit->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    return edit;
}

PlazaPaymentSheet::PlazaPaymentSheet(const QString& title, int width, QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so whoever keeps a pointer to it needs a guarded one or must drop
    // it on close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // The sheet keeps its width (its body is fixed); its height follows what it shows.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    auto* body = new QWidget(this);
    // Takes off the two side margins of 24, so the width passed in is that of the whole sheet: 480
    // leaves a body of 432.
    body->setFixedWidth(width - 48);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    outer->addWidget(body);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaPaymentSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

}  // namespace plaza::payments
