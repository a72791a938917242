// The charge sheet: an open invoice charged to a saved card (chosen, reviewed, confirmed), or a
// card added on the processor's hosted page, and the charge's receipt.
#include "payments/payments_view.h"

#include "design/banners.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Builds the sheet around one section made of two functions: the first returns a key of the state
// that decides which widgets exist, the second builds them for the current step. Lighter changes,
// such as a write starting or ending, go through the updaters the builder adds to `up`. The desk
// is captured by reference, so it must outlive the sheet.
void NativePaymentsView::openChargeSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("Charge card"), 490, parentWindow, d, &Desk::showingCharge);
    sheet->column()->setSpacing(16);
    // While a write of the sheet runs (a charge, the card entry) the sheet stays: its answer
    // is shown there, or the unclear result is marked.
    sheet->keepWhile([&d] { return d.busy; });
    sheet->addSection(new Section(
        [&d] {
            // Whatever the builder branches on or prints once has to be in this key, or the sheet
            // would go on showing the old content. The busy flag and the selected card are left
            // out because the updaters handle them without replacing widgets the user is on.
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
            // An invoice that has disappeared ends here whatever the step says, so the code below
            // can dereference inv without checking again.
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
                // The receipt content requires chargeReceipt to be set; it is dereferenced without
                // a check.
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
                // Test mode is looked at first, so an approved test charge says that no money
                // moved and not that the ledger will update. Only a live charge goes on to the
                // approved or unconfirmed wording. The symbol above follows the approval alone.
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
                // Without a chosen card the text falls back to "Card ending " with no digits, and
                // the confirm button stays disabled below.
                const auto chosen = d.chosenCard();
                const QString cardText =
                    (chosen ? chosen->card_type : QStringLiteral("Card")) + QStringLiteral(" ending ") + (chosen ? chosen->last4 : QString());
                // The review is one card the keyboard lands on: what is charged, to which card, how.
                auto* review = new ReviewCard(12);
                review->setObjectName(QStringLiteral("chargeReview"));
                review->addRow(QStringLiteral("Amount"), plazaMoneyText(inv->amount));
                review->addRow(QStringLiteral("Card"), cardText);
                // Sandbox wording needs a known terminal whose mode is exactly "test". A status
                // that has not loaded, or a different mode, is announced as a live charge, so the
                // doubtful case gets the stronger warning.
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
                // The step is part of the section's key, so setting it is what leads from the
                // review back to the choice of card.
                connect(back, &QPushButton::clicked, this, [&d] { d.set(&Desk::chargeStep, QStringLiteral("Choose card")); });
                // Read out as drawn, with the amount it charges (its text is its name).
                auto* confirm = button(QStringLiteral("Confirm charge ") + plazaMoneyText(inv->amount),
                                       PlazaButtonStyle::Variant::primary);
                confirm->setIrreversible(true);
                // The press that opened the review (a double click, a repeated key) never lands on
                // the confirmation: it takes presses only once the review has been up a moment.
                auto armed = std::make_shared<bool>(false);
                // The button is the timer's context object, so if the review is replaced before
                // the interval ends the call is dropped with it. The flag is shared because the
                // timer, the click and the updater outlive this function; a newly built review
                // starts with a fresh one, not yet armed. Busy and the card are read again here,
                // as both may have changed meanwhile.
                QTimer::singleShot(QApplication::doubleClickInterval(), confirm, [confirm, armed, &d] {
                    *armed = true;
                    confirm->setEnabled(!d.busy && d.chosenCard().has_value());
                });
                connect(confirm, &QPushButton::clicked, this, [&d, armed] {
                    // Checked in the handler too, so an early press does not charge even if the
                    // button were enabled at that moment.
                    if (*armed) d.charge();
                });
                v->addWidget(row({back}, {confirm}));
                // inv is a copy taken when the review was built, so the label keeps the amount the
                // review shows. A changed amount alters the key and gives a new review, with a new
                // wait.
                up.push_back([&d, back, confirm, inv, armed] {
                    back->setEnabled(!d.busy);
                    confirm->setEnabled(*armed && !d.busy && d.chosenCard().has_value());
                    confirm->setText(d.busy ? QStringLiteral("Charging\u2026")
                                            : QStringLiteral("Confirm charge ") + plazaMoneyText(inv->amount));
                });
                // Focus goes to the review and not to the confirmation, so a key still held from
                // the previous step does not press it.
                review->setFocus(Qt::TabFocusReason);
                return;
            }
            // The remaining code is the step where a card is chosen; the other contents have
            // returned by now.
            if (!d.chargeChangedNote.isEmpty()) v->addWidget(moneyBanner(d.chargeChangedNote));
            // Three states: no value means the cards are still loading, an empty list means the
            // customer has none, and otherwise they are offered in a picker.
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
                // The choice is stored as the card's profile id and not its position, so it still
                // means the same card if the list comes back in another order. activated reports
                // only the user's choices, so the updater below does not write back.
                connect(cards, &QComboBox::activated, this,
                        [&d, cards](int i) { d.set(&Desk::selectedCardID, cards->itemData(i).toString()); });
                // An id that is not among the cards gives -1, and the picker shows no selection.
                up.push_back([&d, cards] { cards->setCurrentIndex(cards->findData(d.selectedCardID)); });
                v->addWidget(text(QStringLiteral("Saved card"), caption(), PlazaTokens::mutedForeground));
                v->addWidget(cards);
            }
            // Adding a card is offered only when the terminal's status is known and allows it;
            // otherwise none of these controls are built.
            if (d.terminal && d.terminal->can_add_card) {
                v->addWidget(toggle(QStringLiteral("Keep this card on file for future charges"), d, &Desk::saveCard, up));
                // A pending session means the card form is open in the browser, so the button that
                // starts an entry gives way to the one that finishes it. The session id is in the
                // key, which makes the two swap.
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
                // Repeats the updater's condition at the moment of the press, so the review is not
                // entered without a card or during a write.
                if (!d.selectedCardID.isEmpty() && !d.busy) d.set(&Desk::chargeStep, QStringLiteral("Review"));
            });
            up.push_back([&d, review, cancel] {
                review->setEnabled(!d.selectedCardID.isEmpty() && !d.busy);
                // Disabled for the same time that keepWhile() holds the sheet, so the button does
                // not offer a way out that would be refused.
                cancel->setEnabled(!d.busy);
            });
            v->addWidget(row({cancel}, {review}));
        }));
    // Recorded before the sync and the showing, so code that reads m_chargeSheet during either
    // already finds this sheet.
    m_chargeSheet = sheet;
    sheet->sync();
    sheet->show();
}
