// The new recurring charge's sheet: the client, the saved card, what it bills, the amount,
// the cadence and the first day.
#include "payments/payments_view.h"

#include "payments/payments_view_parts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// The sheet has three sections, each with a key for the state its controls are drawn from: the
// search, whose key is constant, the client and card pickers, and the terms. Search results and
// card lists arrive while the sheet is open, so the pickers are kept apart from the fields the
// user types in.
void NativePaymentsView::openScheduleSheet(PlazaPaymentsDesk& d, QWidget* parentWindow) {
    auto* sheet = new DeskSheet(QStringLiteral("New recurring charge"), 540, parentWindow, d, &Desk::showingNewSchedule);
    sheet->column()->addWidget(sheetTitle(QStringLiteral("New recurring charge"), QString()));
    sheet->addSection(new Section([] { return QString(); }, [this, &d](QVBoxLayout* v, QList<std::function<void()>>& up) {
        QLineEdit* query = field(QStringLiteral("Find a client"));
        bind(query, d, &Desk::scheduleClientQuery, up);
        auto* search = button(QStringLiteral("Search"));
        connect(search, &QPushButton::clicked, this, [&d] { d.searchScheduleClients(); });
        v->addWidget(searchRow(query, search));
        // This belongs to the section with the constant key, so the keyboard starts in the search
        // without being pulled back there when the pickers change.
        query->setFocus();
    }));
    sheet->addSection(new Section(
        [&d] {
            // The key joins the two choices and the ids on offer. Client c1 and card k2, with
            // clients c1 and c2 and cards k1 and k2, give "c1|k2|c1,c2,|k1,k2,". A picker that
            // reads other state needs that state in here as well.
            QString s = d.scheduleClientID + u'|' + d.scheduleCardID + u'|';
            for (const auto& h : d.scheduleClients) s += h.id + u',';
            s += u'|';
            for (const auto& c : d.scheduleCards) s += c.payment_profile_id + u',';
            return s;
        },
        [this, &d](QVBoxLayout* v, QList<std::function<void()>>&) {
            if (!d.scheduleClients.isEmpty()) {
                QComboBox* clients = picker(QStringLiteral("Client"));
                clients->addItem(QStringLiteral("Choose a client"), QString());
                for (const auto& h : d.scheduleClients) clients->addItem(h.name, h.id);
                // findData gives -1 when the chosen client is not among the results, for instance
                // after another search; qMax turns that into row 0, "Choose a client".
                clients->setCurrentIndex(qMax(0, clients->findData(d.scheduleClientID)));
                // activated fires only when the user picks, not on setCurrentIndex, so filling the
                // picker from the desk never writes back to it.
                connect(clients, &QComboBox::activated, this, [&d, clients](int i) {
                    const QString id = clients->itemData(i).toString();
                    // Picking the client already chosen changes nothing and so does not load the
                    // cards again.
                    if (id == d.scheduleClientID) return;
                    d.set(&Desk::scheduleClientID, id);
                    d.loadScheduleCards(id);
                });
                v->addWidget(clients);
            }
            // The cards hang on the chosen client and not on the results, so they stay in view
            // when a new search finds nobody.
            if (!d.scheduleClientID.isEmpty()) {
                if (!d.scheduleCards.isEmpty()) {
                    QComboBox* cards = picker(QStringLiteral("Saved card"));
                    for (const auto& c : d.scheduleCards)
                        cards->addItem(c.card_type + QStringLiteral(" \u2022\u2022\u2022\u2022 ") + c.last4, c.payment_profile_id);
                    cards->setCurrentIndex(qMax(0, cards->findData(d.scheduleCardID)));
                    connect(cards, &QComboBox::activated, this,
                            [&d, cards](int i) { d.set(&Desk::scheduleCardID, cards->itemData(i).toString()); });
                    v->addWidget(cards);
                } else {
                    v->addWidget(text(QStringLiteral("This client has no saved card. Add a card through Maverick\u2019s secure "
                                                     "hosted form before scheduling charges."),
                                      caption(), PlazaTokens::mutedForeground, true));
                }
            }
        }));
    // The key is empty while the terminal is unknown and otherwise carries its autopay value. The
    // banner about automatic billing is added during the build and not by an updater, so it
    // depends on this key.
    sheet->addSection(new Section([&d] { return d.terminal ? QString::number(d.terminal->autopay) : QString(); },
                                  [this, &d, sheet](QVBoxLayout* v, QList<std::function<void()>>& up) {
        QLineEdit* what = field(QStringLiteral("What is the recurring charge for?"));
        QLineEdit* amount = field(QStringLiteral("Amount in USD"));
        bind(what, d, &Desk::scheduleDescription, up);
        bind(amount, d, &Desk::scheduleAmount, up);
        v->addWidget(what);
        v->addWidget(amount);
        // The problem is passed as a function because it depends on what is typed after the field
        // is built.
        v->addWidget(problemLine([&d] { return d.amountProblem(d.scheduleAmount); }, up));
        QComboBox* cadence = picker(QStringLiteral("Cadence"));
        // The label is what the user sees; the value stored beside it is what goes into the desk.
        for (const auto& [label, value] : Desk::cadences()) cadence->addItem(label, value);
        connect(cadence, &QComboBox::activated, this,
                [&d, cadence](int i) { d.set(&Desk::scheduleCadence, cadence->itemData(i).toString()); });
        // The desk's cadence is the one that counts, and the picker follows it at each update. A
        // value that matches no entry gives -1, which leaves the picker blank.
        up.push_back([&d, cadence] { cadence->setCurrentIndex(cadence->findData(d.scheduleCadence)); });
        v->addWidget(cadence);
        QLineEdit* start = field(QStringLiteral("First charge date (YYYY-MM-DD)"));
        bind(start, d, &Desk::scheduleStart, up);
        v->addWidget(start);
        // The banner needs a known terminal with autopay off; while the terminal is unknown
        // nothing is claimed about billing.
        if (d.terminal && !d.terminal->autopay)
            v->addWidget(moneyBanner(QStringLiteral("Automatic card billing is off. This schedule will be saved, but its charges "
                                                    "will not run until autopay is enabled.")));
        v->addWidget(text(QStringLiteral("A saved card and a future or current start date are required. The server validates "
                                         "the exact terms and card owner."),
                          caption(), PlazaTokens::mutedForeground, true));
        // Why it cannot be reviewed: this plan is held, or was created already.
        v->addWidget(problemLine([&d] { return d.scheduleRefusal(); }, up));
        addReviewRow(v, sheet, this, d, QStringLiteral("Review schedule"), &Desk::canReviewNewSchedule,
                     &Desk::showingNewSchedule, &Desk::confirmingNewSchedule, up);
    }));
    // syncSheets compares the sheet pointers before and after opening to find a new sheet and
    // connect its finished signal, which brings the keyboard back to the desk. The sheet must
    // therefore be stored here before this method returns.
    m_scheduleSheet = sheet;
    sheet->sync();
    sheet->show();
}
