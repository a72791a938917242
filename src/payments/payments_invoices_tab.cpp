// The desk's Open invoices tab: each open invoice with its Charge card and Mark paid.
#include "payments/payments_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Builds the rows once from the invoices the desk holds now. The texts, notices and pills are
// settled here, and the updaters only switch the buttons on and off.
QWidget* NativePaymentsView::buildInvoices() {
    // No list at all means invoices are unavailable, while an empty list means everything is paid;
    // the two must not be confused.
    if (!m_desk.invoices) return unavailable(QStringLiteral("invoices"));
    // A reference for use during the build only. The handlers below capture their own copy of the
    // invoice, so they do not depend on this list staying in place.
    const PlazaOpenInvoices& list = *m_desk.invoices;
    if (list.invoices.isEmpty())
        return new PlazaEmptyState(QStringLiteral("Nothing outstanding"), QStringLiteral("checkmark.seal"),
                                   QStringLiteral("Every invoice is paid."));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    const qsizetype n = list.invoices.size();
    addHoldBanners(column, {Desk::chargeHold(QString()), Desk::cardEntryHold(QString())}, true);
    column->addWidget(card(plaza::payments::metric(QStringLiteral("Outstanding"), plazaMoneyText(list.total),
                                  QString::number(n) + (n == 1 ? QStringLiteral(" invoice") : QStringLiteral(" invoices")) +
                                      QStringLiteral(" awaiting payment"))));
    auto* rows = new PlazaListCard;
    // Decided once for all rows: without a terminal that can charge, no row gets a Charge card
    // button, but Mark paid is still there.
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
        // Room for two lines and 2 more: a line spacing of 15 gives 32. A longer title does not
        // make the row taller.
        title->setMaximumHeight(QFontMetrics(caption()).lineSpacing() * 2 + 2);
        iv->addWidget(title);
        if (inv.declined) iv->addWidget(text(QStringLiteral("The last card charge was declined."), caption(), PlazaTokens::warning));
        // Why a button is grey: a marking whose answer was lost is held (a held charge says so
        // above the list, with its "I checked").
        for (const QString& key : {Desk::chargeHold(inv.id), Desk::markPaidHold(inv.id)})
            if (m_desk.isHeld(key) && !m_desk.readCannotTell(key))
                iv->addWidget(text(m_desk.holdNotice(key), caption(), PlazaTokens::warning, true));
        // A charged invoice can still be in the list, so the row says why it has not gone.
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
        // Amounts up to 90 wide take the same space and line up at the right; a wider one grows
        // instead of being cut.
        amount->setMinimumWidth(90);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ah->addWidget(amount);
        if (chargeable) {
            auto* chargeButton = button(QStringLiteral("Charge card"), PlazaButtonStyle::Variant::primary);
            // The visible text is the same on each row, so the client's name tells the buttons
            // apart for a screen reader.
            chargeButton->setAccessibleName(QStringLiteral("Charge card ") + inv.client_name);
            connect(chargeButton, &QPushButton::clicked, this, [this, inv] { m_desk.prepareCharge(inv); });
            // The updater asks the desk again each time it runs, so the button follows the desk's
            // state without the row being rebuilt.
            m_updaters.push_back([this, chargeButton, inv] { chargeButton->setEnabled(m_desk.canCharge(inv)); });
            ah->addWidget(chargeButton);
        }
        auto* markPaid = button(QStringLiteral("Mark paid"));
        markPaid->setAccessibleName(QStringLiteral("Mark paid ") + inv.client_name);
        connect(markPaid, &QPushButton::clicked, this, [this, inv] { m_desk.openMarkPaid(inv); });
        // Judged by a rule of its own, so an invoice that cannot be charged may still be marked
        // paid.
        m_updaters.push_back([this, markPaid, inv] { markPaid->setEnabled(m_desk.canMarkPaid(inv)); });
        ah->addWidget(markPaid);
        // The details and the actions are handed over as two separate widgets, so the row can
        // arrange them to fit its width.
        rows->addRow(new FittingRow(info, actions));
    }
    column->addWidget(rows);
    column->addStretch(1);
    return area;
}
