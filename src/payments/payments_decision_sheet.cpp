// The sheet that decides a refund request: marked refunded in Maverick, declined or withdrawn.
#include "payments/payments_view.h"

#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Builds the sheet for the request and action that openDecision stored on the desk. pendingRefund
// must hold a value on entry, because it is dereferenced below without a check. The wording is
// fixed here, while the enabled states and the button's text follow the desk through the callbacks
// collected in `up`.
void NativePaymentsView::openDecisionSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("Refund request"), 520, parentWindow, d, [&d] { return d.pendingRefund.has_value(); },
                                [&d] {
                                    // Only the request is dropped. refundNote stays, so
                                    // openDecision can bring it back when the same decision was
                                    // sent and did not go through.
                                    d.pendingRefund.reset();
                                    d.notify();
                                });
    sheet->keepWhile([&d] { return d.busy; });
    // Copied, since decideRefund and applyReading reset pendingRefund once the decision is
    // recorded, while the callbacks below still need the request's id.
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
        // The amount asked for, which can be less than the paid amount in the line above: a
        // request may cover part of a payment.
        v->addWidget(amountTitle(r.amount));
        v->addWidget(text(QStringLiteral("\u201C") + r.reason + QStringLiteral("\u201D"), callout(), PlazaTokens::mutedForeground, true));
        if (action == QLatin1String("done"))
            v->addWidget(moneyBanner(QStringLiteral("Plaza does not send the money. Refund it in Maverick first; this only records "
                                                    "that you did.")));
        QLineEdit* note = nullptr;
        // A withdrawal has no note field. openDecision cleared refundNote when the action was
        // chosen, so decideRefund sends an empty note with it.
        if (action != QLatin1String("withdraw")) {
            note = field(action == QLatin1String("done") ? QStringLiteral("Maverick refund reference, e.g. Refund 5521 (required)")
                                                         : QStringLiteral("Reason for declining (optional)"));
            bind(note, d, &Desk::refundNote, up);
            // What is typed while the decision is sent is what was sent.
            up.push_back([&d, note] { note->setReadOnly(d.busy); });
            v->addWidget(note);
        }
        // Why it cannot be decided now: a decision on this request is on its way or held.
        v->addWidget(problemLine([&d, r] { return d.api().holds().refusal(Desk::decisionHold(r.id)); }, up));
        auto* cancel = button(QStringLiteral("Cancel"));
        connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
        const QString label = action == QLatin1String("done")      ? QStringLiteral("I refunded it in Maverick")
                              : action == QLatin1String("decline") ? QStringLiteral("Decline request")
                                                                   : QStringLiteral("Withdraw request");
        auto* confirm = button(label, action == QLatin1String("done") ? PlazaButtonStyle::Variant::primary
                                                                      : PlazaButtonStyle::Variant::destructive);
        confirm->setIrreversible(true);  // pressed, never defaulted into (Return in the note does nothing)
        confirm->setAccessibleName(label);
        // decideRefund reads the request, action and note from the desk at the time of the press,
        // not from the copies held here.
        connect(confirm, &QPushButton::clicked, this, [&d] { d.decideRefund(); });
        up.push_back([&d, cancel] { cancel->setEnabled(!d.busy); });
        up.push_back([&d, confirm, label] {
            // canDecide is false while the desk is busy, while a decision on this request is held,
            // and for "done" with a blank note. A note of two spaces therefore keeps "done"
            // disabled, but "decline" can still be pressed.
            confirm->setEnabled(d.canDecide());
            confirm->setText(d.busy ? QStringLiteral("Saving\u2026") : label);
        });
        v->addWidget(row({cancel}, {confirm}));
        // Focus starts on the note or on Cancel, not on the button that sends the decision.
        if (note) note->setFocus();
        else cancel->setFocus();
    }));
    m_decisionSheet = sheet;
    sheet->sync();
    sheet->show();
}
