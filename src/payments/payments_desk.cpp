#include "payments/payments_desk.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "money/money_text.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "plaza_config.h"
#include "records/text_rules.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QUrl>

namespace {

// The outcome of one awaited request: its value, or what it threw.
template <class T> struct Tried {
    std::optional<T> value;
    std::exception_ptr error;
    explicit operator bool() const { return value.has_value(); }
};

template <class T> QCoro::Task<Tried<T>> tried(QCoro::Task<T> task) {
    Tried<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

QCoro::Task<Tried<bool>> tried(QCoro::Task<void> task) {
    Tried<bool> out;
    try {
        co_await std::move(task);
        out.value = true;
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

QString describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

// A failure's text inside a sentence of ours: without its own closing full stop.
QString clause(const QString& text) { return text.endsWith(u'.') ? text.chopped(1) : text; }

QString capitalized(const QString& word) { return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1); }

// Each word's first letter in upper case, the rest in lower case.
QString titleCase(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter()) c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

const QString kMiddleDot = QStringLiteral(" \u00B7 ");

// What a new plan carries that its row in the list shows again.
QByteArray planPrint(const QString& title, qint64 amount, const QString& cadence, const QString& start) {
    return (title + u'\n' + QString::number(amount) + u'\n' + cadence + u'\n' + start).toUtf8();
}

// The parts of an invoice a charge or a confirmation names.
bool sameInvoice(const PlazaOpenInvoice& a, const PlazaOpenInvoice& b) {
    return a.id == b.id && a.client_id == b.client_id && a.client_name == b.client_name && a.title == b.title &&
           a.amount == b.amount;
}

// Holds `key` on the client's holds (which outlive the desk) when `error` leaves open whether the
// write happened; true when it did.
bool holdIfUnclear(const QPointer<PlazaWriteHolds>& holds, const std::exception_ptr& error, const QString& key,
                   const QString& notice, const QString& requestKey = {}, const QByteArray& sent = {}) {
    if (!error || !plazaMayHaveHappened(error)) return false;
    if (holds) holds->hold(key, PlazaWriteHolds::Hold{notice, requestKey, sent, 0});
    return true;
}

}  // namespace

PlazaPaymentsDesk::PlazaPaymentsDesk(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urlOpener,
                                     const PlazaClock* clock, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_signedOut(std::move(signedOut)),
      m_urlOpener(urlOpener),
      m_clock(clock),
      m_cardHosts(configuredCardHosts(api.endpoint().homeURL)) {
    m_lastSessionOwner = sessionOwner();
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] { setTabFromOwner(); });
    // Holds outlive this desk and may be settled by another one: draw what they say now.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this] { emit changed(); });
}

PlazaPaymentsDesk::~PlazaPaymentsDesk() = default;

// ---- tabs, header ------------------------------------------------------------------------

bool PlazaPaymentsDesk::sessionOwner() const { return m_api.session() && m_api.session()->isOwner(); }

bool PlazaPaymentsDesk::isOwner() const { return refunds ? refunds->can_decide : sessionOwner(); }

QStringList PlazaPaymentsDesk::tabs() const {
    QStringList t{openInvoicesTab, schedulesTab, historyTab, refundsTab};
    if (sessionOwner()) t.push_back(externalTab);
    return t;
}

void PlazaPaymentsDesk::setTabFromOwner() {
    const bool owner = sessionOwner();
    if (owner == m_lastSessionOwner) return;
    m_lastSessionOwner = owner;
    if (!owner && tab == externalTab) tab = historyTab;
    emit changed();
}

void PlazaPaymentsDesk::setTab(const QString& t) { set(&PlazaPaymentsDesk::tab, t); }

QString PlazaPaymentsDesk::subtitle() const {
    if (tab == historyTab)
        return QStringLiteral("Every payment received. Verified ones were confirmed by Maverick; the rest were recorded by "
                              "your team.");
    if (tab == refundsTab)
        return isOwner() ? QStringLiteral("Refund the customer in Maverick first, then mark the request refunded here so "
                                          "the books match.")
                         : QStringLiteral("Refunds are approved by the owner. You\u2019ll get a notification when yours is "
                                          "handled.");
    if (tab == externalTab)
        return QStringLiteral("Tracks transfers between Mercury and the account ending ") +
               QString::fromUtf8(PlazaConfig::externalAccountLast4) + QStringLiteral(". Other activity needs a balance check.");
    if (!terminal) return QStringLiteral("Invoices, charges and payment history");
    return terminal->provider + kMiddleDot + titleCase(terminal->mode) + QStringLiteral(" \u00B7 card charging ") +
           (terminal->can_charge ? QStringLiteral("on") : QStringLiteral("off"));
}

std::optional<PlazaOpenInvoice> PlazaPaymentsDesk::selectedInvoice() const {
    if (!invoices || !selectedInvoiceID) return std::nullopt;
    for (const PlazaOpenInvoice& i : invoices->invoices)
        if (i.id == *selectedInvoiceID) return i;
    return std::nullopt;
}

QString PlazaPaymentsDesk::localDay() const { return PlazaLedgerDates::localDay(m_clock); }
QString PlazaPaymentsDesk::today() const { return terminal ? terminal->today : localDay(); }

bool PlazaPaymentsDesk::canStartNewSchedule() const {
    if (busy || scheduleUncertain()) return false;
    return !(terminal && terminal->mode == QLatin1String("off"));
}

bool PlazaPaymentsDesk::endedBySignOut(const std::exception_ptr& e) {
    if (!PlazaAPIError::isSignedOut(e)) return false;
    busy = false;
    emit changed();
    if (m_signedOut) m_signedOut();
    return true;
}

void PlazaPaymentsDesk::failed(const std::exception_ptr& e, bool onlyWhenEmpty) {
    if (PlazaAPIError::isSignedOut(e)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    if (!onlyWhenEmpty || error.isEmpty()) error = describe(e);
}

// ---- loads -------------------------------------------------------------------------------

// One list of a load: stored as it arrives; a failure handled by itself, the first message wins.
// A read that lands settles the holds it can tell about (it started after their failure).
#define PLAZA_DESK_STEP(call, field, settleWith)      \
    {                                                 \
        const quint64 stamp_ = self->m_api.holds().readStarted(); \
        auto r_ = co_await tried(call);               \
        if (!self) co_return;                         \
        if (r_) {                                     \
            self->field = std::move(*r_.value);       \
            self->settleWith(stamp_);                 \
        } else {                                      \
            self->failed(r_.error, true);             \
            if (!self) co_return;                     \
        }                                             \
        emit self->changed();                         \
    }

QCoro::Task<void> PlazaPaymentsDesk::load() {
    if (loadInFlight) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    loadInFlight = true;
    loading = true;
    error.clear();
    emit changed();
    PLAZA_DESK_STEP(terminalStatus(m_api), terminal, settleNothing)
    PLAZA_DESK_STEP(openInvoices(m_api), invoices, settleInvoices)
    PLAZA_DESK_STEP(paymentSchedules(m_api), schedules, settleSchedules)
    PLAZA_DESK_STEP(paymentHistory(m_api), ledger, settleLedger)
    PLAZA_DESK_STEP(refundRequests(m_api), refunds, settleRefunds)
    if (self->sessionOwner()) PLAZA_DESK_STEP(::externalBalance(m_api), externalBalance, settleBalance)
    self->loadInFlight = false;
    self->loading = false;
    emit self->changed();
    emit self->loadFinished();
}

QCoro::Task<void> PlazaPaymentsDesk::reloadLedger() {
    QPointer<PlazaPaymentsDesk> self(this);
    PLAZA_DESK_STEP(paymentHistory(m_api), ledger, settleLedger)
    PLAZA_DESK_STEP(refundRequests(m_api), refunds, settleRefunds)
    PLAZA_DESK_STEP(openInvoices(m_api), invoices, settleInvoices)
}
#undef PLAZA_DESK_STEP

// ---- holds -------------------------------------------------------------------------------

bool PlazaPaymentsDesk::isHeld(const QString& key) const { return m_api.holds().isHeld(key); }

QString PlazaPaymentsDesk::holdNotice(const QString& key) const {
    const auto hold = m_api.holds().held(key);
    return hold ? hold->notice : QString();
}

QStringList PlazaPaymentsDesk::holdNotices(const QStringList& prefixes) const {
    QStringList out;
    for (const QString& prefix : prefixes)
        for (const QString& key : m_api.holds().heldUnder(prefix)) {
            const QString notice = holdNotice(key);
            if (!notice.isEmpty() && !out.contains(notice)) out << notice;
        }
    return out;
}

QSet<QString> PlazaPaymentsDesk::uncertainInvoiceIDs() const {
    QSet<QString> ids;
    const QString prefix = chargeHold(QString());
    for (const QString& key : m_api.holds().heldUnder(prefix)) ids.insert(key.mid(prefix.size()));
    return ids;
}

bool PlazaPaymentsDesk::scheduleUncertain() const { return isHeld(planHold()); }

void PlazaPaymentsDesk::settleInvoices(quint64 stamp) {
    if (!invoices) return;
    PlazaWriteHolds& holds = m_api.holds();
    QSet<QString> open;
    for (const PlazaOpenInvoice& i : invoices->invoices) open.insert(i.id);
    // A charge shows as done once its invoice has left the open list; while it is listed the
    // charge may still be settling at the processor, so the hold stays.
    const QString charges = chargeHold(QString());
    for (const QString& key : holds.heldUnder(charges))
        if (!open.contains(key.mid(charges.size()))) holds.settle(key, stamp);
    // Marked paid: gone from the list it happened, still listed it did not.
    for (const QString& key : holds.heldUnder(markPaidHold(QString()))) holds.settle(key, stamp);
    followChargeInvoice();
}

void PlazaPaymentsDesk::settleLedger(quint64 stamp) {
    if (!ledger) return;
    PlazaWriteHolds& holds = m_api.holds();
    // The history shows whether a hand record or an edit landed.
    holds.settle(recordHold(), stamp);
    for (const QString& key : holds.heldUnder(editHold(QString()))) holds.settle(key, stamp);
    // A processor payment for a held invoice shows that its charge happened.
    const QString charges = chargeHold(QString());
    const QStringList held = holds.heldUnder(charges);
    if (held.isEmpty()) return;
    for (const PlazaPayment& p : *ledger)
        if (p.isVerifiedByProcessor() && p.document_id && held.contains(charges + *p.document_id))
            holds.settle(charges + *p.document_id, stamp);
}

void PlazaPaymentsDesk::settleRefunds(quint64 stamp) {
    if (!refunds) return;
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : holds.heldUnder(refundRequestHold(QString()))) holds.settle(key, stamp);
    for (const QString& key : holds.heldUnder(decisionHold(QString()))) holds.settle(key, stamp);
}

void PlazaPaymentsDesk::settleSchedules(quint64 stamp) {
    if (!schedules) return;
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : holds.heldUnder(planChangeHold(QString()))) holds.settle(key, stamp);
    // A new plan shows as done once the list holds a plan with what was sent.
    const auto plan = holds.held(planHold());
    if (!plan) return;
    for (const PlazaPaymentSchedule& p : schedules->plans)
        if (PlazaWriteHolds::fingerprint(planPrint(p.title, p.amount, p.cadence, p.next_date)) == plan->sent) {
            holds.settle(planHold(), stamp);
            return;
        }
}

void PlazaPaymentsDesk::settleBalance(quint64 stamp) {
    if (externalBalance) m_api.holds().settle(balanceHold(), stamp);
}

// After a write the desk must read what the write changed: a load already running may have
// read its lists before the write landed, so wait for it and load again.
QCoro::Task<void> PlazaPaymentsDesk::loadAfterRunning() {
    QPointer<PlazaPaymentsDesk> self(this);
    while (self && self->loadInFlight) co_await qCoro(self.data(), &PlazaPaymentsDesk::loadFinished);
    if (!self) co_return;
    co_await self->load();
}

// ---- card charge -------------------------------------------------------------------------

QStringList PlazaPaymentsDesk::configuredCardHosts() { return configuredCardHosts(QUrl(QString::fromUtf8(PlazaConfig::homeURL))); }

QStringList PlazaPaymentsDesk::configuredCardHosts(const QUrl& service) {
    QString sandbox = QString::fromUtf8(PlazaConfig::cardPageSandboxHost);
    if (sandbox.compare(service.host(), Qt::CaseInsensitive) == 0 && service.port(443) != 443)
        sandbox += u':' + QString::number(service.port());
    return {QString::fromUtf8(PlazaConfig::cardPageHost), sandbox};
}

bool PlazaPaymentsDesk::isCardPage(const QString& text, const QStringList& allowedHosts) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
    if (url.path(QUrl::FullyEncoded) != QLatin1String("/customerVault/public/form")) return false;
    // The path as written, too: QUrl reads "%66orm" as "form".
    const qsizetype authority = text.indexOf(QLatin1String("://")) + 3;
    const qsizetype slash = text.indexOf(u'/', authority);
    qsizetype end = text.size();
    for (const QChar stop : {u'?', u'#'})
        if (const qsizetype at = text.indexOf(stop, slash); at >= 0 && at < end) end = at;
    if (slash < 0 || QStringView(text).mid(slash, end - slash) != QLatin1String("/customerVault/public/form")) return false;
    if (!url.userInfo().isEmpty()) return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const int port = url.port(443);
    for (const QString& allowed : allowedHosts) {
        // "host" or "host:port": the port is compared too (the https port when none is named).
        const qsizetype colon = allowed.lastIndexOf(u':');
        const QString allowedHost = colon < 0 ? allowed : allowed.left(colon);
        bool portRead = true;
        const int allowedPort = colon < 0 ? 443 : allowed.mid(colon + 1).toInt(&portRead);
        if (!allowedHost.isEmpty() && portRead && host == allowedHost.toLower() && port == allowedPort) return true;
    }
    return false;
}

PlazaPaymentsDesk::ChargeContent PlazaPaymentsDesk::chargeContent() const {
    // The receipt wins: a charge that went through is shown even after the reload no longer
    // lists its invoice.
    if (chargeReceipt) return ChargeContent::receipt;
    if (!selectedInvoice()) return ChargeContent::gone;
    if (chargeStep == QLatin1String("Review")) return ChargeContent::review;
    return ChargeContent::choose;
}

std::optional<PlazaPaymentCard> PlazaPaymentsDesk::chosenCard() const {
    if (!chargeCards) return std::nullopt;
    for (const PlazaPaymentCard& c : *chargeCards)
        if (c.payment_profile_id == selectedCardID) return c;
    return std::nullopt;
}

bool PlazaPaymentsDesk::canCharge(const PlazaOpenInvoice& invoice) const {
    return !busy && !isHeld(chargeHold(invoice.id));
}

void PlazaPaymentsDesk::prepareCharge(const PlazaOpenInvoice& invoice) {
    selectedInvoiceID = invoice.id;
    m_chargeInvoice = invoice;
    chargeCards.reset();
    selectedCardID.clear();
    chargeStep = QStringLiteral("Choose card");
    chargeReceipt.reset();
    pendingCardSessionID.reset();
    saveCard = false;
    chargeKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    chargeChangedNote.clear();
    showingCharge = true;
    emit changed();
    loadChargeCards(invoice.client_id, chargeKey);  // never awaited: it handles everything itself
}

QCoro::Task<void> PlazaPaymentsDesk::loadChargeCards(QString clientID, QString key) {
    QPointer<PlazaPaymentsDesk> self(this);
    auto r = co_await tried(paymentCards(m_api, clientID));
    // The sheet was opened again (for this or another invoice): these cards are not its own.
    if (!self || self->chargeKey != key) co_return;
    if (r) {
        self->chargeCards = r.value->cards;
        self->selectedCardID = r.value->cards.isEmpty() ? QString() : r.value->cards.first().payment_profile_id;
    } else if (PlazaAPIError::isSignedOut(r.error)) {
        if (self->m_signedOut) self->m_signedOut();
        co_return;
    } else {
        self->error = describe(r.error);
        self->showingCharge = false;
    }
    emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::startCardEntry() {
    const std::optional<PlazaOpenInvoice> invoice = selectedInvoice();
    if (!invoice || busy) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    emit changed();
    const QString key = chargeKey;
    auto r = co_await tried(startCardSession(m_api, invoice->client_id, saveCard));
    if (!self) co_return;
    if (r) {
        if (!isCardPage(r.value->url, self->m_cardHosts)) {
            self->error = QStringLiteral("Maverick returned an unexpected card page. No card was entered.");
        } else {
            const QUrl url(r.value->url, QUrl::StrictMode);
            const bool opened = self->m_urlOpener ? self->m_urlOpener->open(url) : QDesktopServices::openUrl(url);
            if (!opened) {
                self->error = QStringLiteral("Could not open Maverick\u2019s secure card page.");
            } else if (self->chargeKey == key) {
                self->pendingCardSessionID = r.value->id;
                self->error.clear();
            }
        }
    } else {
        self->busy = false;
        self->failed(r.error);
        if (!self) co_return;
    }
    self->busy = false;
    emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::finishCardEntry() {
    if (!pendingCardSessionID || busy) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    emit changed();
    const QString key = chargeKey;
    const QString session = *pendingCardSessionID;
    auto r = co_await tried(finishCardSession(m_api, session));
    if (!self) co_return;
    if (!r) {
        self->busy = false;
        self->failed(r.error);
        if (self) emit self->changed();
        co_return;
    }
    const PlazaPaymentCard card = *r.value;
    const std::optional<PlazaOpenInvoice> invoice = self->selectedInvoice();
    if (self->chargeKey != key) {  // the sheet moved on to another charge
        self->busy = false;
        emit self->changed();
        co_return;
    }
    if (card.saved.value_or(false) && invoice) {
        auto cards = co_await tried(paymentCards(m_api, invoice->client_id));
        if (!self) co_return;
        if (!cards) {
            self->busy = false;
            self->failed(cards.error);
            if (self) emit self->changed();
            co_return;
        }
        if (self->chargeKey != key) {
            self->busy = false;
            emit self->changed();
            co_return;
        }
        self->chargeCards = cards.value->cards;
    } else {
        QList<PlazaPaymentCard> list{card};
        list += self->chargeCards.value_or(QList<PlazaPaymentCard>{});
        self->chargeCards = list;
    }
    self->selectedCardID = card.payment_profile_id;
    self->pendingCardSessionID.reset();
    self->error.clear();
    self->busy = false;
    emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::charge() {
    const std::optional<PlazaPaymentCard> card = chosenCard();
    // What the sheet shows is what is charged; a reload that changed the invoice meanwhile has
    // already sent the sheet back to ask again (followChargeInvoice).
    const std::optional<PlazaOpenInvoice> shown = m_chargeInvoice;
    const std::optional<PlazaOpenInvoice> listed = selectedInvoice();
    if (!card || !shown || !listed || busy || chargeReceipt || chargeStep != QLatin1String("Review")) co_return;
    if (!sameInvoice(*shown, *listed) || isHeld(chargeHold(shown->id))) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString key = chargeKey;
    auto r = co_await tried(::chargeInvoice(m_api, *shown, *card, key));
    // Held on the client, not on this desk: a desk closed meanwhile still leaves the mark.
    const bool unclear = !r && holdIfUnclear(holds, r.error, chargeHold(shown->id),
                                             QStringLiteral("Charge result unclear. Check Maverick and the Plaza ledger "
                                                            "before charging again; if it went through, mark it paid."),
                                             key, PlazaWriteHolds::fingerprint(shown->id.toUtf8() + ' ' +
                                                                               QByteArray::number(shown->amount)));
    if (!self) co_return;
    if (r) {
        self->chargeReceipt = *r.value;
        self->chargeStep = QStringLiteral("Receipt");
        emit self->changed();
        co_await self->loadAfterRunning();
        if (!self) co_return;
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (self->endedBySignOut(r.error)) co_return;
    self->showingCharge = false;
    if (unclear) {
        self->error = QStringLiteral("Charge result is unclear: ") + clause(describe(r.error)) +
                      QStringLiteral(". Check Maverick and the Plaza ledger before charging this invoice again.");
    } else {
        // The service refused the charge and said why: nothing was charged.
        self->error = describe(r.error);
    }
    emit self->changed();
}

void PlazaPaymentsDesk::followChargeInvoice() {
    if (!showingCharge || busy || chargeReceipt || !m_chargeInvoice) return;
    const std::optional<PlazaOpenInvoice> listed = selectedInvoice();
    if (!listed || sameInvoice(*listed, *m_chargeInvoice)) return;
    const PlazaOpenInvoice before = *m_chargeInvoice;
    m_chargeInvoice = listed;
    QString note = QStringLiteral("This invoice changed while this sheet was open");
    if (listed->amount != before.amount)
        note += QStringLiteral(": it is now ") + plazaMoneyText(listed->amount) + QStringLiteral(" (it was ") +
                plazaMoneyText(before.amount) + u')';
    note += QStringLiteral(". Review the charge again.");
    chargeChangedNote = note;
    // Whatever was reviewed is not what would be charged: back to the first step.
    if (chargeStep == QLatin1String("Review")) chargeStep = QStringLiteral("Choose card");
    emit changed();
}

// ---- marked paid -------------------------------------------------------------------------

void PlazaPaymentsDesk::openMarkPaid(const PlazaOpenInvoice& invoice) {
    selectedInvoiceID = invoice.id;
    reference.clear();
    paidOn = today();
    showingRecord = true;
    emit changed();
}

bool PlazaPaymentsDesk::canMarkPaid(const PlazaOpenInvoice& invoice) const {
    return !busy && !isHeld(markPaidHold(invoice.id));
}

bool PlazaPaymentsDesk::canReviewMarkPaid() const {
    const auto invoice = selectedInvoice();
    return !busy && invoice && !isHeld(markPaidHold(invoice->id)) && !reference.trimmed().isEmpty() &&
           PlazaLedgerDates::isDay(paidOn);
}

QString PlazaPaymentsDesk::markPaidMessage() const {
    const auto invoice = selectedInvoice();
    if (!invoice) return {};
    return QStringLiteral("Confirm that ") + invoice->client_name + QStringLiteral(" paid ") +
           plazaMoneyText(invoice->amount) + QStringLiteral(" by ") + reference +
           QStringLiteral(". This writes a payment and marks the invoice Paid.");
}

QCoro::Task<void> PlazaPaymentsDesk::recordInvoicePayment(std::optional<PlazaOpenInvoice> named) {
    const std::optional<PlazaOpenInvoice> invoice = selectedInvoice();
    // The write keeps writes apart itself: a second confirmation while one runs sends nothing.
    if (!invoice || busy || isHeld(markPaidHold(invoice->id))) co_return;
    if (named && !sameInvoice(*named, *invoice)) {
        error = QStringLiteral("This invoice changed while you were confirming. Check it, then mark it paid again.");
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString ref = reference.trimmed();
    const QString day = paidOn;
    auto r = co_await tried(recordOfflineInvoicePayment(m_api, *invoice, ref, day));
    holdIfUnclear(holds, r.error, markPaidHold(invoice->id),
                  QStringLiteral("Marking %1 paid may have gone through without an answer. Refresh to see whether it did.")
                      .arg(invoice->client_name));
    if (!self) co_return;
    if (r) {
        // Reload after any load already running, which may have read the invoice still open.
        co_await self->loadAfterRunning();
        if (!self) co_return;
        self->selectedInvoiceID.reset();
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (self->endedBySignOut(r.error)) co_return;
    self->error = describe(r.error) + QStringLiteral(" Refresh invoices and history before trying again.");
    emit self->changed();
}

// ---- schedules ---------------------------------------------------------------------------

QList<std::pair<QString, QString>> PlazaPaymentsDesk::cadences() {
    return {{QStringLiteral("Weekly"), QStringLiteral("weekly")},
            {QStringLiteral("Monthly"), QStringLiteral("monthly")},
            {QStringLiteral("Every 3 months"), QStringLiteral("quarterly")},
            {QStringLiteral("Yearly"), QStringLiteral("yearly")}};
}

void PlazaPaymentsDesk::askScheduleChange(const PlazaPaymentSchedule& plan, const QString& action) {
    pendingSchedule = plan;
    pendingScheduleAction = action;
    emit changed();
}

QString PlazaPaymentsDesk::scheduleChangeMessage() const {
    if (!pendingSchedule) return {};
    return capitalized(pendingScheduleAction) + u' ' + pendingSchedule->title + QStringLiteral(" for ") +
           pendingSchedule->client_name +
           QStringLiteral(". Paused periods are skipped when you resume; cancelling cannot be undone.");
}

bool PlazaPaymentsDesk::canManage(const PlazaPaymentSchedule& plan) const {
    return !busy && !isHeld(planChangeHold(plan.id));
}

std::optional<PlazaPaymentSchedule> PlazaPaymentsDesk::currentPlan(const QString& id) const {
    if (!schedules) return std::nullopt;
    for (const PlazaPaymentSchedule& p : schedules->plans)
        if (p.id == id) return p;
    return std::nullopt;
}

QCoro::Task<void> PlazaPaymentsDesk::manageSchedule(PlazaPaymentSchedule plan, QString action) {
    if (busy || isHeld(planChangeHold(plan.id))) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    auto r = co_await tried(managePaymentSchedule(m_api, plan.id, action));
    holdIfUnclear(holds, r.error, planChangeHold(plan.id),
                  QStringLiteral("The change to %1 may have gone through without an answer. Refresh to see whether it did.")
                      .arg(plan.title));
    if (!self) co_return;
    if (r) {
        const quint64 stamp = self->m_api.holds().readStarted();
        auto list = co_await tried(paymentSchedules(m_api));
        if (!self) co_return;
        if (list) {
            self->schedules = *list.value;
            self->settleSchedules(stamp);
            self->error.clear();
        } else {
            self->busy = false;
            self->failed(list.error);
            if (!self) co_return;
        }
    } else {
        self->busy = false;
        self->failed(r.error);
        if (!self) co_return;
    }
    self->busy = false;
    emit self->changed();
}

void PlazaPaymentsDesk::prepareNewSchedule() {
    scheduleClientQuery.clear();
    scheduleClients.clear();
    scheduleClientID.clear();
    scheduleCards.clear();
    scheduleCardID.clear();
    scheduleDescription.clear();
    scheduleAmount.clear();
    scheduleCadence = QStringLiteral("monthly");
    scheduleStart = today();
    ++m_scheduleSearch;  // a search still running belongs to an earlier opening
    showingNewSchedule = true;
    emit changed();
}

QCoro::Task<void> PlazaPaymentsDesk::searchScheduleClients() {
    QPointer<PlazaPaymentsDesk> self(this);
    const quint64 generation = ++m_scheduleSearch;
    const QString query = scheduleClientQuery;
    auto r = co_await tried(clientSearch(m_api, query));
    // Only the newest search's reply is shown.
    if (!self || generation != self->m_scheduleSearch) co_return;
    if (r) self->scheduleClients = *r.value;
    else self->failed(r.error);
    if (self) emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::loadScheduleCards(QString clientID) {
    scheduleCards.clear();
    scheduleCardID.clear();
    emit changed();
    if (clientID.isEmpty()) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    auto r = co_await tried(paymentCards(m_api, clientID));
    if (!self || self->scheduleClientID != clientID) co_return;
    if (r) {
        self->scheduleCards = r.value->cards;
        self->scheduleCardID = r.value->cards.isEmpty() ? QString() : r.value->cards.first().payment_profile_id;
    } else {
        self->failed(r.error);
        if (!self) co_return;
    }
    emit self->changed();
}

bool PlazaPaymentsDesk::canReviewNewSchedule() const {
    return !busy && !scheduleUncertain() && !scheduleClientID.isEmpty() && !scheduleCardID.isEmpty() &&
           !scheduleDescription.trimmed().isEmpty() && PlazaMoneyInput::cents(scheduleAmount).has_value() &&
           PlazaLedgerDates::isDay(scheduleStart);
}

QString PlazaPaymentsDesk::newScheduleMessage() const {
    QString client = QStringLiteral("Client");
    for (const PlazaClientSearchHit& h : scheduleClients)
        if (h.id == scheduleClientID) {
            client = h.name;
            break;
        }
    QString cardType = QStringLiteral("card");
    QString last4;
    for (const PlazaPaymentCard& c : scheduleCards)
        if (c.payment_profile_id == scheduleCardID) {
            cardType = c.card_type;
            last4 = c.last4;
            break;
        }
    return client + QStringLiteral(" will be charged ") + plazaMoneyText(PlazaMoneyInput::cents(scheduleAmount).value_or(0)) +
           u' ' + scheduleCadence + QStringLiteral(" starting ") + scheduleStart + QStringLiteral(" on ") + cardType +
           QStringLiteral(" ending ") + last4 + QStringLiteral(". The schedule begins only after confirmation.");
}

QCoro::Task<void> PlazaPaymentsDesk::createSchedule() {
    const std::optional<qint64> cents = PlazaMoneyInput::cents(scheduleAmount);
    if (!cents || busy || scheduleUncertain()) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    PlazaPaymentPlanDraft draft;
    draft.clientID = scheduleClientID;
    draft.amount = *cents;
    draft.description = scheduleDescription.trimmed();
    draft.cadence = scheduleCadence;
    draft.startDate = scheduleStart;
    draft.paymentProfileID = scheduleCardID;
    const QByteArray sent =
        PlazaWriteHolds::fingerprint(planPrint(draft.description, draft.amount, draft.cadence, draft.startDate));
    const QString notice = QStringLiteral("The result of the last schedule request is unclear. Check Schedules and "
                                          "Maverick before creating another plan in this session.");
    auto r = co_await tried(createPaymentPlan(m_api, draft));
    holdIfUnclear(holds, r.error, planHold(), notice, {}, sent);
    if (!self) co_return;
    std::exception_ptr failure = r.error;
    bool unclear = r.error && plazaMayHaveHappened(r.error);
    if (r) {
        auto list = co_await tried(paymentSchedules(m_api));
        if (!self) co_return;
        if (list) {
            self->schedules = *list.value;
            self->error.clear();
        } else if (!PlazaAPIError::isSignedOut(list.error)) {
            // The plan was accepted, but the list that shows it did not come: no second plan
            // until a read shows this one.
            failure = list.error;
            unclear = true;
            self->m_api.holds().hold(planHold(), PlazaWriteHolds::Hold{notice, {}, sent, 0});
        } else {
            failure = list.error;
        }
    }
    self->busy = false;
    if (failure) {
        if (self->endedBySignOut(failure)) co_return;
        self->error = unclear ? QStringLiteral("Schedule result is unclear: ") + clause(describe(failure)) +
                                    QStringLiteral(". Check Schedules and Maverick before another attempt.")
                              : describe(failure);  // refused, with the service's reason: nothing was created
    }
    emit self->changed();
}

// ---- refunds -----------------------------------------------------------------------------

PlazaPaymentRefundState PlazaPaymentsDesk::refundState() const {
    return refunds ? PlazaPaymentRefundState(refunds->requests) : PlazaPaymentRefundState();
}

std::optional<PlazaPayment> PlazaPaymentsDesk::refundPayment() const {
    if (!ledger) return std::nullopt;
    for (const PlazaPayment& p : *ledger)
        if (p.id == refundPaymentID) return p;
    return std::nullopt;
}

std::optional<qint64> PlazaPaymentsDesk::refundAmountCents() const {
    const auto payment = refundPayment();
    if (!payment) return std::nullopt;
    const auto cents = PlazaMoneyInput::cents(refundAmountText);
    if (!cents || *cents > refundState().leftToRefund(*payment)) return std::nullopt;
    return cents;
}

std::optional<qint64> PlazaPaymentsDesk::externalRefundCents() const {
    if (!externalRefundPayment) return std::nullopt;
    const auto cents = PlazaMoneyInput::cents(externalRefundAmount);
    if (!cents || *cents > refundState().leftToRefund(*externalRefundPayment)) return std::nullopt;
    return cents;
}

QString PlazaPaymentsDesk::amountProblem(const QString& typed, bool allowZero) const {
    if (typed.isEmpty()) return {};
    return PlazaMoneyInput::read(typed, allowZero).problem;
}

namespace {
// The line under a refund amount: why the text does not read, else the amount left when it is
// more than that.
QString refundProblem(const QString& typed, std::optional<qint64> left) {
    if (typed.isEmpty() || !left) return {};
    const PlazaMoneyInput::Read read = PlazaMoneyInput::read(typed);
    const QString limit = QStringLiteral("Enter an amount up to ") + plazaMoneyText(*left) +
                          QStringLiteral(", with no more than two decimals.");
    if (!read.cents) return read.problem + u' ' + limit;
    return *read.cents > *left ? limit : QString();
}
}  // namespace

QString PlazaPaymentsDesk::refundAmountProblem() const {
    const auto payment = refundPayment();
    return refundProblem(refundAmountText, payment ? std::optional<qint64>(refundState().leftToRefund(*payment)) : std::nullopt);
}

QString PlazaPaymentsDesk::externalRefundAmountProblem() const {
    return refundProblem(externalRefundAmount, externalRefundPayment ? std::optional<qint64>(refundState().leftToRefund(
                                                                             *externalRefundPayment))
                                                                     : std::nullopt);
}

bool PlazaPaymentsDesk::canOfferRefund(const PlazaPayment& payment, const PlazaPaymentRefundState& state) const {
    return state.canRefund(payment) && !isHeld(refundRequestHold(payment.id));
}

bool PlazaPaymentsDesk::canEditPayment(const PlazaPayment& payment) const {
    return payment.isEditable() && !isHeld(editHold(payment.id));
}

void PlazaPaymentsDesk::openRefundRequest(const PlazaPayment& payment) {
    refundPaymentID = payment.id;
    refundAmountText = PlazaMoneyInput::text(refundState().leftToRefund(payment));
    refundReason.clear();
    showingRefundRequest = true;
    emit changed();
}

bool PlazaPaymentsDesk::canReviewRefundRequest() const {
    return !busy && refundAmountCents() && !refundReason.trimmed().isEmpty() && !isHeld(refundRequestHold(refundPaymentID));
}

QString PlazaPaymentsDesk::refundRequestMessage() const {
    const auto cents = refundAmountCents();
    if (!cents) return {};
    const auto payment = refundPayment();
    const QString client = payment && payment->client_name ? *payment->client_name : QStringLiteral("this payment");
    return QStringLiteral("Request ") + plazaMoneyText(*cents) + QStringLiteral(" back from ") + client +
           QStringLiteral("? This sends a request to the owner. It does not move money in Maverick.");
}

QCoro::Task<void> PlazaPaymentsDesk::submitRefundRequest() {
    const std::optional<qint64> cents = refundAmountCents();
    if (!cents || busy || isHeld(refundRequestHold(refundPaymentID))) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString paymentID = refundPaymentID;
    const QString reason = refundReason.trimmed();
    auto r = co_await tried(requestPaymentRefund(m_api, paymentID, *cents, reason));
    const bool unclear = holdIfUnclear(
        holds, r.error, refundRequestHold(paymentID),
        QStringLiteral("A refund request may have been sent without an answer. Refresh to see it under Refund requests "
                       "before asking again."));
    if (!self) co_return;
    if (!r) {
        self->busy = false;
        if (self->endedBySignOut(r.error)) co_return;
        self->error = describe(r.error);
        if (unclear) self->error += QStringLiteral(" Check Refund requests before sending it again.");
        emit self->changed();
        co_return;
    }
    const quint64 stamp = self->m_api.holds().readStarted();
    auto list = co_await tried(refundRequests(m_api));
    if (!self) co_return;
    // The request was sent either way: say so, so that nobody sends it twice.
    self->notice = QStringLiteral("Refund request sent to the owner.");
    self->busy = false;
    if (list) {
        self->refunds = *list.value;
        self->settleRefunds(stamp);
        self->tab = refundsTab;
        self->error.clear();
    } else {
        self->failed(list.error);
        if (!self) co_return;
    }
    emit self->changed();
}

void PlazaPaymentsDesk::openDecision(const PlazaRefundRequest& request, const QString& action) {
    refundAction = action;
    refundNote.clear();
    pendingRefund = request;
    emit changed();
}

bool PlazaPaymentsDesk::canOpenDecision(const PlazaRefundRequest& request) const {
    return !busy && !isHeld(decisionHold(request.id));
}

bool PlazaPaymentsDesk::canDecide() const {
    if (busy || !pendingRefund || isHeld(decisionHold(pendingRefund->id))) return false;
    return refundAction != QLatin1String("done") || !refundNote.trimmed().isEmpty();
}

QCoro::Task<void> PlazaPaymentsDesk::decideRefund() {
    if (busy || !pendingRefund || isHeld(decisionHold(pendingRefund->id))) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString id = pendingRefund->id;
    const QString action = refundAction;
    const QString note = refundNote.trimmed();
    auto r = co_await tried(decidePaymentRefund(m_api, id, action, note));
    const bool unclear = holdIfUnclear(
        holds, r.error, decisionHold(id),
        QStringLiteral("A decision on a refund request may have been recorded without an answer. Refresh to see it "
                       "before deciding again."));
    if (!self) co_return;
    if (r) {
        // The reply belongs to the request it was sent for: the sheet closes only while it is
        // still that request's.
        if (self->pendingRefund && self->pendingRefund->id == id) self->pendingRefund.reset();
        self->error.clear();
        emit self->changed();
        co_await self->reloadLedger();
        if (!self) co_return;
    } else {
        self->busy = false;
        if (self->endedBySignOut(r.error)) co_return;
        self->error = describe(r.error);
        // Unclear: the sheet cannot send it again, so it closes; a refusal keeps it for another try.
        if (unclear) {
            self->error += QStringLiteral(" Refresh to see whether it was recorded.");
            if (self->pendingRefund && self->pendingRefund->id == id) self->pendingRefund.reset();
        }
    }
    self->busy = false;
    emit self->changed();
}

void PlazaPaymentsDesk::openExternalRefund(const PlazaPayment& payment) {
    externalRefundAmount = PlazaMoneyInput::text(refundState().leftToRefund(payment));
    externalRefundReason.clear();
    externalRefundMaverickRef.clear();
    externalRefundDoneInMaverick = false;
    externalRefundReviewing = false;
    externalRefundPayment = payment;
    emit changed();
}

bool PlazaPaymentsDesk::externalRefundReady() const {
    if (!externalRefundCents() || !externalRefundDoneInMaverick) return false;
    const int reason = plazaGraphemeCount(externalRefundReason.trimmed());
    const int ref = plazaGraphemeCount(externalRefundMaverickRef.trimmed());
    return reason >= 1 && reason <= 500 && ref >= 1 && ref <= 300;
}

QString PlazaPaymentsDesk::externalRefundRecords() const {
    if (!externalRefundPayment) return {};
    const PlazaPayment& p = *externalRefundPayment;
    if (p.isEditable() && externalRefundCents() == p.amount) return QStringLiteral("This payment marked Refunded");
    return QStringLiteral("A refund line: Refund of ") + p.reference + kMiddleDot + externalRefundMaverickRef.trimmed();
}

QCoro::Task<void> PlazaPaymentsDesk::recordExternalRefund() {
    const std::optional<qint64> cents = externalRefundCents();
    if (busy || !externalRefundPayment || !cents || !externalRefundReady()) co_return;
    if (isHeld(refundRequestHold(externalRefundPayment->id))) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString paymentID = externalRefundPayment->id;
    const QString reason = externalRefundReason.trimmed();
    const QString ref = externalRefundMaverickRef.trimmed();
    auto created = co_await tried(requestPaymentRefund(m_api, paymentID, *cents, reason));
    holdIfUnclear(holds, created.error, refundRequestHold(paymentID),
                  QStringLiteral("A refund made in Maverick may have been saved without an answer. Check Refund requests "
                                 "before recording it again."));
    if (!self) co_return;
    if (!created) {
        if (self->endedBySignOut(created.error)) co_return;
        self->externalRefundPayment.reset();
        self->error = describe(created.error) +
                      QStringLiteral(" Check Refund requests before trying again: if a request was saved, finish it there "
                                     "instead of recording it twice.");
    } else {
        const QString requestID = created.value->id;
        const QString action = QStringLiteral("done");
        auto done = co_await tried(decidePaymentRefund(m_api, requestID, action, ref));
        holdIfUnclear(holds, done.error, decisionHold(requestID),
                      QStringLiteral("A refund request may have been marked refunded without an answer. Refresh to see it "
                                     "before finishing it again."));
        if (!self) co_return;
        if (done) {
            self->externalRefundPayment.reset();
            self->error.clear();
            self->notice = QStringLiteral("Recorded the ") + plazaMoneyText(*cents) +
                           QStringLiteral(" Maverick refund in the payment history.");
        } else if (self->endedBySignOut(done.error)) {
            co_return;
        } else {
            self->externalRefundPayment.reset();
            self->tab = refundsTab;
            self->error = QStringLiteral("The refund request was saved but could not be marked refunded: ") +
                          describe(done.error) +
                          QStringLiteral(" Finish it under Refund requests; nothing was recorded twice.");
        }
    }
    emit self->changed();
    co_await self->reloadLedger();
    if (!self) co_return;
    self->busy = false;
    emit self->changed();
}

// ---- history -----------------------------------------------------------------------------

QList<PlazaPayment> PlazaPaymentsDesk::matchingPayments() const { return matchingPayments(-1, nullptr); }

QList<PlazaPayment> PlazaPaymentsDesk::matchingPayments(qsizetype limit, qsizetype* total,
                                                         const PlazaPaymentRefundState* given) const {
    QList<PlazaPayment> out;
    if (total) *total = 0;
    if (!ledger) return out;
    const PlazaPaymentRefundState built = given ? PlazaPaymentRefundState() : refundState();
    const PlazaPaymentRefundState& state = given ? *given : built;
    const QString query = historyQuery.trimmed();
    for (const PlazaPayment& p : *ledger) {
        if (historyFilter != PlazaPaymentFilter::all) {
            const QString pill = state.pill(p.id, p.status, p.amount).text;
            bool pass = false;
            switch (historyFilter) {
            case PlazaPaymentFilter::all: pass = true; break;
            case PlazaPaymentFilter::paid: pass = pill == QLatin1String("Paid"); break;
            case PlazaPaymentFilter::pending: pass = pill == QLatin1String("Pending"); break;
            case PlazaPaymentFilter::refunded:
                pass = pill == QLatin1String("Refunded") || p.status == QLatin1String("Refunded");
                break;
            }
            if (!pass) continue;
        }
        // Case-insensitive, as the lower-cased texts compare.
        if (!query.isEmpty() && !p.reference.contains(query, Qt::CaseInsensitive) &&
            !(p.client_name && p.client_name->contains(query, Qt::CaseInsensitive)))
            continue;
        if (total) ++*total;
        if (limit < 0 || out.size() < limit) out.push_back(p);
    }
    return out;
}

PlazaPaymentTotals::Received PlazaPaymentsDesk::receivedThisMonth() const {
    return PlazaPaymentTotals::receivedInMonth(ledger.value_or(QList<PlazaPayment>{}), today());
}

// ---- hand-recorded payments --------------------------------------------------------------

void PlazaPaymentsDesk::openPaymentForm(const std::optional<PlazaPayment>& payment) {
    formClientQuery.clear();
    formClients.clear();
    ++m_formSearch;  // a search still running belongs to an earlier opening
    formClientID = payment ? payment->client_id.value_or(QString()) : QString();
    formClientName = payment ? payment->client_name.value_or(QString()) : QString();
    formAmount = payment ? PlazaMoneyInput::text(payment->amount) : QString();
    formStatus = payment ? payment->status : QStringLiteral("Paid");
    formReference = payment ? payment->reference : QString();
    formDate = payment ? payment->paid_on : today();
    formReviewing = false;
    paymentForm = PaymentForm{QUuid::createUuid(), payment};
    emit changed();
}

QStringList PlazaPaymentsDesk::formStatuses() const {
    const bool editingRefunded =
        paymentForm && paymentForm->editing && paymentForm->editing->status == QLatin1String("Refunded");
    if (isOwner() || editingRefunded)
        return {QStringLiteral("Paid"), QStringLiteral("Pending"), QStringLiteral("Refunded")};
    return {QStringLiteral("Paid"), QStringLiteral("Pending")};
}

bool PlazaPaymentsDesk::formMarksRefund() const {
    if (formStatus != QLatin1String("Refunded")) return false;
    return !paymentForm || !paymentForm->editing || paymentForm->editing->status != QLatin1String("Refunded");
}

bool PlazaPaymentsDesk::formValid() const {
    if (formReference.trimmed().isEmpty() || plazaGraphemeCount(formReference) > 120) return false;
    const bool editing = paymentForm && paymentForm->editing;
    if (!editing && !PlazaMoneyInput::cents(formAmount)) return false;
    if (!PlazaLedgerDates::isDay(formDate)) return false;
    return formStatuses().contains(formStatus);
}

bool PlazaPaymentsDesk::canRecordPayment() const { return !isHeld(recordHold()); }

QCoro::Task<void> PlazaPaymentsDesk::searchFormClients() {
    QPointer<PlazaPaymentsDesk> self(this);
    const quint64 generation = ++m_formSearch;
    const QString query = formClientQuery;
    auto r = co_await tried(clientSearch(m_api, query));
    // Only the newest search's reply is shown.
    if (!self || generation != self->m_formSearch) co_return;
    if (r) self->formClients = *r.value;
    else self->failed(r.error);
    if (self) emit self->changed();
}

void PlazaPaymentsDesk::chooseFormClient(const QString& id) {
    formClientID = id;
    formClientName.clear();
    for (const PlazaClientSearchHit& h : formClients)
        if (h.id == id) {
            formClientName = h.name;
            break;
        }
    emit changed();
}

QCoro::Task<void> PlazaPaymentsDesk::savePaymentForm() {
    if (busy || !paymentForm || !formValid()) co_return;
    const std::optional<PlazaPayment> editing = paymentForm->editing;
    const QString holdKey = editing ? editHold(editing->id) : recordHold();
    if (isHeld(holdKey)) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    const QString ref = formReference.trimmed();
    Tried<bool> r;
    QString success;
    if (editing) {
        busy = true;
        emit changed();
        const QString id = editing->id;
        const PlazaPaymentEditDraft draft{formStatus, ref, formDate};
        r = co_await tried(updatePayment(m_api, id, draft));
        success = QStringLiteral("Payment record updated.");
    } else {
        const std::optional<qint64> cents = PlazaMoneyInput::cents(formAmount);
        if (!cents) co_return;
        busy = true;
        emit changed();
        const PlazaPaymentRecordDraft draft{formClientID, *cents, formStatus, ref, formDate};
        success = formStatus == QLatin1String("Refunded") ? QStringLiteral("Refund recorded in the payment history.")
                                                           : QStringLiteral("Payment recorded.");
        auto created = co_await tried(recordPayment(m_api, draft));
        r.error = created.error;
        if (created) r.value = true;
    }
    holdIfUnclear(holds, r.error, holdKey,
                  editing ? QStringLiteral("A change to a payment record may have been saved without an answer. Refresh "
                                           "the history to see whether it was.")
                          : QStringLiteral("A payment may have been recorded without an answer. Refresh the history to see "
                                           "whether it was before recording another."));
    if (!self) co_return;
    if (r) {
        self->notice = success;
        self->paymentForm.reset();
        self->error.clear();
        emit self->changed();
        co_await self->reloadLedger();
        if (!self) co_return;
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (self->endedBySignOut(r.error)) co_return;
    self->paymentForm.reset();
    self->error = describe(r.error) + QStringLiteral(" Refresh the history before trying again.");
    emit self->changed();
}

// ---- external account --------------------------------------------------------------------

void PlazaPaymentsDesk::startBalance(const QString& mode) {
    balanceMode = mode;
    balanceAmount.clear();
    balanceNote.clear();
    balanceError.clear();
    balanceDate = localDay();
    emit changed();
}

QString PlazaPaymentsDesk::balanceAmountProblem() const { return amountProblem(balanceAmount, true); }

bool PlazaPaymentsDesk::balanceReady() const {
    if (isHeld(balanceHold())) return false;
    if (!PlazaMoneyInput::cents(balanceAmount, true) || !PlazaLedgerDates::isDay(balanceDate)) return false;
    if (localDay() < balanceDate) return false;
    const int note = plazaGraphemeCount(balanceNote.trimmed());
    return balanceMode == QLatin1String("baseline") ? note >= 1 && note <= 120 : note >= 4 && note <= 300;
}

QCoro::Task<void> PlazaPaymentsDesk::saveBalance() {
    if (busy || isHeld(balanceHold())) co_return;
    const PlazaMoneyInput::Read amount = PlazaMoneyInput::read(balanceAmount, true);
    if (!amount.cents) {
        balanceError = QStringLiteral("Enter a dollar amount with no more than two decimals.");
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const qint64 cents = *amount.cents;
    const QString note = balanceNote.trimmed();
    const QString day = balanceDate;
    Tried<PlazaExternalBalance> r;
    if (balanceMode == QLatin1String("baseline")) r = co_await tried(setExternalBaseline(m_api, cents, day, note));
    else r = co_await tried(reconcileExternalBalance(m_api, cents, day, note));
    const bool unclear = holdIfUnclear(holds, r.error, balanceHold(),
                                       QStringLiteral("A balance may have been saved without an answer. Refresh to see "
                                                      "whether it was before saving again."));
    if (!self) co_return;
    self->busy = false;
    if (r) {
        self->externalBalance = *r.value;
        self->startBalance(QString());
        co_return;
    }
    if (self->endedBySignOut(r.error)) co_return;
    self->balanceError = describe(r.error);
    if (unclear) self->balanceError += QStringLiteral(" Refresh to see whether it was saved.");
    emit self->changed();
}

bool PlazaPaymentsDesk::balanceStale() const {
    if (!externalBalance) return false;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return PlazaLedgerDates::isStale(externalBalance->last_checked_at, now);
}

bool PlazaPaymentsDesk::balanceHidesLines() const {
    return externalBalance && (externalBalance->adjustments.size() > 1 || externalBalance->transfers.size() > 3);
}
