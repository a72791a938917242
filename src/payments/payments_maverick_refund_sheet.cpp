// The owner's sheet that records a refund already made in Maverick's dashboard.
#include "payments/payments_view.h"

#include "design/badges.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// The caller must set externalRefundPayment first, because it is dereferenced here without a test.
// The upper section shows the payment's figures; the lower one switches between entry and review
// on externalRefundReviewing. The typed values live on the desk and not in the widgets, so they
// outlast the change of stage.
void NativePaymentsView::openMaverickRefundSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("Record a refund made in Maverick"), 540, parentWindow, d,
                                [&d] { return d.externalRefundPayment.has_value(); },
                                [&d] {
                                    // The payment is reset before notify(), so listeners that read
                                    // the desk already find it gone.
                                    d.externalRefundPayment.reset();
                                    d.notify();
                                });
    sheet->keepWhile([&d] { return d.busy; });
    // A copy, because the builders and callbacks below go on using this payment after the desk's
    // optional may have been reset.
    const PlazaPayment pay = *d.externalRefundPayment;
    // The key is the number of cents left, or empty while d.refunds is unset. It therefore changes
    // both when the refunds arrive and when a refund lowers the remainder.
    sheet->addSection(new Section([&d] { return d.refunds ? QString::number(d.refundState().leftToRefund(*d.externalRefundPayment)) : QString(); },
                                  [&d, pay](QVBoxLayout* v, QList<std::function<void()>>&) {
        v->addWidget(sheetTitle(QStringLiteral("Record a refund made in Maverick"),
                                pay.client_name.value_or(QStringLiteral("Payment")) + kDot + pay.reference +
                                    QStringLiteral(" \u00B7 paid ") + niceDate(pay.paid_on)));
        v->addWidget(moneyBanner(QStringLiteral("Plaza does not send the money. Refund the customer in Maverick\u2019s dashboard "
                                                "first; this only records that you did.")));
        // The refunded figure is derived from this one, so the three rows add up: 10000 cents paid
        // with 7500 left gives 2500 already refunded.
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
    // The key is "1" when the review flag is up and the amount can be read, otherwise "0". The
    // builder tests the same pair, so an unreadable amount gives the entry form even with the flag
    // raised.
    sheet->addSection(new Section(
        [&d] { return QString::number(d.externalRefundReviewing && d.externalRefundCents().has_value()); },
        [this, &d, sheet, pay](QVBoxLayout* v, QList<std::function<void()>>& up) {
            if (d.externalRefundReviewing && d.externalRefundCents()) {
                // Read once, so the row, the accessible name and the save button all state the
                // same amount.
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
                // Why it cannot be recorded now: its marking is on its way or held.
                v->addWidget(problemLine([&d, pay] { return d.busy ? QString() : d.maverickRefundRefusal(pay.id); }, up));
                // Save is barred by the same refusal that the line above displays, so a blocked
                // button has its reason beside it. The label keeps the amount from when this stage
                // was built, and returns once "Saving…" is over.
                up.push_back([&d, back, save, label, pay] {
                    back->setEnabled(!d.busy);
                    save->setEnabled(!d.busy && d.externalRefundReady() && d.maverickRefundRefusal(pay.id).isEmpty());
                    save->setText(d.busy ? QStringLiteral("Saving\u2026") : label);
                });
                v->addWidget(row({back}, {save}));
                // Focus goes to the summary and not to the save button, so keyboard and screen
                // reader users meet the figures first.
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
            // Cancel uses reject(), the route Escape takes in a QDialog, so both ways out end
            // alike.
            connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
            auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::primary);
            connect(review, &QPushButton::clicked, this, [&d] {
                // Tested again at the click, besides the enabling below, so the stage changes only
                // if the desk is ready and idle at that moment.
                if (d.externalRefundReady() && !d.busy) d.set(&Desk::externalRefundReviewing, true);
            });
            up.push_back([&d, review] { review->setEnabled(d.externalRefundReady() && !d.busy); });
            v->addWidget(row({cancel}, {review}));
        }));
    // Stored before sync() and show(), so code that either of them runs already finds this sheet
    // in the member.
    m_externalSheet = sheet;
    sheet->sync();
    sheet->show();
}
