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
#include "screenkit/settle.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

namespace {

QString describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

// A failure's text inside a sentence of ours: its first sentence (what went wrong), without the
// closing full stop and without the advice to try again that follows it in a load's text, which
// would be wrong advice after a write that may have happened.
QString clause(const QString& text) {
    const QString first = plazaFailureCause(text);
    return first.endsWith(u'.') ? first.chopped(1) : first;
}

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

// The parts of an invoice a charge or a confirmation names.
bool sameInvoice(const PlazaOpenInvoice& a, const PlazaOpenInvoice& b) {
    return a.id == b.id && a.client_id == b.client_id && a.client_name == b.client_name && a.title == b.title &&
           a.amount == b.amount;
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
    // Holds outlive this desk and may be settled by another one: draw what they say now, and
    // say what a read (of any screen) told about one of the desk's writes.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this] { emit changed(); });
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        if (reading.key.startsWith(QLatin1String("payments."))) applyReading(reading);
    });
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
    // A plan held for one client keeps only that plan from being sent again (the sheet says so).
    if (busy) return false;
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
// Whatever became of the desk, the holds are told what the read showed (it started at stamp_,
// before the request): they belong to the records, not to this desk.
#define PLAZA_DESK_STEP(call, field, readWith, then)                           \
    {                                                                         \
        const quint64 stamp_ = holds ? holds->readStarted() : 0;              \
        auto r_ = co_await plazaSettle(call);                                 \
        if (r_.value && holds) plaza::payments::readWith(*holds, stamp_, *r_.value); \
        if (!self) co_return;                                                 \
        if (r_.value) {                                                       \
            self->field = std::move(*r_.value);                               \
            then;                                                             \
        } else {                                                              \
            self->failed(r_.failure, true);                                   \
            if (!self) co_return;                                             \
        }                                                                     \
        emit self->changed();                                                 \
    }

namespace plaza::payments {
namespace {
void readNothing(PlazaWriteHolds&, quint64, const PlazaTerminalStatus&) {}
}  // namespace
}  // namespace plaza::payments

QCoro::Task<void> PlazaPaymentsDesk::load() {
    if (loadInFlight) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    loadInFlight = true;
    loading = true;
    error.clear();
    emit changed();
    PLAZA_DESK_STEP(terminalStatus(m_api), terminal, readNothing, {})
    PLAZA_DESK_STEP(openInvoices(m_api), invoices, readInvoices, self->followChargeInvoice())
    PLAZA_DESK_STEP(paymentSchedules(m_api), schedules, readSchedules, {})
    PLAZA_DESK_STEP(paymentHistory(m_api), ledger, readHistory, {})
    PLAZA_DESK_STEP(refundRequests(m_api), refunds, readRefunds, {})
    if (self->sessionOwner()) PLAZA_DESK_STEP(::externalBalance(m_api), externalBalance, readBalance, {})
    // A held card entry is told by its client's saved cards.
    for (const QString& key : m_api.holds().heldUnder(plaza::payments::cardEntryKeys())) {
        const auto hold = m_api.holds().held(key);
        if (!hold || hold->write.key.isEmpty()) continue;
        const QString clientID = hold->write.detail.value(QStringLiteral("client_id")).toString();
        const QString session = hold->write.detail.value(QStringLiteral("session")).toString();
        const bool sheets = self->showingCharge && self->pendingCardSessionID == session && self->m_chargeInvoice &&
                            self->m_chargeInvoice->client_id == clientID;
        const quint64 stamp = holds ? holds->readStarted() : 0;
        auto read = co_await plazaSettle(paymentCards(m_api, clientID));
        if (read.value && holds) plaza::payments::readCards(*holds, stamp, clientID, read.value->cards);
        if (!self) co_return;
        if (read.value) {
            // The sheet waiting on that entry shows the client's cards as they are now.
            if (sheets && !self->chargeReceipt) self->chargeCards = read.value->cards;
        } else {
            self->failed(read.failure, true);
            if (!self) co_return;
        }
        emit self->changed();
    }
    self->loadInFlight = false;
    self->loading = false;
    emit self->changed();
    emit self->loadFinished();
}

QCoro::Task<void> PlazaPaymentsDesk::reloadLedger() {
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    PLAZA_DESK_STEP(paymentHistory(m_api), ledger, readHistory, {})
    PLAZA_DESK_STEP(refundRequests(m_api), refunds, readRefunds, {})
    PLAZA_DESK_STEP(openInvoices(m_api), invoices, readInvoices, self->followChargeInvoice())
}
#undef PLAZA_DESK_STEP

// ---- holds -------------------------------------------------------------------------------

bool PlazaPaymentsDesk::isHeld(const QString& key) const { return m_api.holds().isHeld(key); }

QString PlazaPaymentsDesk::holdNotice(const QString& key) const {
    const auto hold = m_api.holds().held(key);
    return hold ? hold->notice : QString();
}

QStringList PlazaPaymentsDesk::heldKeys(const QStringList& prefixes) const {
    QStringList out;
    for (const QString& prefix : prefixes)
        for (const QString& key : m_api.holds().heldUnder(prefix))
            if (!out.contains(key)) out << key;
    return out;
}

QStringList PlazaPaymentsDesk::holdNotices(const QStringList& prefixes) const {
    QStringList out;
    for (const QString& key : heldKeys(prefixes)) {
        const QString notice = holdNotice(key);
        if (!notice.isEmpty() && !out.contains(notice)) out << notice;
    }
    return out;
}

bool PlazaPaymentsDesk::readCannotTell(const QString& key) const {
    const auto hold = m_api.holds().held(key);
    if (!hold) return false;
    const PlazaWrite& w = hold->write;
    if (w.key.isEmpty() || w.shows == PlazaWrite::Shows::nothing) return true;
    if (w.shows == PlazaWrite::Shows::gone) return !w.listedTells;
    if (w.shows != PlazaWrite::Shows::set) return false;
    // A record that left the list its write is read from: no list of the desk shows it.
    if (w.list == plaza::payments::schedulesList()) return !currentPlan(w.record);
    if (w.list == plaza::payments::historyList()) {
        if (!ledger) return false;
        return std::none_of(ledger->begin(), ledger->end(), [&w](const PlazaPayment& p) { return p.id == w.record; });
    }
    if (w.list == plaza::payments::refundsList()) {
        if (!refunds) return false;
        return std::none_of(refunds->requests.begin(), refunds->requests.end(),
                            [&w](const PlazaRefundRequest& r) { return r.id == w.record; });
    }
    return false;
}

void PlazaPaymentsDesk::liftHold(const QString& key) { m_api.holds().lift(key); }

QSet<QString> PlazaPaymentsDesk::uncertainInvoiceIDs() const {
    QSet<QString> ids;
    const QString prefix = chargeHold(QString());
    for (const QString& key : m_api.holds().heldUnder(prefix)) ids.insert(key.mid(prefix.size()));
    return ids;
}

bool PlazaPaymentsDesk::scheduleUncertain() const { return !m_api.holds().heldUnder(planHolds()).isEmpty(); }

void PlazaPaymentsDesk::applyReading(const PlazaWriteReading& reading) {
    namespace writes = plaza::payments;
    const PlazaWrite& w = reading.write;
    // The balance form's own line, still showing this write's unclear answer, says what the read told.
    bool toldOnForm = false;
    if (m_heldBalanceError.key == reading.key) {
        toldOnForm = balanceError == m_heldBalanceError.text;
        if (toldOnForm) balanceError = reading.happened ? QString() : reading.text;
        m_heldBalanceError = HeldError{};
    }
    // The error line still showing this write's unclear answer gives way to what the read told.
    const bool ownError = m_heldError.key == reading.key && !m_heldError.text.isEmpty() && error == m_heldError.text;
    if (m_heldError.key == reading.key) m_heldError = HeldError{};
    if (!reading.text.isEmpty()) {
        if (reading.happened) {
            notice = reading.text;
            if (ownError) error.clear();
        } else if (!toldOnForm && (ownError || error.isEmpty() || error == w.notice)) {
            error = reading.text;
        }
    }
    if (reading.happened) {
        // What was sent went through: the fields that still hold it let go of it (and only those).
        const auto sentCents = [&w] { return w.match.value(QStringLiteral("amount")).toInteger(); };
        const QString key = reading.key;
        if (key.startsWith(markPaidHold(QString()))) {
            if (m_unsentMarkPaid == w.record) m_unsentMarkPaid.clear();
            if (selectedInvoiceID == w.record && reference.trimmed() == w.detail.value(QStringLiteral("reference")).toString() &&
                paidOn == w.detail.value(QStringLiteral("paid_on")).toString()) {
                reference.clear();
                selectedInvoiceID.reset();
            }
        } else if (key.startsWith(planHolds())) {
            // A plan the service answered for is refused again by its flight; one found by a read
            // lets go of what was typed.
            const auto draft = scheduleDraft();
            // Never under the user's hands: an open sheet keeps what it shows (the plan, made, is
            // refused again by its flight).
            if (!showingNewSchedule && !w.detail.value(QStringLiteral("accepted")).toBool() && draft &&
                writes::planKey(*draft) == key) {
                scheduleDescription.clear();
                scheduleAmount.clear();
            }
        } else if (key.startsWith(refundRequestHold(QString()))) {
            const QString paymentID = w.detail.value(QStringLiteral("payment_id")).toString();
            const QString reason = w.match.value(QStringLiteral("reason")).toString();
            if (w.detail.value(QStringLiteral("maverick")).toBool()) {
                // A refund made in Maverick, saved: what was sent of it is spent (the reference,
                // never sent, stays for finishing it under Refund requests).
                if (m_unsentExternal == paymentID) m_unsentExternal.clear();
                if (externalRefundReason.trimmed() == reason && PlazaMoneyInput::cents(externalRefundAmount) == sentCents()) {
                    externalRefundReason.clear();
                    externalRefundAmount.clear();
                }
            } else {
                if (m_unsentRequest == paymentID) m_unsentRequest.clear();
                if (refundPaymentID == paymentID && refundReason.trimmed() == reason &&
                    PlazaMoneyInput::cents(refundAmountText) == sentCents()) {
                    refundReason.clear();
                    refundAmountText.clear();
                }
            }
        } else if (key.startsWith(plaza::payments::cardEntryKeys())) {
            // The card was kept on file: the sheet waiting on that entry takes it.
            if (pendingCardSessionID == w.detail.value(QStringLiteral("session")).toString()) {
                pendingCardSessionID.reset();
                if (!reading.id.isEmpty()) selectedCardID = reading.id;
            }
        } else if (key.startsWith(decisionHold(QString()))) {
            if (m_unsentDecision.startsWith(w.record + u'/')) m_unsentDecision.clear();
            if (pendingRefund && pendingRefund->id == w.record) pendingRefund.reset();
            // A refund made in Maverick whose marking was held: it is recorded, its sheet is done with.
            if (m_savedExternal.requestID == w.record) {
                closeExternalRefund(m_savedExternal.paymentID);
                m_savedExternal = SavedExternal{};
            }
        } else if (key.startsWith(editHold(QString()))) {
            if (m_unsentForm == w.record) m_unsentForm.clear();
            // The edit form kept open after the unclear answer, still holding what was sent, is
            // done with, as after a clear answer.
            if (paymentForm && paymentForm->editing && paymentForm->editing->id == w.record &&
                formStatus == w.match.value(QStringLiteral("status")).toString() &&
                formReference.trimmed() == w.match.value(QStringLiteral("reference")).toString() &&
                formDate == w.match.value(QStringLiteral("paid_on")).toString())
                paymentForm.reset();
        } else if (key.startsWith(recordHolds())) {
            if (m_unsentForm == QLatin1String("new")) m_unsentForm.clear();
            const bool sentHeld = formReference.trimmed() == w.match.value(QStringLiteral("reference")).toString() &&
                                  PlazaMoneyInput::cents(formAmount) == sentCents() &&
                                  formClientID == w.match.value(QStringLiteral("client_id")).toString();
            // The form kept open after the unclear answer, still holding what was sent, is done
            // with, as after a clear answer; a form opened since, or changed, stays.
            if (sentHeld && paymentForm && !paymentForm->editing) paymentForm.reset();
            if (!paymentForm && sentHeld) {
                formAmount.clear();
                formReference.clear();
            }
        } else if (key.startsWith(balanceHolds())) {
            const bool baseline = key == writes::baselineKey();
            const QString note = w.match.value(baseline ? QStringLiteral("source") : QStringLiteral("note")).toString();
            if (balanceMode == (baseline ? QLatin1String("baseline") : QLatin1String("reconcile")) &&
                balanceNote.trimmed() == note && balanceDate == w.match.value(QStringLiteral("as_of")).toString()) {
                balanceMode.clear();
                balanceAmount.clear();
                balanceNote.clear();
                balanceError.clear();
            }
        }
    }
    emit changed();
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
    return !busy && m_api.holds().canSend(chargeHold(invoice.id));
}

bool PlazaPaymentsDesk::charged(const PlazaOpenInvoice& invoice) const { return m_api.holds().isDone(chargeHold(invoice.id)); }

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
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    const quint64 stamp = holds->readStarted();
    auto [cards, failure] = co_await plazaSettle(paymentCards(m_api, clientID));
    if (cards && holds) plaza::payments::readCards(*holds, stamp, clientID, cards->cards);
    // The sheet was opened again (for this or another invoice): these cards are not its own.
    if (!self || self->chargeKey != key) co_return;
    if (cards) {
        self->chargeCards = cards->cards;
        self->selectedCardID = cards->cards.isEmpty() ? QString() : cards->cards.first().payment_profile_id;
    } else if (PlazaAPIError::isSignedOut(failure)) {
        if (self->m_signedOut) self->m_signedOut();
        co_return;
    } else {
        self->error = describe(failure);
        self->showingCharge = false;
    }
    emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::startCardEntry() {
    const std::optional<PlazaOpenInvoice> invoice = selectedInvoice();
    if (!invoice || busy) co_return;
    // Starting a session keeps nothing (a session whose page is never opened is never used), but
    // it goes one flight at a time for the client, whichever desk presses.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(plaza::payments::cardSessionKey(invoice->client_id)));
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    emit changed();
    const QString key = chargeKey;
    const bool keeps = saveCard;
    auto [started, failure] = co_await plazaSettle(startCardSession(m_api, invoice->client_id, keeps));
    flight.land(failure);
    if (!self) co_return;
    if (started) {
        if (!isCardPage(started->url, self->m_cardHosts)) {
            self->error = QStringLiteral("Maverick returned an unexpected card page. No card was entered.");
        } else {
            const QUrl url(started->url, QUrl::StrictMode);
            const bool opened = self->m_urlOpener ? self->m_urlOpener->open(url) : QDesktopServices::openUrl(url);
            if (!opened) {
                self->error = QStringLiteral("Could not open Maverick\u2019s secure card page.");
            } else if (self->chargeKey == key) {
                self->pendingCardSessionID = started->id;
                self->m_cardSessionClient = invoice->client_id;
                self->m_cardSessionKeeps = keeps;
                self->error.clear();
            }
        }
    } else {
        self->busy = false;
        self->failed(failure);
        if (!self) co_return;
    }
    self->busy = false;
    // A reload that changed the invoice meanwhile is followed now.
    self->followChargeInvoice();
    emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::finishCardEntry() {
    if (!pendingCardSessionID || busy) co_return;
    const QString session = *pendingCardSessionID;
    // A card kept on file may be kept twice by a second finishing: held after an unclear answer
    // until the client's cards show it (or the user checked).
    PlazaWriteFlight flight(m_api.holds(),
                            plaza::payments::cardEntryWrite(session, m_cardSessionClient, m_cardSessionKeeps, chargeCards));
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const QString key = chargeKey;
    // The card entry has ended, whichever way: the sheet follows a changed invoice.
    const auto ended = [self] {
        self->busy = false;
        self->followChargeInvoice();
        emit self->changed();
    };
    auto [card, failure] = co_await plazaSettle(finishCardSession(m_api, session));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (!card) {
        self->busy = false;
        if (landing == PlazaWriteFlight::Landing::unclear && flight.write().holds)
            self->showHeldError(flight.write().key, describe(failure) + QStringLiteral(" Refresh to see whether the card was kept "
                                                                                     "on file before finishing it again."));
        else
            self->failed(failure);
        if (self) ended();
        co_return;
    }
    const std::optional<PlazaOpenInvoice> invoice = self->selectedInvoice();
    if (self->chargeKey != key) {  // the sheet moved on to another charge
        ended();
        co_return;
    }
    if (card->saved.value_or(false) && invoice) {
        const quint64 stamp = holds->readStarted();
        auto [cards, cardsFailure] = co_await plazaSettle(paymentCards(m_api, invoice->client_id));
        if (cards && holds) plaza::payments::readCards(*holds, stamp, invoice->client_id, cards->cards);
        if (!self) co_return;
        if (!cards) {
            self->busy = false;
            self->failed(cardsFailure);
            if (self) ended();
            co_return;
        }
        if (self->chargeKey != key) {
            ended();
            co_return;
        }
        self->chargeCards = cards->cards;
    } else {
        QList<PlazaPaymentCard> list{*card};
        list += self->chargeCards.value_or(QList<PlazaPaymentCard>{});
        self->chargeCards = list;
    }
    self->selectedCardID = card->payment_profile_id;
    self->pendingCardSessionID.reset();
    self->error.clear();
    ended();
}

QCoro::Task<void> PlazaPaymentsDesk::charge() {
    const std::optional<PlazaPaymentCard> card = chosenCard();
    // What the sheet shows is what is charged; a reload that changed the invoice meanwhile has
    // sent the sheet back to ask again (followChargeInvoice), and does so here if it has not yet.
    const std::optional<PlazaOpenInvoice> shown = m_chargeInvoice;
    const std::optional<PlazaOpenInvoice> listed = selectedInvoice();
    if (!card || !shown || !listed || busy || chargeReceipt || chargeStep != QLatin1String("Review")) co_return;
    if (!sameInvoice(*shown, *listed)) {
        followChargeInvoice();
        co_return;
    }
    // One flight per invoice: refused while on its way, while held, and for good once charged.
    PlazaWriteFlight flight(m_api.holds(), plaza::payments::chargeWrite(*shown, chargeKey, ledger));
    if (!flight) {
        error = charged(*shown) ? QStringLiteral("This invoice was already charged. Refresh to see it leave the open invoices.")
                                : flight.refusal();
        showingCharge = false;
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    emit changed();
    const QString key = chargeKey;
    auto [receipt, failure] = co_await plazaSettle(::chargeInvoice(m_api, *shown, *card, key));
    // A declined card is the processor's answer that nothing was charged: the invoice may be
    // charged again, unlike one that was.
    const std::exception_ptr outcome =
        receipt && !receipt->approved ? std::make_exception_ptr(PlazaAPIError::server(receipt->status, 402)) : failure;
    // The hold is set whatever became of the desk: a desk closed meanwhile still leaves it.
    const PlazaWriteFlight::Landing landing = flight.land(outcome);
    if (!self) co_return;
    if (receipt) {
        self->chargeReceipt = *receipt;
        self->chargeStep = QStringLiteral("Receipt");
        emit self->changed();
        co_await self->loadAfterRunning();
        if (!self) co_return;
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (landing == PlazaWriteFlight::Landing::signedOut) {
        self->endedBySignOut(failure);
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::cancelled) {
        emit self->changed();
        co_return;
    }
    self->showingCharge = false;
    if (landing == PlazaWriteFlight::Landing::unclear) {
        self->showHeldError(chargeHold(shown->id),
                            QStringLiteral("Charge result is unclear: ") + clause(describe(failure)) +
                                QStringLiteral(". Check Maverick and the Plaza ledger before charging this invoice again."));
    } else {
        // The service refused the charge and said why: nothing was charged.
        self->error = describe(failure);
    }
    emit self->changed();
}

void PlazaPaymentsDesk::followChargeInvoice() {
    if (!showingCharge || chargeReceipt || !m_chargeInvoice) return;
    // A charge on its way is of the invoice it was sent for; its answer decides what follows.
    if (m_api.holds().inFlight(chargeHold(m_chargeInvoice->id))) return;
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
    // A marking of this invoice that was sent and did not go through keeps what was typed for it.
    if (m_unsentMarkPaid != invoice.id || selectedInvoiceID != invoice.id) {
        reference.clear();
        paidOn = today();
        m_unsentMarkPaid.clear();
    }
    selectedInvoiceID = invoice.id;
    showingRecord = true;
    emit changed();
}

bool PlazaPaymentsDesk::canMarkPaid(const PlazaOpenInvoice& invoice) const {
    return !busy && m_api.holds().canSend(markPaidHold(invoice.id));
}

bool PlazaPaymentsDesk::canReviewMarkPaid() const {
    return !busy && selectedInvoice() && markPaidReason().isEmpty();
}

QString PlazaPaymentsDesk::markPaidReason() const {
    const auto invoice = selectedInvoice();
    if (!invoice) return {};
    if (!m_api.holds().canSend(markPaidHold(invoice->id))) return m_api.holds().refusal(markPaidHold(invoice->id));
    if (reference.trimmed().isEmpty()) return QStringLiteral("Say how it was paid.");
    if (!PlazaLedgerDates::isDay(paidOn)) return QStringLiteral("Enter the date received as YYYY-MM-DD.");
    return {};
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
    if (!invoice || busy) co_return;
    if (named && !sameInvoice(*named, *invoice)) {
        error = QStringLiteral("This invoice changed while you were confirming. Check it, then mark it paid again.");
        emit changed();
        co_return;
    }
    const QString ref = reference.trimmed();
    const QString day = paidOn;
    PlazaWriteFlight flight(m_api.holds(), plaza::payments::markPaidWrite(*invoice, ref, day, ledger));
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    m_unsentMarkPaid = invoice->id;
    emit changed();
    const auto [made, failure] = co_await plazaSettle(recordOfflineInvoicePayment(m_api, *invoice, ref, day));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    // Marking it paid by hand is how the user settles a held charge of it once they checked
    // Maverick (its notice says so), but only once the marking is done: a marking refused, or
    // whose answer is lost too, leaves the charge held (a read that finds the invoice gone
    // settles both), so the card is never charged again meanwhile.
    if (landing == PlazaWriteFlight::Landing::done && holds) holds->lift(chargeHold(invoice->id));
    if (!self) co_return;
    if (made) {
        if (self->m_unsentMarkPaid == invoice->id) self->m_unsentMarkPaid.clear();
        // Said at once, whatever the reload after it meets: the payment is written.
        self->notice = QStringLiteral("Recorded the %1 payment (%2); %3\u2019s invoice was marked paid.")
                           .arg(plazaMoneyText(invoice->amount), ref, invoice->client_name);
        emit self->changed();
        // Reload after any load already running, which may have read the invoice still open.
        co_await self->loadAfterRunning();
        if (!self) co_return;
        // The reply belongs to the invoice it was sent for.
        if (self->selectedInvoiceID == invoice->id) self->selectedInvoiceID.reset();
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (landing == PlazaWriteFlight::Landing::signedOut) {
        self->endedBySignOut(failure);
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::unclear)
        self->showHeldError(markPaidHold(invoice->id),
                            clause(describe(failure)) + QStringLiteral(". Refresh invoices and history before trying again."));
    else if (landing == PlazaWriteFlight::Landing::refused)
        self->error = describe(failure);  // the service's reason: nothing was recorded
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
    return !busy && m_api.holds().canSend(planChangeHold(plan.id));
}

std::optional<PlazaPaymentSchedule> PlazaPaymentsDesk::currentPlan(const QString& id) const {
    if (!schedules) return std::nullopt;
    for (const PlazaPaymentSchedule& p : schedules->plans)
        if (p.id == id) return p;
    return std::nullopt;
}

QCoro::Task<void> PlazaPaymentsDesk::manageSchedule(PlazaPaymentSchedule plan, QString action) {
    if (busy) co_return;
    // The confirmation acts on the plan it named: a read that changed it meanwhile (its change
    // already made, or another's) sends nothing and asks again.
    if (const auto listed = currentPlan(plan.id); listed && listed->status != plan.status) {
        error = QStringLiteral("%1 is now %2. Check it, then choose again.").arg(plan.title, listed->status.toLower());
        emit changed();
        co_return;
    }
    PlazaWriteFlight flight(m_api.holds(), plaza::payments::planChangeWrite(plan, action));
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const std::exception_ptr failure = co_await plazaSettle(managePaymentSchedule(m_api, plan.id, action));
    flight.land(failure);
    if (!self) co_return;
    if (!failure) {
        const quint64 stamp = holds->readStarted();
        auto [list, listFailure] = co_await plazaSettle(paymentSchedules(m_api));
        if (list && self) self->error.clear();  // before what the read tells of other holds
        if (list && holds) plaza::payments::readSchedules(*holds, stamp, *list);
        if (!self) co_return;
        if (list) {
            self->schedules = *list;
        } else {
            self->busy = false;
            self->failed(listFailure);
            if (!self) co_return;
        }
    } else {
        self->busy = false;
        self->failed(failure);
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
    auto r = co_await plazaSettle(clientSearch(m_api, query));
    // Only the newest search's reply is shown.
    if (!self || generation != self->m_scheduleSearch) co_return;
    if (r.value) self->scheduleClients = *r.value;
    else self->failed(r.failure);
    if (self) emit self->changed();
}

QCoro::Task<void> PlazaPaymentsDesk::loadScheduleCards(QString clientID) {
    scheduleCards.clear();
    scheduleCardID.clear();
    emit changed();
    if (clientID.isEmpty()) co_return;
    QPointer<PlazaPaymentsDesk> self(this);
    auto r = co_await plazaSettle(paymentCards(m_api, clientID));
    if (!self || self->scheduleClientID != clientID) co_return;
    if (r.value) {
        self->scheduleCards = r.value->cards;
        self->scheduleCardID = r.value->cards.isEmpty() ? QString() : r.value->cards.first().payment_profile_id;
    } else {
        self->failed(r.failure);
        if (!self) co_return;
    }
    emit self->changed();
}

bool PlazaPaymentsDesk::canReviewNewSchedule() const {
    const auto draft = scheduleDraft();
    return !busy && draft && m_api.holds().canSend(plaza::payments::planKey(*draft)) && !scheduleClientID.isEmpty() &&
           !scheduleCardID.isEmpty() && !scheduleDescription.trimmed().isEmpty() && PlazaLedgerDates::isDay(scheduleStart);
}

std::optional<PlazaPaymentPlanDraft> PlazaPaymentsDesk::scheduleDraft() const {
    const std::optional<qint64> cents = PlazaMoneyInput::cents(scheduleAmount);
    if (!cents) return std::nullopt;
    PlazaPaymentPlanDraft draft;
    draft.clientID = scheduleClientID;
    draft.amount = *cents;
    draft.description = scheduleDescription.trimmed();
    draft.cadence = scheduleCadence;
    draft.startDate = scheduleStart;
    draft.paymentProfileID = scheduleCardID;
    return draft;
}

QString PlazaPaymentsDesk::scheduleRefusal() const {
    const auto draft = scheduleDraft();
    return draft && !scheduleClientID.isEmpty() ? m_api.holds().refusal(plaza::payments::planKey(*draft)) : QString();
}

QString PlazaPaymentsDesk::scheduleClientName() const {
    for (const PlazaClientSearchHit& h : scheduleClients)
        if (h.id == scheduleClientID) return h.name;
    return {};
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
    const std::optional<PlazaPaymentPlanDraft> draft = scheduleDraft();
    if (!draft || busy) co_return;
    // The plan names its client and what it bills: only this plan is refused while it is held.
    const PlazaWrite write = plaza::payments::planWrite(*draft, scheduleClientName(), schedules);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    const auto [created, createFailure] = co_await plazaSettle(createPaymentPlan(m_api, *draft));
    const PlazaWriteFlight::Landing landing = flight.land(createFailure);
    if (!self) co_return;
    std::exception_ptr failure = createFailure;
    bool unclear = landing == PlazaWriteFlight::Landing::unclear;
    if (created) {
        const quint64 stamp = holds->readStarted();
        auto [list, listFailure] = co_await plazaSettle(paymentSchedules(m_api));
        if (list && self) self->error.clear();  // before what the read tells of other holds
        if (list && holds) plaza::payments::readSchedules(*holds, stamp, *list);
        if (!self) co_return;
        if (list) {
            self->schedules = *list;
        } else if (!PlazaAPIError::isSignedOut(listFailure)) {
            // The plan was accepted, but the list that shows it did not come: it is held until a
            // read shows it (and, answered for, is never sent again).
            failure = listFailure;
            unclear = true;
            PlazaWrite accepted = write;
            accepted.detail.insert(QStringLiteral("accepted"), true);
            PlazaWriteHolds::Hold hold;
            hold.notice = accepted.notice;
            hold.write = accepted;
            if (holds) holds->hold(accepted.key, hold);
        } else {
            failure = listFailure;
        }
    }
    self->busy = false;
    if (failure) {
        if (self->endedBySignOut(failure)) co_return;
        if (landing != PlazaWriteFlight::Landing::cancelled || created) {
            if (unclear)
                self->showHeldError(write.key, QStringLiteral("Schedule result is unclear: ") + clause(describe(failure)) +
                                                   QStringLiteral(". Check Schedules and Maverick before another attempt."));
            else
                self->error = describe(failure);  // refused, with the service's reason: nothing was created
        }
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
    if (!cents || *cents > externalRefundLeft()) return std::nullopt;
    return cents;
}

qint64 PlazaPaymentsDesk::externalRefundLeft() const {
    if (!externalRefundPayment) return 0;
    const qint64 left = refundState().leftToRefund(*externalRefundPayment);
    // The request this sheet saved and is still to mark is the refund being recorded, not another.
    const auto saved = savedExternalRequest();
    return saved ? left + saved->amount : left;
}

std::optional<PlazaRefundRequest> PlazaPaymentsDesk::savedExternalRequest() const {
    if (!externalRefundPayment || m_savedExternal.paymentID != externalRefundPayment->id || !refunds) return std::nullopt;
    for (const PlazaRefundRequest& r : refunds->requests)
        if (r.id == m_savedExternal.requestID && r.payment_id == m_savedExternal.paymentID &&
            r.status == QLatin1String("Requested"))
            return r;
    return std::nullopt;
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
    return refundProblem(externalRefundAmount,
                         externalRefundPayment ? std::optional<qint64>(externalRefundLeft()) : std::nullopt);
}

bool PlazaPaymentsDesk::canOfferRefund(const PlazaPayment& payment, const PlazaPaymentRefundState& state) const {
    return state.canRefund(payment) && m_api.holds().canSend(refundRequestHold(payment.id)) &&
           maverickRefundRefusal(payment.id).isEmpty();
}

QString PlazaPaymentsDesk::maverickRefundRefusal(const QString& paymentID) const {
    const PlazaWriteHolds& holds = m_api.holds();
    if (holds.inFlight(plaza::payments::maverickRefundKey(paymentID))) return holds.refusal(plaza::payments::maverickRefundKey(paymentID));
    // A refund of it made in Maverick whose marking is held: recording another could record it twice.
    for (const QString& key : holds.heldUnder(decisionHold(QString()))) {
        const auto hold = holds.held(key);
        if (hold && hold->write.detail.value(QStringLiteral("maverick_payment")).toString() == paymentID) return hold->notice;
    }
    return {};
}

bool PlazaPaymentsDesk::canEditPayment(const PlazaPayment& payment) const {
    return payment.isEditable() && m_api.holds().canSend(editHold(payment.id));
}

void PlazaPaymentsDesk::openRefundRequest(const PlazaPayment& payment) {
    // A request of this payment that was sent and did not go through keeps what was typed for it.
    if (m_unsentRequest != payment.id || refundPaymentID != payment.id) {
        refundAmountText = PlazaMoneyInput::text(refundState().leftToRefund(payment));
        refundReason.clear();
        m_unsentRequest.clear();
    }
    refundPaymentID = payment.id;
    showingRefundRequest = true;
    emit changed();
}

bool PlazaPaymentsDesk::canReviewRefundRequest() const {
    return !busy && refundAmountCents() && !refundReason.trimmed().isEmpty() &&
           m_api.holds().canSend(refundRequestHold(refundPaymentID));
}

QString PlazaPaymentsDesk::refundRequestMessage() const {
    const auto cents = refundAmountCents();
    if (!cents) return {};
    const auto payment = refundPayment();
    const QString client = payment && payment->client_name ? *payment->client_name : QStringLiteral("this payment");
    return QStringLiteral("Request ") + plazaMoneyText(*cents) + QStringLiteral(" back from ") + client +
           QStringLiteral("? This sends a request to the owner. It does not move money in Maverick.");
}

QCoro::Task<PlazaPaymentsDesk::Sent> PlazaPaymentsDesk::sendRefundRequest(PlazaWrite write, QString paymentID, qint64 cents,
                                                                           QString reason) {
    Sent out;
    PlazaWriteFlight flight(m_api.holds(), std::move(write));
    if (!flight) {
        out.refusal = flight.refusal();
        co_return out;
    }
    out.sent = true;
    const auto [created, failure] = co_await plazaSettle(requestPaymentRefund(m_api, paymentID, cents, reason));
    // Landed before anyone looks at the desk: a desk closed meanwhile still leaves the hold.
    out.landing = flight.land(failure);
    out.failure = failure;
    if (created) out.id = created->id;
    co_return out;
}

QCoro::Task<PlazaPaymentsDesk::Sent> PlazaPaymentsDesk::sendDecision(PlazaWrite write, QString requestID, QString action,
                                                                      QString note) {
    Sent out;
    PlazaWriteFlight flight(m_api.holds(), std::move(write));
    if (!flight) {
        out.refusal = flight.refusal();
        co_return out;
    }
    out.sent = true;
    const std::exception_ptr failure = co_await plazaSettle(decidePaymentRefund(m_api, requestID, action, note));
    out.landing = flight.land(failure);
    out.failure = failure;
    co_return out;
}

void PlazaPaymentsDesk::showHeldError(const QString& key, const QString& text) {
    error = text;
    m_heldError = HeldError{key, text};
}

QCoro::Task<void> PlazaPaymentsDesk::submitRefundRequest() {
    const std::optional<qint64> cents = refundAmountCents();
    const QString reason = refundReason.trimmed();
    if (!cents || busy || reason.isEmpty()) co_return;
    const QString paymentID = refundPaymentID;
    const auto payment = refundPayment();
    const QString client = payment && payment->client_name ? *payment->client_name : QStringLiteral("this payment");
    const PlazaWrite write = plaza::payments::refundRequestWrite(paymentID, client, *cents, reason, refunds);
    if (!m_api.holds().canSend(write.key)) {
        error = m_api.holds().refusal(write.key);
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    m_unsentRequest = paymentID;
    emit changed();
    const QString typedAmount = refundAmountText;
    const Sent sent = co_await sendRefundRequest(write, paymentID, *cents, reason);
    if (!self) co_return;
    if (!sent.sent || sent.failure) {
        self->busy = false;
        if (!sent.sent) self->error = sent.refusal;
        else if (self->endedBySignOut(sent.failure)) co_return;
        else if (sent.landing == PlazaWriteFlight::Landing::unclear)
            self->showHeldError(write.key, describe(sent.failure) + QStringLiteral(" Check Refund requests before sending it again."));
        else if (sent.landing != PlazaWriteFlight::Landing::cancelled)
            self->error = describe(sent.failure);
        emit self->changed();
        co_return;
    }
    if (self->m_unsentRequest == paymentID) self->m_unsentRequest.clear();
    // Sent: the fields let go of what was sent (and only of that).
    if (self->refundPaymentID == paymentID && self->refundAmountText == typedAmount && self->refundReason.trimmed() == reason) {
        self->refundAmountText.clear();
        self->refundReason.clear();
    }
    const quint64 stamp = holds->readStarted();
    auto [list, listFailure] = co_await plazaSettle(refundRequests(m_api));
    if (self) {
        // The request was sent either way: say so, so that nobody sends it twice (what the read
        // tells of other holds is said after it).
        self->notice = QStringLiteral("Refund request sent to the owner.");
        if (list) self->error.clear();
    }
    if (list && holds) plaza::payments::readRefunds(*holds, stamp, *list);
    if (!self) co_return;
    self->busy = false;
    if (list) {
        self->refunds = *list;
        self->tab = refundsTab;
    } else {
        self->failed(listFailure);
        if (!self) co_return;
    }
    emit self->changed();
}

void PlazaPaymentsDesk::openDecision(const PlazaRefundRequest& request, const QString& action) {
    // A decision on this request that was sent and did not go through keeps the note typed for it.
    const QString decision = request.id + u'/' + action;
    if (m_unsentDecision != decision) {
        refundNote.clear();
        m_unsentDecision.clear();
    }
    refundAction = action;
    pendingRefund = request;
    emit changed();
}

bool PlazaPaymentsDesk::canOpenDecision(const PlazaRefundRequest& request) const {
    return !busy && m_api.holds().canSend(decisionHold(request.id));
}

bool PlazaPaymentsDesk::canDecide() const {
    if (busy || !pendingRefund || !m_api.holds().canSend(decisionHold(pendingRefund->id))) return false;
    return refundAction != QLatin1String("done") || !refundNote.trimmed().isEmpty();
}

QCoro::Task<void> PlazaPaymentsDesk::decideRefund() {
    if (busy || !pendingRefund) co_return;
    const QString id = pendingRefund->id;
    const QString action = refundAction;
    const QString note = refundNote.trimmed();
    const PlazaWrite write = plaza::payments::decisionWrite(id, pendingRefund->client_name, action);
    if (!m_api.holds().canSend(write.key)) {
        error = m_api.holds().refusal(write.key);
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    m_unsentDecision = id + u'/' + action;
    emit changed();
    const Sent sent = co_await sendDecision(write, id, action, note);
    if (!self) co_return;
    if (sent.sent && !sent.failure) {
        if (self->m_unsentDecision == id + u'/' + action) self->m_unsentDecision.clear();
        // The reply belongs to the request it was sent for: the sheet closes only while it is
        // still that request's.
        if (self->pendingRefund && self->pendingRefund->id == id) self->pendingRefund.reset();
        self->error.clear();
        emit self->changed();
        co_await self->reloadLedger();
        if (!self) co_return;
    } else {
        self->busy = false;
        if (!sent.sent) {
            self->error = sent.refusal;
        } else if (self->endedBySignOut(sent.failure)) {
            co_return;
        } else if (sent.landing == PlazaWriteFlight::Landing::unclear) {
            // Held: the sheet stays with the note typed, refusing the decision until a read tells
            // whether it was recorded (recorded: the sheet closes; not recorded: it goes again).
            self->showHeldError(write.key, describe(sent.failure) + QStringLiteral(" Refresh to see whether it was recorded."));
        } else if (sent.landing != PlazaWriteFlight::Landing::cancelled) {
            // Refused with the service's reason: the sheet stays for another try.
            self->error = describe(sent.failure);
        }
    }
    self->busy = false;
    emit self->changed();
}

void PlazaPaymentsDesk::openExternalRefund(const PlazaPayment& payment) {
    // A recording of this payment that was sent and did not go through keeps what was typed for it.
    if (m_unsentExternal != payment.id) {
        externalRefundAmount = PlazaMoneyInput::text(refundState().leftToRefund(payment));
        externalRefundReason.clear();
        externalRefundMaverickRef.clear();
        externalRefundDoneInMaverick = false;
        m_unsentExternal.clear();
    }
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

void PlazaPaymentsDesk::closeExternalRefund(const QString& paymentID) {
    if (externalRefundPayment && externalRefundPayment->id == paymentID) externalRefundPayment.reset();
}

QCoro::Task<void> PlazaPaymentsDesk::recordExternalRefund() {
    const std::optional<qint64> cents = externalRefundCents();
    if (busy || !externalRefundPayment || !cents || !externalRefundReady()) co_return;
    const QString paymentID = externalRefundPayment->id;
    const QString client = externalRefundPayment->client_name.value_or(QStringLiteral("this payment"));
    const QString reason = externalRefundReason.trimmed();
    const QString ref = externalRefundMaverickRef.trimmed();
    // The request this sheet saved before, whose marking did not happen: only the marking goes again.
    const std::optional<PlazaRefundRequest> savedBefore = savedExternalRequest();
    const bool markOnly = savedBefore && savedBefore->amount == *cents && savedBefore->reason == reason;
    // The same write as a refund request of that payment: one hold for both.
    const PlazaWrite request = plaza::payments::refundRequestWrite(paymentID, client, *cents, reason, refunds, true);
    const QString refusal = markOnly || m_api.holds().canSend(request.key) ? maverickRefundRefusal(paymentID)
                                                                           : m_api.holds().refusal(request.key);
    if (!refusal.isEmpty()) {
        error = refusal;
        emit changed();
        co_return;
    }
    // Both steps go as one recording: no other screen records a refund of this payment meanwhile.
    PlazaWriteFlight recording(m_api.holds(), PlazaWrite::harmless(plaza::payments::maverickRefundKey(paymentID)));
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    m_unsentExternal = paymentID;
    emit changed();
    Sent saved;
    if (markOnly) {
        saved.sent = true;
        saved.landing = PlazaWriteFlight::Landing::done;
        saved.id = savedBefore->id;
    } else {
        saved = co_await sendRefundRequest(request, paymentID, *cents, reason);
    }
    if (!saved.sent || saved.failure) recording.land(saved.failure);
    if (!self) co_return;
    if (!saved.sent || saved.failure) {
        if (saved.sent && saved.landing == PlazaWriteFlight::Landing::signedOut) {
            self->endedBySignOut(saved.failure);
            co_return;
        }
        // The sheet closes; what was typed stays for its next opening while nothing was saved.
        self->closeExternalRefund(paymentID);
        const QString text = (saved.sent ? describe(saved.failure) : saved.refusal) +
                             QStringLiteral(" Check Refund requests before trying again: if a request was saved, finish "
                                            "it there instead of recording it twice.");
        if (saved.sent && saved.landing == PlazaWriteFlight::Landing::unclear) self->showHeldError(request.key, text);
        else self->error = text;
    } else {
        // The request is saved: what was typed for it is spent, whatever its marking comes to.
        if (self->m_unsentExternal == paymentID) self->m_unsentExternal.clear();
        const QString action = QStringLiteral("done");
        const PlazaWrite decision = plaza::payments::decisionWrite(saved.id, client, action, paymentID);
        const Sent marked = co_await self->sendDecision(decision, saved.id, action, ref);
        recording.land(marked.failure);
        if (!self) co_return;
        if (marked.sent && !marked.failure) {
            if (self->m_savedExternal.paymentID == paymentID) self->m_savedExternal = SavedExternal{};
            self->closeExternalRefund(paymentID);
            self->error.clear();
            self->notice = QStringLiteral("Recorded the ") + plazaMoneyText(*cents) +
                           QStringLiteral(" Maverick refund in the payment history.");
        } else if (marked.sent && self->endedBySignOut(marked.failure)) {
            co_return;
        } else if (marked.sent && marked.landing == PlazaWriteFlight::Landing::unclear) {
            // It may well be marked: say only that, and let the read that follows tell. The sheet
            // stays with what was typed, refused while the marking is held; once a read says it
            // was not marked, its press marks the saved request (never a second request).
            self->m_savedExternal = SavedExternal{paymentID, saved.id};
            self->tab = refundsTab;
            self->showHeldError(decision.key, QStringLiteral("The refund request was saved, but whether it was marked "
                                                             "refunded is unclear: ") +
                                                  clause(describe(marked.failure)) +
                                                  QStringLiteral(". Refresh to see it under Refund requests; finish it "
                                                                 "there only if it still waits for the owner. Nothing "
                                                                 "was recorded twice."));
        } else {
            self->closeExternalRefund(paymentID);
            self->tab = refundsTab;
            self->error = QStringLiteral("The refund request was saved but could not be marked refunded: ") +
                          (marked.sent ? describe(marked.failure) : marked.refusal) +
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
    ++m_formSearch;  // a search still running belongs to an earlier opening
    // The same form whose save was sent and did not go through keeps what was typed for it.
    const QString which = payment ? payment->id : QStringLiteral("new");
    if (!m_unsentForm.isEmpty() && m_unsentForm == which) {
        formReviewing = false;
        paymentForm = PaymentForm{QUuid::createUuid(), payment};
        emit changed();
        return;
    }
    m_unsentForm.clear();
    formClientQuery.clear();
    formClients.clear();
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

bool PlazaPaymentsDesk::formValid() const { return formReason().isEmpty(); }

QString PlazaPaymentsDesk::formReason() const {
    // In the order of the form's fields.
    const bool editing = paymentForm && paymentForm->editing;
    if (!editing && formAmount.trimmed().isEmpty()) return QStringLiteral("Enter the amount.");
    if (!editing && !PlazaMoneyInput::cents(formAmount)) return QStringLiteral("Enter an amount Plaza can read (see above).");
    if (!PlazaLedgerDates::isDay(formDate)) return QStringLiteral("Enter the date received as YYYY-MM-DD.");
    if (formReference.trimmed().isEmpty()) return QStringLiteral("Say how it was paid.");
    if (plazaGraphemeCount(formReference) > 120) return QStringLiteral("Keep how it was paid to 120 characters.");
    if (!formStatuses().contains(formStatus)) return QStringLiteral("Choose a status.");
    return {};
}

bool PlazaPaymentsDesk::canRecordPayment() const {
    if (paymentForm && paymentForm->editing) return true;
    return m_api.holds().canSend(plaza::payments::recordKey(formClientID, formReference.trimmed()));
}

QCoro::Task<void> PlazaPaymentsDesk::searchFormClients() {
    QPointer<PlazaPaymentsDesk> self(this);
    const quint64 generation = ++m_formSearch;
    const QString query = formClientQuery;
    auto r = co_await plazaSettle(clientSearch(m_api, query));
    // Only the newest search's reply is shown.
    if (!self || generation != self->m_formSearch) co_return;
    if (r.value) self->formClients = *r.value;
    else self->failed(r.failure);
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
    const QString ref = formReference.trimmed();
    const PlazaPaymentEditDraft edit{formStatus, ref, formDate};
    const std::optional<qint64> cents = PlazaMoneyInput::cents(formAmount);
    if (!editing && !cents) co_return;
    const PlazaPaymentRecordDraft record{formClientID, cents.value_or(0), formStatus, ref, formDate};
    PlazaWriteFlight flight(m_api.holds(), editing ? plaza::payments::editWrite(editing->id, edit)
                                                   : plaza::payments::recordWrite(record, formClientName, ledger));
    if (!flight) {
        error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    busy = true;
    const QUuid form = paymentForm->id;
    const QString which = editing ? editing->id : QStringLiteral("new");
    m_unsentForm = which;
    emit changed();
    std::exception_ptr failure;
    QString success;
    if (editing) {
        failure = co_await plazaSettle(updatePayment(m_api, editing->id, edit));
        success = QStringLiteral("Payment record updated.");
    } else {
        failure = co_await plazaSettle(recordPayment(m_api, record));
        success = record.status == QLatin1String("Refunded") ? QStringLiteral("Refund recorded in the payment history.")
                                                             : QStringLiteral("Payment recorded.");
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (!failure) {
        if (self->m_unsentForm == which) self->m_unsentForm.clear();
        self->notice = success;
        // The reply closes the form it was sent from, not one opened since.
        if (self->paymentForm && self->paymentForm->id == form) self->paymentForm.reset();
        self->error.clear();
        emit self->changed();
        co_await self->reloadLedger();
        if (!self) co_return;
        self->busy = false;
        emit self->changed();
        co_return;
    }
    self->busy = false;
    if (self->endedBySignOut(failure)) co_return;
    // An unclear answer leaves the form open with what was typed: its save is refused while the
    // write is held, and goes again once a read says it did not happen. A refusal closes it (what
    // was typed stays for its next opening).
    if (landing != PlazaWriteFlight::Landing::unclear && self->paymentForm && self->paymentForm->id == form)
        self->paymentForm.reset();
    if (landing == PlazaWriteFlight::Landing::unclear)
        self->showHeldError(flight.write().key, describe(failure) + QStringLiteral(" Refresh the history before trying again."));
    else if (landing != PlazaWriteFlight::Landing::cancelled)
        self->error = describe(failure) + QStringLiteral(" Refresh the history before trying again.");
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
    const QString key = balanceMode == QLatin1String("baseline") ? plaza::payments::baselineKey() : plaza::payments::reconcileKey();
    if (!m_api.holds().canSend(key)) return false;
    if (!PlazaMoneyInput::cents(balanceAmount, true) || !PlazaLedgerDates::isDay(balanceDate)) return false;
    if (localDay() < balanceDate) return false;
    const int note = plazaGraphemeCount(balanceNote.trimmed());
    return balanceMode == QLatin1String("baseline") ? note >= 1 && note <= 120 : note >= 4 && note <= 300;
}

QCoro::Task<void> PlazaPaymentsDesk::saveBalance() {
    if (busy || balanceMode.isEmpty()) co_return;
    const PlazaMoneyInput::Read amount = PlazaMoneyInput::read(balanceAmount, true);
    if (!amount.cents) {
        balanceError = QStringLiteral("Enter a dollar amount with no more than two decimals.");
        emit changed();
        co_return;
    }
    const qint64 cents = *amount.cents;
    const QString note = balanceNote.trimmed();
    const QString day = balanceDate;
    const bool baseline = balanceMode == QLatin1String("baseline");
    PlazaWriteFlight flight(m_api.holds(), baseline ? plaza::payments::baselineWrite(cents, day, note)
                                                    : plaza::payments::reconcileWrite(cents, day, note, externalBalance));
    if (!flight) {
        balanceError = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaPaymentsDesk> self(this);
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    busy = true;
    emit changed();
    // The reply is the account as it stands after the write: a read of it, for other holds.
    const quint64 stamp = holds->readStarted();
    PlazaSettled<PlazaExternalBalance> r;
    if (baseline) r = co_await plazaSettle(setExternalBaseline(m_api, cents, day, note));
    else r = co_await plazaSettle(reconcileExternalBalance(m_api, cents, day, note));
    const PlazaWriteFlight::Landing landing = flight.land(r.failure);
    if (r.value && holds) plaza::payments::readBalance(*holds, stamp, *r.value);
    if (!self) co_return;
    self->busy = false;
    if (r.value) {
        self->externalBalance = *r.value;
        // The form lets go of what was sent; anything typed into it meanwhile stays.
        const bool modeSent = self->balanceMode == (baseline ? QLatin1String("baseline") : QLatin1String("reconcile"));
        if (modeSent && PlazaMoneyInput::cents(self->balanceAmount, true) == cents && self->balanceNote.trimmed() == note &&
            self->balanceDate == day)
            self->startBalance(QString());
        else
            emit self->changed();
        co_return;
    }
    if (self->endedBySignOut(r.failure)) co_return;
    if (landing != PlazaWriteFlight::Landing::cancelled) self->balanceError = describe(r.failure);
    if (landing == PlazaWriteFlight::Landing::unclear) {
        self->balanceError += QStringLiteral(" Refresh to see whether it was saved.");
        self->m_heldBalanceError = HeldError{flight.write().key, self->balanceError};
    }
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
