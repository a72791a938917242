// The desk's confirmations: a plan changed, an invoice marked paid, a refund request sent and a
// new recurring charge started. Each acts on the record it named when it opened.
#include "payments/payments_view.h"

#include "design/dialogs.h"
#include "payments/payments_view_parts.h"

#include <QKeyEvent>
#include <QTimer>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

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
