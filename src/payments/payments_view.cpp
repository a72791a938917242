#include "payments/payments_view.h"

#include "api/plaza_api.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/time_text.h"
#include "design/widgets.h"
#include "money/money_text.h"
#include "payments/payments_history_row.h"
#include "payments/payments_parts.h"

#include <QAbstractListModel>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

using Desk = PlazaPaymentsDesk;
using namespace plaza::payments;

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant = PlazaButtonStyle::Variant::outline,
                    const QString& symbol = {}) {
    auto* b = symbol.isEmpty() ? new PlazaButton(title, {variant, PlazaButtonStyle::Size::small})
                               : new PlazaButton(title, symbol, {variant, PlazaButtonStyle::Size::small});
    b->setAutoDefault(false);
    return b;
}

// A wrapped label that keeps all its lines in a sheet sized by its minimum.
class WrappedLabel : public PlazaLabel {
public:
    using PlazaLabel::PlazaLabel;

protected:
    void resizeEvent(QResizeEvent* event) override {
        PlazaLabel::resizeEvent(event);
        const int h = heightForWidth(width());
        if (h > 0 && minimumHeight() != h) setMinimumHeight(h);
    }
};

PlazaLabel* text(const QString& t, const QFont& font = PlazaTokens::Typeface::body(),
                 const PlazaColor& color = PlazaTokens::foreground, bool wrap = false) {
    auto* l = wrap ? new WrappedLabel(t, font, color) : new PlazaLabel(t, font, color);
    l->setWordWrap(wrap);
    return l;
}
QFont caption() { return PlazaTokens::Typeface::small(); }
QFont callout() { return PlazaTokens::Typeface::system(13); }

// Keeps a line edit and a text field of the desk in step: typing sets the field, a change
// of the field from elsewhere shows in the edit (without moving the caret otherwise).
void bind(QLineEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters) {
    edit->setText(desk.*field);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&desk, field](const QString& t) { desk.set(field, t); });
    updaters.push_back([edit, &desk, field] {
        if (edit->text() != desk.*field) edit->setText(desk.*field);
    });
}

void bind(QPlainTextEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters) {
    edit->setPlainText(desk.*field);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [edit, &desk, field] { desk.set(field, edit->toPlainText()); });
    updaters.push_back([edit, &desk, field] {
        if (edit->toPlainText() != desk.*field) edit->setPlainText(desk.*field);
    });
}

QPlainTextEdit* growingField(const QString& placeholder) {
    auto* edit = new QPlainTextEdit;
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(line * 3 + 16);
    plaza::ui::onThemeChange(edit, [edit] { edit->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    return edit;
}

QCheckBox* toggle(const QString& title, Desk& desk, bool Desk::*field, QList<std::function<void()>>& updaters) {
    auto* box = new QCheckBox(plaza::ui::literalText(title));
    box->setAccessibleName(title);
    box->setChecked(desk.*field);
    QObject::connect(box, &QCheckBox::toggled, box, [&desk, field](bool on) { desk.set(field, on); });
    updaters.push_back([box, &desk, field] {
        if (box->isChecked() != desk.*field) box->setChecked(desk.*field);
    });
    return box;
}

QComboBox* picker(const QString& name) {
    auto* combo = new QComboBox;
    combo->setAccessibleName(name);
    plaza::ui::onThemeChange(combo, [combo] { combo->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    return combo;
}

QString menuText(const QString& t) { return plaza::ui::literalText(t); }

// The line under a money field: why the typed amount does not read (empty when it does).
PlazaLabel* problemLine(std::function<QString()> problem, QList<std::function<void()>>& updaters) {
    auto* line = text(QString(), caption(), PlazaTokens::warning, true);
    plaza::ui::setAccessibleRole(line, QAccessible::AlertMessage);
    line->hide();
    updaters.push_back([line, problem = std::move(problem)] {
        const QString why = problem();
        if (line->text() != why) {
            line->setText(why);
            line->setAccessibleName(why);
        }
        line->setVisible(!why.isEmpty());
    });
    return line;
}

// Where a menu of `size` asked for at `at` (global) opens inside `window`: to the left of (or
// above) that point when it would cross the window's right (or bottom) edge.
QPoint placeInside(const QWidget* window, QSize size, QPoint at) {
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint place = at;
    place.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    if (at.y() + size.height() > room.bottom() + 1) place.setY(std::max(room.top(), at.y() - size.height()));
    return place;
}

// Tells the tree under the desk that `from` is in that it gained or lost a menu.
void reorderDeskOf(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (qobject_cast<NativePaymentsView*>(w)) {
            QAccessibleEvent changed(w, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
            return;
        }
}

// A menu that opens under its button, inside the window, without a nested event loop (never
// QPushButton::setMenu, whose menu runs exec()). While open it is in the tree under the desk.
void attachMenu(PlazaButton* button, QMenu* menu) {
    menu->setAccessibleName(button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
    QObject::connect(button, &QPushButton::clicked, menu, [button, menu] {
        menu->popup(placeInside(button->window(), menu->sizeHint(), button->mapToGlobal(QPoint(0, button->height()))));
        if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().first());
        reorderDeskOf(button);
    });
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] { reorderDeskOf(button); }, Qt::QueuedConnection);
}

// Screen readers learn of controls a rebuilt part added (they keep their own copy of the tree).
void announceChildren(QWidget* root) {
    if (!QAccessible::isActive()) return;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QAccessibleEvent created(w, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
    QAccessibleEvent reorder(root, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

// A control hidden on purpose (or retired by a rebuild); one a rebuild just added is hidden
// only until its layout shows it a moment later.
bool hiddenOnPurpose(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

// The focus chain of a sheet or page follows its layout from top to bottom, so that controls
// a later rebuild added (a client picker, a card picker) come where they are seen.
void collectFocusOrder(QLayout* layout, QList<QWidget*>& out);
void collectFocusOrder(QWidget* w, QList<QWidget*>& out) {
    if (!w || hiddenOnPurpose(w)) return;
    if (w->focusPolicy() & Qt::TabFocus) out << w;
    if (w->layout()) collectFocusOrder(w->layout(), out);
}
void collectFocusOrder(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) collectFocusOrder(w, out);
        else if (QLayout* l = item->layout()) collectFocusOrder(l, out);
    }
}
void orderFocusChain(QWidget* root) {
    QList<QWidget*> order;
    if (root->layout()) collectFocusOrder(root->layout(), order);
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// A review's summary: a card the keyboard lands on first, so that a screen reader reads what
// will happen before anything can be confirmed, and Return there confirms nothing. Its name says
// it all at once; its rows stay in the tree under it, each read as its label and value.
class ReviewCard : public QWidget {
public:
    explicit ReviewCard(int padding = 16) {
        setFocusPolicy(Qt::StrongFocus);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(padding, padding, padding, padding);
        v->setSpacing(8);
        plaza::ui::setAccessibleRole(this, QAccessible::Grouping);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }
    void addRow(const QString& label, const QString& value) {
        auto* row = new PlazaDetailRow(label, value);
        plaza::ui::setAccessibleCombined(row);
        column()->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PlazaCardSurface::paint(&p, QRectF(rect()), 14);
        if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 14);
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        update();
    }
};

// A part of a sheet or page that is built again only when what it shows changes; in between
// its updaters keep enabled states and texts current.
class Section : public QWidget {
public:
    using Builder = std::function<void(QVBoxLayout*, QList<std::function<void()>>&)>;
    Section(std::function<QString()> signature, Builder build)
        : m_signature(std::move(signature)), m_build(std::move(build)) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(14);
    }
    // Whether the last sync built the part again (the sheet then orders its focus chain anew).
    bool takeRebuilt() { return std::exchange(m_rebuilt, false); }
    void sync() {
        const QString sig = m_signature();
        if (sig != m_sig || !m_built) {
            m_built = true;
            m_sig = sig;
            QWidget* focused = QApplication::focusWidget();
            const bool hadFocus = focused && isAncestorOf(focused);
            const QString focusName = hadFocus ? focused->accessibleName() : QString();
            const auto* focusedEdit = hadFocus ? qobject_cast<QLineEdit*>(focused) : nullptr;
            const int caret = focusedEdit ? focusedEdit->cursorPosition() : -1;
            // The controls going away give up the keyboard now and are hidden, so that neither
            // the focus kept below nor their own deletion later takes it to them (or nowhere).
            if (hadFocus) focused->clearFocus();
            const auto retire = [](QWidget* w) {
                w->hide();
                w->deleteLater();
            };
            while (QLayoutItem* item = m_layout->takeAt(0)) {
                if (QWidget* w = item->widget()) retire(w);
                if (QLayout* l = item->layout()) {
                    while (QLayoutItem* inner = l->takeAt(0)) {
                        if (inner->widget()) retire(inner->widget());
                        delete inner;
                    }
                }
                delete item;
            }
            m_updaters.clear();
            m_build(m_layout, m_updaters);
            // Shown now rather than when their layout gets to it: a control the part chose
            // takes the keyboard only once shown (and no later choice below overrides it).
            showBuilt(m_layout);
            QWidget* chosen = window()->focusWidget();
            if (hadFocus && !(chosen && isAncestorOf(chosen))) {
                // The part chose no control of its own (a review's summary): the control of the
                // same name, else the first one that takes presses.
                for (const auto& u : m_updaters) u();
                QWidget* first = nullptr;
                QWidget* same = nullptr;
                for (QWidget* w : findChildren<QWidget*>()) {
                    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) continue;
                    bool hidden = false;
                    for (QWidget* p = w; p && p != this; p = p->parentWidget()) hidden |= hiddenOnPurpose(p);
                    if (hidden) continue;
                    if (!first) first = w;
                    if (w->accessibleName() == focusName) {
                        same = w;
                        break;
                    }
                }
                if (QWidget* w = same ? same : first) {
                    w->setFocus(Qt::TabFocusReason);
                    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && same && caret >= 0) {
                        edit->setCursorPosition(caret);  // the text is in (the updaters ran)
                    }
                }
            }
            announceChildren(this);
            m_rebuilt = true;
        }
        for (const auto& u : m_updaters) u();
    }

private:
    static void showBuilt(QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* w = item->widget()) {
                if (!hiddenOnPurpose(w)) w->show();
            } else if (QLayout* l = item->layout()) {
                showBuilt(l);
            }
        }
    }

    std::function<QString()> m_signature;
    Builder m_build;
    QVBoxLayout* m_layout;
    QString m_sig;
    bool m_built = false;
    bool m_rebuilt = false;
    QList<std::function<void()>> m_updaters;
};

// A sheet of the desk: shown while `open` holds; closing it by Escape or its own buttons runs
// `close`, which clears the desk's flag.
class DeskSheet : public PlazaPaymentSheet {
public:
    DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, std::function<bool()> open,
              std::function<void()> close)
        : PlazaPaymentSheet(title, width, parent), m_desk(desk), m_open(std::move(open)), m_close(std::move(close)) {
        connect(&desk, &Desk::changed, this, [this] { sync(); });
    }
    // A sheet open while the desk's `flag` is set; closing it clears the flag.
    DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, bool Desk::*flag)
        : DeskSheet(
              title, width, parent, desk, [&desk, flag] { return desk.*flag; },
              [&desk, flag] { desk.set(flag, false); }) {}
    void addSection(Section* s) {
        column()->addWidget(s);
        m_sections.push_back(s);
    }
    // While `keep` holds (the sheet's own write runs), Escape and the window's close do nothing:
    // the sheet stays until the answer is shown.
    void keepWhile(std::function<bool()> keep) { m_keep = std::move(keep); }
    // Closed, and only waiting to be deleted: the desk may open its sheet again meanwhile.
    bool closing() const { return m_closing; }
    void sync() {
        if (m_closing) return;
        if (!m_open()) {
            m_closing = true;
            QDialog::done(QDialog::Rejected);
            return;
        }
        bool rebuilt = false;
        for (Section* s : m_sections) {
            s->sync();
            rebuilt |= s->takeRebuilt();
        }
        if (rebuilt) orderFocusChain(this);
    }
    void done(int r) override {
        if (!m_closing && m_keep && m_keep()) return;
        if (!m_closing) {
            m_closing = true;
            m_close();
        }
        QDialog::done(r);
    }

protected:
    // Return presses the focused button, else the step's primary button. (The sheet's sections
    // are built again as the desk changes, so the button is found when the key comes.)
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
            if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
                if (focused->isEnabled()) focused->click();
                return;
            }
            if (PlazaButton* b = returnButton()) {
                if (b->isEnabled()) b->click();
                return;
            }
        }
        PlazaPaymentSheet::keyPressEvent(event);
    }

private:
    PlazaButton* returnButton() const {
        // A charge, a recorded payment, a refund or a decision is pressed, never defaulted into:
        // where the step's action is such a one, Return does nothing (and loses nothing typed).
        PlazaButton* primary = nullptr;
        for (PlazaButton* b : findChildren<PlazaButton*>()) {
            if (!b->isVisible()) continue;
            if (b->neverDefault()) return nullptr;
            if (b->buttonStyle().variant == PlazaButtonStyle::Variant::primary) primary = b;
        }
        return primary;
    }

    Desk& m_desk;
    std::function<bool()> m_open;
    std::function<void()> m_close;
    std::function<bool()> m_keep;
    QList<Section*> m_sections;
    bool m_closing = false;
};

QWidget* row(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right = {}) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (QWidget* x : left) h->addWidget(x);
    h->addStretch(1);
    for (QWidget* x : right) h->addWidget(x);
    return w;
}

// A sheet's last row: Cancel rejects `sheet`; the primary `label` button, enabled while
// `canReview` holds, turns the sheet's `showing` flag into the `confirming` one. Returns the
// review button.
PlazaButton* addReviewRow(QVBoxLayout* v, QDialog* sheet, QObject* context, Desk& d, const QString& label,
                          bool (Desk::*canReview)() const, bool Desk::*showing, bool Desk::*confirming,
                          QList<std::function<void()>>& up) {
    auto* cancel = button(QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    auto* review = button(label, PlazaButtonStyle::Variant::primary);
    QObject::connect(review, &QPushButton::clicked, context, [&d, canReview, showing, confirming] {
        if (!(d.*canReview)()) return;
        d.*showing = false;
        d.*confirming = true;
        d.notify();
    });
    up.push_back([&d, review, canReview] { review->setEnabled((d.*canReview)()); });
    v->addWidget(row({cancel}, {review}));
    return review;
}

QWidget* card(QWidget* content, int padding = 16) {
    auto* surface = new PlazaCardSurface(14);
    surface->setPadding(padding);
    auto* v = new QVBoxLayout(surface);
    v->setContentsMargins(0, 0, 0, 0);  // the surface's padding is its contents margins
    v->addWidget(content);
    return surface;
}

PlazaPillTone planTone(const QString& status) {
    if (status == QLatin1String("Active")) return PlazaPillTone::good;
    if (status == QLatin1String("Paused")) return PlazaPillTone::warn;
    return PlazaPillTone::neutral;
}

}  // namespace

// ---- the history's list model and painted rows -------------------------------------------

class PlazaHistoryModel : public QAbstractListModel {
public:
    PlazaHistoryModel(Desk& desk, QObject* parent) : QAbstractListModel(parent), m_desk(desk) {}
    void setRows(QList<PlazaPayment> rows, PlazaPaymentRefundState state, bool owner) {
        m_state = std::move(state);
        m_owner = owner;
        if (rows == m_rows) {
            if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
            return;
        }
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const PlazaPayment& at(int r) const { return m_rows.at(r); }
    const PlazaPaymentRefundState& state() const { return m_state; }
    const Desk& desk() const { return m_desk; }
    bool owner() const { return m_owner; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) return {};
        const PlazaPayment& p = m_rows.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            QStringList parts{NativePaymentsView::niceDate(p.paid_on), p.client_name.value_or(QStringLiteral("No client linked"))};
            if (p.isVerifiedByProcessor()) parts << QStringLiteral("Verified by Maverick");
            parts << p.reference << m_state.pill(p.id, p.status, p.amount).text
                  << (p.isRefundLine() ? QStringLiteral("\u2212") : QString()) + plazaMoneyText(p.amount);
            QStringList actions;
            if (m_desk.canOfferRefund(p, m_state))
                actions << (m_owner ? QStringLiteral("Record a refund made in Maverick")
                                    : QStringLiteral("Request a refund of ") + plazaMoneyText(p.amount));
            if (m_desk.canEditPayment(p)) actions << QStringLiteral("Edit payment record");
            if (!actions.isEmpty())
                parts << QStringLiteral("actions: ") + actions.join(QStringLiteral(", "));
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }

private:
    Desk& m_desk;
    QList<PlazaPayment> m_rows;
    PlazaPaymentRefundState m_state;
    bool m_owner = false;
};

namespace {

struct RowActions {
    bool refund = false;
    bool edit = false;
};

RowActions actionsOf(const PlazaHistoryModel* model, const PlazaPayment& p) {
    return {model->desk().canOfferRefund(p, model->state()), model->desk().canEditPayment(p)};
}

// Where a history row's parts sit in `rect`, the row's rectangle (`day`: its day as shown).
plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect,
                                                const QString& day) {
    const PlazaPayment& pay = model->at(row);
    return plaza::payments::historyRowLayout(rect, pay.client_name.value_or(QStringLiteral("No client linked")), day,
                                             model->state().pill(pay.id, pay.status, pay.amount).text,
                                             pay.isVerifiedByProcessor());
}
plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect) {
    return historyLayout(model, row, rect, NativePaymentsView::niceDate(model->at(row).paid_on));
}

// A symbol drawn from a picture rendered once per symbol, colour, size and scale (a list paints
// the same few on every row).
void paintIcon(QPainter* p, const QRectF& at, const QString& symbol, const QColor& color) {
    static QHash<QString, QPixmap> rendered;
    const qreal scale = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // Drawn where the vector would be: the picture carries the position's fraction of a pixel.
    const QPointF whole(std::floor(at.left()), std::floor(at.top()));
    const QPointF offset = at.topLeft() - whole;
    const QString key = symbol + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(at.width()) + u'|' +
                        QString::number(at.height()) + u'|' + QString::number(offset.x()) + u'|' +
                        QString::number(offset.y()) + u'|' + QString::number(scale);
    auto it = rendered.find(key);
    if (it == rendered.end()) {
        if (rendered.size() > 64) rendered.clear();
        QPixmap pm((QSizeF(at.width() + 1, at.height() + 1) * scale).toSize());
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter ip(&pm);
        ip.setRenderHints(p->renderHints());
        PlazaIcons::paint(&ip, QRectF(offset, at.size()), symbol, color);
        ip.end();
        it = rendered.insert(key, pm);
    }
    p->drawPixmap(whole, *it);
}

class HistoryDelegate : public QStyledItemDelegate {
public:
    HistoryDelegate(PlazaHistoryModel* model, Desk& desk, std::function<void(const PlazaPayment&, bool edit)> act,
                    QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_desk(desk), m_act(std::move(act)) {
        // The rows' heights are kept until the rows or the width change (the list asks for them
        // on every layout and paint).
        const auto forget = [this] { m_heights.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }
    // The width the rows are laid out at (the list's).
    std::function<int()> m_rowWidth;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = m_rowWidth ? m_rowWidth() : 600;
        if (!index.isValid() || index.row() >= m_model->rowCount()) return {width, 58};
        if (width != m_heightsWidth || m_heights.size() != m_model->rowCount()) {
            m_heightsWidth = width;
            m_heights = QList<int>(m_model->rowCount(), -1);
        }
        int& height = m_heights[index.row()];
        if (height < 0) {
            // The height needs no day (only a stacked row's parts place by it).
            const PlazaPayment& pay = m_model->at(index.row());
            height = int(std::ceil(plaza::payments::historyRowLayout(
                                       QRectF(0, 0, width, 0), pay.client_name.value_or(QStringLiteral("No client linked")),
                                       QString(), m_model->state().pill(pay.id, pay.status, pay.amount).text,
                                       pay.isVerifiedByProcessor())
                                       .height));
        }
        return {width, height};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const PlazaPayment& pay = m_model->at(index.row());
        const PlazaMoneyPill pill = m_model->state().pill(pay.id, pay.status, pay.amount);
        const QRectF full(option.rect);
        const QString day = NativePaymentsView::niceDate(pay.paid_on);
        const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), full, day);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (index.row() > 0) p->fillRect(QRectF(full.left(), full.top(), full.width(), 1), PlazaTokens::border.current());
        if (option.state & QStyle::State_Selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(PlazaTokens::accent.current());
            p->drawRoundedRect(full.adjusted(4, 3, -4, -3), 8, 8);
        }
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, full.adjusted(2, 2, -2, -2), 8);
        if (pay.status == QLatin1String("Refunded")) p->setOpacity(0.75);
        p->setFont(caption());
        p->setPen(PlazaTokens::mutedForeground.current());
        const QFontMetricsF captionMetrics(caption());
        p->drawText(l.date, Qt::AlignVCenter | Qt::AlignLeft,
                    captionMetrics.horizontalAdvance(day) <= 90 ? day : captionMetrics.elidedText(day, Qt::ElideRight, 90));
        p->setFont(PlazaTokens::Typeface::bodyStrong());
        p->setPen(PlazaTokens::foreground.current());
        for (qsizetype i = 0; i < l.nameLines.size(); ++i)
            p->drawText(l.nameRects[i], Qt::AlignLeft | Qt::AlignVCenter, l.nameLines[i]);
        if (pay.isVerifiedByProcessor())
            paintIcon(p, l.seal, QStringLiteral("checkmark.seal.fill"), PlazaTokens::primary.current());
        p->setFont(caption());
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(l.reference, Qt::AlignLeft | Qt::AlignVCenter,
                    captionMetrics.horizontalAdvance(pay.reference) <= l.reference.width()
                        ? pay.reference
                        : captionMetrics.elidedText(pay.reference, Qt::ElideRight, l.reference.width()));
        const PlazaTone tone = plaza::tone::fromPill(pill.tone);
        p->setPen(Qt::NoPen);
        p->setBrush(plaza::tone::background(tone).current());
        p->drawRoundedRect(l.pill, 10, 10);
        p->setFont(PlazaTokens::Typeface::badge());
        p->setPen(plaza::tone::foreground(tone).current());
        p->drawText(l.pill, Qt::AlignCenter, pill.text);
        p->setFont(figures(14));
        p->setPen((pay.status == QLatin1String("Refunded") ? PlazaTokens::mutedForeground : PlazaTokens::foreground).current());
        p->drawText(l.amount, Qt::AlignRight | Qt::AlignVCenter,
                    (pay.isRefundLine() ? QStringLiteral("\u2212") : QString()) + plazaMoneyText(pay.amount));
        const RowActions a = actionsOf(m_model, pay);
        const QColor iconColor = (m_desk.busy ? PlazaTokens::faint : PlazaTokens::mutedForeground).current();
        // The current row's actions are real buttons laid over it (HistoryList::placeActions).
        const bool buttonsShown = m_buttonsRow && m_buttonsRow() == index.row();
        if (a.refund && !buttonsShown)
            paintIcon(p, l.refund.adjusted(3, 3, -3, -3), QStringLiteral("arrow.uturn.backward"), iconColor);
        if (a.edit && !buttonsShown) paintIcon(p, l.edit.adjusted(3, 3, -3, -3), QStringLiteral("pencil"), iconColor);
        p->restore();
    }
    std::function<int()> m_buttonsRow;
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || m_desk.busy) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        const PlazaPayment& pay = m_model->at(index.row());
        const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), QRectF(option.rect));
        const RowActions a = actionsOf(m_model, pay);
        if (a.refund && l.refund.contains(me->position())) {
            m_act(pay, false);
            return true;
        }
        if (a.edit && l.edit.contains(me->position())) {
            m_act(pay, true);
            return true;
        }
        return false;
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const PlazaPayment& pay = m_model->at(index.row());
        const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), QRectF(option.rect));
        const RowActions a = actionsOf(m_model, pay);
        QString tip;
        if (a.refund && l.refund.contains(event->pos()))
            tip = m_model->owner() ? QStringLiteral("Record a refund you made in Maverick") : QStringLiteral("Request a refund");
        else if (a.edit && l.edit.contains(event->pos())) tip = QStringLiteral("Edit payment record");
        else if (pay.isVerifiedByProcessor() && l.seal.adjusted(-3, -3, 3, 3).contains(event->pos()))
            tip = QStringLiteral("Verified by Maverick");
        if (tip.isEmpty()) return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

private:
    PlazaHistoryModel* m_model;
    Desk& m_desk;
    std::function<void(const PlazaPayment&, bool)> m_act;
    mutable int m_heightsWidth = -1;
    mutable QList<int> m_heights;
};

// The history list: Up and Down choose a payment; the chosen row's refund and edit actions are
// real buttons laid over its icons (reached by Tab or the Right arrow, read by screen readers);
// Return, Space or the menu key on a row opens its actions in a menu.
class HistoryList : public QListView {
public:
    std::function<void(const QModelIndex&, const QPoint&)> openMenu;
    std::function<RowActions(int row)> actionsAt;
    std::function<QString(int row)> refundName;
    std::function<void(int row, bool edit)> activate;
    PlazaButton* refund = nullptr;
    PlazaButton* edit = nullptr;
    int buttonsRow = -1;

    HistoryList() {
        const auto make = [this](const QString& symbol, bool isEdit) {
            auto* b = new PlazaButton(QString(), symbol, {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall},
                                      viewport());
            b->setAutoDefault(false);
            b->hide();
            b->installEventFilter(this);
            QObject::connect(b, &QPushButton::clicked, this, [this, isEdit] {
                if (buttonsRow >= 0 && activate) activate(buttonsRow, isEdit);
            });
            return b;
        };
        refund = make(QStringLiteral("arrow.uturn.backward"), false);
        edit = make(QStringLiteral("pencil"), true);
    }
    // As tall as its rows at its width (the page scrolls, not the list).
    void fitHeight() {
        int height = 0;
        const QStyleOptionViewItem option;
        for (int row = 0; row < model()->rowCount(); ++row)
            height += itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
        setFixedHeight(height);
    }
    // Lays the current row's action buttons over its icons (none when it offers none).
    void placeActions() {
        const QModelIndex current = currentIndex();
        const RowActions a = current.isValid() && actionsAt ? actionsAt(current.row()) : RowActions{};
        buttonsRow = current.isValid() && (a.refund || a.edit) ? current.row() : -1;
        const auto [refundAt, editAt] = plaza::payments::historyActionRects(QRectF(visualRect(current)));
        const auto put = [&](PlazaButton* b, bool shown, const QRectF& at, const QString& name, const QString& tip) {
            const bool hadFocus = b->hasFocus();
            if (shown) {
                b->setGeometry(at.toAlignedRect());
                b->setAccessibleName(name);
                b->setToolTip(tip);
            }
            b->setVisible(shown);
            if (hadFocus && !shown) setFocus(Qt::TabFocusReason);
        };
        const QString refundTip = refundName && buttonsRow >= 0 ? refundName(-1 - buttonsRow) : QString();
        put(refund, buttonsRow >= 0 && a.refund, refundAt, refundName && buttonsRow >= 0 ? refundName(buttonsRow) : QString(),
            refundTip);
        put(edit, buttonsRow >= 0 && a.edit, editAt, QStringLiteral("Edit payment record"),
            QStringLiteral("Edit payment record"));
        QWidget::setTabOrder(this, refund);
        QWidget::setTabOrder(refund, edit);
        viewport()->update();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        switch (event->key()) {
        case Qt::Key_Right:
            if (refund->isVisible()) refund->setFocus(Qt::TabFocusReason);
            else if (edit->isVisible()) edit->setFocus(Qt::TabFocusReason);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Menu:
            if (current.isValid() && openMenu) openMenu(current, visualRect(current).center());
            return;
        default:
            break;
        }
        QListView::keyPressEvent(event);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QListView::currentChanged(current, previous);
        placeActions();
    }
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) fitHeight();
        placeActions();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && (watched == refund || watched == edit)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Left) {
                if (watched == edit && refund->isVisible()) refund->setFocus(Qt::TabFocusReason);
                else setFocus(Qt::TabFocusReason);
                return true;
            }
            if (key == Qt::Key_Right && watched == refund && edit->isVisible()) {
                edit->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                setFocus(Qt::TabFocusReason);
                QListView::keyPressEvent(static_cast<QKeyEvent*>(event));
                return true;
            }
        }
        return QListView::eventFilter(watched, event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const QModelIndex i = indexAt(event->pos());
        if (i.isValid() && openMenu) openMenu(i, event->pos());
    }
};

// The desk as an accessible element: Qt lists a popup window under no window, so a menu the desk
// or one of its controls opens (History's row menu, a refund request's "Review") is listed under
// the desk while it is open, where a screen reader walking the window finds it.
class DeskAccessible : public QAccessibleWidget {
public:
    explicit DeskAccessible(QWidget* desk) : QAccessibleWidget(desk, QAccessible::Client) {}
    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (QMenu* menu = openMenu(); menu && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QMenu* menu = openMenu(); menu && child && child->object() == menu) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // The open menu of the desk or of one of its controls (one popup is open at a time).
    QMenu* openMenu() const {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->parentWidget()) return nullptr;
        return menu->parentWidget() == widget() || widget()->isAncestorOf(menu->parentWidget()) ? menu : nullptr;
    }
};

QAccessibleInterface* deskAccessible(const QString&, QObject* object) {
    auto* desk = qobject_cast<NativePaymentsView*>(object);
    return desk ? new DeskAccessible(desk) : nullptr;
}

}  // namespace

// ---- the view ----------------------------------------------------------------------------

NativePaymentsView::NativePaymentsView(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urlOpener,
                                       const PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_desk(api, std::move(signedOut), urlOpener, clock) {
    static const bool accessible = [] {
        QAccessible::installFactory(deskAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // The desk fills all of itself with the screen's background (paintEvent): nothing under it
    // needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // When the main window gets the keyboard back after a sheet or confirmation, the first
    // control of the window (the sidebar) takes it: it comes back into the desk.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_focusBackPending || !now || now->window() != window() || now == this || isAncestorOf(now)) return;
        QTimer::singleShot(0, this, [this] {
            if (m_focusBackPending) keepFocusInDesk();
        });
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_tabs = new PlazaPaymentsTabs(m_desk.tabs(), m_desk.tab, this);
    connect(m_tabs, &PlazaPaymentsTabs::selectionChanged, this, [this](const QString& t) { m_desk.setTab(t); });
    outer->addWidget(m_tabs);

    m_header = new PlazaPageHeader(QString(), m_desk.tab, m_desk.subtitle(), this);
    m_newSchedule = button(QStringLiteral("New recurring charge"), PlazaButtonStyle::Variant::primary, QStringLiteral("plus"));
    connect(m_newSchedule, &QPushButton::clicked, this, [this] { m_desk.prepareNewSchedule(); });
    m_recordPayment = button(QStringLiteral("Record payment"), PlazaButtonStyle::Variant::primary, QStringLiteral("plus"));
    connect(m_recordPayment, &QPushButton::clicked, this, [this] { m_desk.openPaymentForm(std::nullopt); });
    m_reconcile = button(QStringLiteral("Reconcile balance"), PlazaButtonStyle::Variant::ghost);
    connect(m_reconcile, &QPushButton::clicked, this, [this] {
        m_desk.startBalance(m_desk.balanceMode == QLatin1String("reconcile") ? QString() : QStringLiteral("reconcile"));
    });
    m_refresh = new PlazaButton(QStringLiteral("Refresh payments"), QStringLiteral("arrow.clockwise"),
                                {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon});
    m_refresh->setToolTip(QStringLiteral("Refresh payments"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { startLoad(); });
    for (PlazaButton* b : {m_newSchedule, m_recordPayment, m_reconcile, m_refresh}) m_header->addAction(b);
    outer->addWidget(m_header);

    m_error = new PlazaErrorBanner(QString(), [this] { startLoad(); }, this);
    m_error->hide();
    outer->addWidget(m_error);

    m_notice = new QWidget(this);
    auto* noticeOuter = new QHBoxLayout(m_notice);
    noticeOuter->setContentsMargins(24, 8, 24, 8);
    auto* noticeBox = new QWidget(m_notice);
    noticeBox->setObjectName(QStringLiteral("noticeBox"));
    auto* noticeRow = new QHBoxLayout(noticeBox);
    noticeRow->setContentsMargins(14, 10, 14, 10);
    noticeRow->setSpacing(8);
    auto* check = new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 16, PlazaTokens::success, noticeBox);
    plaza::ui::setAccessibleHidden(check);
    m_noticeText = text(QString(), callout(), PlazaTokens::foreground, true);
    auto* dismiss = new PlazaButton(QStringLiteral("Dismiss"), QStringLiteral("xmark"),
                                    {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, noticeBox);
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::notice, QString()); });
    noticeRow->addWidget(check);
    noticeRow->addWidget(m_noticeText, 1);
    noticeRow->addWidget(dismiss);
    noticeOuter->addWidget(noticeBox);
    plaza::ui::onThemeChange(noticeBox, [noticeBox] {
        noticeBox->setStyleSheet(QStringLiteral("#noticeBox{background:%1;border-radius:10px;}")
                                     .arg(PlazaTokens::success.opacity(0.08).current().name(QColor::HexArgb)));
    });
    m_notice->hide();
    outer->addWidget(m_notice);

    auto* contentHolder = new QWidget(this);
    m_contentLayout = new QVBoxLayout(contentHolder);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(contentHolder, 1);

    connect(&m_desk, &Desk::changed, this, [this] { refresh(); });
    plaza::ui::onThemeChange(this, [this] { update(); });
    refresh();
}

NativePaymentsView::~NativePaymentsView() {
    for (QPointer<QDialog> d : {m_chargeSheet, m_recordSheet, m_scheduleSheet, m_refundSheet, m_decisionSheet, m_formSheet,
                                m_externalSheet, m_confirm})
        if (d) delete d.data();
}

QString NativePaymentsView::localDay() { return PlazaLedgerDates::localDay(); }
QString NativePaymentsView::niceDate(const QString& stored) { return PlazaLedgerDates::niceDate(stored); }

QDialog* NativePaymentsView::openSheet() const {
    for (QDialog* d : {m_chargeSheet.data(), m_recordSheet.data(), m_scheduleSheet.data(), m_refundSheet.data(),
                       m_decisionSheet.data(), m_formSheet.data(), m_externalSheet.data()})
        if (d && d->isVisible()) return d;
    return nullptr;
}

void NativePaymentsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loadedOnce) return;
    m_loadedOnce = true;
    startLoad();
}

void NativePaymentsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::background.current());
}

void NativePaymentsView::startLoad() { m_desk.load(); }  // never awaited: the model handles everything

void NativePaymentsView::refresh() {
    // A write starts: note where the keyboard is before its controls go grey.
    if (!m_wasBusy && m_desk.busy) m_focus.hold();
    refreshHeader();
    rebuildTab();
    syncSheets();
    syncConfirmations();
    // A write has ended and the page is drawn again: the keyboard goes back where the user worked.
    if (m_wasBusy && !m_desk.busy) {
        m_focus.restore(focusFallback());
        if (!m_returnFocus.isEmpty() || m_focusBackPending) QTimer::singleShot(0, this, [this] { keepFocusInDesk(); });
    }
    m_wasBusy = m_desk.busy;
}

QWidget* NativePaymentsView::focusFallback() const {
    if (m_content)
        for (QWidget* w : m_content->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    return m_tabs->segment(m_desk.tab);
}

void NativePaymentsView::keepFocusInDesk() {
    m_focusBackPending = true;
    if (!isVisible() || openSheet() || m_confirm || m_desk.busy) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) {
        m_returnFocus.clear();
        m_focusBackPending = false;
        return;
    }
    if (focused && focused->window() != window()) return;  // another window is the user's (for now)
    m_focusBackPending = false;
    QWidget* target = nullptr;
    if (!m_returnFocus.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                (w->accessibleName() == m_returnFocus || (qobject_cast<QAbstractButton*>(w) &&
                                                           static_cast<QAbstractButton*>(w)->text() == m_returnFocus))) {
                target = w;
                break;
            }
    if (!target) target = focusFallback();
    m_returnFocus.clear();
    if (target) target->setFocus(Qt::TabFocusReason);
}

void NativePaymentsView::refreshHeader() {
    if (m_tabs->names() != m_desk.tabs()) m_tabs->setNames(m_desk.tabs());
    m_tabs->setSelection(m_desk.tab);
    m_header->setTitle(m_desk.tab);
    m_header->setDescription(m_desk.subtitle());
    m_newSchedule->setVisible(m_desk.tab == Desk::schedulesTab);
    m_newSchedule->setEnabled(m_desk.canStartNewSchedule());
    m_recordPayment->setVisible(m_desk.tab == Desk::historyTab);
    // A held record keeps only itself from being sent again (the form says so).
    m_recordPayment->setEnabled(!m_desk.busy);
    m_reconcile->setVisible(m_desk.tab == Desk::externalTab && m_desk.externalBalance && m_desk.externalBalance->baseline);
    m_refresh->setEnabled(!m_desk.loadInFlight);
    m_error->setVisible(!m_desk.error.isEmpty());
    m_error->setMessage(m_desk.error);
    m_notice->setVisible(!m_desk.notice.isEmpty());
    m_noticeText->setText(m_desk.notice);
}

namespace {
// Every field of a record, folded: a tab is drawn again whenever anything it may show changed.
template <class T> QString print(const T& value) {
    size_t seed = 0;
    plaza::decode::hashValue(seed, value);
    return QString::number(quint64(seed), 36);
}
}  // namespace

QString NativePaymentsView::tabSignature() const {
    const Desk& d = m_desk;
    QString sig = d.tab + u'|' + QString::number(d.loading) + u'|';
    // Every hold with its notice and whether a read can tell it: its banner is drawn again.
    for (const QString& key : d.heldKeys({QStringLiteral("payments.")}))
        sig += key + u'=' + d.holdNotice(key) + QString::number(d.readCannotTell(key)) + u'|';
    if (d.tab == Desk::openInvoicesTab) {
        sig += print(d.invoices) + print(d.terminal) + QStringList(d.uncertainInvoiceIDs().values()).join(u',');
        if (d.invoices)
            for (const PlazaOpenInvoice& inv : d.invoices->invoices)
                if (d.charged(inv)) sig += u'+' + inv.id;
    } else if (d.tab == Desk::schedulesTab) {
        sig += print(d.schedules) + print(d.terminal);
    } else if (d.tab == Desk::refundsTab) {
        sig += print(d.refunds) + QString::number(d.refundLimit);
    } else if (d.tab == Desk::externalTab) {
        sig += QString::number(d.sessionOwner()) + print(d.externalBalance) + d.balanceMode + QString::number(d.balanceExpanded) +
               QString::number(d.balanceStale());
    } else {
        sig += QString::number(d.ledger.has_value()) + QString::number(d.ledger && d.ledger->isEmpty());
    }
    return sig;
}

void NativePaymentsView::rebuildTab() {
    const QString sig = tabSignature();
    if (sig != m_signature || !m_content) {
        m_signature = sig;
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && m_content && m_content->isAncestorOf(focused);
        const QString focusName = hadFocus ? focused->accessibleName() : QString();
        const auto* focusedEdit = hadFocus ? qobject_cast<QLineEdit*>(focused) : nullptr;
        const int caret = focusedEdit ? focusedEdit->cursorPosition() : -1;
        const bool tabChanged = m_builtTab != m_desk.tab;
        m_builtTab = m_desk.tab;
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_updaters.clear();
        m_historyList = nullptr;
        m_historyModel = nullptr;
        QWidget* content = nullptr;
        if (m_desk.tab == Desk::openInvoicesTab) content = buildInvoices();
        else if (m_desk.tab == Desk::schedulesTab) content = buildSchedules();
        else if (m_desk.tab == Desk::refundsTab) content = buildRefunds();
        else if (m_desk.tab == Desk::externalTab) content = buildExternal();
        else content = buildHistory();
        m_content = content;
        m_contentLayout->addWidget(content);
        announceChildren(content);
        for (const auto& u : m_updaters) u();
        if (hadFocus) {
            // The control of the same name (with its caret), else the first one of the page, else
            // the chosen tab: never the sidebar.
            QWidget* target = nullptr;
            for (QWidget* w : content->findChildren<QWidget*>())
                if (!w->isHidden() && w->focusPolicy() != Qt::NoFocus && w->accessibleName() == focusName) {
                    target = w;
                    break;
                }
            // Another tab chosen (by the mouse): the keyboard goes to that tab.
            if (tabChanged) target = m_tabs->segment(m_desk.tab);
            if (!target || !target->isEnabled()) target = focusFallback();
            if (target) target->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(target); edit && caret >= 0) edit->setCursorPosition(caret);
        }
        return;
    }
    for (const auto& u : m_updaters) u();
}

void NativePaymentsView::addHoldBanners(QVBoxLayout* column, const QStringList& prefixes, bool onlyUntold) {
    for (const QString& key : m_desk.heldKeys(prefixes)) {
        const QString notice = m_desk.holdNotice(key);
        if (notice.isEmpty()) continue;
        // No read can tell: the user lifts it once they have looked where it says.
        if (m_desk.readCannotTell(key))
            column->addWidget(moneyBanner(notice, QStringLiteral("I checked"), [this, key] { m_desk.liftHold(key); }));
        else if (!onlyUntold)
            column->addWidget(moneyBanner(notice));
    }
}

QWidget* NativePaymentsView::unavailable(const QString& what) {
    if (m_desk.loading) return new PlazaLoadingState(QStringLiteral("Loading ") + what + QStringLiteral("\u2026"));
    return new PlazaEmptyState(QStringLiteral("Couldn\u2019t load ") + what, QStringLiteral("exclamationmark.triangle"),
                               QStringLiteral("Check your connection, then try again."), QStringLiteral("Retry"),
                               [this] { startLoad(); });
}

// ---- open invoices -----------------------------------------------------------------------

namespace {
// A row that takes the first layout that fits: one line, else the actions under the info.
class FittingRow : public QWidget {
public:
    FittingRow(QWidget* info, QWidget* actions, int infoWidth = 160)
        : m_info(info), m_actions(actions), m_infoWidth(infoWidth) {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(info, 1);
        m_layout->addWidget(actions, 0);
        info->setMinimumWidth(infoWidth);
        // The info column takes what is left; the actions keep their natural width.
        info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const int needed = m_infoWidth + 12 + m_actions->sizeHint().width();
        const bool oneLine = event->size().width() >= needed;
        const auto direction = oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != direction) {
            m_layout->setDirection(direction);
            m_layout->setSpacing(oneLine ? 12 : 8);
            m_layout->setAlignment(m_actions, oneLine ? Qt::Alignment() : Qt::AlignLeft);
            // Under the info the actions take at most the row's width (a nested row wraps again).
            m_actions->setSizePolicy(oneLine ? QSizePolicy::Fixed : QSizePolicy::Maximum, QSizePolicy::Fixed);
        }
        QWidget::resizeEvent(event);
    }
    QSize minimumSizeHint() const override {
        return {qMax(m_infoWidth, m_actions->minimumSizeHint().width()), QWidget::minimumSizeHint().height()};
    }

private:
    QWidget* m_info;
    QWidget* m_actions;
    int m_infoWidth;
    QBoxLayout* m_layout;
};
}  // namespace

QWidget* NativePaymentsView::buildInvoices() {
    if (!m_desk.invoices) return unavailable(QStringLiteral("invoices"));
    const PlazaOpenInvoices& list = *m_desk.invoices;
    if (list.invoices.isEmpty())
        return new PlazaEmptyState(QStringLiteral("Nothing outstanding"), QStringLiteral("checkmark.seal"),
                                   QStringLiteral("Every invoice is paid."));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    const qsizetype n = list.invoices.size();
    addHoldBanners(column, {Desk::chargeHold(QString())}, true);
    column->addWidget(card(plaza::payments::metric(QStringLiteral("Outstanding"), plazaMoneyText(list.total),
                                  QString::number(n) + (n == 1 ? QStringLiteral(" invoice") : QStringLiteral(" invoices")) +
                                      QStringLiteral(" awaiting payment"))));
    auto* rows = new PlazaListCard;
    const bool chargeable = m_desk.terminal && m_desk.terminal->can_charge;
    for (const PlazaOpenInvoice& inv : list.invoices) {
        auto* info = new QWidget;
        auto* iv = new QVBoxLayout(info);
        iv->setContentsMargins(0, 0, 0, 0);
        iv->setSpacing(3);
        auto* name = text(inv.client_name, PlazaTokens::Typeface::bodyStrong());
        name->setSingleLine();
        iv->addWidget(name);
        auto* title = text(inv.title, caption(), PlazaTokens::mutedForeground, true);
        title->setMaximumHeight(QFontMetrics(caption()).lineSpacing() * 2 + 2);
        iv->addWidget(title);
        if (inv.declined) iv->addWidget(text(QStringLiteral("The last card charge was declined."), caption(), PlazaTokens::warning));
        // Why a button is grey: a marking whose answer was lost is held (a held charge says so
        // above the list, with its "I checked").
        for (const QString& key : {Desk::chargeHold(inv.id), Desk::markPaidHold(inv.id)})
            if (m_desk.isHeld(key) && !m_desk.readCannotTell(key))
                iv->addWidget(text(m_desk.holdNotice(key), caption(), PlazaTokens::warning, true));
        if (m_desk.charged(inv))
            iv->addWidget(text(QStringLiteral("Charged. The invoice leaves this list once Plaza no longer reports it open."),
                               caption(), PlazaTokens::mutedForeground, true));
        auto* actions = new QWidget;
        auto* ah = new QHBoxLayout(actions);
        ah->setContentsMargins(0, 0, 0, 0);
        ah->setSpacing(12);
        ah->addWidget(new PlazaStatusPill(inv.sent ? QStringLiteral("Sent") : QStringLiteral("Not sent yet"),
                                          inv.sent ? PlazaPillTone::info : PlazaPillTone::neutral));
        auto* amount = text(plazaMoneyText(inv.amount), figures(14));
        amount->setMinimumWidth(90);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ah->addWidget(amount);
        if (chargeable) {
            auto* chargeButton = button(QStringLiteral("Charge card"), PlazaButtonStyle::Variant::primary);
            chargeButton->setAccessibleName(QStringLiteral("Charge card ") + inv.client_name);
            connect(chargeButton, &QPushButton::clicked, this, [this, inv] { m_desk.prepareCharge(inv); });
            m_updaters.push_back([this, chargeButton, inv] { chargeButton->setEnabled(m_desk.canCharge(inv)); });
            ah->addWidget(chargeButton);
        }
        auto* markPaid = button(QStringLiteral("Mark paid"));
        markPaid->setAccessibleName(QStringLiteral("Mark paid ") + inv.client_name);
        connect(markPaid, &QPushButton::clicked, this, [this, inv] { m_desk.openMarkPaid(inv); });
        m_updaters.push_back([this, markPaid, inv] { markPaid->setEnabled(m_desk.canMarkPaid(inv)); });
        ah->addWidget(markPaid);
        rows->addRow(new FittingRow(info, actions));
    }
    column->addWidget(rows);
    column->addStretch(1);
    return area;
}

// ---- schedules ---------------------------------------------------------------------------

QWidget* NativePaymentsView::buildSchedules() {
    if (!m_desk.schedules) return unavailable(QStringLiteral("schedules"));
    const QList<PlazaPaymentSchedule>& plans = m_desk.schedules->plans;
    if (plans.isEmpty() && !m_desk.scheduleUncertain()) {
        const bool off = m_desk.terminal && m_desk.terminal->mode == QLatin1String("off");
        auto* empty = new PlazaEmptyState(QStringLiteral("No recurring charges"), QStringLiteral("calendar.badge.clock"),
                                          QStringLiteral("Recurring charges bill a saved card on a schedule."),
                                          off ? std::nullopt : std::optional<QString>(QStringLiteral("New recurring charge")),
                                          off ? PlazaAction() : PlazaAction([this] { m_desk.prepareNewSchedule(); }));
        if (PlazaButton* b = empty->actionButton()) m_updaters.push_back([this, b] { b->setEnabled(m_desk.canStartNewSchedule()); });
        return empty;
    }
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::planHolds(), Desk::planChangeHold(QString())});
    if (!plans.isEmpty()) {
        auto* rows = new PlazaListCard;
        for (const PlazaPaymentSchedule& plan : plans) {
            auto* r = new QWidget;
            auto* h = new QHBoxLayout(r);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            auto* info = new QVBoxLayout;
            info->setSpacing(3);
            info->addWidget(text(plan.title, PlazaTokens::Typeface::bodyStrong()));
            info->addWidget(text(plan.client_name + kDot + plan.cadence + kDot + QStringLiteral("next ") + plan.next_date,
                                 caption(), PlazaTokens::mutedForeground));
            h->addLayout(info, 1);
            h->addWidget(new PlazaStatusPill(plan.status, planTone(plan.status)));
            auto* amount = text(plazaMoneyText(plan.amount), figures(14));
            amount->setFixedWidth(110);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(amount);
            if (plan.terminal && plan.status != QLatin1String("Cancelled")) {
                auto* manage = button(QStringLiteral("Manage"), PlazaButtonStyle::Variant::outline, QStringLiteral("chevron.down"));
                manage->setAccessibleName(QStringLiteral("Manage ") + plan.title);
                auto* menu = new QMenu(manage);
                if (plan.status == QLatin1String("Active"))
                    menu->addAction(QStringLiteral("Pause"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("pause")); });
                if (plan.status == QLatin1String("Paused"))
                    menu->addAction(QStringLiteral("Resume"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("resume")); });
                menu->addAction(QStringLiteral("Cancel"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("cancel")); });
                attachMenu(manage, menu);
                m_updaters.push_back([this, manage, plan] { manage->setEnabled(m_desk.canManage(plan)); });
                h->addWidget(manage);
            }
            rows->addRow(r);
        }
        column->addWidget(rows);
    }
    column->addStretch(1);
    return area;
}

// ---- history -----------------------------------------------------------------------------

QWidget* NativePaymentsView::buildHistory() {
    if (!m_desk.ledger) return unavailable(QStringLiteral("payment history"));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::recordHolds(), Desk::editHold(QString()), Desk::refundRequestHold(QString())});
    auto* metricHolder = new QWidget;
    auto* mh = new QVBoxLayout(metricHolder);
    mh->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("historyFilters"));
    filters->setAccessibleName(QStringLiteral("Filter payments"));
    plaza::ui::onThemeChange(filters, [filters] {
        filters->setStyleSheet(QStringLiteral("#historyFilters{background:%1;border-radius:8px;}")
                                   .arg(PlazaTokens::muted.current().name(QColor::HexArgb)));
    });
    auto* fh = new QHBoxLayout(filters);
    fh->setContentsMargins(3, 3, 3, 3);
    fh->setSpacing(2);
    QList<PlazaSegment*> segments;
    for (PlazaPaymentFilter f : plazaPaymentFilters()) {
        auto* seg = new PlazaSegment(plazaPaymentFilterText(f));
        connect(seg, &QAbstractButton::clicked, this, [this, f, filters, seg] {
            // The segment that lost the choice keeps no focus frame.
            if (QWidget* focused = QApplication::focusWidget(); focused && focused != seg && filters->isAncestorOf(focused))
                seg->setFocus(Qt::TabFocusReason);
            m_desk.set(&Desk::historyFilter, f);
        });
        fh->addWidget(seg);
        segments.push_back(seg);
    }
    filters->setFixedWidth(300);
    QLineEdit* search = field(QStringLiteral("Search client or reference"));
    search->setFixedWidth(220);
    bind(search, m_desk, &Desk::historyQuery, m_updaters);
    // The filter and the search go under the month's figure when the window is narrow, and under
    // each other when narrower still: the amounts below never leave the window.
    auto* controls = new FittingRow(filters, search, 300);
    column->addWidget(card(new FittingRow(metricHolder, controls, 200)));

    const bool emptyLedger = m_desk.ledger->isEmpty();
    if (emptyLedger) {
        column->addWidget(card(new PlazaEmptyState(QStringLiteral("No payments yet"), QStringLiteral("tray"),
                                                   QStringLiteral("Use Record payment for money that came in by check, Zelle or "
                                                                  "phone."),
                                                   QStringLiteral("Record payment"),
                                                   [this] { m_desk.openPaymentForm(std::nullopt); })));
        column->addStretch(1);
    }
    auto* noMatch = card(new PlazaEmptyState(QStringLiteral("No payments match"), QStringLiteral("magnifyingglass"),
                                             QStringLiteral("Try another name or change the filter.")));
    column->addWidget(noMatch);
    auto* listCard = new PlazaListCard;
    m_historyModel = new PlazaHistoryModel(m_desk, listCard);
    auto* list = new HistoryList;
    m_historyList = list;
    list->setModel(m_historyModel);
    list->setAccessibleName(QStringLiteral("Payments"));
    list->setFrameShape(QFrame::NoFrame);
    // Rows grow where a name takes two lines, and stack their parts in a narrow window: they are
    // laid out again whenever the list's width changes, and the list is as tall as its rows.
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    // The list card's ground shows through (no style sheet: one would restyle every row).
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setItemDelegate(new HistoryDelegate(m_historyModel, m_desk,
                                              [this](const PlazaPayment& p, bool edit) {
                                                  if (edit) m_desk.openPaymentForm(p);
                                                  else if (m_desk.isOwner()) m_desk.openExternalRefund(p);
                                                  else m_desk.openRefundRequest(p);
                                              },
                                              list));
    list->openMenu = [this, list](const QModelIndex& i, const QPoint& at) {
        if (!m_historyModel || !i.isValid()) return;
        openHistoryMenu(m_historyModel->at(i.row()), list->viewport()->mapToGlobal(at));
    };
    list->refundName = [this](int row) {
        // A negative row asks for the hover help, a row for the accessible name.
        const bool help = row < 0;
        if (help) row = -1 - row;
        if (!m_historyModel || row >= m_historyModel->rowCount()) return QString();
        if (m_desk.isOwner())
            return help ? QStringLiteral("Record a refund you made in Maverick") : QStringLiteral("Record a refund made in Maverick");
        return help ? QStringLiteral("Request a refund")
                    : QStringLiteral("Request a refund of ") + plazaMoneyText(m_historyModel->at(row).amount);
    };
    list->actionsAt = [this](int row) {
        if (!m_historyModel || row < 0 || row >= m_historyModel->rowCount() || m_desk.busy) return RowActions{};
        return actionsOf(m_historyModel, m_historyModel->at(row));
    };
    list->activate = [this](int row, bool edit) {
        if (!m_historyModel || row < 0 || row >= m_historyModel->rowCount() || m_desk.busy) return;
        const PlazaPayment p = m_historyModel->at(row);
        const RowActions a = actionsOf(m_historyModel, p);
        if (edit && a.edit) m_desk.openPaymentForm(p);
        else if (!edit && a.refund && m_desk.isOwner()) m_desk.openExternalRefund(p);
        else if (!edit && a.refund) m_desk.openRefundRequest(p);
    };
    static_cast<HistoryDelegate*>(list->itemDelegate())->m_buttonsRow = [list] { return list->buttonsRow; };
    static_cast<HistoryDelegate*>(list->itemDelegate())->m_rowWidth = [list] { return list->viewport()->width(); };
    connect(m_historyModel, &QAbstractItemModel::modelReset, list, [list] { list->placeActions(); });
    connect(m_historyModel, &QAbstractItemModel::dataChanged, list, [list] { list->placeActions(); });
    listCard->addRow(list);
    column->addWidget(listCard);
    auto* more = button(QString(), PlazaButtonStyle::Variant::ghost);
    connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::historyLimit, m_desk.historyLimit + 100); });
    column->addWidget(more, 0, Qt::AlignLeft);
    column->addStretch(1);

    QPointer<QWidget> metricSlot = metricHolder;
    m_updaters.push_back([this, metricSlot, segments, noMatch, listCard, list, more, emptyLedger] {
        if (!m_desk.ledger || !m_historyModel) return;
        if (metricSlot) {
            const PlazaPaymentTotals::Received got = m_desk.receivedThisMonth();
            const QString value = plazaMoneyText(got.total);
            const QString detail =
                QString::number(got.count) + (got.count == 1 ? QStringLiteral(" payment") : QStringLiteral(" payments"));
            auto* existing = metricSlot->findChild<PlazaLabel*>(QStringLiteral("metricValue"));
            if (!existing || existing->text() != value || metricSlot->property("detail").toString() != detail) {
                while (QLayoutItem* it = metricSlot->layout()->takeAt(0)) {
                    delete it->widget();
                    delete it;
                }
                metricSlot->layout()->addWidget(plaza::payments::metric(QStringLiteral("Received this month"), value, detail));
                metricSlot->setProperty("detail", detail);
            }
        }
        for (int i = 0; i < segments.size(); ++i) segments[i]->setSelected(plazaPaymentFilters().at(i) == m_desk.historyFilter);
        qsizetype total = 0;
        PlazaPaymentRefundState refundState = m_desk.refundState();
        QList<PlazaPayment> shownRows = m_desk.matchingPayments(m_desk.historyLimit, &total, &refundState);
        noMatch->setVisible(!emptyLedger && total == 0);
        listCard->setVisible(total > 0);
        m_historyModel->setRows(std::move(shownRows), std::move(refundState), m_desk.isOwner());
        list->fitHeight();
        const qsizetype older = total - m_desk.historyLimit;
        more->setVisible(older > 0);
        if (older > 0) more->setText(QStringLiteral("Show more (") + QString::number(older) + QStringLiteral(" older)"));
        list->viewport()->update();
    });
    return area;
}

void NativePaymentsView::openHistoryMenu(const PlazaPayment& payment, const QPoint& at) {
    if (m_desk.busy) return;
    // A popup, never a nested event loop: the menu goes with the page if the page goes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Actions of ") + payment.client_name.value_or(QStringLiteral("No client linked")));
    const PlazaPaymentRefundState state = m_desk.refundState();
    if (m_desk.canOfferRefund(payment, state)) {
        if (m_desk.isOwner())
            menu->addAction(QStringLiteral("Record a refund made in Maverick"), this, [this, payment] { m_desk.openExternalRefund(payment); });
        else
            menu->addAction(menuText(QStringLiteral("Request a refund of ") + plazaMoneyText(payment.amount)), this,
                            [this, payment] { m_desk.openRefundRequest(payment); });
    }
    if (m_desk.canEditPayment(payment))
        menu->addAction(QStringLiteral("Edit payment record"), this, [this, payment] { m_desk.openPaymentForm(payment); });
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    m_historyMenu = menu;
    // Inside the window; the tree under the desk gains the menu, and loses it when it goes.
    connect(menu, &QMenu::aboutToHide, this, [this] { reorderDeskOf(this); }, Qt::QueuedConnection);
    menu->popup(placeInside(window(), menu->sizeHint(), at));
    menu->setActiveAction(menu->actions().first());
    reorderDeskOf(this);
}

// ---- refund requests ---------------------------------------------------------------------

QWidget* NativePaymentsView::buildRefunds() {
    if (!m_desk.refunds) return unavailable(QStringLiteral("refund requests"));
    const PlazaRefundRequests& list = *m_desk.refunds;
    if (list.requests.isEmpty())
        return new PlazaEmptyState(QStringLiteral("No refund requests"), QStringLiteral("arrow.uturn.backward.circle"),
                                   list.can_decide ? QStringLiteral("Record a refund you made in Maverick from a paid payment in History.")
                                                   : QStringLiteral("Request a refund from a paid payment in History."));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::decisionHold(QString()), Desk::refundRequestHold(QString())});
    auto* rows = new PlazaListCard;
    // A long list shows its first requests in the service's order; "Show more" brings the rest.
    const int limit = m_desk.refundLimit;
    int shown = 0;
    // Rows without a "Review" menu keep its place, so the amounts stay in one column.
    QList<QWidget*> reviewPlaces;
    int reviewWidth = 0;
    for (const PlazaRefundRequest& r : list.requests) {
        if (shown++ >= limit) break;
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* info = new QVBoxLayout;
        info->setSpacing(4);
        info->addWidget(text(r.client_name.isEmpty() ? QStringLiteral("Payment ") + r.reference : r.client_name,
                             PlazaTokens::Typeface::bodyStrong()));
        info->addWidget(text(QStringLiteral("\u201C") + r.reason + QStringLiteral("\u201D \u00B7 asked by ") + r.requested_by_name +
                                 u' ' + niceDate(r.requested_at),
                             caption(), PlazaTokens::mutedForeground, true));
        info->addWidget(text(QStringLiteral("Paid ") + plazaMoneyText(r.paid_amount) + kDot + r.reference, caption(),
                             PlazaTokens::mutedForeground));
        if (r.note && !r.note->isEmpty())
            info->addWidget(text(QStringLiteral("Note: ") + *r.note, caption(), PlazaTokens::mutedForeground, true));
        h->addLayout(info, 1);
        const bool open = r.status == QLatin1String("Requested");
        PlazaPillTone tone = PlazaPillTone::neutral;
        if (open) tone = PlazaPillTone::warn;
        else if (r.status == QLatin1String("Refunded")) tone = PlazaPillTone::good;
        else if (r.status == QLatin1String("Declined")) tone = PlazaPillTone::bad;
        h->addWidget(new PlazaStatusPill(open ? QStringLiteral("Waiting for owner") : r.status, tone), 0, Qt::AlignTop);
        auto* amount = text(plazaMoneyText(r.amount), figures(14));
        amount->setFixedWidth(100);
        amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(amount, 0, Qt::AlignTop);
        if (open && (list.can_decide || r.mine)) {
            auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::outline, QStringLiteral("chevron.down"));
            review->setAccessibleName(QStringLiteral("Review refund request of ") +
                                      (r.client_name.isEmpty() ? QStringLiteral("Payment ") + r.reference : r.client_name));
            auto* menu = new QMenu(review);
            if (list.can_decide) {
                menu->addAction(QStringLiteral("Mark refunded in Maverick\u2026"), this,
                                [this, r] { m_desk.openDecision(r, QStringLiteral("done")); });
                menu->addAction(QStringLiteral("Decline\u2026"), this, [this, r] { m_desk.openDecision(r, QStringLiteral("decline")); });
            }
            menu->addAction(QStringLiteral("Withdraw\u2026"), this, [this, r] { m_desk.openDecision(r, QStringLiteral("withdraw")); });
            attachMenu(review, menu);
            m_updaters.push_back([this, review, r] { review->setEnabled(m_desk.canOpenDecision(r)); });
            h->addWidget(review, 0, Qt::AlignTop);
            reviewWidth = qMax(reviewWidth, review->sizeHint().width());
        } else {
            auto* place = new QWidget;
            place->setFixedHeight(0);
            reviewPlaces << place;
            h->addWidget(place, 0, Qt::AlignTop);
        }
        if (!open) {
            auto* effect = new QGraphicsOpacityEffect(w);
            effect->setOpacity(0.7);
            w->setGraphicsEffect(effect);
        }
        rows->addRow(w);
    }
    for (QWidget* place : reviewPlaces) {
        place->setFixedWidth(reviewWidth);
        place->setVisible(reviewWidth > 0);
    }
    column->addWidget(rows);
    if (list.requests.size() > limit) {
        auto* more = button(QStringLiteral("Show more (") + QString::number(list.requests.size() - limit) + u')',
                            PlazaButtonStyle::Variant::ghost);
        more->setAccessibleName(QStringLiteral("Show more refund requests"));
        connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::refundLimit, m_desk.refundLimit + 100); });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return area;
}

// ---- external account --------------------------------------------------------------------

QWidget* NativePaymentsView::balanceForm() {
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const bool baseline = m_desk.balanceMode == QLatin1String("baseline");
    v->addWidget(new PlazaSectionHeader(baseline ? QStringLiteral("Starting balance") : QStringLiteral("Reconcile to the actual balance")));
    v->addWidget(text(baseline ? QStringLiteral("Use the balance at the end of the date you enter. Transfers after that date will "
                                                "be added automatically.")
                               : QStringLiteral("Enter the balance shown by the external account. Plaza will record the "
                                                "difference as a separate adjustment."),
                      callout(), PlazaTokens::mutedForeground, true));
    QLineEdit* amount = field(QStringLiteral("Balance in dollars"));
    QLineEdit* day = field(QStringLiteral("Balance date (YYYY-MM-DD)"));
    bind(amount, m_desk, &Desk::balanceAmount, m_updaters);
    bind(day, m_desk, &Desk::balanceDate, m_updaters);
    auto* fields = new QHBoxLayout;
    fields->addWidget(amount);
    fields->addWidget(day);
    v->addLayout(fields);
    v->addWidget(problemLine([this] { return m_desk.balanceAmountProblem(); }, m_updaters));
    QLineEdit* note = field(baseline ? QStringLiteral("Source, e.g. External account statement")
                                     : QStringLiteral("What explains the difference?"));
    bind(note, m_desk, &Desk::balanceNote, m_updaters);
    v->addWidget(note);
    auto* error = text(QString(), callout(), PlazaTokens::destructive, true);
    plaza::ui::setAccessibleRole(error, QAccessible::AlertMessage);
    v->addWidget(error);
    auto* cancel = button(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_desk.startBalance(QString()); });
    auto* save = button(QStringLiteral("Save balance"), PlazaButtonStyle::Variant::primary);
    connect(save, &QPushButton::clicked, this, [this] { m_desk.saveBalance(); });
    connect(note, &QLineEdit::returnPressed, save, &QPushButton::click);
    v->addWidget(row({cancel}, {save}));
    m_updaters.push_back([this, amount, day, note] {
        // What is typed while the balance is saved is what was sent.
        for (QLineEdit* e : {amount, day, note}) e->setReadOnly(m_desk.busy);
    });
    m_updaters.push_back([this, error, cancel, save] {
        error->setVisible(!m_desk.balanceError.isEmpty());
        error->setText(m_desk.balanceError);
        cancel->setEnabled(!m_desk.busy);
        save->setEnabled(!m_desk.busy && m_desk.balanceReady());
        save->setText(m_desk.busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save balance"));
    });
    return card(form);
}

QWidget* NativePaymentsView::buildExternal() {
    if (!m_desk.sessionOwner())
        return new PlazaEmptyState(QStringLiteral("Owner only"), QStringLiteral("lock"),
                                   QStringLiteral("The external balance is only available to the business owner."));
    if (!m_desk.externalBalance) return unavailable(QStringLiteral("the external account journal"));
    const PlazaExternalBalance& b = *m_desk.externalBalance;
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::balanceHolds()});
    if (!b.baseline) {
        if (m_desk.balanceMode == QLatin1String("baseline")) column->addWidget(balanceForm());
        else
            column->addWidget(card(new PlazaEmptyState(QStringLiteral("No starting balance yet"), QStringLiteral("building.columns"),
                                                       QStringLiteral("Enter a balance and the date it was checked to start "
                                                                      "tracking transfers."),
                                                       QStringLiteral("Set starting balance"),
                                                       [this] { m_desk.startBalance(QStringLiteral("baseline")); })));
        column->addStretch(1);
        return area;
    }
    const std::optional<QDateTime> checked =
        b.last_checked_at ? PlazaLedgerDates::checkTime(*b.last_checked_at) : std::optional<QDateTime>();
    const bool stale = m_desk.balanceStale();
    auto* metrics = new QWidget;
    auto* mh = new QHBoxLayout(metrics);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(16);
    mh->addWidget(plaza::payments::metric(QStringLiteral("Tracked balance"), plazaMoneyText(b.balance_cents.value_or(0)),
                         b.estimated ? QStringLiteral("Estimate from transfers")
                                     : QStringLiteral("Owner reconciled, then updated by transfers")),
                  1, Qt::AlignTop);
    QString checkDetail = QStringLiteral("Waiting for the first sync");
    if (checked) {
        const QDateTime local = checked->toLocalTime();
        checkDetail = QStringLiteral("Last checked ") + plazaAbbreviatedDay(local.date()) + u' ' +
                      plaza::ui::shortTime(local.time());
    }
    mh->addWidget(plaza::payments::metric(QStringLiteral("Mercury check"),
                         !checked ? QStringLiteral("Not started")
                                  : (stale ? QStringLiteral("Needs attention") : QStringLiteral("Up to date")),
                         checkDetail),
                  1, Qt::AlignTop);
    mh->addWidget(plaza::payments::metric(QStringLiteral("Starting point"), plazaMoneyText(b.baseline->amount_cents),
                         niceDate(b.baseline->as_of) + kDot + b.baseline->source),
                  1, Qt::AlignTop);
    column->addWidget(card(metrics));
    if (stale) column->addWidget(moneyBanner(QStringLiteral("The Mercury check is overdue. This balance may be missing transfers.")));
    if (m_desk.balanceMode == QLatin1String("reconcile")) column->addWidget(balanceForm());

    auto* changes = new QWidget;
    auto* cv = new QVBoxLayout(changes);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(10);
    cv->addWidget(new PlazaSectionHeader(QStringLiteral("Recent changes")));
    const auto line = [&](const QString& title, const QString& detail, const QString& amount) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        auto* tv = new QVBoxLayout;
        tv->setSpacing(2);
        tv->addWidget(text(title, PlazaTokens::Typeface::system(13, QFont::Medium)));
        tv->addWidget(text(detail, caption(), PlazaTokens::mutedForeground));
        h->addLayout(tv, 1);
        h->addWidget(text(amount, figures(13)));
        plaza::ui::setAccessibleCombined(w);
        cv->addWidget(w);
    };
    if (b.transfers.isEmpty() && b.adjustments.isEmpty()) {
        cv->addWidget(text(QStringLiteral("Transfers will appear here after the first check."), callout(), PlazaTokens::mutedForeground));
    } else {
        const bool all = m_desk.balanceExpanded;
        for (qsizetype i = 0; i < b.adjustments.size() && (all || i < 1); ++i) {
            const auto& a = b.adjustments.at(i);
            line(QStringLiteral("Balance reconciliation"), niceDate(a.as_of) + kDot + a.note,
                 (a.amount_cents < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + plazaMoneyText(plazaAbsCents(a.amount_cents)));
        }
        for (qsizetype i = 0; i < b.transfers.size() && (all || i < 3); ++i) {
            const auto& t = b.transfers.at(i);
            const bool sent = t.status == QLatin1String("sent");
            QString detail = niceDate(t.occurred_at) + kDot + t.counterparty;
            if (!sent) detail += kDot + t.status;
            line(t.mercury_amount_cents < 0 ? QStringLiteral("Transfer to external account")
                                            : QStringLiteral("Transfer from external account"),
                 detail,
                 sent ? (t.mercury_amount_cents < 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                            plazaMoneyText(plazaAbsCents(t.mercury_amount_cents))
                      : QStringLiteral("Not counted"));
        }
        // The button shows whenever the collapsed list hides a line.
        if (m_desk.balanceHidesLines()) {
            auto* more = button(all ? QStringLiteral("Show fewer") : QStringLiteral("Show more"), PlazaButtonStyle::Variant::ghost);
            connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::balanceExpanded, !m_desk.balanceExpanded); });
            cv->addWidget(more, 0, Qt::AlignLeft);
        }
    }
    column->addWidget(card(changes));
    column->addStretch(1);
    return area;
}

// ---- sheets ------------------------------------------------------------------------------

namespace {

QWidget* amountTitle(qint64 cents) { return text(plazaMoneyText(cents), figures(28)); }

}  // namespace

void NativePaymentsView::syncSheets() {
    Desk& d = m_desk;
    QWidget* parentWindow = window();
    // A sheet that has closed is gone for the desk, though Qt deletes it only later: its flag
    // set again (Escape in a confirmation goes back to its form) opens it afresh.
    for (QPointer<QDialog>* sheet : {&m_chargeSheet, &m_recordSheet, &m_scheduleSheet, &m_refundSheet, &m_decisionSheet,
                                     &m_formSheet, &m_externalSheet})
        if (*sheet && static_cast<DeskSheet*>(sheet->data())->closing()) *sheet = nullptr;
    const QList<QDialog*> before{m_chargeSheet.data(), m_recordSheet.data(), m_scheduleSheet.data(), m_refundSheet.data(),
                                 m_decisionSheet.data(), m_formSheet.data(), m_externalSheet.data()};
    syncSheetsNow(d, parentWindow);
    for (QDialog* sheet : {m_chargeSheet.data(), m_recordSheet.data(), m_scheduleSheet.data(), m_refundSheet.data(),
                           m_decisionSheet.data(), m_formSheet.data(), m_externalSheet.data()}) {
        if (!sheet || before.contains(sheet)) continue;
        // A new sheet: the keyboard comes back to where it was opened from when it goes.
        rememberReturnFocus();
        connect(sheet, &QDialog::finished, this, [this] { QTimer::singleShot(0, this, [this] { keepFocusInDesk(); }); });
    }
}

void NativePaymentsView::rememberReturnFocus() {
    if (!m_returnFocus.isEmpty()) return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return;
    m_returnFocus = focused->accessibleName();
    if (m_returnFocus.isEmpty())
        if (auto* b = qobject_cast<QAbstractButton*>(focused)) m_returnFocus = b->text();
}

void NativePaymentsView::syncSheetsNow(PlazaPaymentsDesk& d, QWidget* parentWindow) {

    // Charge a saved card, or add one on the processor's page.
    if (d.showingCharge && !m_chargeSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("Charge card"), 490, parentWindow, d, &Desk::showingCharge);
        sheet->column()->setSpacing(16);
        // While a write of the sheet runs (a charge, the card entry) the sheet stays: its answer
        // is shown there, or the unclear result is marked.
        sheet->keepWhile([&d] { return d.busy; });
        sheet->addSection(new Section(
            [&d] {
                const auto inv = d.chargeInvoice();
                return QString::number(int(d.chargeContent())) + d.chargeStep +
                       (inv ? inv->id + inv->title + inv->client_name + QString::number(inv->amount) : QString()) +
                       QString::number(d.chargeCards ? d.chargeCards->size() : -1) + d.pendingCardSessionID.value_or(QString()) +
                       (d.terminal ? QString::number(d.terminal->can_add_card) + d.terminal->mode : QString()) +
                       d.chargeChangedNote;
            },
            [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
                const Desk::ChargeContent content = d.chargeContent();
                const std::optional<PlazaOpenInvoice> inv = d.chargeInvoice();
                if (content == Desk::ChargeContent::gone || !inv) {
                    v->addWidget(text(QStringLiteral("This invoice is no longer awaiting payment."), callout(), PlazaTokens::foreground, true));
                    auto* close = button(QStringLiteral("Close"), PlazaButtonStyle::Variant::primary);
                    connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
                    v->addWidget(row({}, {close}));
                    close->setFocus();
                    return;
                }
                v->addWidget(sheetTitle(content == Desk::ChargeContent::receipt ? QStringLiteral("Charge result")
                                                                                : QStringLiteral("Charge a saved card"),
                                        inv->client_name + kDot + inv->title));
                v->addWidget(amountTitle(inv->amount));
                if (content == Desk::ChargeContent::receipt) {
                    const PlazaChargeReceipt& r = *d.chargeReceipt;
                    auto* status = new QWidget;
                    auto* sh = new QHBoxLayout(status);
                    sh->setContentsMargins(0, 0, 0, 0);
                    sh->addWidget(new PlazaSymbolView(r.approved ? QStringLiteral("checkmark.circle.fill")
                                                                 : QStringLiteral("exclamationmark.triangle"),
                                                      16, r.approved ? PlazaTokens::success : PlazaTokens::warning));
                    auto* statusText = text(r.status, PlazaTokens::Typeface::bodyStrong());
                    statusText->setAccessibleName(r.status);
                    sh->addWidget(statusText, 1);
                    v->addWidget(status);
                    v->addWidget(text(r.test ? QStringLiteral("Test mode: no money moved.")
                                             : (r.approved ? QStringLiteral("Maverick approved this charge. The ledger updates after settlement.")
                                                           : QStringLiteral("No confirmed payment. Check Maverick before collecting again.")),
                                      caption(), PlazaTokens::mutedForeground, true));
                    auto* close = button(QStringLiteral("Close"), PlazaButtonStyle::Variant::primary);
                    connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
                    up.push_back([&d, close] { close->setEnabled(!d.busy); });
                    v->addWidget(row({}, {close}));
                    close->setFocus();
                    return;
                }
                if (content == Desk::ChargeContent::review) {
                    const auto chosen = d.chosenCard();
                    const QString cardText =
                        (chosen ? chosen->card_type : QStringLiteral("Card")) + QStringLiteral(" ending ") + (chosen ? chosen->last4 : QString());
                    // The review is one card the keyboard lands on: what is charged, to which card, how.
                    auto* review = new ReviewCard(12);
                    review->setObjectName(QStringLiteral("chargeReview"));
                    review->addRow(QStringLiteral("Amount"), plazaMoneyText(inv->amount));
                    review->addRow(QStringLiteral("Card"), cardText);
                    const bool sandbox = d.terminal && d.terminal->mode == QLatin1String("test");
                    const QString how = sandbox ? QStringLiteral("Sandbox charge: no real money moves.")
                                                : QStringLiteral("Live charge: this collects money now.");
                    review->setAccessibleName(QStringLiteral("Review: charge ") + plazaMoneyText(inv->amount) +
                                              QStringLiteral(" to ") + cardText + QStringLiteral(". ") + how);
                    v->addWidget(review);
                    if (sandbox) {
                        auto* sandboxLine = new QWidget;
                        auto* sh = new QHBoxLayout(sandboxLine);
                        sh->setContentsMargins(0, 0, 0, 0);
                        sh->setSpacing(8);
                        sh->addWidget(new PlazaSymbolView(QStringLiteral("creditcard"), 14, PlazaTokens::mutedForeground), 0,
                                      Qt::AlignVCenter);
                        sh->addWidget(text(how, callout(), PlazaTokens::mutedForeground), 1, Qt::AlignVCenter);
                        v->addWidget(sandboxLine);
                    } else {
                        v->addWidget(moneyBanner(how));
                    }
                    auto* back = button(QStringLiteral("Back"));
                    connect(back, &QPushButton::clicked, this, [&d] { d.set(&Desk::chargeStep, QStringLiteral("Choose card")); });
                    // Read out as drawn, with the amount it charges (its text is its name).
                    auto* confirm = button(QStringLiteral("Confirm charge ") + plazaMoneyText(inv->amount),
                                           PlazaButtonStyle::Variant::primary);
                    confirm->setIrreversible(true);
                    // The press that opened the review (a double click, a repeated key) never lands on
                    // the confirmation: it takes presses only once the review has been up a moment.
                    auto armed = std::make_shared<bool>(false);
                    QTimer::singleShot(QApplication::doubleClickInterval(), confirm, [confirm, armed, &d] {
                        *armed = true;
                        confirm->setEnabled(!d.busy && d.chosenCard().has_value());
                    });
                    connect(confirm, &QPushButton::clicked, this, [&d, armed] {
                        if (*armed) d.charge();
                    });
                    v->addWidget(row({back}, {confirm}));
                    up.push_back([&d, back, confirm, inv, armed] {
                        back->setEnabled(!d.busy);
                        confirm->setEnabled(*armed && !d.busy && d.chosenCard().has_value());
                        confirm->setText(d.busy ? QStringLiteral("Charging\u2026")
                                                : QStringLiteral("Confirm charge ") + plazaMoneyText(inv->amount));
                    });
                    review->setFocus(Qt::TabFocusReason);
                    return;
                }
                if (!d.chargeChangedNote.isEmpty()) v->addWidget(moneyBanner(d.chargeChangedNote));
                if (!d.chargeCards) {
                    v->addWidget(new PlazaInlineProgress(QStringLiteral("Loading saved cards\u2026")));
                } else if (d.chargeCards->isEmpty()) {
                    v->addWidget(text(QStringLiteral("This customer has no saved card. Add one through the secure Maverick card entry flow."),
                                      callout(), PlazaTokens::mutedForeground, true));
                } else {
                    QComboBox* cards = picker(QStringLiteral("Saved card"));
                    for (const PlazaPaymentCard& c : *d.chargeCards)
                        cards->addItem(c.card_type + QStringLiteral(" \u2022\u2022\u2022\u2022 ") + c.last4 +
                                           QStringLiteral(" \u00B7 expires ") + c.expiration,
                                       c.payment_profile_id);
                    connect(cards, &QComboBox::activated, this,
                            [&d, cards](int i) { d.set(&Desk::selectedCardID, cards->itemData(i).toString()); });
                    up.push_back([&d, cards] { cards->setCurrentIndex(cards->findData(d.selectedCardID)); });
                    v->addWidget(text(QStringLiteral("Saved card"), caption(), PlazaTokens::mutedForeground));
                    v->addWidget(cards);
                }
                if (d.terminal && d.terminal->can_add_card) {
                    v->addWidget(toggle(QStringLiteral("Keep this card on file for future charges"), d, &Desk::saveCard, up));
                    if (d.pendingCardSessionID) {
                        v->addWidget(text(QStringLiteral("Complete the card form in your browser, then return here."), caption(),
                                          PlazaTokens::mutedForeground, true));
                        auto* entered = button(QStringLiteral("I entered the card"));
                        connect(entered, &QPushButton::clicked, this, [&d] { d.finishCardEntry(); });
                        up.push_back([&d, entered] { entered->setEnabled(!d.busy); });
                        v->addWidget(entered, 0, Qt::AlignLeft);
                    } else {
                        auto* enter = button(QStringLiteral("Enter a new card on Maverick\u2019s secure page\u2026"));
                        connect(enter, &QPushButton::clicked, this, [&d] { d.startCardEntry(); });
                        up.push_back([&d, enter] { enter->setEnabled(!d.busy); });
                        v->addWidget(enter, 0, Qt::AlignLeft);
                    }
                }
                auto* cancel = button(QStringLiteral("Cancel"));
                connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
                auto* review = button(QStringLiteral("Review charge"), PlazaButtonStyle::Variant::primary);
                connect(review, &QPushButton::clicked, this, [&d] {
                    if (!d.selectedCardID.isEmpty() && !d.busy) d.set(&Desk::chargeStep, QStringLiteral("Review"));
                });
                up.push_back([&d, review, cancel] {
                    review->setEnabled(!d.selectedCardID.isEmpty() && !d.busy);
                    cancel->setEnabled(!d.busy);
                });
                v->addWidget(row({cancel}, {review}));
            }));
        m_chargeSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // Mark an invoice paid.
    if (d.showingRecord && !m_recordSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("Mark invoice paid"), 480, parentWindow, d, &Desk::showingRecord);
        sheet->column()->setSpacing(15);
        sheet->addSection(new Section([&d] { return d.selectedInvoice() ? d.selectedInvoice()->id : QString(); },
                                      [&d](QVBoxLayout* v, QList<std::function<void()>>&) {
                                          const auto inv = d.selectedInvoice();
                                          v->addWidget(sheetTitle(QStringLiteral("Mark invoice paid"),
                                                                  inv ? inv->client_name + kDot + inv->title : QString()));
                                          if (inv) v->addWidget(amountTitle(inv->amount));
                                      }));
        sheet->addSection(new Section([] { return QString(); }, [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
            QLineEdit* ref = field(QStringLiteral("How was it paid? e.g. Check 1043, Zelle, Maverick 31882"));
            QLineEdit* day = field(QStringLiteral("Date received (YYYY-MM-DD)"));
            bind(ref, d, &Desk::reference, up);
            bind(day, d, &Desk::paidOn, up);
            v->addWidget(ref);
            v->addWidget(day);
            v->addWidget(text(QStringLiteral("Records the payment and closes the invoice. Nothing is charged and nothing is sent to "
                                             "the customer."),
                              caption(), PlazaTokens::mutedForeground, true));
            auto* review = addReviewRow(v, sheet, this, d, QStringLiteral("Review"), &Desk::canReviewMarkPaid,
                                        &Desk::showingRecord, &Desk::showingConfirm, up);
            connect(day, &QLineEdit::returnPressed, review, &QPushButton::click);
            ref->setFocus();
        }));
        m_recordSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // A new recurring charge.
    if (d.showingNewSchedule && !m_scheduleSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("New recurring charge"), 540, parentWindow, d, &Desk::showingNewSchedule);
        sheet->column()->addWidget(sheetTitle(QStringLiteral("New recurring charge"), QString()));
        sheet->addSection(new Section([] { return QString(); }, [this, &d](QVBoxLayout* v, QList<std::function<void()>>& up) {
            QLineEdit* query = field(QStringLiteral("Find a client"));
            bind(query, d, &Desk::scheduleClientQuery, up);
            auto* search = button(QStringLiteral("Search"));
            connect(search, &QPushButton::clicked, this, [&d] { d.searchScheduleClients(); });
            connect(query, &QLineEdit::returnPressed, search, &QPushButton::click);
            auto* r = new QWidget;
            auto* h = new QHBoxLayout(r);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(query, 1);
            h->addWidget(search);
            v->addWidget(r);
            query->setFocus();
        }));
        sheet->addSection(new Section(
            [&d] {
                QString s = d.scheduleClientID + u'|' + d.scheduleCardID + u'|';
                for (const auto& h : d.scheduleClients) s += h.id + u',';
                s += u'|';
                for (const auto& c : d.scheduleCards) s += c.payment_profile_id + u',';
                return s;
            },
            [this, &d](QVBoxLayout* v, QList<std::function<void()>>&) {
                if (!d.scheduleClients.isEmpty()) {
                    QComboBox* clients = picker(QStringLiteral("Client"));
                    clients->addItem(QStringLiteral("Choose a client"), QString());
                    for (const auto& h : d.scheduleClients) clients->addItem(h.name, h.id);
                    clients->setCurrentIndex(qMax(0, clients->findData(d.scheduleClientID)));
                    connect(clients, &QComboBox::activated, this, [&d, clients](int i) {
                        const QString id = clients->itemData(i).toString();
                        if (id == d.scheduleClientID) return;
                        d.set(&Desk::scheduleClientID, id);
                        d.loadScheduleCards(id);
                    });
                    v->addWidget(clients);
                }
                if (!d.scheduleClientID.isEmpty()) {
                    if (!d.scheduleCards.isEmpty()) {
                        QComboBox* cards = picker(QStringLiteral("Saved card"));
                        for (const auto& c : d.scheduleCards)
                            cards->addItem(c.card_type + QStringLiteral(" \u2022\u2022\u2022\u2022 ") + c.last4, c.payment_profile_id);
                        cards->setCurrentIndex(qMax(0, cards->findData(d.scheduleCardID)));
                        connect(cards, &QComboBox::activated, this,
                                [&d, cards](int i) { d.set(&Desk::scheduleCardID, cards->itemData(i).toString()); });
                        v->addWidget(cards);
                    } else {
                        v->addWidget(text(QStringLiteral("This client has no saved card. Add a card through Maverick\u2019s secure "
                                                         "hosted form before scheduling charges."),
                                          caption(), PlazaTokens::mutedForeground, true));
                    }
                }
            }));
        sheet->addSection(new Section([&d] { return d.terminal ? QString::number(d.terminal->autopay) : QString(); },
                                      [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
            QLineEdit* what = field(QStringLiteral("What is the recurring charge for?"));
            QLineEdit* amount = field(QStringLiteral("Amount in USD"));
            bind(what, d, &Desk::scheduleDescription, up);
            bind(amount, d, &Desk::scheduleAmount, up);
            v->addWidget(what);
            v->addWidget(amount);
            v->addWidget(problemLine([&d] { return d.amountProblem(d.scheduleAmount); }, up));
            QComboBox* cadence = picker(QStringLiteral("Cadence"));
            for (const auto& [label, value] : Desk::cadences()) cadence->addItem(label, value);
            connect(cadence, &QComboBox::activated, this,
                    [&d, cadence](int i) { d.set(&Desk::scheduleCadence, cadence->itemData(i).toString()); });
            up.push_back([&d, cadence] { cadence->setCurrentIndex(cadence->findData(d.scheduleCadence)); });
            v->addWidget(cadence);
            QLineEdit* start = field(QStringLiteral("First charge date (YYYY-MM-DD)"));
            bind(start, d, &Desk::scheduleStart, up);
            v->addWidget(start);
            if (d.terminal && !d.terminal->autopay)
                v->addWidget(moneyBanner(QStringLiteral("Automatic card billing is off. This schedule will be saved, but its charges "
                                                        "will not run until autopay is enabled.")));
            v->addWidget(text(QStringLiteral("A saved card and a future or current start date are required. The server validates "
                                             "the exact terms and card owner."),
                              caption(), PlazaTokens::mutedForeground, true));
            // Why it cannot be reviewed: this plan is held, or was created already.
            v->addWidget(problemLine([&d] { return d.scheduleRefusal(); }, up));
            addReviewRow(v, sheet, this, d, QStringLiteral("Review schedule"), &Desk::canReviewNewSchedule,
                         &Desk::showingNewSchedule, &Desk::confirmingNewSchedule, up);
        }));
        m_scheduleSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // Ask the owner for a refund.
    if (d.showingRefundRequest && !m_refundSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("Request a refund"), 500, parentWindow, d, &Desk::showingRefundRequest);
        sheet->addSection(new Section([&d] { return QString::number(d.refundPayment().has_value()); },
                                      [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
            const auto pay = d.refundPayment();
            v->addWidget(sheetTitle(QStringLiteral("Request a refund"),
                                    pay ? pay->client_name.value_or(QStringLiteral("Payment")) + QStringLiteral(" \u00B7 paid ") +
                                              plazaMoneyText(pay->amount) + QStringLiteral(" on ") + niceDate(pay->paid_on) +
                                              QStringLiteral(" (") + pay->reference + u')'
                                        : QString()));
            if (pay) {
                const qint64 left = d.refundState().leftToRefund(*pay);
                v->addWidget(text(left < pay->amount ? QStringLiteral("Amount to refund (up to ") + plazaMoneyText(left) +
                                                           QStringLiteral(" is left)")
                                                     : QStringLiteral("Amount to refund in USD"),
                                  caption(), PlazaTokens::mutedForeground));
                QLineEdit* amount = field(QStringLiteral("Amount to refund"));
                bind(amount, d, &Desk::refundAmountText, up);
                v->addWidget(amount);
                v->addWidget(problemLine([&d] { return d.refundAmountProblem(); }, up));
            }
            QPlainTextEdit* reason = growingField(QStringLiteral("Why? e.g. Charged twice in October"));
            bind(reason, d, &Desk::refundReason, up);
            v->addWidget(reason);
            v->addWidget(text(QStringLiteral("The owner gets your request, refunds it in Maverick and marks it done. No money moves "
                                             "from here."),
                              caption(), PlazaTokens::mutedForeground, true));
            addReviewRow(v, sheet, this, d, QStringLiteral("Review request"), &Desk::canReviewRefundRequest,
                         &Desk::showingRefundRequest, &Desk::showingRefundRequestConfirm, up);
        }));
        m_refundSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // Decide a refund request.
    if (d.pendingRefund && !m_decisionSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("Refund request"), 520, parentWindow, d, [&d] { return d.pendingRefund.has_value(); },
                                    [&d] {
                                        d.pendingRefund.reset();
                                        d.notify();
                                    });
        sheet->keepWhile([&d] { return d.busy; });
        const PlazaRefundRequest r = *d.pendingRefund;
        const QString action = d.refundAction;
        const QString title = action == QLatin1String("done")      ? QStringLiteral("Mark refund done?")
                              : action == QLatin1String("decline") ? QStringLiteral("Decline refund request?")
                                                                   : QStringLiteral("Withdraw refund request?");
        sheet->setWindowTitle(title);
        sheet->addSection(new Section([] { return QString(); }, [this, &d, sheet, r, action, title](QVBoxLayout* v, QList<std::function<void()>>& up) {
            v->addWidget(sheetTitle(title, (r.client_name.isEmpty() ? QStringLiteral("Payment") : r.client_name) +
                                               QStringLiteral(" \u00B7 paid ") + plazaMoneyText(r.paid_amount) + QStringLiteral(" (") +
                                               r.reference + QStringLiteral(") \u00B7 asked by ") + r.requested_by_name));
            v->addWidget(amountTitle(r.amount));
            v->addWidget(text(QStringLiteral("\u201C") + r.reason + QStringLiteral("\u201D"), callout(), PlazaTokens::mutedForeground, true));
            if (action == QLatin1String("done"))
                v->addWidget(moneyBanner(QStringLiteral("Plaza does not send the money. Refund it in Maverick first; this only records "
                                                        "that you did.")));
            QLineEdit* note = nullptr;
            if (action != QLatin1String("withdraw")) {
                note = field(action == QLatin1String("done") ? QStringLiteral("Maverick refund reference, e.g. Refund 5521 (required)")
                                                             : QStringLiteral("Reason for declining (optional)"));
                bind(note, d, &Desk::refundNote, up);
                // What is typed while the decision is sent is what was sent.
                up.push_back([&d, note] { note->setReadOnly(d.busy); });
                v->addWidget(note);
            }
            auto* cancel = button(QStringLiteral("Cancel"));
            connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
            const QString label = action == QLatin1String("done")      ? QStringLiteral("I refunded it in Maverick")
                                  : action == QLatin1String("decline") ? QStringLiteral("Decline request")
                                                                       : QStringLiteral("Withdraw request");
            auto* confirm = button(label, action == QLatin1String("done") ? PlazaButtonStyle::Variant::primary
                                                                          : PlazaButtonStyle::Variant::destructive);
            confirm->setIrreversible(true);  // pressed, never defaulted into (Return in the note does nothing)
            confirm->setAccessibleName(label);
            connect(confirm, &QPushButton::clicked, this, [&d] { d.decideRefund(); });
            up.push_back([&d, cancel] { cancel->setEnabled(!d.busy); });
            up.push_back([&d, confirm, label] {
                confirm->setEnabled(d.canDecide());
                confirm->setText(d.busy ? QStringLiteral("Saving\u2026") : label);
            });
            v->addWidget(row({cancel}, {confirm}));
            if (note) note->setFocus();
            else cancel->setFocus();
        }));
        m_decisionSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // Record a refund made in Maverick's dashboard.
    if (d.externalRefundPayment && !m_externalSheet) {
        auto* sheet = new DeskSheet(QStringLiteral("Record a refund made in Maverick"), 540, parentWindow, d,
                                    [&d] { return d.externalRefundPayment.has_value(); },
                                    [&d] {
                                        d.externalRefundPayment.reset();
                                        d.notify();
                                    });
        sheet->keepWhile([&d] { return d.busy; });
        const PlazaPayment pay = *d.externalRefundPayment;
        sheet->addSection(new Section([&d] { return d.refunds ? QString::number(d.refundState().leftToRefund(*d.externalRefundPayment)) : QString(); },
                                      [&d, pay](QVBoxLayout* v, QList<std::function<void()>>&) {
            v->addWidget(sheetTitle(QStringLiteral("Record a refund made in Maverick"),
                                    pay.client_name.value_or(QStringLiteral("Payment")) + kDot + pay.reference +
                                        QStringLiteral(" \u00B7 paid ") + niceDate(pay.paid_on)));
            v->addWidget(moneyBanner(QStringLiteral("Plaza does not send the money. Refund the customer in Maverick\u2019s dashboard "
                                                    "first; this only records that you did.")));
            const qint64 left = d.refundState().leftToRefund(pay);
            auto* figuresBox = new QWidget;
            auto* fv = new QVBoxLayout(figuresBox);
            fv->setContentsMargins(0, 0, 0, 0);
            fv->setSpacing(8);
            fv->addWidget(new PlazaDetailRow(QStringLiteral("Paid"), plazaMoneyText(pay.amount)));
            fv->addWidget(new PlazaDetailRow(QStringLiteral("Already refunded"), plazaMoneyText(pay.amount - left)));
            fv->addWidget(new PlazaDetailRow(QStringLiteral("Left to refund"), plazaMoneyText(left)));
            v->addWidget(card(figuresBox, 12));
        }));
        sheet->addSection(new Section(
            [&d] { return QString::number(d.externalRefundReviewing && d.externalRefundCents().has_value()); },
            [this, &d, sheet, pay](QVBoxLayout* v, QList<std::function<void()>>& up) {
                if (d.externalRefundReviewing && d.externalRefundCents()) {
                    const qint64 cents = *d.externalRefundCents();
                    auto* box = new ReviewCard(12);
                    QVBoxLayout* bv = box->column();
                    bv->addWidget(new PlazaSectionHeader(QStringLiteral("Review")));
                    box->addRow(QStringLiteral("Refunded in Maverick"), plazaMoneyText(cents));
                    box->addRow(QStringLiteral("Maverick reference"), d.externalRefundMaverickRef.trimmed());
                    box->addRow(QStringLiteral("Reason"), d.externalRefundReason.trimmed());
                    box->addRow(QStringLiteral("Plaza will record"), d.externalRefundRecords());
                    box->setAccessibleName(QStringLiteral("Review: refunded in Maverick ") + plazaMoneyText(cents) +
                                           QStringLiteral(". Maverick reference ") + d.externalRefundMaverickRef.trimmed() +
                                           QStringLiteral(". Plaza will record: ") + d.externalRefundRecords() + u'.');
                    v->addWidget(box);
                    auto* back = button(QStringLiteral("Back"));
                    connect(back, &QPushButton::clicked, this, [&d] { d.set(&Desk::externalRefundReviewing, false); });
                    const QString label = QStringLiteral("I refunded ") + plazaMoneyText(cents) + QStringLiteral(" in Maverick");
                    auto* save = button(label, PlazaButtonStyle::Variant::primary);
                    save->setIrreversible(true);
                    save->setAccessibleName(label);
                    connect(save, &QPushButton::clicked, this, [&d] { d.recordExternalRefund(); });
                    up.push_back([&d, back, save, label] {
                        back->setEnabled(!d.busy);
                        save->setEnabled(!d.busy && d.externalRefundReady());
                        save->setText(d.busy ? QStringLiteral("Saving\u2026") : label);
                    });
                    v->addWidget(row({back}, {save}));
                    box->setFocus(Qt::TabFocusReason);
                    return;
                }
                QLineEdit* amount = field(QStringLiteral("Amount refunded in Maverick (USD)"));
                bind(amount, d, &Desk::externalRefundAmount, up);
                v->addWidget(amount);
                v->addWidget(problemLine([&d] { return d.externalRefundAmountProblem(); }, up));
                QLineEdit* ref = field(QStringLiteral("Maverick refund reference, e.g. Refund 5521"));
                bind(ref, d, &Desk::externalRefundMaverickRef, up);
                v->addWidget(ref);
                QPlainTextEdit* reason = growingField(QStringLiteral("Why was it refunded?"));
                bind(reason, d, &Desk::externalRefundReason, up);
                v->addWidget(reason);
                v->addWidget(toggle(QStringLiteral("I already refunded this amount in Maverick"), d, &Desk::externalRefundDoneInMaverick, up));
                auto* cancel = button(QStringLiteral("Cancel"));
                connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
                auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::primary);
                connect(review, &QPushButton::clicked, this, [&d] {
                    if (d.externalRefundReady() && !d.busy) d.set(&Desk::externalRefundReviewing, true);
                });
                up.push_back([&d, review] { review->setEnabled(d.externalRefundReady() && !d.busy); });
                v->addWidget(row({cancel}, {review}));
            }));
        m_externalSheet = sheet;
        sheet->sync();
        sheet->show();
    }

    // Record or edit a payment by hand: a new sheet for every opening.
    if (d.paymentForm && (!m_formSheet || m_formSheet->property("formID").toUuid() != d.paymentForm->id)) {
        if (m_formSheet) {
            m_formSheet->setProperty("formID", QUuid());
            delete m_formSheet.data();
        }
        const Desk::PaymentForm form = *d.paymentForm;
        const bool editing = form.editing.has_value();
        const QUuid id = form.id;
        auto* sheet = new DeskSheet(editing ? QStringLiteral("Edit payment record") : QStringLiteral("Record a payment"), 520,
                                    parentWindow, d, [&d, id] { return d.paymentForm && d.paymentForm->id == id; },
                                    [&d, id] {
                                        if (d.paymentForm && d.paymentForm->id == id) {
                                            d.paymentForm.reset();
                                            d.notify();
                                        }
                                    });
        sheet->setProperty("formID", id);
        sheet->keepWhile([&d] { return d.busy; });
        sheet->column()->addWidget(sheetTitle(editing ? QStringLiteral("Edit payment record") : QStringLiteral("Record a payment"),
                                              editing ? form.editing->client_name.value_or(QStringLiteral("No client")) + kDot +
                                                            plazaMoneyText(form.editing->amount)
                                                      : QString()));
        sheet->addSection(new Section(
            [&d] { return QString::number(d.formReviewing); },
            [this, &d, sheet, form, editing](QVBoxLayout* v, QList<std::function<void()>>& up) {
                const QString note = QStringLiteral("This only writes it in the payment history. It does not charge a card.");
                auto* banner = moneyBanner(QStringLiteral("Plaza does not send the money. Refund it in Maverick first; this only "
                                                          "records that you did."));
                up.push_back([&d, banner] { banner->setVisible(d.formMarksRefund()); });
                if (d.formReviewing) {
                    auto* box = new ReviewCard(16);
                    QVBoxLayout* bv = box->column();
                    bv->addWidget(new PlazaSectionHeader(QStringLiteral("Review")));
                    QString client = QStringLiteral("No client linked");
                    if (editing && form.editing->client_name) client = *form.editing->client_name;
                    else if (!d.formClientName.isEmpty()) client = d.formClientName;
                    box->addRow(QStringLiteral("Client"), client);
                    box->addRow(QStringLiteral("Amount"), plazaMoneyText(editing ? form.editing->amount
                                                                         : PlazaMoneyInput::cents(d.formAmount).value_or(0)));
                    box->addRow(QStringLiteral("Status"), d.formStatus);
                    box->addRow(QStringLiteral("Date"), d.formDate);
                    box->addRow(QStringLiteral("How it was paid"), d.formReference.trimmed());
                    box->setAccessibleName(QStringLiteral("Review: ") + client + QStringLiteral(", ") +
                                           plazaMoneyText(editing ? form.editing->amount
                                                                  : PlazaMoneyInput::cents(d.formAmount).value_or(0)) +
                                           QStringLiteral(", ") + d.formStatus + QStringLiteral(", ") + d.formDate +
                                           QStringLiteral(", ") + d.formReference.trimmed());
                    v->addWidget(box);
                    v->addWidget(banner);
                    v->addWidget(text(note, caption(), PlazaTokens::mutedForeground, true));
                    // Why it cannot be saved now: the same record (or change) is held.
                    v->addWidget(problemLine(
                        [&d, editing, form] {
                            return d.api().holds().refusal(editing ? Desk::editHold(form.editing->id)
                                                                   : plaza::payments::recordKey(d.formClientID, d.formReference.trimmed()));
                        },
                        up));
                    auto* back = button(QStringLiteral("Back"));
                    connect(back, &QPushButton::clicked, this, [&d] { d.set(&Desk::formReviewing, false); });
                    auto* save = button(QString(), PlazaButtonStyle::Variant::primary);
                    save->setIrreversible(true);  // a recorded payment is pressed, never defaulted into
                    connect(save, &QPushButton::clicked, this, [&d] { d.savePaymentForm(); });
                    up.push_back([&d, back, save, editing, form] {
                        back->setEnabled(!d.busy);
                        save->setEnabled(!d.busy && d.formValid() &&
                                         (editing ? d.canEditPayment(*form.editing) : d.canRecordPayment()));
                        save->setText(d.busy ? QStringLiteral("Saving\u2026")
                                             : editing ? QStringLiteral("Save changes")
                                                       : (d.formMarksRefund() ? QStringLiteral("Record refund") : QStringLiteral("Record payment")));
                        save->setAccessibleName(save->text());
                    });
                    v->addWidget(row({back}, {save}));
                    box->setFocus(Qt::TabFocusReason);
                    return;
                }
                if (!editing) {
                    v->addWidget(text(QStringLiteral("Client (optional)"), caption(), PlazaTokens::mutedForeground));
                    auto* clientSection = new Section(
                        [&d] {
                            QString s = d.formClientID + u'|';
                            for (const auto& h : d.formClients) s += h.id + u',';
                            return s;
                        },
                        [this, &d](QVBoxLayout* cv, QList<std::function<void()>>& cup) {
                            cv->setSpacing(6);
                            if (!d.formClientID.isEmpty()) {
                                auto* change = button(QStringLiteral("Change"), PlazaButtonStyle::Variant::ghost);
                                connect(change, &QPushButton::clicked, this, [&d] {
                                    d.formClientID.clear();
                                    d.formClientName.clear();
                                    d.notify();
                                });
                                cv->addWidget(row({text(d.formClientName, PlazaTokens::Typeface::bodyStrong())}, {change}));
                                return;
                            }
                            QLineEdit* query = field(QStringLiteral("Search clients"));
                            bind(query, d, &Desk::formClientQuery, cup);
                            auto* search = button(QStringLiteral("Search"));
                            connect(search, &QPushButton::clicked, this, [&d] { d.searchFormClients(); });
                            connect(query, &QLineEdit::returnPressed, search, &QPushButton::click);
                            auto* r = new QWidget;
                            auto* h = new QHBoxLayout(r);
                            h->setContentsMargins(0, 0, 0, 0);
                            h->addWidget(query, 1);
                            h->addWidget(search);
                            cv->addWidget(r);
                            if (!d.formClients.isEmpty()) {
                                QComboBox* clients = picker(QStringLiteral("Client"));
                                clients->addItem(QStringLiteral("No client"), QString());
                                for (const auto& hit : d.formClients) clients->addItem(hit.name, hit.id);
                                connect(clients, &QComboBox::activated, this,
                                        [&d, clients](int i) { d.chooseFormClient(clients->itemData(i).toString()); });
                                cv->addWidget(clients);
                            }
                        });
                    connect(&d, &Desk::changed, clientSection, [clientSection] { clientSection->sync(); });
                    clientSection->sync();
                    v->addWidget(clientSection);
                    QLineEdit* amount = field(QStringLiteral("Amount in USD"));
                    bind(amount, d, &Desk::formAmount, up);
                    v->addWidget(amount);
                    v->addWidget(problemLine([&d] { return d.amountProblem(d.formAmount); }, up));
                }
                QLineEdit* day = field(QStringLiteral("Date received (YYYY-MM-DD)"));
                QLineEdit* ref = field(QStringLiteral("How was it paid? e.g. Check 1043, Zelle"));
                bind(day, d, &Desk::formDate, up);
                bind(ref, d, &Desk::formReference, up);
                auto* pair = new QWidget;
                auto* ph = new QHBoxLayout(pair);
                ph->setContentsMargins(0, 0, 0, 0);
                ph->addWidget(day);
                ph->addWidget(ref, 1);
                v->addWidget(pair);
                QComboBox* status = picker(QStringLiteral("Status"));
                up.push_back([&d, status] {
                    const QStringList offered = d.formStatuses();
                    QStringList current;
                    for (int i = 0; i < status->count(); ++i) current << status->itemData(i).toString();
                    if (current != offered) {
                        status->clear();
                        for (const QString& s : offered)
                            status->addItem(s == QLatin1String("Pending") ? QStringLiteral("Pending (promised, not received)") : s, s);
                    }
                    status->setCurrentIndex(status->findData(d.formStatus));
                });
                connect(status, &QComboBox::activated, this,
                        [&d, status](int i) { d.set(&Desk::formStatus, status->itemData(i).toString()); });
                v->addWidget(status);
                v->addWidget(banner);
                auto* noteLabel = text(QString(), caption(), PlazaTokens::mutedForeground, true);
                up.push_back([&d, noteLabel, note] {
                    noteLabel->setText(d.isOwner() ? note
                                                   : note + QStringLiteral(" To give money back, use Request refund on the payment."));
                });
                v->addWidget(noteLabel);
                auto* cancel = button(QStringLiteral("Cancel"));
                connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
                auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::primary);
                connect(review, &QPushButton::clicked, this, [&d] {
                    if (!d.busy && d.formValid()) d.set(&Desk::formReviewing, true);
                });
                up.push_back([&d, review] { review->setEnabled(!d.busy && d.formValid()); });
                v->addWidget(row({cancel}, {review}));
            }));
        m_formSheet = sheet;
        sheet->sync();
        sheet->show();
    }
}

// ---- confirmations -----------------------------------------------------------------------

namespace {
// Notes that Escape reached a confirmation (which then closes as by Cancel).
class EscapeWatch : public QObject {
public:
    EscapeWatch(std::shared_ptr<bool> pressed, QObject* parent) : QObject(parent), m_pressed(std::move(pressed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            !(static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier))
            *m_pressed = true;
        return false;
    }

private:
    std::shared_ptr<bool> m_pressed;
};
}  // namespace

void NativePaymentsView::syncConfirmations() {
    Desk& d = m_desk;
    QString kind;
    if (d.showingConfirm) kind = QStringLiteral("markPaid");
    else if (d.pendingSchedule) kind = QStringLiteral("schedule");
    else if (d.showingRefundRequestConfirm) kind = QStringLiteral("refund");
    else if (d.confirmingNewSchedule) kind = QStringLiteral("newSchedule");
    // A confirmation acts on the record it names: when a reload replaced that record while it
    // was open, it closes without acting and says so.
    if (m_confirm && m_confirmKind == kind && !kind.isEmpty() && m_confirmRecord && m_confirmRecord() != m_confirmNamed) {
        QPointer<QDialog> old = m_confirm;
        m_confirm = nullptr;
        m_confirmRecord = nullptr;
        m_confirmKind.clear();
        if (m_confirmDismiss) m_confirmDismiss();
        m_confirmDismiss = nullptr;
        d.set(&Desk::error, QStringLiteral("What you were confirming changed meanwhile. Nothing was sent; check it and try again."));
        if (old) {
            old->setProperty("plazaStale", true);
            old->reject();
        }
        return;
    }
    if (m_confirm && m_confirmKind != kind) {
        QPointer<QDialog> old = m_confirm;
        m_confirm = nullptr;
        m_confirmRecord = nullptr;
        if (old) {
            old->setProperty("plazaStale", true);
            old->reject();
        }
    }
    if (kind.isEmpty() || m_confirm) return;
    m_confirmKind = kind;
    using Kind = PlazaConfirmation::Kind;
    PlazaConfirmation c;
    // Set when the confirmation is closed by Escape (the new plan goes back to its form then).
    auto backOnEscape = std::make_shared<bool>(false);
    std::function<void()> act;
    // Clears the flag that shows this confirmation.
    std::function<void()> dismiss;
    // What the confirmation names, read again whenever the desk changes.
    std::function<QString()> record;
    if (kind == QLatin1String("markPaid")) {
        c = {QStringLiteral("Record money received outside Plaza?"), d.markPaidMessage(), QStringLiteral("Mark invoice paid"),
             Kind::irreversible};
        const std::optional<PlazaOpenInvoice> named = d.selectedInvoice();
        record = [&d] {
            const auto i = d.selectedInvoice();
            return i ? i->id + u'|' + i->client_name + u'|' + i->title + u'|' + QString::number(i->amount) : QString();
        };
        act = [this, named] {
            m_focus.hold();
            m_desk.recordInvoicePayment(named);
        };
        dismiss = [&d] { d.set(&Desk::showingConfirm, false); };
    } else if (kind == QLatin1String("schedule")) {
        const QString action = d.pendingScheduleAction;
        const PlazaPaymentSchedule plan = *d.pendingSchedule;
        c = {QStringLiteral("Change recurring charge?"), d.scheduleChangeMessage(), action.left(1).toUpper() + action.mid(1),
             action == QLatin1String("cancel") ? Kind::destructive : Kind::ordinary, QStringLiteral("Keep as is")};
        record = [&d, id = plan.id] {
            const auto p = d.currentPlan(id);
            return p ? p->status + u'|' + p->title + u'|' + p->client_name + u'|' + QString::number(p->amount) : QString();
        };
        act = [this, plan, action] {
            m_focus.hold();
            m_desk.manageSchedule(plan, action);  // the change the dialog named
        };
        dismiss = [&d] {
            d.pendingSchedule.reset();
            d.notify();
        };
    } else if (kind == QLatin1String("refund")) {
        // A request sets a refund going: pressed, never defaulted into (two Returns from the
        // request sheet would send it).
        c = {QStringLiteral("Send refund request?"), d.refundRequestMessage(), QStringLiteral("Request refund"), Kind::irreversible};
        record = [&d] {
            const auto p = d.refundPayment();
            const auto cents = d.refundAmountCents();
            return p && cents ? p->id + u'|' + QString::number(*cents) + u'|' + p->client_name.value_or(QString()) : QString();
        };
        act = [this] {
            m_focus.hold();
            m_desk.submitRefundRequest();
        };
        dismiss = [&d] { d.set(&Desk::showingRefundRequestConfirm, false); };
    } else {
        c = {QStringLiteral("Start this recurring charge?"), d.newScheduleMessage(), QStringLiteral("Start recurring charge"),
             Kind::irreversible};
        record = [&d] { return d.newScheduleMessage(); };
        act = [this] {
            m_focus.hold();
            m_desk.createSchedule();
        };
        // Escape goes back to the form as it was filled, on its review button; Cancel ends the
        // plan (the form is filled afresh next time).
        dismiss = [this, &d, back = backOnEscape] {
            if (!*back) {
                d.set(&Desk::confirmingNewSchedule, false);
                return;
            }
            d.confirmingNewSchedule = false;
            d.showingNewSchedule = true;
            d.notify();
            if (m_scheduleSheet)
                for (PlazaButton* b : m_scheduleSheet->findChildren<PlazaButton*>())
                    if (b->text() == QLatin1String("Review schedule")) b->setFocus(Qt::OtherFocusReason);
        };
    }
    rememberReturnFocus();
    m_confirmRecord = record;
    m_confirmNamed = record();
    m_confirmDismiss = dismiss;
    QPointer<NativePaymentsView> self(this);
    PlazaDialog* dialog = nullptr;
    // The flag goes as soon as the dialog closes; the action (confirm) runs after it.
    const auto closed = [self, dismiss](QDialog* which) {
        if (!self || which->property("plazaStale").toBool()) return;
        if (self->m_confirm == which) {
            self->m_confirm = nullptr;
            self->m_confirmRecord = nullptr;
            self->m_confirmDismiss = nullptr;
        }
        dismiss();
    };
    dialog = PlazaDialog::confirm(this, c, act, {});
    dialog->messageLabel()->setTextFormat(Qt::PlainText);
    if (kind == QLatin1String("newSchedule")) dialog->installEventFilter(new EscapeWatch(backOnEscape, dialog));
    connect(dialog, &QDialog::finished, this, [this, closed, dialog](int) {
        closed(dialog);
        QTimer::singleShot(0, this, [this] { keepFocusInDesk(); });
    });
    m_confirm = dialog;
}
