// The sheet that asks the owner for a refund of a payment: the amount and why.
#include "payments/payments_view.h"

#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// The typed amount and reason are bound to the desk's own members, so the review step reads them
// from the desk and not from these widgets.
void NativePaymentsView::openRefundRequestSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("Request a refund"), 500, parentWindow, d, &Desk::showingRefundRequest);
    // The key is "1" while the desk finds the payment and "0" when it does not, which are the two
    // forms the builder below can draw.
    sheet->addSection(new Section([&d] { return QString::number(d.refundPayment().has_value()); },
                                  [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
        // Without a payment the title has no subtitle and the amount part is left out; the reason
        // and the review row stay.
        const auto pay = d.refundPayment();
        v->addWidget(sheetTitle(QStringLiteral("Request a refund"),
                                pay ? pay->client_name.value_or(QStringLiteral("Payment")) + QStringLiteral(" \u00B7 paid ") +
                                          plazaMoneyText(pay->amount) + QStringLiteral(" on ") + niceDate(pay->paid_on) +
                                          QStringLiteral(" (") + pay->reference + u')'
                                    : QString()));
        if (pay) {
            const qint64 left = d.refundState().leftToRefund(*pay);
            // If 70 of a payment of 100 is left, the caption names the 70 as the limit; if the
            // whole 100 is left, it names only the currency.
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
    // Stored before the sheet is shown: syncSheetsNow opens a sheet whenever its flag is set and
    // this pointer is null, so a late assignment could let a second one open.
    m_refundSheet = sheet;
    sheet->sync();
    sheet->show();
}
