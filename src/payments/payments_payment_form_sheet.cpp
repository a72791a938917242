// The sheet that records a payment by hand, or edits one: a new sheet for every opening.
#include "payments/payments_view.h"

#include "design/badges.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// The caller must set paymentForm before this runs. The sheet has an entry stage and a review
// stage, chosen by formReviewing, and both work on the desk's form fields, so the typed values
// survive the move between them. A new payment offers client and amount inputs; an edit takes both
// from the stored record and offers only date, reference and status.
void NativePaymentsView::openPaymentFormSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    if (m_formSheet) {
        // Blanked first, so anything that reads formID while the old sheet is being destroyed
        // finds a null id and not that of a form.
        m_formSheet->setProperty("formID", QUuid());
        // Deleted at once and not later, so the old sheet's connections are gone before the new
        // one is built.
        delete m_formSheet.data();
    }
    // A copy from the time of opening: the callbacks keep using this id and this record after the
    // desk resets or replaces its form.
    const Desk::PaymentForm form = *d.paymentForm;
    const bool editing = form.editing.has_value();
    const QUuid id = form.id;
    // The sheet is tied to one form id and not merely to a form being open. If the desk has moved
    // on to another form, the first callback returns false for this sheet.
    auto* sheet = new DeskSheet(editing ? QStringLiteral("Edit payment record") : QStringLiteral("Record a payment"), 520,
                                parentWindow, d, [&d, id] { return d.paymentForm && d.paymentForm->id == id; },
                                [&d, id] {
                                    // Without the id test, an old sheet closing late would reset
                                    // the newer form that has taken its place.
                                    if (d.paymentForm && d.paymentForm->id == id) {
                                        d.paymentForm.reset();
                                        d.notify();
                                    }
                                });
    sheet->setProperty("formID", id);
    sheet->keepWhile([&d] { return d.busy; });
    // The title sits outside the section because it is the same in both stages.
    sheet->column()->addWidget(sheetTitle(editing ? QStringLiteral("Edit payment record") : QStringLiteral("Record a payment"),
                                          editing ? form.editing->client_name.value_or(QStringLiteral("No client")) + kDot +
                                                        plazaMoneyText(form.editing->amount)
                                                  : QString()));
    sheet->addSection(new Section(
        [&d] { return QString::number(d.formReviewing); },
        [this, &d, sheet, form, editing](QVBoxLayout* v, QList<std::function<void()>>& up) {
            const QString note = QStringLiteral("This only writes it in the payment history. It does not charge a card.");
            // Created ahead of the branch because both stages use it, each placing it in its own
            // spot.
            auto* banner = moneyBanner(QStringLiteral("Plaza does not send the money. Refund it in Maverick first; this only "
                                                      "records that you did."));
            // The banner has no parent until a stage adds it, and showing a parentless widget
            // opens a window of its own. This callback must therefore not run before the builder
            // has placed the banner.
            up.push_back([&d, banner] { banner->setVisible(d.formMarksRefund()); });
            if (d.formReviewing) {
                auto* box = new ReviewCard(16);
                QVBoxLayout* bv = box->column();
                bv->addWidget(new PlazaSectionHeader(QStringLiteral("Review")));
                QString client = QStringLiteral("No client linked");
                // The client comes from the edited record first, then from the name chosen in the
                // form; with neither, the text above stands.
                if (editing && form.editing->client_name) client = *form.editing->client_name;
                else if (!d.formClientName.isEmpty()) client = d.formClientName;
                box->addRow(QStringLiteral("Client"), client);
                // An edit shows the stored amount, since it has no amount input. For a new payment
                // the typed text is parsed, and unreadable text shows as zero.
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
                        // An edit is looked up by its record's id. A new payment has no record
                        // yet, so it is looked up by its client id and trimmed reference.
                        return d.api().holds().refusal(editing ? Desk::editHold(form.editing->id)
                                                               : plaza::payments::recordKey(d.formClientID, d.formReference.trimmed()));
                    },
                    up));
                auto* back = button(QStringLiteral("Back"));
                connect(back, &QPushButton::clicked, this, [&d] { d.set(&Desk::formReviewing, false); });
                // Starts without a label because the callback below sets the text for each state.
                auto* save = button(QString(), PlazaButtonStyle::Variant::primary);
                save->setIrreversible(true);  // a recorded payment is pressed, never defaulted into
                connect(save, &QPushButton::clicked, this, [&d] { d.savePaymentForm(); });
                // Save needs an idle desk, a valid form and permission: for an edit the question
                // is about this record, for a new payment about recording in general. The label
                // follows the same split, and a new entry that marks a refund reads "Record
                // refund".
                up.push_back([&d, back, save, editing, form] {
                    back->setEnabled(!d.busy);
                    save->setEnabled(!d.busy && d.formValid() &&
                                     (editing ? d.canEditPayment(*form.editing) : d.canRecordPayment()));
                    save->setText(d.busy ? QStringLiteral("Saving\u2026")
                                         : editing ? QStringLiteral("Save changes")
                                                   : (d.formMarksRefund() ? QStringLiteral("Record refund") : QStringLiteral("Record payment")));
                    // Taken from the text just set, so a screen reader hears "Saving…" or the
                    // refund wording as soon as it shows.
                    save->setAccessibleName(save->text());
                });
                v->addWidget(row({back}, {save}));
                box->setFocus(Qt::TabFocusReason);
                return;
            }
            if (!editing) {
                v->addWidget(text(QStringLiteral("Client (optional)"), caption(), PlazaTokens::mutedForeground));
                // A section within the section, with a key of its own, so a client search or
                // choice does not alter the outer key and the amount field beside it can stay.
                auto* clientSection = new Section(
                    [&d] {
                        // Joins the chosen id and the ids found: c7 chosen with hits c1 and c2
                        // gives "c7|c1,c2,". The search text is left out, so typing a query does
                        // not change the key.
                        QString s = d.formClientID + u'|';
                        for (const auto& h : d.formClients) s += h.id + u',';
                        return s;
                    },
                    [this, &d](QVBoxLayout* cv, QList<std::function<void()>>& cup) {
                        cv->setSpacing(6);
                        if (!d.formClientID.isEmpty()) {
                            auto* change = button(QStringLiteral("Change"), PlazaButtonStyle::Variant::ghost);
                            connect(change, &QPushButton::clicked, this, [&d] {
                                // Id and name are cleared together before the one notify(), so
                                // listeners never see a name without its id. The earlier hits are
                                // not cleared here and can be offered again.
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
                        cv->addWidget(searchRow(query, search));
                        if (!d.formClients.isEmpty()) {
                            QComboBox* clients = picker(QStringLiteral("Client"));
                            // This entry carries an empty id, so picking it passes an empty string
                            // to chooseFormClient().
                            clients->addItem(QStringLiteral("No client"), QString());
                            for (const auto& hit : d.formClients) clients->addItem(hit.name, hit.id);
                            connect(clients, &QComboBox::activated, this,
                                    [&d, clients](int i) { d.chooseFormClient(clients->itemData(i).toString()); });
                            cv->addWidget(clients);
                        }
                    });
                // The inner section is not handed to the sheet through addSection(), so it listens
                // to the desk itself. Passing it as the context ends the connection when it is
                // destroyed. The sync() that follows gives it its first content.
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
                // The list is refilled only when the offer differs, because clear() drops the
                // current choice. The stored data is compared and not the visible text, since
                // "Pending" is shown with a longer label.
                if (current != offered) {
                    status->clear();
                    for (const QString& s : offered)
                        status->addItem(s == QLatin1String("Pending") ? QStringLiteral("Pending (promised, not received)") : s, s);
                }
                // Runs after any refill to restore the choice. A status that is not in the list
                // gives -1, which leaves the picker with nothing selected.
                status->setCurrentIndex(status->findData(d.formStatus));
            });
            // activated is sent for the user's choices only, so setting the index in the callback
            // above does not write back to the desk.
            connect(status, &QComboBox::activated, this,
                    [&d, status](int i) { d.set(&Desk::formStatus, status->itemData(i).toString()); });
            v->addWidget(status);
            v->addWidget(banner);
            auto* noteLabel = text(QString(), caption(), PlazaTokens::mutedForeground, true);
            // The role is read at each update and not captured, so the hint about requesting a
            // refund follows isOwner().
            up.push_back([&d, noteLabel, note] {
                noteLabel->setText(d.isOwner() ? note
                                               : note + QStringLiteral(" To give money back, use Request refund on the payment."));
            });
            v->addWidget(noteLabel);
            auto* cancel = button(QStringLiteral("Cancel"));
            connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
            auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::primary);
            connect(review, &QPushButton::clicked, this, [&d] {
                // The same test as the one that enables the button, made again at the click so
                // that review cannot start from a form that is busy or no longer valid.
                if (!d.busy && d.formValid()) d.set(&Desk::formReviewing, true);
            });
            up.push_back([&d, review] { review->setEnabled(!d.busy && d.formValid()); });
            // A greyed Review says what is missing.
            v->addWidget(reasonLine([&d] { return d.busy ? QString() : d.formReason(); }, up));
            v->addWidget(row({cancel}, {review}));
        }));
    m_formSheet = sheet;
    sheet->sync();
    sheet->show();
}
