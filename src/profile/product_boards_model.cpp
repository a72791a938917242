/*
 * Holds the data of the product boards and runs the service calls that fill and change it;
 * listeners redraw on its changed signal. A load publishes the board first and adds the
 * fulfillment overview and the portal accounts afterwards, so client rows may be incomplete for a
 * while. Columns, board tasks and client rows are worked out from the stored parts at each call
 * and not cached. A coroutine may wake after the object is gone, so it tests a shared flag before
 * touching members; a load also checks that no newer load has begun.
 */
#include "profile/product_boards_model.h"

#include "profile/failures.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/portals.h"
#include "api/support.h"
#include "api/write_holds.h"
#include "customer_record/customer_profile.h"
#include "screenkit/settle.h"

using plaza::profile::describe;
using plaza::profile::isSignedOut;

PlazaProductBoardsModel::PlazaProductBoardsModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)) {}

// A load or move under way holds its own share of this flag, so the flag outlives the object and
// tells the coroutine, once it wakes, to leave the members alone.
PlazaProductBoardsModel::~PlazaProductBoardsModel() { *m_alive = false; }

// The task goes in as a parameter and not as a capture: parameters live in the coroutine's frame
// until it ends, while captures would die with the temporary lambda at the first wait.
void PlazaProductBoardsModel::start(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every operation reports its own failures.
        }
    }(std::move(task));
}

void PlazaProductBoardsModel::setSection(const std::optional<QString>& section) {
    const bool all = section && *section == QLatin1String("All clients");
    // Going from one section to another that also shows the board changes nothing here, so no
    // signal goes out and the screen isn't rebuilt.
    if (all == m_allClients) return;
    m_allClients = all;
    emit changed();
}

QList<PlazaProductBoards::Column> PlazaProductBoardsModel::columns() const {
    return PlazaProductBoards::columns(m_payload ? m_payload->board.statuses : QList<QString>());
}

QList<PlazaSupportTask> PlazaProductBoardsModel::boardTasks() const {
    const auto s = PlazaProductBoards::split(m_tasks, m_payload ? m_payload->meta : QHash<QString, PlazaProductTaskMeta>());
    return s.maintenance + s.onboarding;
}

QString PlazaProductBoardsModel::today() const { return m_payload ? m_payload->board.today : QString(); }

QList<PlazaPerson> PlazaProductBoardsModel::users() const {
    return m_payload && m_payload->board.users ? *m_payload->board.users : QList<PlazaPerson>();
}

QList<PlazaProductBoards::ClientRow> PlazaProductBoardsModel::clientRows() const {
    return PlazaProductBoards::clientRows(m_payload ? m_payload->board.clients : QList<PlazaSupportClient>(), m_tasks,
                                          m_fulfillment, m_portals, today());
}

QList<PlazaProductBoards::ClientRow> PlazaProductBoardsModel::shownClients() const {
    return PlazaProductBoards::filterClients(clientRows(), m_clientSearch);
}

int PlazaProductBoardsModel::headerCount() const { return int(m_allClients ? clientRows().size() : boardTasks().size()); }

QList<PlazaSupportClient> PlazaProductBoardsModel::profileSiblings() const {
    QList<PlazaSupportClient> out;
    if (!m_payload) return out;
    for (const auto& row : clientRows())
        for (const auto& c : m_payload->board.clients)
            if (c.key == row.key) {
                out << c;
                break;
            }
    return out;
}

std::optional<PlazaProductBoards::ClientRow> PlazaProductBoardsModel::rowFor(const QString& key) const {
    for (const auto& r : clientRows())
        if (r.key == key) return r;
    return std::nullopt;
}

std::optional<PlazaPortalAccount> PlazaProductBoardsModel::portalFor(const PlazaSupportClient& client) const {
    return PlazaCustomerProfile::portal(client, m_portals);
}

void PlazaProductBoardsModel::setClientSearch(const QString& text) {
    if (m_clientSearch == text) return;
    m_clientSearch = text;
    emit changed();
}

void PlazaProductBoardsModel::openProfile(const PlazaSupportTask& task) {
    std::optional<PlazaSupportClient> client;
    if (m_payload)
        for (const auto& c : m_payload->board.clients)
            if (c.key == task.client_key) {
                client = c;
                break;
            }
    if (!client)
        client = PlazaSupportClient{task.client_key, task.client.isEmpty() ? QStringLiteral("Internal") : task.client, false,
                                    std::nullopt};
    m_profile = ProfileTarget{*client, task};
    emit profileChanged();
}

void PlazaProductBoardsModel::openProfile(const PlazaProductBoards::ClientRow& row) {
    // Unlike a task, a row gets no substitute client: without a payload, or when its key has left
    // the board, nothing opens.
    if (!m_payload) return;
    for (const auto& c : m_payload->board.clients)
        if (c.key == row.key) {
            m_profile = ProfileTarget{c, std::nullopt};
            emit profileChanged();
            return;
        }
}

void PlazaProductBoardsModel::closeProfile() {
    if (!m_profile) return;
    m_profile.reset();
    emit profileChanged();
}

void PlazaProductBoardsModel::handle(const std::exception_ptr& error) {
    if (isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    m_error = describe(error);
    emit changed();
}

QCoro::Task<void> PlazaProductBoardsModel::load() {
    const auto alive = m_alive;
    // Each load takes the next number. If load 1 is waiting when load 2 starts, load 1 wakes with
    // 1 against 2 and ends, leaving m_loading to load 2.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    std::exception_ptr error;
    std::optional<PlazaProductBoardPayload> payload;
    try {
        auto request = m_api.request<PlazaProductBoardPayload>(QStringLiteral("/api/support/board"));
        payload = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive || generation != m_generation) co_return;
    if (error) {
        // The payload and tasks stay as they were, so a failed refresh keeps the last board
        // beneath its error.
        m_loading = false;
        handle(error);
        emit changed();
        co_return;
    }
    m_payload = std::move(payload);
    m_tasks = m_payload->board.tasks;
    m_error.clear();
    // The board can be drawn from here on, while m_loading stays true until the portals are in.
    emit changed();

    std::optional<PlazaFulfillmentOverview> fulfillment;
    try {
        auto request = m_api.request<PlazaFulfillmentOverview>(QStringLiteral("/api/fulfillment"));
        fulfillment = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive || generation != m_generation) co_return;
    if (error && isSignedOut(error)) {
        m_loading = false;
        handle(error);
        co_return;
    }
    // A failure other than a lost sign-in isn't reported: the overview is emptied, also of an
    // earlier load's data. The error is then cleared, or the portal step would take it for its
    // own.
    m_fulfillment = std::move(fulfillment);
    error = nullptr;

    QList<PlazaPortalAccount> accounts;
    try {
        auto request = portalAccounts(m_api);
        accounts = (co_await std::move(request)).accounts;
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive || generation != m_generation) co_return;
    if (error && isSignedOut(error)) {
        m_loading = false;
        handle(error);
        co_return;
    }
    m_portals = accounts;

    const QByteArray shot = qgetenv("QUILL_PLAZA_SCREENSHOT_PROFILE");
    if (shot == "task") {
        for (const auto& t : m_tasks)
            if (!t.parent_id) {
                openProfile(t);
                break;
            }
    } else if (shot == "client") {
        const auto rows = clientRows();
        if (!rows.isEmpty()) openProfile(rows.first());
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<void> PlazaProductBoardsModel::move(QString id, QString status) {
    // A copy, since a load may replace m_tasks while the update is waiting.
    std::optional<PlazaSupportTask> task;
    for (const auto& t : m_tasks)
        if (t.id == id) {
            task = t;
            break;
        }
    if (!task || task->status == status || m_saving.contains(id)) co_return;
    // The change carries the task's version, so a repeat after it landed is refused: nothing is
    // held, but one move of a card goes at a time, also from a board opened anew.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("support.task.status/") + id));
    if (!flight) co_return;
    const auto alive = m_alive;
    m_saving.insert(id);
    emit changed();
    auto [saved, error] = co_await plazaSettle(updateSupportTask(m_api, *task, QStringLiteral("status"), status));
    flight.land(error);
    if (!*alive) co_return;
    m_saving.remove(id);
    if (error) {
        handle(error);
        if (isSignedOut(error)) co_return;
        // An answer lost, unreadable or any 5xx: the move may be in, and the read below shows
        // where the card stands.
        if (plazaMayHaveHappened(error))
            m_error = QStringLiteral("The move may have been saved: Plaza's answer was lost. The board was read again; "
                                     "check the card before moving it again.");
        // The task may have changed on the service (a refused version): read the board again
        // so the next move goes out with the current version; the message stays.
        const QString message = m_error;
        auto reload = load();
        co_await std::move(reload);
        if (!*alive) co_return;
        // A successful load clears the message and a failed one sets its own. Only an empty
        // message is filled in again, so a fresh failure wins over the older text.
        if (m_error.isEmpty()) m_error = message;
        emit changed();
        co_return;
    }
    // The service's copy of the task takes the old one's place, so the card changes column without
    // another read of the board.
    m_tasks = PlazaProductBoards::replacing(*saved, m_tasks);
    m_error.clear();
    emit changed();
}
