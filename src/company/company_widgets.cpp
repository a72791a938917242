/*
 * Draws and lays out the small parts the company pages share: a card, a choice box with its own
 * list, a check box, a section header and a grid of toggles. The choice box and its list form a
 * loop: a selection on the list reaches choose, which sets the box's index, which moves the list's
 * selection again, and two flags keep that echo from counting as another choice. The header and
 * the toggle grid rearrange on resize and return early when their form stays the same. The card
 * and the check box read their colours while painting, so a theme change needs only a repaint.
 */
#include "company/company_widgets.h"

#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QListView>
#include <QResizeEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>

PlazaCompanyCard::PlazaCompanyCard(int padding, QWidget* parent) : QWidget(parent) {
    // A layout set on the card stays inside these margins, while paintEvent fills the whole rect,
    // so the fill and the ring run around the padding.
    setContentsMargins(padding, padding, padding, padding);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaCompanyCard::setFill(const PlazaColor& fill) {
    m_fill = fill;
    update();
}

void PlazaCompanyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 12, m_fill.current(), PlazaTokens::cardRing.current(), 1);
}

// The list of a choice box's pop-up. A key or the mouse browses and commits as the box's own
// pop-up does (Return or a click); a selection made any other way (an assistive client's select
// or toggle action on an item) is a choice.
class PlazaCompanyChoiceList : public QListView {
public:
    explicit PlazaCompanyChoiceList(PlazaCompanyChoiceBox* box) : m_box(box) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The flag is up only while the base class handles the event, so a selection it makes
        // meanwhile counts as browsing. The rollback restores the earlier value, which keeps
        // nested events right.
        const QScopedValueRollback<bool> input(m_input, true);
        QListView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QScopedValueRollback<bool> input(m_input, true);
        QListView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QScopedValueRollback<bool> input(m_input, true);
        QListView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QScopedValueRollback<bool> input(m_input, true);
        QListView::mouseReleaseEvent(event);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        QListView::selectionChanged(selected, deselected);
        // Three cases are no choice: the user's own keys or mouse, the box moving the selection
        // itself, and a change that only deselects.
        if (m_input || m_box->m_opening || selected.indexes().isEmpty()) return;
        m_box->choose(selected.indexes().first().row());
    }

private:
    PlazaCompanyChoiceBox* m_box;
    bool m_input = false;
};

PlazaCompanyChoiceBox::PlazaCompanyChoiceBox(const QString& name, QWidget* parent) : QComboBox(parent) {
    setAccessibleName(name);
    auto* list = new PlazaCompanyChoiceList(this);
    list->setAccessibleName(name);
    setView(list);
    // The list's selection is the current choice, so an assistive client reads which item is
    // chosen and choosing another item is a change.
    connect(this, &QComboBox::currentIndexChanged, this, [this, list](int row) {
        // Without the flag, moving the selection here would reach selectionChanged and call choose
        // again from inside the index change that choose started.
        const QScopedValueRollback<bool> syncing(m_opening, true);
        list->selectionModel()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()),
                                                QItemSelectionModel::ClearAndSelect);
    });
}

void PlazaCompanyChoiceBox::showPopup() {
    // Opening highlights the current choice: no choice is made by it.
    const QScopedValueRollback<bool> opening(m_opening, true);
    QComboBox::showPopup();
}

void PlazaCompanyChoiceBox::choose(int row) {
    if (row < 0 || row >= count()) return;
    // Picking the row that is already current only closes the pop-up: neither the index nor
    // activated fires.
    if (row != currentIndex()) {
        // The index is set first, so a slot on activated already reads the new value.
        // setCurrentIndex does not emit activated itself, hence the explicit emit.
        setCurrentIndex(row);
        emit activated(row);
    }
    hidePopup();
}

PlazaTokenBackground::PlazaTokenBackground(const PlazaColor& fill, bool bottomRule, QWidget* parent)
    : PlazaHeaderRow(parent, fill) {
    setLineShown(bottomRule);
}

// The base class gets the title in literal form, while m_title keeps it unchanged for measuring
// and painting.
PlazaCompanyCheckBox::PlazaCompanyCheckBox(const QString& title, QWidget* parent)
    : QCheckBox(plaza::ui::literalText(title), parent), m_title(title) {
    setAccessibleName(title);
    setFont(PlazaTokens::Typeface::body());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

QSize PlazaCompanyCheckBox::sizeHint() const {
    // Room for the box, the gap, the text and a little slack. A title 100 wide gives 16 + 8 + 100
    // + 4 = 128; paintEvent starts the label at 24.5, which leaves 103.5, so the title is not
    // elided at this size.
    return {16 + 8 + plaza::ui::textWidth(font(), m_title) + 4, std::max(22, fontMetrics().height() + 6)};
}

// The whole widget takes the click, including the gap and any empty space after the title, which
// matches the area the focus ring encloses.
bool PlazaCompanyCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void PlazaCompanyCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is centred by height: in a widget 22 high it starts at (22 - 16) / 2 = 3. The
    // half-point offset on the left leaves room for the outline.
    const QRectF box(1.5, (height() - 16) / 2.0, 15, 15);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    QColor fill = on ? PlazaTokens::primary.current() : PlazaTokens::card.current();
    QColor edge = on ? PlazaTokens::primary.current() : PlazaTokens::mutedForeground.current();
    if (!on && underMouse()) fill = PlazaTokens::muted.current();
    if (!enabled) {
        fill.setAlphaF(fill.alphaF() * 0.5f);
        edge.setAlphaF(edge.alphaF() * 0.5f);
    }
    plaza::ui::paintRoundedBox(&p, box, 4, fill, edge, 1.2);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3.5, box.center().y() + 0.5);
        tick.lineTo(box.left() + 6.5, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 4);
        p.setPen(QPen(PlazaTokens::primaryForeground.current(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    QColor ink = PlazaTokens::foreground.current();
    if (!enabled) ink = PlazaTokens::mutedForeground.current();
    p.setPen(ink);
    p.setFont(font());
    const QRectF label(box.right() + 8, 0, width() - box.right() - 8, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(m_title, Qt::ElideRight, int(label.width())));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5);
}

// ---- PlazaCompanySectionHeader ----------------------------------------------------------------

PlazaCompanySectionHeader::PlazaCompanySectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    m_title->setHeading(true);
    m_title->setWordWrap(false);
    m_detail = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    m_detail->setWordWrap(false);
    m_layout->addWidget(m_title, 0, Qt::AlignBaseline);
    m_layout->addStretch(1);
    m_layout->addWidget(m_detail, 0, Qt::AlignBaseline);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_detail->hide();
}

void PlazaCompanySectionHeader::setDetail(const QString& detail) {
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    // New text changes the room needed without any resize event, so the form is chosen again here.
    // The visibility is set before this because arrange counts only a detail that is not hidden.
    arrange(width());
}

QSize PlazaCompanySectionHeader::minimumSizeHint() const {
    // Narrow enough for the stacked form with a wrapped title.
    const int w = std::max(m_detail->isHidden() ? 0 : m_detail->sizeHint().width(), 120);
    return {w, QWidget::minimumSizeHint().height()};
}

void PlazaCompanySectionHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void PlazaCompanySectionHeader::arrange(int width) {
    // Whether the detail is shown, not whether the header is on screen yet.
    const int row = m_title->fontMetrics().horizontalAdvance(m_title->text()) + 2 + (m_detail->isHidden() ? 0 : m_layout->spacing() + m_detail->sizeHint().width());
    // A width of zero or less means there is no size to judge by yet, so the one-line form is
    // kept.
    const bool fits = width <= 0 || row <= width;
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Stops here when the form is unchanged; updateGeometry below can bring another resize, which
    // then ends at this line.
    if (m_layout->direction() == direction) return;
    m_layout->setDirection(direction);
    m_title->setWordWrap(!fits);
    // Baseline alignment lines up two texts side by side. Stacked, the title takes the full width
    // so that it can wrap, and the detail keeps to the left.
    m_layout->setAlignment(m_title, fits ? Qt::AlignBaseline : Qt::Alignment());
    m_layout->setAlignment(m_detail, fits ? Qt::AlignBaseline : Qt::AlignLeft);
    updateGeometry();
}

// ---- PlazaCompanyToggleColumns ----------------------------------------------------------------

PlazaCompanyToggleColumns::PlazaCompanyToggleColumns(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
}

void PlazaCompanyToggleColumns::addToggle(QWidget* toggle) {
    m_toggles << toggle;
    auto* grid = static_cast<QGridLayout*>(layout());
    // The cells fill row by row: with two columns the third toggle has index 2 and goes to row 1,
    // column 0.
    const int i = int(m_toggles.size()) - 1;
    grid->addWidget(toggle, i / m_columns, i % m_columns);
}

QSize PlazaCompanyToggleColumns::minimumSizeHint() const {
    int widest = 0;
    for (QWidget* t : m_toggles) widest = std::max(widest, t->sizeHint().width());
    // Asks for one column's width even while two are shown; the grid's own minimum would otherwise
    // keep a parent from narrowing this widget to the point where it changes to one column.
    return {widest, QWidget::minimumSizeHint().height()};
}

int PlazaCompanyToggleColumns::columnsFor(int width) const {
    int widest = 0;
    for (QWidget* t : m_toggles) widest = std::max(widest, t->sizeHint().width());
    const int gap = static_cast<QGridLayout*>(layout())->horizontalSpacing();
    // Two columns need twice the widest toggle plus the gap: at 120 and 16 that is 256, so 256
    // gives two columns and 255 gives one. A width not yet known counts as two.
    return width <= 0 || width >= 2 * widest + gap ? 2 : 1;
}

void PlazaCompanyToggleColumns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(columnsFor(event->size().width()));
}

void PlazaCompanyToggleColumns::arrange(int columns) {
    if (columns == m_columns) return;
    m_columns = columns;
    auto* grid = static_cast<QGridLayout*>(layout());
    // All toggles leave the grid before any is placed again, so no cell holds two of them.
    // removeWidget keeps the widgets alive and parented.
    for (QWidget* t : m_toggles) grid->removeWidget(t);
    for (int i = 0; i < m_toggles.size(); ++i) grid->addWidget(m_toggles[i], i / m_columns, i % m_columns);
    updateGeometry();
}

namespace PlazaCompanyUi {

void chainInOrder(const QList<QWidget*>& heads, QWidget* content) {
    QWidget* previous = nullptr;
    const auto follow = [&previous](QWidget* w) {
        // Skips null entries, controls the Tab key does not stop at, and separate windows, since a
        // tab order only links widgets of one window. A skipped control does not become
        // `previous`, so the chain closes over it.
        if (!w || !(w->focusPolicy() & Qt::TabFocus) || w->isWindow()) return;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (QWidget* w : heads) follow(w);
    if (content)
        for (QWidget* w : content->findChildren<QWidget*>()) follow(w);
}

void clear(QLayout* layout) {
    // takeAt hands the item over to the caller, so each one is deleted below.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion waits for the event loop because the call may come from a signal of this
            // very widget; hiding it first takes it off the page at once.
            w->deleteLater();
        }
        // A nested layout is its own item, so its contents are cleared before the delete below
        // destroys it.
        if (QLayout* l = item->layout()) clear(l);
        delete item;
    }
}

}  // namespace PlazaCompanyUi
