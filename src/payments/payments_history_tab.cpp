// The desk's History tab: the month's received total, the filters and search, and the painted
// list of payments with each row's actions.
#include "payments/payments_view.h"

#include "design/banners.h"
#include "design/headers.h"
#include "money/money_text.h"
#include "payments/payments_history_list.h"
#include "payments/payments_view_parts.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Builds the page's widgets once and leaves what changes to the updater pushed near the end, which
// fills in the month's figure, the chosen segment, the rows and the visibility of the cards.
// Without a ledger there is nothing to build, and no updater is added.
QWidget* NativePaymentsView::buildHistory() {
    if (!m_desk.ledger) return unavailable(QStringLiteral("payment history"));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::recordHolds(), Desk::editHold(QString()), Desk::refundRequestHold(QString())});
    // Stays empty here; the updater puts the month's figure in it.
    auto* metricHolder = new QWidget;
    auto* mh = new QVBoxLayout(metricHolder);
    mh->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("historyFilters"));
    filters->setAccessibleName(QStringLiteral("Filter payments"));
    // The colour is written into the sheet's text, so the sheet has to be made again for each
    // theme. The selector goes by object name, which keeps the background off the segments inside.
    plaza::ui::onThemeChange(filters, [filters] {
        filters->setStyleSheet(QStringLiteral("#historyFilters{background:%1;border-radius:8px;}")
                                   .arg(PlazaTokens::muted.current().name(QColor::HexArgb)));
    });
    auto* fh = new QHBoxLayout(filters);
    fh->setContentsMargins(3, 3, 3, 3);
    fh->setSpacing(2);
    QList<PlazaSegment*> segments;
    // The segments are kept in the order of plazaPaymentFilters(), because the updater matches
    // them to filters by index.
    for (PlazaPaymentFilter f : plazaPaymentFilters()) {
        auto* seg = new PlazaSegment(plazaPaymentFilterText(f));
        connect(seg, &QAbstractButton::clicked, this, [this, f, filters, seg] {
            // The segment that lost the choice keeps no focus frame.
            if (QWidget* focused = QApplication::focusWidget(); focused && focused != seg && filters->isAncestorOf(focused))
                seg->setFocus(Qt::TabFocusReason);
            // Only the filter is set here; the updater marks the segment as selected by comparing
            // it with historyFilter.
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

    // Read once and captured by value, so the updater goes on using the answer from when the page
    // was built.
    const bool emptyLedger = m_desk.ledger->isEmpty();
    // The widgets below are built for an empty ledger too, since the updater uses them; the list
    // card stays hidden while the total is 0.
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
    // The model is a child of the card and is deleted with it.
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
    // Lets pointer moves through with no button held, which the view then passes to the delegate's
    // editorEvent.
    list->setMouseTracking(true);
    // The list card's ground shows through (no style sheet: one would restyle every row).
    list->setAutoFillBackground(false);
    // The viewport is a widget of its own with its own background, so turning off the list's alone
    // would not be enough.
    list->viewport()->setAutoFillBackground(false);
    // The delegate's callback for a row's icons: edit opens the payment form, while a refund is
    // recorded by the owner and requested by anyone else.
    list->setItemDelegate(new HistoryDelegate(m_historyModel, m_desk,
                                              [this](const PlazaPayment& p, bool edit) {
                                                  if (edit) m_desk.openPaymentForm(p);
                                                  else if (m_desk.isOwner()) m_desk.openExternalRefund(p);
                                                  else m_desk.openRefundRequest(p);
                                              },
                                              list));
    // The point arrives in the viewport's coordinates, and the menu is placed in global ones.
    list->openMenu = [this, list](const QModelIndex& i, const QPoint& at) {
        if (!m_historyModel || !i.isValid()) return;
        openHistoryMenu(m_historyModel->at(i.row()), list->viewport()->mapToGlobal(at));
    };
    list->refundName = [this](int row) {
        // A negative row asks for the hover help, a row for the accessible name.
        const bool help = row < 0;
        // Undoes the packing of row r as -1 - r: row 0 is sent as -1 and row 3 as -4. The extra 1
        // is there because 0 has no negative form. The result is never below 0, so only the upper
        // bound is checked next.
        if (help) row = -1 - row;
        if (!m_historyModel || row >= m_historyModel->rowCount()) return QString();
        if (m_desk.isOwner())
            return help ? QStringLiteral("Record a refund you made in Maverick") : QStringLiteral("Record a refund made in Maverick");
        return help ? QStringLiteral("Request a refund")
                    : QStringLiteral("Request a refund of ") + plazaMoneyText(m_historyModel->at(row).amount);
    };
    // While the desk is busy, or for a row that does not exist, both actions come back false.
    list->actionsAt = [this](int row) {
        if (!m_historyModel || row < 0 || row >= m_historyModel->rowCount() || m_desk.busy) return RowActions{};
        return actionsOf(m_historyModel, m_historyModel->at(row));
    };
    // Checks again at the moment of the press, since the desk may have changed after the buttons
    // were laid out. An action that is no longer offered does nothing.
    list->activate = [this](int row, bool edit) {
        if (!m_historyModel || row < 0 || row >= m_historyModel->rowCount() || m_desk.busy) return;
        // A copy, because at() returns a reference into rows that setRows replaces; the payment
        // stays valid whatever opening a form does to the model.
        const PlazaPayment p = m_historyModel->at(row);
        const RowActions a = actionsOf(m_historyModel, p);
        if (edit && a.edit) m_desk.openPaymentForm(p);
        else if (!edit && a.refund && m_desk.isOwner()) m_desk.openExternalRefund(p);
        else if (!edit && a.refund) m_desk.openRefundRequest(p);
    };
    // The cast relies on the delegate set above being a HistoryDelegate, so these two lines must
    // follow setItemDelegate and change with it.
    static_cast<HistoryDelegate*>(list->itemDelegate())->m_buttonsRow = [list] { return list->buttonsRow; };
    static_cast<HistoryDelegate*>(list->itemDelegate())->m_rowWidth = [list] { return list->viewport()->width(); };
    // The buttons are widgets laid over a row, not painted with it, so they have to be placed
    // again when the rows under them change.
    connect(m_historyModel, &QAbstractItemModel::modelReset, list, [list] { list->placeActions(); });
    connect(m_historyModel, &QAbstractItemModel::dataChanged, list, [list] { list->placeActions(); });
    listCard->addRow(list);
    column->addWidget(listCard);
    auto* more = button(QString(), PlazaButtonStyle::Variant::ghost);
    // Raises the limit by 100 a click, so 200 becomes 300.
    connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::historyLimit, m_desk.historyLimit + 100); });
    column->addWidget(more, 0, Qt::AlignLeft);
    column->addStretch(1);

    QPointer<QWidget> metricSlot = metricHolder;
    // The order matters: the rows go into the model before the list's height is fitted to them,
    // and the total is read before the cards and the button that depend on it.
    m_updaters.push_back([this, metricSlot, segments, noMatch, listCard, list, more, emptyLedger] {
        if (!m_desk.ledger || !m_historyModel) return;
        if (metricSlot) {
            const PlazaPaymentTotals::Received got = m_desk.receivedThisMonth();
            const QString value = plazaMoneyText(got.total);
            const QString detail =
                QString::number(got.count) + (got.count == 1 ? QStringLiteral(" payment") : QStringLiteral(" payments"));
            auto* existing = metricSlot->findChild<PlazaLabel*>(QStringLiteral("metricValue"));
            // Replaces the figure only when its value or detail differs, or when there is none
            // yet. The detail is kept as a property, so a count that changes under an equal total
            // is noticed too.
            if (!existing || existing->text() != value || metricSlot->property("detail").toString() != detail) {
                // takeAt hands over the layout item but not its widget's deletion, so both are
                // deleted, the widget first because it is reached through the item.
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
        // total receives the count of all matches, beyond the limit as well; the number of older
        // payments below depends on that.
        QList<PlazaPayment> shownRows = m_desk.matchingPayments(m_desk.historyLimit, &total, &refundState);
        noMatch->setVisible(!emptyLedger && total == 0);
        listCard->setVisible(total > 0);
        // Both values are moved into the model and must not be read after this line.
        m_historyModel->setRows(std::move(shownRows), std::move(refundState), m_desk.isOwner());
        list->fitHeight();
        // With 250 matches and a limit of 100 the button offers 150 older; at zero or below it is
        // hidden.
        const qsizetype older = total - m_desk.historyLimit;
        more->setVisible(older > 0);
        if (older > 0) more->setText(QStringLiteral("Show more (") + QString::number(older) + QStringLiteral(" older)"));
        list->viewport()->update();
    });
    return area;
}

// Builds the menu from what the desk allows at this moment. The actions capture the payment by
// value, because the reference may point into the model's rows, and those can be replaced while
// the menu is open.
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
    // A menu that was never shown never closes, so delete-on-close would not free it. It is
    // deleted before m_historyMenu is set, which therefore never points to it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    m_historyMenu = menu;
    // Inside the window; the tree under the desk gains the menu, and loses it when it goes.
    connect(menu, &QMenu::aboutToHide, this, [this] { reorderDeskOf(this); }, Qt::QueuedConnection);
    // The size hint depends on the actions, so the place is worked out after they are added.
    menu->popup(placeInside(window(), menu->sizeHint(), at));
    // Return works at once on the first action; the check for an empty menu above guarantees there
    // is one.
    menu->setActiveAction(menu->actions().first());
    reorderDeskOf(this);
}
