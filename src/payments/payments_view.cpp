// The payment desk's view: the tab row, the page header with its actions, the error and notice
// bars, the tab's page (built again when what it shows changes) and the sheets and
// confirmations the desk asks for. Each tab, sheet and row kind draws in a file of its own
// (payments_*_tab.cpp, payments_*_sheet.cpp, payments_history_list.cpp, payments_confirmations.cpp).
#include "payments/payments_view.h"

#include "design/banners.h"
#include "design/headers.h"
#include "payments/payments_history_list.h"
#include "payments/payments_view_parts.h"
#include "records/decode.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// ---- the view ----------------------------------------------------------------------------

NativePaymentsView::NativePaymentsView(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urlOpener,
                                       const PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_desk(api, std::move(signedOut), urlOpener, clock) {
    // A menu the desk or one of its controls opens (History's row menu, a refund request's
    // "Review") is found under the desk while it is open.
    plaza::ui::listOpenMenusUnder(staticMetaObject);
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
    m_tabs = new PlazaSectionTabs(m_desk.tabs(), m_desk.tab, this);
    connect(m_tabs, &PlazaSectionTabs::selectionChanged, this, [this](const QString& t) { m_desk.setTab(t); });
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
        m_returnFocusNext.clear();
        m_focusBackPending = false;
        return;
    }
    if (focused && focused->window() != window()) return;  // another window is the user's (for now)
    m_focusBackPending = false;
    QWidget* target = nullptr;
    const auto named = [this](const QString& name) -> QWidget* {
        for (QWidget* w : findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                (w->accessibleName() == name ||
                 (qobject_cast<QAbstractButton*>(w) && static_cast<QAbstractButton*>(w)->text() == name)))
                return w;
        return nullptr;
    };
    if (!m_returnFocus.isEmpty()) target = named(m_returnFocus);
    for (qsizetype i = 0; !target && i < m_returnFocusNext.size(); ++i) target = named(m_returnFocusNext[i]);
    if (!target) target = focusFallback();
    m_returnFocus.clear();
    m_returnFocusNext.clear();
    if (target) target->setFocus(Qt::TabFocusReason);
    // A sheet that closed left no window of the client with the keyboard (no window manager
    // hands it back on every desktop): the desk's window takes it, on the control just chosen.
    if (!focused && !QApplication::activeWindow()) window()->activateWindow();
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
    // "Try again" loads the page when there is nothing to show; beside a write's failure it would
    // read as sending that write again, and Refresh is at hand.
    m_error->setRetry(m_desk.invoices ? PlazaAction{} : PlazaAction{[this] { startLoad(); }});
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

// ---- sheets ------------------------------------------------------------------------------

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
    auto* pressed = qobject_cast<QAbstractButton*>(focused);
    if (m_returnFocus.isEmpty() && pressed) m_returnFocus = pressed->text();
    // The buttons of the same title in the other rows (built in the rows' order): those after
    // it first, then those before it, nearest first.
    m_returnFocusNext.clear();
    if (!pressed || pressed->text().isEmpty() || !m_content) return;
    QStringList before;
    bool after = false;
    for (QAbstractButton* b : m_content->findChildren<QAbstractButton*>()) {
        if (b == pressed) {
            after = true;
            continue;
        }
        if (b->text() != pressed->text() || b->accessibleName().isEmpty() || b->accessibleName() == m_returnFocus) continue;
        if (after) m_returnFocusNext << b->accessibleName();
        else before.prepend(b->accessibleName());
    }
    m_returnFocusNext << before;
}

void NativePaymentsView::syncSheetsNow(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    // Charge a saved card, or add one on the processor's page.
    if (d.showingCharge && !m_chargeSheet) openChargeSheet(d, parentWindow);
    // Mark an invoice paid.
    if (d.showingRecord && !m_recordSheet) openMarkPaidSheet(d, parentWindow);
    // A new recurring charge.
    if (d.showingNewSchedule && !m_scheduleSheet) openScheduleSheet(d, parentWindow);
    // Ask the owner for a refund.
    if (d.showingRefundRequest && !m_refundSheet) openRefundRequestSheet(d, parentWindow);
    // Decide a refund request.
    if (d.pendingRefund && !m_decisionSheet) openDecisionSheet(d, parentWindow);
    // Record a refund made in Maverick's dashboard.
    if (d.externalRefundPayment && !m_externalSheet) openMaverickRefundSheet(d, parentWindow);
    // Record or edit a payment by hand: a new sheet for every opening.
    if (d.paymentForm && (!m_formSheet || m_formSheet->property("formID").toUuid() != d.paymentForm->id))
        openPaymentFormSheet(d, parentWindow);
}
