// The sheet that marks an open invoice paid: how and when the money came in.
#include "payments/payments_view.h"

#include "payments/payments_view_parts.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Splits the sheet into two sections: the heading's key follows the selected invoice, while the
// fields' key is constant, so typing a reference or a date alters neither. The builders hold the
// desk by reference, so it must outlive the sheet.
void NativePaymentsView::openMarkPaidSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("Mark invoice paid"), 480, parentWindow, d, &Desk::showingRecord);
    sheet->column()->setSpacing(15);
    // With no invoice selected, the key and the detail fall back to empty strings and the amount
    // line is left out.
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
        // While the desk is busy the reason is empty, so a save under way is not reported as
        // something missing.
        v->addWidget(reasonLine([&d] { return d.busy ? QString() : d.markPaidReason(); }, up));
        auto* review = addReviewRow(v, sheet, this, d, QStringLiteral("Review"), &Desk::canReviewMarkPaid,
                                    &Desk::showingRecord, &Desk::showingConfirm, up);
        // Return in the date field goes through click(), which does nothing on a disabled button,
        // so the keyboard cannot get past a check that stops the mouse.
        connect(day, &QLineEdit::returnPressed, review, &QPushButton::click);
        ref->setFocus();
    }));
    m_recordSheet = sheet;
    sheet->sync();
    sheet->show();
}
