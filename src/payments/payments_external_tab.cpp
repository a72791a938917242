// The desk's External account tab (the owner's): the tracked balance of the outside bank
// account, its form for a starting balance or a reconciliation, and its lines.
#include "payments/payments_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/time_text.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// One form serves both modes. Whatever the user types goes through bind into the desk's
// balanceAmount, balanceDate and balanceNote, and whatever changes after building is done by the
// functions pushed to m_updaters. Those functions hold plain pointers to the widgets made here, so
// they must not run once the form is gone.
QWidget* NativePaymentsView::balanceForm() {
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // Read once: the wording stays as built, so a change of mode needs a new form. Any mode but
    // "baseline" gets the reconcile wording.
    const bool baseline = m_desk.balanceMode == QLatin1String("baseline");
    v->addWidget(new PlazaSectionHeader(baseline ? QStringLiteral("Starting balance") : QStringLiteral("Reconcile to the actual balance")));
    v->addWidget(text(baseline ? QStringLiteral("Use the balance at the end of the date you enter. Transfers after that date will "
                                                "be added automatically.")
                               : QStringLiteral("Enter the balance shown by the external account. Plaza will record the "
                                                "difference as a separate adjustment."),
                      callout(), PlazaTokens::mutedForeground, true));
    QLineEdit* amount = field(QStringLiteral("Balance in dollars"));
    QLineEdit* day = field(QStringLiteral("Balance date (YYYY-MM-DD)"));
    bind(amount, m_desk, &Desk::balanceAmount, m_updaters);
    bind(day, m_desk, &Desk::balanceDate, m_updaters);
    auto* fields = new QHBoxLayout;
    fields->addWidget(amount);
    fields->addWidget(day);
    v->addLayout(fields);
    // Takes a function and not a text, since the problem depends on what is in the amount field at
    // the time. A failed save is reported separately, by the error line below.
    v->addWidget(problemLine([this] { return m_desk.balanceAmountProblem(); }, m_updaters));
    QLineEdit* note = field(baseline ? QStringLiteral("Source, e.g. External account statement")
                                     : QStringLiteral("What explains the difference?"));
    bind(note, m_desk, &Desk::balanceNote, m_updaters);
    v->addWidget(note);
    auto* error = text(QString(), callout(), PlazaTokens::destructive, true);
    plaza::ui::setAccessibleRole(error, QAccessible::AlertMessage);
    v->addWidget(error);
    auto* cancel = button(QStringLiteral("Cancel"));
    // An empty mode matches neither "baseline" nor "reconcile" in buildExternal, so the next build
    // leaves the form out.
    connect(cancel, &QPushButton::clicked, this, [this] { m_desk.startBalance(QString()); });
    auto* save = button(QStringLiteral("Save balance"), PlazaButtonStyle::Variant::primary);
    connect(save, &QPushButton::clicked, this, [this] { m_desk.saveBalance(); });
    // Enter in the note goes through the button and not straight to saveBalance: click() does
    // nothing on a disabled button, so the busy and balanceReady checks hold for the keyboard too.
    connect(note, &QLineEdit::returnPressed, save, &QPushButton::click);
    v->addWidget(row({cancel}, {save}));
    // Read-only and not disabled, so a field keeps its focus and its text can still be selected.
    m_updaters.push_back([this, amount, day, note] {
        // What is typed while the balance is saved is what was sent.
        for (QLineEdit* e : {amount, day, note}) e->setReadOnly(m_desk.busy);
    });
    // While busy, both buttons are off and save reads "Saving…". When idle, cancel is on and save
    // waits for balanceReady().
    m_updaters.push_back([this, error, cancel, save] {
        error->setVisible(!m_desk.balanceError.isEmpty());
        error->setText(m_desk.balanceError);
        cancel->setEnabled(!m_desk.busy);
        save->setEnabled(!m_desk.busy && m_desk.balanceReady());
        save->setText(m_desk.busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save balance"));
    });
    return card(form);
}

// The early returns are in a needed order: the owner check, then a loaded balance, then a
// baseline. The code after them reads externalBalance and its baseline without testing again.
QWidget* NativePaymentsView::buildExternal() {
    if (!m_desk.sessionOwner())
        return new PlazaEmptyState(QStringLiteral("Owner only"), QStringLiteral("lock"),
                                   QStringLiteral("The external balance is only available to the business owner."));
    if (!m_desk.externalBalance) return unavailable(QStringLiteral("the external account journal"));
    // A reference into the desk, good only while the page is being built. The button handlers
    // below capture this and read the desk afresh, never b.
    const PlazaExternalBalance& b = *m_desk.externalBalance;
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::balanceHolds()});
    // With no baseline, only "baseline" mode opens the form. Any other mode, "reconcile" included,
    // shows the empty state, whose button starts "baseline".
    if (!b.baseline) {
        if (m_desk.balanceMode == QLatin1String("baseline")) column->addWidget(balanceForm());
        else
            column->addWidget(card(new PlazaEmptyState(QStringLiteral("No starting balance yet"), QStringLiteral("building.columns"),
                                                       QStringLiteral("Enter a balance and the date it was checked to start "
                                                                      "tracking transfers."),
                                                       QStringLiteral("Set starting balance"),
                                                       [this] { m_desk.startBalance(QStringLiteral("baseline")); })));
        column->addStretch(1);
        return area;
    }
    const std::optional<QDateTime> checked =
        b.last_checked_at ? PlazaLedgerDates::checkTime(*b.last_checked_at) : std::optional<QDateTime>();
    // Used for the card's wording and for the banner below. The card tests checked first, so
    // without a check time it says "Not started" whatever this value is.
    const bool stale = m_desk.balanceStale();
    auto* metrics = new QWidget;
    auto* mh = new QHBoxLayout(metrics);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(16);
    mh->addWidget(plaza::payments::metric(QStringLiteral("Tracked balance"), plazaMoneyText(b.balance_cents.value_or(0)),
                         b.estimated ? QStringLiteral("Estimate from transfers")
                                     : QStringLiteral("Owner reconciled, then updated by transfers")),
                  1, Qt::AlignTop);
    QString checkDetail = QStringLiteral("Waiting for the first sync");
    if (checked) {
        // Converted before the day and the hour are taken, so both belong to the same local
        // moment: 02:00 UTC on the 5th reads as 21:00 on the 4th at five hours behind UTC.
        const QDateTime local = checked->toLocalTime();
        checkDetail = QStringLiteral("Last checked ") + plazaAbbreviatedDay(local.date()) + u' ' +
                      plaza::ui::shortTime(local.time());
    }
    mh->addWidget(plaza::payments::metric(QStringLiteral("Mercury check"),
                         !checked ? QStringLiteral("Not started")
                                  : (stale ? QStringLiteral("Needs attention") : QStringLiteral("Up to date")),
                         checkDetail),
                  1, Qt::AlignTop);
    mh->addWidget(plaza::payments::metric(QStringLiteral("Starting point"), plazaMoneyText(b.baseline->amount_cents),
                         niceDate(b.baseline->as_of) + kDot + b.baseline->source),
                  1, Qt::AlignTop);
    column->addWidget(card(metrics));
    if (stale) column->addWidget(moneyBanner(QStringLiteral("The Mercury check is overdue. This balance may be missing transfers.")));
    if (m_desk.balanceMode == QLatin1String("reconcile")) column->addWidget(balanceForm());

    auto* changes = new QWidget;
    auto* cv = new QVBoxLayout(changes);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(10);
    cv->addWidget(new PlazaSectionHeader(QStringLiteral("Recent changes")));
    // Captures by reference, cv included, so it may be called only inside this function and never
    // stored in a handler.
    const auto line = [&](const QString& title, const QString& detail, const QString& amount) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 4, 0, 4);
        auto* tv = new QVBoxLayout;
        tv->setSpacing(2);
        tv->addWidget(text(title, PlazaTokens::Typeface::system(13, QFont::Medium)));
        tv->addWidget(text(detail, caption(), PlazaTokens::mutedForeground));
        h->addLayout(tv, 1);
        h->addWidget(text(amount, figures(13)));
        plaza::ui::setAccessibleCombined(w);
        cv->addWidget(w);
    };
    if (b.transfers.isEmpty() && b.adjustments.isEmpty()) {
        cv->addWidget(text(QStringLiteral("Transfers will appear here after the first check."), callout(), PlazaTokens::mutedForeground));
    } else {
        // Collapsed, the list shows the first adjustment and the first three transfers in the
        // order the desk holds them. With 2 adjustments and 5 transfers that is 4 lines of 7. The
        // limits 1 and 3 in the loops must agree with balanceHidesLines(), which decides on the
        // button.
        const bool all = m_desk.balanceExpanded;
        for (qsizetype i = 0; i < b.adjustments.size() && (all || i < 1); ++i) {
            const auto& a = b.adjustments.at(i);
            // The sign is put on by hand before the absolute amount, to get a true minus sign:
            // -1250 cents becomes "−" and the text for 1250. Zero gets a plus.
            line(QStringLiteral("Balance reconciliation"), niceDate(a.as_of) + kDot + a.note,
                 (a.amount_cents < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + plazaMoneyText(plazaAbsCents(a.amount_cents)));
        }
        for (qsizetype i = 0; i < b.transfers.size() && (all || i < 3); ++i) {
            const auto& t = b.transfers.at(i);
            // Only a "sent" transfer shows its amount. Any other status is added to the detail,
            // and "Not counted" stands in the amount's place.
            const bool sent = t.status == QLatin1String("sent");
            QString detail = niceDate(t.occurred_at) + kDot + t.counterparty;
            if (!sent) detail += kDot + t.status;
            // The amount is signed from the other account's side, so the sign turns round here:
            // -50000 cents left that account, reads "Transfer to external account" and shows "+"
            // with the text for 50000. A positive amount shows a minus.
            line(t.mercury_amount_cents < 0 ? QStringLiteral("Transfer to external account")
                                            : QStringLiteral("Transfer from external account"),
                 detail,
                 sent ? (t.mercury_amount_cents < 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                            plazaMoneyText(plazaAbsCents(t.mercury_amount_cents))
                      : QStringLiteral("Not counted"));
        }
        // The button shows whenever the collapsed list hides a line.
        if (m_desk.balanceHidesLines()) {
            auto* more = button(all ? QStringLiteral("Show fewer") : QStringLiteral("Show more"), PlazaButtonStyle::Variant::ghost);
            // The handler flips the desk's value as it is at the click, not the copy in all. The
            // loops and the label were settled from that copy, so they change when the page is
            // built again.
            connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::balanceExpanded, !m_desk.balanceExpanded); });
            cv->addWidget(more, 0, Qt::AlignLeft);
        }
    }
    column->addWidget(card(changes));
    column->addStretch(1);
    return area;
}
