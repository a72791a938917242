/*
 * Drives the support board: it holds the loaded board, the selected records and the form fields,
 * turns the view state into rows, and sends the writes. Loads are numbered, so only the newest
 * reply reaches the screen, yet an older reply still settles writes whose answer was lost. A write
 * takes a flight from the shared holds, sends, lands the result and reads again where needed; its
 * outcome may also come later through applyReading. The coroutines can outlive the model, so they
 * hold a QPointer to it and test that after a suspension before touching members.
 */
#include "support_board/support_board_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/posts.h"
#include "api/support.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "records/text_rules.h"
#include "screenkit/settle.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Compared exactly, so a task whose status is not this very text counts as open in isLate and
// openTaskCount.
const QString kDone = QStringLiteral("Done");

// Strict whole number: an optional sign and digits 0-9 only, within 64 bits.
std::optional<qint64> strictInteger(const QString& text) {
    // anchoredPattern makes the expression cover the whole text, so "12 " and "1.5" fail here.
    // Digits can still exceed 64 bits: twenty nines match the pattern and are turned away by
    // toLongLong's ok flag.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}


}  // namespace

PlazaSupportBoardModel::PlazaSupportBoardModel(PlazaAPI& api, std::function<void()> signedOut,
                                               PlazaSupportViewMemory memory, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_signedOut(std::move(signedOut)),
      m_memory(memory),
      m_calendarMonth(QDate::currentDate()),
      m_calendarDate(QDate::currentDate()) {
    // Each connection names this model as its context object, so Qt drops it together with the
    // model and the lambdas do not run on a destroyed one.
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] {
        emit tabChanged();  // the offered tabs follow the session's areas
        if (!m_board) recompute();
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("support."))) emit heldChanged();
    });
    // What any read tells of a held support write, this page's or another's (a second window on
    // the board, a page opened again): the held write may have been pressed here.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        if (reading.key.startsWith(QLatin1String("support."))) applyReading(reading);
    });
}

PlazaSupportBoardModel::~PlazaSupportBoardModel() = default;

// The index takes the locale when it is built, so a new locale needs a new index and then new
// rows. Before the first board there is nothing to rebuild, and applyBoard uses the stored locale
// later.
void PlazaSupportBoardModel::setLocale(const QLocale& locale) {
    m_locale = locale;
    if (m_board) {
        m_index = std::make_unique<PlazaSupportTaskIndex>(m_board->tasks, m_locale);
        ++m_indexStamp;
    }
    recompute();
}

// The lambda captures nothing and takes the task as a by-value parameter, which lives in the
// coroutine frame. A capture would belong to the closure, which is gone when spawn returns. QCoro
// tasks start at once, so the part before the first suspension has run by then.
void PlazaSupportBoardModel::spawn(QCoro::Task<void>&& task) {
    // The task catches everything itself; it runs to its end on its own.
    [](QCoro::Task<void> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

// ---- frame

QList<PlazaSupportSavedView> PlazaSupportBoardModel::savedViews() const {
    if (!m_board) return {};
    return m_board->views.value_or(QList<PlazaSupportSavedView>{});
}

QString PlazaSupportBoardModel::meID() const {
    // The board's own word comes first, and the session stands in until a board that names the
    // user has loaded; with neither, the id is empty.
    if (m_board && m_board->me) return m_board->me->id;
    if (const auto& s = m_api.session()) return s->id;
    return {};
}

bool PlazaSupportBoardModel::isAdmin() const {
    // A false from the board is final: the session is asked only when the board says nothing about
    // it.
    if (m_board && m_board->me && m_board->me->admin) return *m_board->me->admin;
    if (const auto& s = m_api.session()) return s->isAdmin();
    return false;
}

QStringList PlazaSupportBoardModel::tabButtons() const {
    QStringList out{"Work", "Posts", "Clients", "Recurring"};
    if (const auto& s = m_api.session()) {
        if (s->apps.contains(QStringLiteral("Website"))) out << QStringLiteral("Websites");
        if (s->apps.contains(QStringLiteral("Clients"))) out << QStringLiteral("Portals");
    }
    return out;
}

QString PlazaSupportBoardModel::headerTitle() const {
    if (m_tab == QLatin1String("Work")) return currentViewName();
    if (m_tab == QLatin1String("Portals")) return QStringLiteral("Client portals");
    return m_tab;
}

QString PlazaSupportBoardModel::headerSubtitle() const {
    if (m_tab == QLatin1String("Work")) return QStringLiteral("Client work and approvals in one place");
    if (m_tab == QLatin1String("Posts")) return QStringLiteral("Posts waiting for review");
    if (m_tab == QLatin1String("Recurring")) return QStringLiteral("Deliverables that schedule themselves");
    if (m_tab == QLatin1String("Websites")) return QStringLiteral("Sites we host and edit");
    if (m_tab == QLatin1String("Portals")) return QStringLiteral("Data sources, health, people and reports for each client");
    return QStringLiteral("Clients you can access");
}

QStringList PlazaSupportBoardModel::writableItemIDs() const {
    QStringList out;
    if (!m_board) return out;
    // Keeps the board's order and lists an id once, even when several writable clients share it.
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.writable && c.item_id && !out.contains(*c.item_id)) out << *c.item_id;
    return out;
}

void PlazaSupportBoardModel::setTab(const QString& tab) {
    // These three are screens of their own, so the request is passed on and the current tab and
    // selection stay as they are.
    if (tab == QLatin1String("Chat") || tab == QLatin1String("Work plan") || tab == QLatin1String("Market Scan")) {
        emit openScreen(tab);
        return;
    }
    if (tab == m_tab) return;
    m_tab = tab;
    emit tabChanged();
    // The selection goes with the old tab, and only then does the new tab's own load start. Posts
    // are read on each change to that tab, a client only when one was already chosen.
    setSelectedTask(std::nullopt);
    if (m_tab == QLatin1String("Posts")) spawn(loadPosts());
    if (m_tab == QLatin1String("Clients") && m_selectedClientKey) spawn(loadClient(m_selectedClientKey));
}

void PlazaSupportBoardModel::setError(const QString& text) {
    if (text == m_error) return;
    m_error = text;
    emit errorChanged();
}

void PlazaSupportBoardModel::setBusy(bool on) {
    if (on == m_busy) return;
    m_busy = on;
    emit busyChanged();
}

// The error must be set, since std::rethrow_exception does not accept a null pointer. Handlers are
// tried in order, so the specific types stand before std::exception, which would also take types
// derived from it.
QString PlazaSupportBoardModel::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        return e.description();
    } catch (const PlazaNetworkError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

void PlazaSupportBoardModel::handle(const std::exception_ptr& error) {
    // Signing out and cancellation put no text on the board: the first goes to the callback, the
    // second ends silently.
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    if (isCancellation(error)) return;
    setError(describe(error));
}

// ---- view

void PlazaSupportBoardModel::remember() {
    // Until applyBoard has restored the remembered view, the model holds plain defaults; storing
    // those would overwrite what launchSelection still has to read.
    if (m_restoredView) m_memory.remember(m_activeViewID, m_viewState);
}

void PlazaSupportBoardModel::setViewStateQuiet(const PlazaSupportViewState& state) {
    // Stores and recomputes without viewChanged, for a caller that changes the view id as well and
    // signals once for both. setViewState adds the test for equality and the signal.
    m_viewState = state;
    remember();
    recompute();
}

void PlazaSupportBoardModel::setViewState(const PlazaSupportViewState& state) {
    if (state == m_viewState) return;
    setViewStateQuiet(state);
    emit viewChanged();
}

std::optional<PlazaSupportSavedView> PlazaSupportBoardModel::activeSaved() const {
    for (const PlazaSupportSavedView& v : savedViews())
        if (v.id == m_activeViewID) return v;
    return std::nullopt;
}

PlazaSupportViewState PlazaSupportBoardModel::activeBaseState() const {
    return PlazaSupportViewSelection::baseState(m_activeViewID, savedViews()).value_or(PlazaSupportViewState::base());
}

QString PlazaSupportBoardModel::currentViewName() const {
    return PlazaSupportViewSelection::name(m_activeViewID, savedViews());
}

QString PlazaSupportBoardModel::currentViewSymbol() const {
    if (const auto saved = activeSaved()) return saved->shared ? QStringLiteral("person.2") : QStringLiteral("bookmark");
    if (const auto builtIn = PlazaSupportBuiltInView::named(m_activeViewID)) return builtIn->symbol;
    return QStringLiteral("square.stack.3d.up");
}

bool PlazaSupportBoardModel::isEditable(const PlazaSupportSavedView& view) const {
    // An explicit can_edit decides alone, whether true or false. Without it the owner may edit,
    // and an admin may edit shared views.
    if (view.can_edit) return *view.can_edit;
    return view.mine || (view.shared && isAdmin());
}

void PlazaSupportBoardModel::applyView(const QString& id) {
    // Opening the view that a read offered fulfils the offer, so it is taken down first.
    if (m_found && m_found->kind == Found::Kind::view && id == m_found->id) dismissFound();
    const auto base = PlazaSupportViewSelection::baseState(id, savedViews());
    // An id that resolves to no view becomes "everything", so the id and the state are a matching
    // pair when both are remembered.
    m_activeViewID = base ? id : QStringLiteral("everything");
    m_viewState = base.value_or(PlazaSupportViewState::base());
    remember();
    recompute();
    emit viewChanged();
    // The selection is cleared here because setTab, which also clears it, runs only when another
    // tab was shown.
    setSelectedTask(std::nullopt);
    if (m_tab != QLatin1String("Work")) setTab(QStringLiteral("Work"));
}

void PlazaSupportBoardModel::setDefaultView() {
    m_memory.setDefaultView(m_activeViewID);
    m_defaultViewID = m_activeViewID;
    emit viewChanged();
}

void PlazaSupportBoardModel::clearDefaultView() {
    m_memory.clearDefaultView();
    m_defaultViewID.reset();
    emit viewChanged();
}

QList<PlazaSupportFilterChip> PlazaSupportBoardModel::chips() const {
    if (!m_board) return {};
    return PlazaSupportFilterChips::of(m_viewState, *m_board, meID());
}

void PlazaSupportBoardModel::removeChip(const PlazaSupportFilterChip& chip) {
    PlazaSupportViewState s = m_viewState;
    s.removeChip(chip);
    setViewState(s);
}

void PlazaSupportBoardModel::clearFilters() {
    PlazaSupportViewState s = m_viewState;
    s.clearFilters();
    setViewState(s);
}

void PlazaSupportBoardModel::clearFiltersAndSearch() {
    // Each step signals only if it changes something. The state is copied again afterwards,
    // because a copy taken before clearFilters would bring the old filters back.
    clearFilters();
    PlazaSupportViewState s = m_viewState;
    s.query.clear();
    setViewState(s);
}

// ---- rows

void PlazaSupportBoardModel::recompute() {
    // Everything derived is emptied first, so a layout leaves nothing of the previous one behind,
    // and without a board the result is simply empty. The rows are positions in m_index, which is
    // why a rebuilt index must be followed by a recompute: old numbers could point at other tasks.
    m_visible.clear();
    m_groups.clear();
    m_meSections.clear();
    m_dayCounts.clear();
    m_noDateCount = 0;
    if (m_board && m_index) {
        const QString me = meID();
        m_visible = m_index->visible(m_viewState, m_board->today, me);
        const QString& layout = m_viewState.layout;
        if (layout == QLatin1String("me")) {
            // The sections come from the index without the view state or m_visible, so the view's
            // filters do not shape them.
            m_meSections = m_index->meSections(m_board->today, me, canApprove());
        } else if (layout == QLatin1String("calendar")) {
            for (const int i : std::as_const(m_visible)) {
                const QString& d = m_index->at(i).due_date;
                // Three visible tasks, one without a due date and two due on the same day, give a
                // no-date count of 1 and a count of 2 for that day.
                if (d.isEmpty()) ++m_noDateCount;
                else ++m_dayCounts[d];
            }
        } else if (layout != QLatin1String("board")) {
            // Reached for "list" and for a layout id not named above. For "board" only m_visible
            // is filled.
            m_groups = m_index->groups(m_visible, m_viewState.group, *m_board, m_board->today, me);
        }
    }
    emit rowsChanged();
}

QString PlazaSupportBoardModel::countText(int n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

bool PlazaSupportBoardModel::isLate(const PlazaSupportTask& t) const {
    // A text comparison, which is date order only for zero-padded dates with the year first, the
    // form calendarKey prints. A task due today is not late, and neither is one that is done.
    return m_board && !t.due_date.isEmpty() && t.due_date < m_board->today && t.status != kDone;
}

bool PlazaSupportBoardModel::showsPostsSection() const {
    return m_board && m_viewState.statuses.contains(QStringLiteral("Needs review")) && !m_board->posts.isEmpty();
}

// ---- selection

void PlazaSupportBoardModel::setSelectedTask(const std::optional<QString>& id) {
    // Selecting the shown task again does nothing, so its detail is not read anew. Clearing the
    // selection goes through loadTaskDetail as well, which drops the detail without a request.
    if (id == m_selectedTask) return;
    // The user opened the task a read found: the offer to open it has done its part.
    if (m_found && m_found->kind == Found::Kind::task && id == m_found->id) dismissFound();
    m_selectedTask = id;
    emit selectionChanged();
    spawn(loadTaskDetail(id));
}

std::optional<PlazaSupportTask> PlazaSupportBoardModel::task() const {
    if (!m_board || !m_selectedTask || !m_index) return std::nullopt;
    // The selected id can also belong to a post, or to a task gone from the last board; the index
    // then answers with a negative position and there is no task.
    const int i = m_index->indexOf(*m_selectedTask);
    if (i < 0) return std::nullopt;
    return m_index->at(i);
}

std::optional<PlazaSupportPost> PlazaSupportBoardModel::post() const {
    if (!m_board || !m_selectedTask) return std::nullopt;
    for (const PlazaSupportPost& p : m_board->posts)
        if (p.listID() == *m_selectedTask) return p;
    return std::nullopt;
}

bool PlazaSupportBoardModel::headerWritable(const PlazaSupportTask& t) const {
    if (!m_board) return false;
    // The first client with the task's key decides; a task whose client is not on the board counts
    // as not writable.
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.key == t.client_key) return c.writable;
    return false;
}

// Two cases lie behind a false headerWritable, and each gets its own text: the client is listed
// but may only be viewed, or it is not on the board at all.
QString PlazaSupportBoardModel::headerLockReason(const PlazaSupportTask& t) const {
    if (!m_board || headerWritable(t)) return {};
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.key == t.client_key)
            return QStringLiteral("Status and priority can't be changed: you can view the work of ") +
                   (c.name.isEmpty() ? QStringLiteral("this client") : c.name) + QStringLiteral(" but not change it.");
    return QStringLiteral("Status and priority can't be changed: this task's client is not one you can change.");
}

// ---- calendar

QList<QDate> PlazaSupportBoardModel::calendarDays() const {
    const QDate first(m_calendarMonth.year(), m_calendarMonth.month(), 1);
    if (!first.isValid()) return {};
    const int firstWeekday = int(QLocale().firstDayOfWeek());  // 1 = Monday ... 7 = Sunday
    // Days from the start of the first week to the first of the month. For a month beginning on
    // Wednesday (3), a Monday start (1) gives (3 - 1 + 7) % 7 = 2 and a Sunday start (7) gives (3
    // - 7 + 7) % 7 = 3. Adding 7 keeps the left side from going negative.
    const int leading = (first.dayOfWeek() - firstWeekday + 7) % 7;
    QList<QDate> out;
    out.reserve(42);
    // Six weeks hold any month: at most 6 leading days and 31 days make 37. The negative offsets
    // give the days before the first.
    for (int i = 0; i < 42; ++i) out.append(first.addDays(i - leading));
    return out;
}

QString PlazaSupportBoardModel::calendarKey(const QDate& date) {
    // calendarRows compares this text with the due dates, so the zero padding matters: day 5 of
    // month 3 has to end in "-03-05".
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

void PlazaSupportBoardModel::shiftCalendarMonth(int months) {
    // addMonths stops at the end of a shorter month, so one month on from 31 January is the last
    // day of February. Only the year and month of m_calendarMonth count for the grid, and the
    // chosen day becomes the first.
    const QDate moved = m_calendarMonth.addMonths(months);
    if (!moved.isValid()) return;
    m_calendarMonth = moved;
    const QDate first(moved.year(), moved.month(), 1);
    m_calendarDate = first.isValid() ? first : moved;
    m_calendarNoDate = false;
    emit calendarChanged();
}

void PlazaSupportBoardModel::calendarToday() {
    m_calendarMonth = m_calendarDate = QDate::currentDate();
    m_calendarNoDate = false;
    emit calendarChanged();
}

void PlazaSupportBoardModel::chooseCalendarDay(const QDate& day) {
    m_calendarDate = day;
    m_calendarNoDate = false;
    emit calendarChanged();
    setSelectedTask(std::nullopt);
}

void PlazaSupportBoardModel::chooseNoDueDate() {
    m_calendarNoDate = true;
    emit calendarChanged();
    setSelectedTask(std::nullopt);
}

QList<int> PlazaSupportBoardModel::calendarRows() const {
    QList<int> out;
    if (!m_index) return out;
    // With the no-date choice on, the key is empty and picks the tasks without a due date. Rows
    // come from m_visible, so the view's filters apply here too.
    const QString key = m_calendarNoDate ? QString() : calendarKey(m_calendarDate);
    for (const int i : m_visible)
        if (m_index->at(i).due_date == key) out.append(i);
    return out;
}

// ---- forms

std::optional<qint64> PlazaSupportBoardModel::minutesValue(const QString& text) {
    // The bounds are inclusive: 1 and 1440 pass, 0 and 1441 do not, and neither does text that
    // strictInteger refuses.
    const auto n = strictInteger(text);
    if (!n || *n < 1 || *n > 1440) return std::nullopt;
    return n;
}

std::optional<qint64> PlazaSupportBoardModel::recurringDaysValue(const QString& text) {
    const auto n = strictInteger(text);
    if (!n || *n < 1 || *n > 365) return std::nullopt;
    return n;
}

bool PlazaSupportBoardModel::isStrictDay(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    // The pattern settles the shape and QDate the calendar, so 30 February can have the right
    // shape and still fail. Printing the date back makes sure the parser read exactly the text
    // given.
    if (!pattern.match(text).hasMatch()) return false;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

bool PlazaSupportBoardModel::canAddRecurring() const {
    return !m_busy && !recurringClient.isEmpty() && !recurringTitle.trimmed().isEmpty() &&
           recurringDaysValue(recurringDays) && isStrictDay(recurringFirstDue);
}

void PlazaSupportBoardModel::chooseRecurringKind(const QString& kind) {
    // Choosing the same kind again keeps what was typed; choosing another replaces both title and
    // days with that kind's preset.
    if (kind == recurringKind) return;
    recurringKind = kind;
    if (kind == QLatin1String("social")) {
        recurringTitle = QStringLiteral("Social post");
        recurringDays = QStringLiteral("7");
    } else if (kind == QLatin1String("report")) {
        recurringTitle = QStringLiteral("Monthly report");
        recurringDays = QStringLiteral("30");
    } else {
        recurringTitle.clear();
        recurringDays = QStringLiteral("14");
    }
    emit formsChanged();
}

QString PlazaSupportBoardModel::firstWritableClient() const {
    if (!m_board) return {};
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.writable && !c.key.isEmpty()) return c.key;
    return {};
}

void PlazaSupportBoardModel::prepareRecurringForm() {
    recurringClient = firstWritableClient();
    recurringFirstDue = m_board ? m_board->today : QString();
}

void PlazaSupportBoardModel::prepareNewTask() {
    // The client is settled first because newTaskKey is made from title and client; with the
    // client still empty, the held create would be looked up under another key.
    if (newClient.isEmpty()) newClient = firstWritableClient();
    // A create of the typed title held since its answer was lost says so again when the sheet opens.
    const auto held = m_api.holds().held(newTaskKey());
    newTaskError = held ? held->notice : QString();
}

QString PlazaSupportBoardModel::newTaskKey() const { return PlazaSupportWrites::createTaskKey(newTitle.trimmed(), newClient); }

QString PlazaSupportBoardModel::newViewKey() const { return PlazaSupportWrites::createViewKey(saveViewName.trimmed()); }

QString PlazaSupportBoardModel::newRecurringKey() const {
    // The number is written back in its plain form, so "07" and "7" give the same key. Text that
    // is no number goes into the key as typed.
    const auto days = strictInteger(recurringDays);
    return PlazaSupportWrites::addRecurringKey(recurringClient, recurringTitle.trimmed(), recurringKind,
                                               days ? QString::number(*days) : recurringDays, recurringFirstDue);
}

void PlazaSupportBoardModel::forgetRecurringAdd(const QJsonObject& stopped) {
    // The board names a deliverable's client by its name: every client of that name.
    if (!m_board) return;
    // Without this, addRecurring would find the key still marked done and refuse to schedule the
    // same deliverable again after it was stopped.
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.name == stopped.value(QLatin1String("client")).toString())
            m_api.holds().forgetDone(PlazaSupportWrites::addRecurringKey(
                c.key, stopped.value(QLatin1String("title")).toString().trimmed(), stopped.value(QLatin1String("kind")).toString(),
                QString::number(stopped.value(QLatin1String("every_days")).toInteger()),
                stopped.value(QLatin1String("next_due")).toString()));
}

QString PlazaSupportBoardModel::newSubtaskKey(const QString& parentID) const {
    return PlazaSupportWrites::addSubtaskKey(parentID, subtaskTitle.trimmed());
}

void PlazaSupportBoardModel::prepareCreateSheet() {
    // The name starts empty; a new view held since its answer was lost (its notice names it)
    // says so again.
    const QStringList held = m_api.holds().noticesUnder(QStringLiteral("support.view.create/"));
    // Several creates may be held under different names; the sheet shows the first notice only.
    viewSheetError = held.isEmpty() ? QString() : held.first();
    saveViewName.clear();
    saveViewShared = false;
}

void PlazaSupportBoardModel::prepareRenameSheet(const PlazaSupportSavedView& view) {
    // A held change is looked up by the view's id, so its notice appears whatever name had been
    // typed.
    const auto held = m_api.holds().held(heldKey(QStringLiteral("view"), view.id));
    viewSheetError = held ? held->notice : QString();
    saveViewName = view.name;
    saveViewShared = view.shared;
}

int PlazaSupportBoardModel::nameLength(const QString& name) { return int(plazaGraphemeCount(name.trimmed())); }

// ---- posts

QList<PlazaReviewPost> PlazaSupportBoardModel::reviewPosts() const {
    QList<PlazaReviewPost> out;
    if (!m_postsFeed) return out;
    // Posts in another state remain in m_postsFeed but cannot be selected or decided, because
    // selectedReviewPost and decide both look here.
    for (const PlazaReviewPost& p : m_postsFeed->posts)
        if (p.status == QLatin1String("review") || p.status == QLatin1String("failed")) out.append(p);
    return out;
}

void PlazaSupportBoardModel::setSelectedPostID(const std::optional<QString>& id) {
    if (id == m_selectedPostID) return;
    m_selectedPostID = id;
    emit postsChanged();
}

std::optional<PlazaReviewPost> PlazaSupportBoardModel::selectedReviewPost() const {
    if (!m_selectedPostID) return std::nullopt;
    for (const PlazaReviewPost& p : reviewPosts())
        if (p.listID() == *m_selectedPostID) return p;
    return std::nullopt;
}

bool PlazaSupportBoardModel::isRead(const PlazaReviewPost& post) const {
    return post.opened.value_or(false) || m_openedPostIDs.contains(post.listID());
}

void PlazaSupportBoardModel::dismissPostNotice() {
    m_postNotice.clear();
    emit postsChanged();
}

// ---- clients

void PlazaSupportBoardModel::setSelectedClientKey(const std::optional<QString>& key) {
    if (key == m_selectedClientKey) return;
    m_selectedClientKey = key;
    // The previous client's detail stays in m_clientDetail until the new reply replaces it, so
    // code that uses the detail compares its key first.
    emit clientChanged();
    spawn(loadClient(key));
}

int PlazaSupportBoardModel::openTaskCount(const QString& clientKey) const {
    if (!m_board) return 0;
    int n = 0;
    for (const PlazaSupportTask& t : m_board->tasks)
        if (t.client_key == clientKey && t.status != kDone) ++n;
    return n;
}

// ---- writes whose answer was lost

void PlazaSupportBoardModel::offer(Found found) {
    m_found = std::move(found);
    emit foundChanged();
}

void PlazaSupportBoardModel::dismissFound() {
    if (!m_found) return;
    m_found.reset();
    emit foundChanged();
}

void PlazaSupportBoardModel::openFound() {
    if (!m_found) return;
    // Copied before dismissFound, which empties m_found.
    const Found found = *m_found;
    dismissFound();
    if (found.kind == Found::Kind::view) {
        applyView(found.id);  // shows the Work tab
        return;
    }
    // The tab comes first: setTab clears the selection, and a task selected before it would be
    // lost.
    if (m_tab != QLatin1String("Work")) setTab(QStringLiteral("Work"));
    setSelectedTask(found.id);
}

bool PlazaSupportBoardModel::isHeld(const QString& key) const { return m_api.holds().isHeld(key); }

void PlazaSupportBoardModel::say(const QString& text, QString* sheetError) {
    // A write made from a sheet reports in that sheet's own line, which formsChanged announces;
    // the rest goes to the board's error line.
    if (sheetError) {
        *sheetError = text;
        emit formsChanged();
    } else {
        setError(text);
    }
}

bool PlazaSupportBoardModel::clearIfSent(QString& field, const QString& sent) {
    // Clears the field only while it still holds what was sent, outer whitespace aside. With "Fix
    // logo" sent, "Fix logo " is cleared and "Fix logo 2", typed meanwhile, stays. The result
    // tells the caller whether to signal.
    if (field.trimmed() != sent.trimmed()) return false;
    field.clear();
    return true;
}

// Runs for each settled support write, including one pressed in another window, so it mostly
// changes what still matches that write: an error line equal to its notice, or a field with the
// text it sent.
void PlazaSupportBoardModel::applyReading(const PlazaWriteReading& reading) {
    const PlazaWrite& write = reading.write;
    const QString& key = reading.key;
    const auto sent = [&write](const char* field) { return write.match.value(QLatin1String(field)).toString(); };
    bool forms = false;
    if (key.startsWith(QLatin1String("support.post.decide/"))) {
        // A decision the read found is told where a decision that answered is: the notice above
        // the list; one that did not happen where its notice stood.
        if (reading.happened) {
            if (m_selectedPostID == write.record) m_selectedPostID.reset();
            m_postNotice = reading.text;
            emit postsChanged();
            if (m_error == write.notice) setError(QString());
        } else if (m_error == write.notice || m_error.isEmpty()) {
            // An empty error line is written too, since a successful loadPosts clears the line
            // before it settles the holds.
            setError(reading.text);
        }
        emit writeSettled(key, reading.happened);
        return;
    }
    // The notice gives way to what the read showed, where the notice stood.
    bool inSheet = false;
    // Both sheet lines are tried, because the write may have been made in the task sheet or in the
    // view sheet. The empty test matters: a write without a notice would otherwise match an empty
    // line.
    for (QString* line : {&newTaskError, &viewSheetError})
        if (!write.notice.isEmpty() && *line == write.notice) {
            *line = reading.text;
            forms = inSheet = true;
        }
    // applyBoard clears the error line before settleBoardHolds runs, so the notice may be gone
    // already, and an empty line is taken as its place. If a sheet showed the notice, an empty
    // error line is left empty.
    if (m_error == write.notice || (m_error.isEmpty() && !inSheet)) setError(reading.text);
    if (reading.happened) {
        // The write went through: its fields let go of what it sent (and only of that).
        if (key.startsWith(QLatin1String("support.time.log/"))) {
            // Compared with the text as typed, not with the parsed minutes, and cleared only if
            // both fields still match; one changed field keeps the pair.
            if (manualMinutes == write.detail.value(QStringLiteral("typed")).toString() &&
                timeNote == write.detail.value(QStringLiteral("note")).toString()) {
                manualMinutes.clear();
                timeNote.clear();
                forms = true;
            }
        } else if (key.startsWith(QLatin1String("support.comment/"))) {
            // commentOnTask sends from supportComment and saveTaskComment from taskComment, and
            // both build their write with PlazaSupportWrites::comment, so both fields are tried.
            forms |= clearIfSent(supportComment, sent("body"));
            if (clearIfSent(taskComment, sent("body"))) {
                commentTaskID.reset();
                forms = true;
            }
        } else if (key.startsWith(QLatin1String("support.subtask.create/"))) {
            forms |= clearIfSent(subtaskTitle, sent("title"));
        } else if (key.startsWith(QLatin1String("support.note/"))) {
            forms |= clearIfSent(clientNote, sent("text"));
        } else if (key.startsWith(QLatin1String("support.post.read/"))) {
            // Makes isRead true for the post, the same as an answered markRead does.
            m_openedPostIDs.insert(write.record);
            emit postsChanged();
        } else if (key.startsWith(QLatin1String("support.recurring.stop/"))) {
            forgetRecurringAdd(write.detail);
        }
    }
    if (forms) emit formsChanged();
    if (reading.happened && !reading.id.isEmpty()) {
        // A record made by a create whose answer was lost, shown by the read: offered, never
        // opened over what the user is on now (another task, filters being changed).
        if (key.startsWith(QLatin1String("support.task.create/"))) {
            if (clearIfSent(newTitle, sent("title"))) emit formsChanged();
            offer(Found{Found::Kind::task, reading.id, QStringLiteral("“") + sent("title") + QStringLiteral("” was created.")});
        } else if (key.startsWith(QLatin1String("support.view.create/"))) {
            if (clearIfSent(saveViewName, sent("name"))) emit formsChanged();
            offer(Found{Found::Kind::view, reading.id, QStringLiteral("The view “") + sent("name") + QStringLiteral("” was saved.")});
        }
    }
    // Emitted last, so a listener finds the fields, messages and offers already in their new
    // state.
    emit writeSettled(key, reading.happened);
}

void PlazaSupportBoardModel::reportLanding(PlazaWriteFlight::Landing landing, const std::exception_ptr& error,
                                           const PlazaWrite& write, QString* sheetError) {
    // Done and cancelled say nothing, so callers may pass those landings through here too. An
    // unclear one shows the notice prepared with the write, because it is not known whether the
    // service carried the write out.
    switch (landing) {
    case PlazaWriteFlight::Landing::signedOut:
        if (m_signedOut) m_signedOut();
        return;
    case PlazaWriteFlight::Landing::cancelled:
    case PlazaWriteFlight::Landing::done: return;
    case PlazaWriteFlight::Landing::unclear: say(write.notice, sheetError); return;
    case PlazaWriteFlight::Landing::refused: say(describe(error), sheetError); return;
    }
}

void PlazaSupportBoardModel::settleBoardHolds(const PlazaSupportBoard& board, quint64 stamp) {
    // What each read tells reaches every page through PlazaWriteHolds::settled (applyReading).
    PlazaWriteHolds& holds = m_api.holds();
    // With nothing held there is nothing to settle, and the lists below need not be built.
    if (holds.heldUnder(QStringLiteral("support.")).isEmpty()) return;
    holds.read(PlazaSupportLists::tasks(), stamp, plazaSeenAll(board.tasks));
    // The parents of held subtasks (a parent once, however many of its subtasks are held).
    QStringList parents;
    for (const QString& key : holds.heldUnder(QStringLiteral("support.subtask.create/")))
        if (const auto hold = holds.held(key); hold && !hold->write.record.isEmpty() && !parents.contains(hold->write.record))
            parents.append(hold->write.record);
    for (const QString& parent : parents)
        holds.read(PlazaSupportLists::subtasks(parent), stamp, PlazaSupportLists::subtasksOf(board.tasks, parent));
    // An absent list is skipped, not read as empty: its absence says nothing about whether a
    // record exists.
    if (board.views) holds.read(PlazaSupportLists::views(), stamp, plazaSeenAll(*board.views));
    if (board.recurring) plazaReadList(holds, PlazaSupportLists::recurring(), stamp, *board.recurring);
}

void PlazaSupportBoardModel::settleDetailHolds(const PlazaSupportTaskDetail& detail, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    plazaReadList(holds, PlazaSupportLists::times(detail.id), stamp, detail.time);
    // The timer is a single value, so timerOf turns it into the form a read takes, and only when a
    // hold waits for it.
    if (holds.holdsOn(PlazaSupportLists::timer(detail.id)))
        holds.read(PlazaSupportLists::timer(detail.id), stamp, PlazaSupportLists::timerOf(detail));
    plazaReadList(holds, PlazaSupportLists::files(detail.id), stamp, detail.file_list);
    plazaReadList(holds, PlazaSupportLists::comments(detail.id), stamp, detail.comment_list);
    plazaReadList(holds, PlazaSupportLists::subtasks(detail.id), stamp, detail.subtask_list);
}

void PlazaSupportBoardModel::settleClientHolds(const PlazaSupportClientDetail& detail, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    plazaReadList(holds, PlazaSupportLists::notes(detail.client.key), stamp, detail.activity);
    // These comments answer the same holds as those of a task detail, since both use the list name
    // comments(id). A comment sent from either place can be settled by either read.
    for (const PlazaSupportClientTask& t : detail.tasks) plazaReadList(holds, PlazaSupportLists::comments(t.id), stamp, t.comments);
}

void PlazaSupportBoardModel::settlePostHolds(const PlazaPostsFeed& feed, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    if (holds.holdsOn(PlazaSupportLists::posts())) holds.read(PlazaSupportLists::posts(), stamp, plazaSeenAll(feed.posts));
    if (holds.holdsOn(PlazaSupportLists::review())) holds.read(PlazaSupportLists::review(), stamp, PlazaSupportLists::reviewOf(feed));
}

// Gives the state before a write, so that a later read can tell a new record from the ones already
// there. The shown detail serves without a request; otherwise the task is read, and that read
// settles held writes but is not put on screen. A failure is reported here, so callers only end
// their busy state.
QCoro::Task<std::optional<PlazaSupportTaskDetail>> PlazaSupportBoardModel::detailBefore(QString taskID) {
    // A copy: the task's promise moves from a returned lvalue (QCoro takes it as U&&).
    if (m_detail && m_detail->id == taskID) co_return std::optional<PlazaSupportTaskDetail>(*m_detail);
    QPointer<PlazaSupportBoardModel> self(this);
    // Taken before the request goes out, so the holds learn when the read began, not when its
    // answer came.
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportTask(m_api, taskID));
    if (!self) co_return std::nullopt;
    if (!reply) {
        handle(error);
        co_return std::nullopt;
    }
    settleDetailHolds(*reply, stamp);
    co_return reply;
}

// Works as detailBefore does, for a client's record. The key is a by-value parameter, because the
// caller's string may change or go while the request is out.
QCoro::Task<std::optional<PlazaSupportClientDetail>> PlazaSupportBoardModel::clientBefore(QString clientKey) {
    if (m_clientDetail && m_clientDetail->client.key == clientKey) co_return std::optional<PlazaSupportClientDetail>(*m_clientDetail);
    QPointer<PlazaSupportBoardModel> self(this);
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportClient(m_api, clientKey));
    if (!self) co_return std::nullopt;
    if (!reply) {
        handle(error);
        co_return std::nullopt;
    }
    settleClientHolds(*reply, stamp);
    co_return reply;
}

// ---- loads

void PlazaSupportBoardModel::showBoard(PlazaSupportBoard board) {
    // Takes a new number, so a load already on its way counts as older and does not replace this
    // board when it answers.
    ++m_boardGeneration;
    applyBoard(std::move(board));
}

void PlazaSupportBoardModel::applyBoard(PlazaSupportBoard reply) {
    m_board = std::move(reply);
    // The index is built from the tasks of the board just stored, so m_board has to be assigned
    // first; m_indexStamp moves with each new index.
    m_index = std::make_unique<PlazaSupportTaskIndex>(m_board->tasks, m_locale);
    ++m_indexStamp;
    const QList<PlazaSupportSavedView> views = savedViews();
    bool viewMoved = false;
    // Only the first board restores the remembered view, because the ids of saved views cannot be
    // resolved before the views are known. Later boards keep the working state, with the filters
    // the user changed, unless the active view has gone.
    if (!m_restoredView) {
        const auto selection = m_memory.launchSelection(views);
        viewMoved = selection.id != m_activeViewID || selection.state != m_viewState;
        m_activeViewID = selection.id;
        m_viewState = selection.state;
        m_defaultViewID = m_memory.defaultView();
        // Set before remember() below, which does nothing while this is false.
        m_restoredView = true;
    } else if (!PlazaSupportViewSelection::baseState(m_activeViewID, views)) {
        m_activeViewID = QStringLiteral("everything");
        m_viewState = PlazaSupportViewState::base();
        viewMoved = true;
    }
    if (viewMoved) remember();
    recompute();
    emit boardChanged();
    emit viewChanged();
    // A board that was applied clears the error line, so a message that has to outlast a load is
    // set after it, as update() does.
    setError(QString());
}

QCoro::Task<void> PlazaSupportBoardModel::load() {
    QPointer<PlazaSupportBoardModel> self(this);
    // With loads 5 and 6 under way, reply 5 finds the counter at 6 and is left off the screen,
    // whichever of the two arrives first.
    const quint64 generation = ++m_boardGeneration;
    const quint64 stamp = m_api.holds().readStarted();
    // A counter, not a flag: with two loads running, the end of the first must not pass for the
    // end of both.
    ++m_boardLoads;
    auto [reply, error] = co_await plazaSettle(supportBoard(m_api));
    if (!self) co_return;
    --m_boardLoads;
    // The newest request wins: an older reply (success or failure) changes nothing on screen;
    // what it shows of held writes still counts.
    if (reply) {
        // Copied because applyBoard takes the reply over. The holds are settled last because
        // applyBoard clears the error line, which a reading may fill.
        const PlazaSupportBoard board = *reply;
        if (generation == m_boardGeneration) applyBoard(std::move(*reply));
        settleBoardHolds(board, stamp);
    } else if (generation == m_boardGeneration) {
        handle(error);
    }
    // On the Posts tab the feed is refreshed as part of the load, even if the board's own request
    // failed.
    if (m_tab == QLatin1String("Posts")) co_await loadPosts();
}

QCoro::Task<void> PlazaSupportBoardModel::start(QString initialTab) {
    QPointer<PlazaSupportBoardModel> self(this);
    // An argument that starts with "view:" names no tab and opens Work, as an empty one does.
    setTab(initialTab.startsWith(QLatin1String("view:")) || initialTab.isEmpty() ? QStringLiteral("Work") : initialTab);
    if (!self) co_return;
    co_await load();
}

QCoro::Task<void> PlazaSupportBoardModel::loadPosts() {
    QPointer<PlazaSupportBoardModel> self(this);
    const quint64 generation = ++m_postsGeneration;
    const quint64 stamp = m_api.holds().readStarted();
    ++m_postLoads;
    emit postsChanged();
    auto [reply, error] = co_await plazaSettle(::postsFeed(m_api));
    if (!self) co_return;
    --m_postLoads;
    if (reply) {
        const PlazaPostsFeed feed = *reply;
        if (generation == m_postsGeneration) {
            m_postsFeed = std::move(*reply);
            // The new feed may have moved the selected post out of review; its selection goes
            // then, since selectedReviewPost no longer finds it.
            if (m_selectedPostID && !selectedReviewPost()) m_selectedPostID.reset();
            setError(QString());
        }
        settlePostHolds(feed, stamp);
    } else if (generation == m_postsGeneration) {
        handle(error);
    }
    emit postsChanged();
}

QCoro::Task<void> PlazaSupportBoardModel::loadTaskDetail(std::optional<QString> id) {
    QPointer<PlazaSupportBoardModel> self(this);
    // A reload for a task no longer shown (an action's reload ending after the user picked
    // another task) changes nothing: the shown task's own load stands.
    if (id != m_selectedTask) co_return;
    const quint64 generation = ++m_detailGeneration;
    // Another task's detail goes at once; the shown task's stays until its new one replaces it,
    // so a reload after a write keeps the pane, its scroll position and what is typed in it.
    if (m_detail && (!id || m_detail->id != *id)) {
        m_detail.reset();
        emit detailChanged();
    }
    // A selected post has no entry in the task index, so it ends here without a request. For the
    // same reason a reload takes the board first and the detail second.
    if (!id || !m_board || !m_index || m_index->indexOf(*id) < 0) {
        if (m_detail) {
            m_detail.reset();
            emit detailChanged();
        }
        co_return;
    }
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportTask(m_api, *id));
    if (!self) co_return;
    if (!reply) {
        // An older request that failed says nothing, because a newer one has taken over the pane.
        if (generation == m_detailGeneration) handle(error);
        co_return;
    }
    const PlazaSupportTaskDetail detail = *reply;
    if (generation == m_detailGeneration && m_selectedTask == id) {
        m_detail = std::move(*reply);
        emit detailChanged();
    }
    // What it shows of the task's held writes counts even when another task is shown now.
    settleDetailHolds(detail, stamp);
}

QCoro::Task<void> PlazaSupportBoardModel::loadClient(std::optional<QString> key) {
    QPointer<PlazaSupportBoardModel> self(this);
    // A reload for a client no longer shown changes nothing: the shown client's own load stands.
    if (key != m_selectedClientKey) co_return;
    // Raised before the exit for an empty key, so a request still out for the earlier client is
    // not shown when it answers.
    const quint64 generation = ++m_clientGeneration;
    if (!key) {
        m_clientDetail.reset();
        emit clientChanged();
        co_return;
    }
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportClient(m_api, *key));
    if (!self) co_return;
    if (!reply) {
        if (generation == m_clientGeneration) handle(error);
        co_return;
    }
    const PlazaSupportClientDetail detail = *reply;
    if (generation == m_clientGeneration && m_selectedClientKey == key) {
        m_clientDetail = std::move(*reply);
        setError(QString());
        emit clientChanged();
    }
    settleClientHolds(detail, stamp);
}

// ---- actions

QCoro::Task<void> PlazaSupportBoardModel::reloadBoardAndTask(QString taskID) {
    QPointer<PlazaSupportBoardModel> self(this);
    co_await load();
    if (!self) co_return;
    co_await loadTaskDetail(taskID);
}

QCoro::Task<bool> PlazaSupportBoardModel::createTask() {
    if (m_busy || !m_board) co_return false;
    const QString title = newTitle.trimmed();
    const QString client = newClient;
    if (title.isEmpty()) co_return false;
    // The ids on the board now go with the write. If the answer is lost, a task of this title
    // whose id is not among them can be taken for the one this press made.
    const PlazaWrite write = PlazaSupportWrites::createTask(title, client, plazaIdsOf(m_board->tasks));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        say(flight.refusal(), &newTaskError);
        co_return false;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    newTaskError.clear();
    emit formsChanged();
    auto [created, error] = co_await plazaSettle(createSupportTask(m_api, title, client));
    // Landed before the test of self: the holds are shared with other pages and have to learn the
    // outcome even when this model is gone.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return false;
    if (landing != PlazaWriteFlight::Landing::done) {
        reportLanding(landing, error, write, &newTaskError);
        if (landing == PlazaWriteFlight::Landing::unclear) {
            // The board read that shows whether the task came; the sheet stays with its notice.
            co_await load();
            if (!self) co_return false;
        }
        setBusy(false);
        co_return false;
    }
    clearIfSent(newTitle, title);
    emit formsChanged();
    // Loaded before the selection, because loadTaskDetail reads only tasks that are in the index.
    co_await load();
    // The task exists by now, so the answer is true even though the model is gone.
    if (!self) co_return true;
    setSelectedTask(created->id);
    setBusy(false);
    co_return true;
}

QCoro::Task<void> PlazaSupportBoardModel::update(PlazaSupportTask task, QString field, QString value) {
    if (m_busy) co_return;
    const PlazaWrite write = PlazaSupportWrites::updateTask(task, field, value);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(updateSupportTask(m_api, task, field, value));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    // The task the change was for is the one shown (a subtask: its parent is).
    const auto shown = [this, &task] {
        return m_selectedTask == task.id || (task.parent_id && m_selectedTask == *task.parent_id);
    };
    if (landing == PlazaWriteFlight::Landing::done) {
        setError(QString());
        co_await load();
        if (!self) co_return;
        // Reads the detail of whatever is selected now, which need not be the changed task.
        co_await loadTaskDetail(m_selectedTask);
        if (!self) co_return;
    } else if (landing == PlazaWriteFlight::Landing::signedOut) {
        if (m_signedOut) m_signedOut();
    } else if (landing != PlazaWriteFlight::Landing::cancelled) {
        // The board shows the service's current values before the message does.
        const bool unclear = landing == PlazaWriteFlight::Landing::unclear;
        // Built now but set after the load, because a successful load clears the error line.
        QString message = unclear ? write.notice : describe(error);
        co_await load();
        if (!self) co_return;
        // The load may have settled the write. The notice of a lost answer then no longer applies,
        // so the text points to the values now shown.
        if (unclear && !isHeld(write.key))
            message = QStringLiteral("The answer from Quill Plaza was lost. The task shows what Quill Plaza holds now.");
        // Reported on its own task when another one is shown now.
        if (!shown()) message = QStringLiteral("“") + task.title + QStringLiteral("”: ") + message;
        setError(message);
        if (shown()) co_await loadTaskDetail(m_selectedTask);
        if (!self) co_return;
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::addSubtask(PlazaSupportTask parent) {
    const QString title = subtaskTitle.trimmed();
    if (m_busy || title.isEmpty() || !m_board) co_return;
    // A placeholder under the subtask's key. It sends nothing itself, but a second press is
    // refused while the present subtasks are still being read.
    PlazaWriteFlight reading(m_api.holds(), PlazaWrite::harmless(PlazaSupportWrites::addSubtaskKey(parent.id, title)));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    // A new subtask of this title under the parent, among its subtasks as the press saw them: the
    // parent's detail (the list the user looks at, read again when another task is shown) and the
    // board's, which may be older or newer than the detail.
    const std::optional<PlazaSupportTaskDetail> before = co_await detailBefore(parent.id);
    if (!self) co_return;
    if (!before || !m_board) {
        setBusy(false);
        co_return;
    }
    // The union of both lists: with a and b in the detail and b and c on the board, seen is a, b,
    // c. An id missing here could later pass for the new subtask.
    QStringList seen = plazaIdsOf(before->subtask_list);
    for (const QString& id : PlazaWriteHolds::idsOf(PlazaSupportLists::subtasksOf(m_board->tasks, parent.id)))
        if (!seen.contains(id)) seen.append(id);
    const PlazaWrite write = PlazaSupportWrites::addSubtask(parent.id, title, seen);
    // The placeholder ends without an error before the write asks for its own flight, which can
    // still be refused. There is no co_await between the two, so the coroutine does not yield in
    // the gap.
    reading.land({});
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(createSupportSubtask(m_api, title, parent));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        if (clearIfSent(subtaskTitle, title)) emit formsChanged();
        co_await reloadBoardAndTask(parent.id);
    } else {
        reportLanding(landing, error, write);
        if (landing == PlazaWriteFlight::Landing::unclear) co_await reloadBoardAndTask(parent.id);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::attachFile(PlazaSupportTask task, QString path) {
    if (m_busy) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    static const QString tooLarge = QStringLiteral("Choose a file up to 5 MB.");
    // The size first: an empty or oversized file is refused before anything is read.
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(QStringLiteral("The file could not be read."));
        co_return;
    }
    if (info.size() <= 0 || info.size() > kPlazaSupportFileMaxBytes) {
        setError(tooLarge);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(file.errorString());
        co_return;
    }
    // One byte more than allowed is asked for, so a file that grew after the size check shows
    // itself: a read that returns the limit plus one is refused.
    const QByteArray bytes = file.read(kPlazaSupportFileMaxBytes + 1);
    file.close();
    if (bytes.isEmpty() || bytes.size() > kPlazaSupportFileMaxBytes) {
        setError(tooLarge);
        co_return;
    }
    PlazaWriteHolds& holds = m_api.holds();
    const QString name = info.fileName();
    const QString key = PlazaSupportWrites::attachFileKey(task.id, name, bytes);
    // These bytes went through already (an answer, or a read that found them): the same upload
    // again would only copy the file. Other bytes under the name are a new version, and go.
    if (holds.isDone(key)) {
        setError(QStringLiteral("This file is already attached to the task."));
        co_return;
    }
    // While an upload of this name is held, a read could not tell it from a new version of the
    // same size: the held one is settled first.
    if (const QStringList held = holds.noticesUnder(PlazaSupportWrites::attachFilePrefix(task.id, name)); !held.isEmpty()) {
        setError(held.first());
        co_return;
    }
    PlazaWriteFlight reading(holds, PlazaWrite::harmless(key));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    setBusy(true);
    const std::optional<PlazaSupportTaskDetail> before = co_await detailBefore(task.id);
    if (!self) co_return;
    if (!before) {
        setBusy(false);
        co_return;
    }
    // A new file of this name and size, among the task's files as the press saw them (an older
    // version there is not the upload).
    const PlazaWrite write = PlazaSupportWrites::attachFile(task.id, name, bytes, plazaIdsOf(before->file_list));
    reading.land({});
    PlazaWriteFlight flight(holds, write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(attachSupportFile(m_api, task.id, name, bytes));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    reportLanding(landing, error, write);
    if (landing == PlazaWriteFlight::Landing::done || landing == PlazaWriteFlight::Landing::unclear) co_await loadTaskDetail(task.id);
    if (!self) co_return;
    setBusy(false);
}

// Runs without the busy flag, so it can go on beside a write. On failure the error is reported and
// the result is empty.
QCoro::Task<std::optional<QByteArray>> PlazaSupportBoardModel::downloadFile(PlazaSupportFile file) {
    QPointer<PlazaSupportBoardModel> self(this);
    auto [bytes, error] = co_await plazaSettle(downloadSupportFile(m_api, file.id));
    if (!self) co_return std::nullopt;
    if (error) handle(error);
    co_return bytes;
}

// A stop is dropped only when the shown detail is this task's; for another task it is sent, since
// the timer there is not known here. After an unclear landing the reload is also what can settle
// the write.
QCoro::Task<void> PlazaSupportBoardModel::changeTimer(PlazaSupportTask task, QString action) {
    if (m_busy) co_return;
    // A stop with no timer of the user's own shown on the task has nothing to stop (it already
    // went, say, with a press whose answer a read then showed).
    if (action == QLatin1String("stop") && m_detail && m_detail->id == task.id && !(m_detail->timer && m_detail->timer->mine))
        co_return;
    const PlazaWrite write = PlazaSupportWrites::changeTimer(task.id, action);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(trackSupportTime(m_api, task.id, action));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    reportLanding(landing, error, write);
    if (landing == PlazaWriteFlight::Landing::done || landing == PlazaWriteFlight::Landing::unclear)
        co_await reloadBoardAndTask(task.id);
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::logTime(PlazaSupportTask task) {
    if (m_busy) co_return;
    const auto minutes = minutesValue(manualMinutes);
    if (!minutes) co_return;
    // Both fields are copied before the first suspension. The user may type on while the request
    // is out, and the text as typed, not the parsed number, is what the field is compared with
    // afterwards.
    const QString sentMinutes = manualMinutes;
    const QString note = timeNote;
    // On its way from the press: a second press, or another screen, is refused while the
    // entries are read.
    PlazaWriteFlight reading(m_api.holds(), PlazaWrite::harmless(heldKey(QStringLiteral("time.log"), task.id)));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::optional<PlazaSupportTaskDetail> before = co_await detailBefore(task.id);
    if (!self) co_return;
    if (!before) {
        setBusy(false);
        co_return;
    }
    // A new entry of these minutes and this note, among the task's entries as the press saw them.
    const PlazaWrite write = PlazaSupportWrites::logTime(task.id, *minutes, note, sentMinutes, plazaIdsOf(before->time));
    reading.land({});
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(logSupportTime(m_api, task.id, *minutes, note));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Only what was sent goes: a field changed meanwhile keeps its text.
        if (manualMinutes == sentMinutes && timeNote == note) {
            manualMinutes.clear();
            timeNote.clear();
            emit formsChanged();
        }
        co_await reloadBoardAndTask(task.id);
    } else {
        reportLanding(landing, error, write);
        // The read that shows whether an unclear log happened.
        if (landing == PlazaWriteFlight::Landing::unclear) co_await loadTaskDetail(task.id);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::commentOnTask(PlazaSupportTask task) {
    // The trimmed copy is what is sent and what clearIfSent compares, so text typed during the
    // request survives.
    const QString body = supportComment.trimmed();
    if (m_busy || body.isEmpty()) co_return;
    // Keyed by the task and not by the text, so a different comment on the same task has to wait
    // as well while the list is read.
    PlazaWriteFlight reading(m_api.holds(), PlazaWrite::harmless(heldKey(QStringLiteral("comment"), task.id)));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::optional<PlazaSupportTaskDetail> before = co_await detailBefore(task.id);
    if (!self) co_return;
    if (!before) {
        setBusy(false);
        co_return;
    }
    // A new comment of this text, among the task's comments as the press saw them.
    const PlazaWrite write = PlazaSupportWrites::comment(task.id, body, plazaIdsOf(before->comment_list));
    reading.land({});
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(addSupportTaskComment(m_api, task.id, body));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        if (clearIfSent(supportComment, body)) emit formsChanged();
        co_await loadTaskDetail(task.id);
    } else {
        reportLanding(landing, error, write);
        if (landing == PlazaWriteFlight::Landing::unclear) co_await loadTaskDetail(task.id);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<bool> PlazaSupportBoardModel::saveView(std::optional<PlazaSupportSavedView> rename) {
    if (m_busy) co_return false;
    const QString name = saveViewName.trimmed();
    // A count of 60 passes and 61 does not, taken after trimming.
    if (name.isEmpty() || nameLength(name) > 60) co_return false;
    // An admin's choice in the sheet counts. Anyone else keeps the flag of the view being renamed,
    // and a new view of theirs is not shared.
    const bool shared = rename ? (isAdmin() ? saveViewShared : rename->shared) : (isAdmin() && saveViewShared);
    const PlazaWrite write = rename ? PlazaSupportWrites::renameView(rename->id, name, shared)
                                    : PlazaSupportWrites::createView(name, shared, plazaIdsOf(savedViews()));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        say(flight.refusal(), &viewSheetError);
        co_return false;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    // Kept to send and to compare with later: m_viewState may change during the awaits below.
    const PlazaSupportViewState sentState = m_viewState;
    std::exception_ptr error;
    std::optional<PlazaSupportSavedView> stored;
    // C++ allows no co_await inside a handler, so the error is only kept there and dealt with
    // after the block. A rename sends name and sharing, not the working state.
    try {
        if (rename) stored.emplace(co_await renameSupportView(m_api, rename->id, name, shared));
        else stored.emplace(co_await saveSupportView(m_api, std::nullopt, name, sentState.payload(), shared));
    } catch (...) {
        error = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return false;
    if (landing != PlazaWriteFlight::Landing::done) {
        reportLanding(landing, error, write, &viewSheetError);
        if (landing == PlazaWriteFlight::Landing::unclear) {
            co_await load();
            if (!self) co_return false;
        }
        setBusy(false);
        co_return false;
    }
    clearIfSent(saveViewName, name);
    emit formsChanged();
    // Loaded before the new id becomes active. applyBoard puts an active id that it cannot find
    // back to "everything", so an id set before the board lists the view could be lost.
    co_await load();
    if (!self) co_return true;
    if (!rename) {
        // The new view is the active one; the working state becomes what the service stored,
        // unless the user changed it while the save ran (then it stays, shown as modified).
        m_activeViewID = stored->id;
        // Even an unchanged state is set again, because that stores it together with the new view
        // id.
        if (m_viewState == sentState) setViewStateQuiet(PlazaSupportViewState::fromConfig(stored->config));
        else setViewStateQuiet(m_viewState);
        emit viewChanged();
    }
    setBusy(false);
    co_return true;
}

QCoro::Task<void> PlazaSupportBoardModel::updateView(PlazaSupportSavedView view) {
    if (m_busy) co_return;
    const PlazaSupportViewState sent = m_viewState;
    const PlazaWrite write = PlazaSupportWrites::updateView(view.id, sent.payload());
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    // Sends the view's own name and sharing along, so only the configuration is new.
    auto [stored, error] = co_await plazaSettle(saveSupportView(m_api, view.id, view.name, sent.payload(), view.shared));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    reportLanding(landing, error, write);
    if (landing == PlazaWriteFlight::Landing::done) {
        co_await load();
        if (!self) co_return;
        // What the service stored replaces the working state it was sent from, not a change the
        // user made while the save ran.
        if (m_activeViewID == stored->id && m_viewState == sent) setViewState(PlazaSupportViewState::fromConfig(stored->config));
    } else if (landing == PlazaWriteFlight::Landing::unclear) {
        co_await load();
        if (!self) co_return;
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::deleteView(PlazaSupportSavedView view) {
    if (m_busy) co_return;
    const PlazaWrite write = PlazaSupportWrites::deleteView(view.id);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(deleteSupportView(m_api, view.id));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    reportLanding(landing, error, write);
    if (landing == PlazaWriteFlight::Landing::done) {
        // The default is cleared before the load, so the preferences do not go on naming a deleted
        // view if that load fails.
        if (m_defaultViewID == view.id) clearDefaultView();
        co_await load();
        if (!self) co_return;
        // After a good load applyBoard has already moved off the deleted view. This catches a load
        // that failed or was overtaken, where the board in place still lists it.
        if (m_activeViewID == view.id) applyView(QStringLiteral("everything"));
    } else if (landing == PlazaWriteFlight::Landing::unclear) {
        co_await load();
        if (!self) co_return;
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::markRead(PlazaReviewPost post) {
    // Posts have a busy flag of their own, so a post action and a board write do not block each
    // other here. A post without text cannot be marked as read.
    if (m_postBusy || post.body.value_or(QString()).trimmed().isEmpty()) co_return;
    const PlazaWrite write = PlazaSupportWrites::markRead(post);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    m_postBusy = true;
    emit postsChanged();
    const std::exception_ptr error = co_await plazaSettle(markPostRead(m_api, post));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        m_openedPostIDs.insert(post.listID());
        setError(QString());
    } else {
        reportLanding(landing, error, write);
        if (landing == PlazaWriteFlight::Landing::unclear) co_await loadPosts();
        if (!self) co_return;
    }
    m_postBusy = false;
    emit postsChanged();
}

QCoro::Task<bool> PlazaSupportBoardModel::decide(PlazaReviewPost post, bool approve, QString note) {
    const QString trimmedNote = note.trimmed();
    // Approval needs a read confirmation: the one the service holds or one this page recorded.
    // A post no longer waiting in the feed has nothing left to decide.
    const auto waiting = [this, &post] {
        for (const PlazaReviewPost& p : reviewPosts())
            if (p.listID() == post.listID()) return true;
        return false;
    };
    // Approving needs a read post, sending back needs a note. In both cases the feed must be
    // loaded, be ready for decisions and still list the post, because the post came in by value
    // and may be older than the feed.
    if (m_postBusy || !post.can_act.value_or(false) || !m_postsFeed || !m_postsFeed->approve_ready ||
        (approve && !isRead(post)) || (!approve && trimmedNote.isEmpty()) || !waiting())
        co_return false;
    const PlazaWrite write = PlazaSupportWrites::decide(post, approve);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return false;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    m_postBusy = true;
    emit postsChanged();
    // A note goes out only when the post is sent back; an approval sends an empty one even if
    // something was typed.
    auto [decision, error] = co_await plazaSettle(decidePost(m_api, post, approve, approve ? QString() : trimmedNote));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return false;
    if (landing != PlazaWriteFlight::Landing::done) {
        if (landing == PlazaWriteFlight::Landing::signedOut) {
            if (m_signedOut) m_signedOut();
        } else if (landing != PlazaWriteFlight::Landing::cancelled) {
            // The feed again: it shows the post's current status (and whether an unclear
            // decision left the posts waiting for one).
            const bool unclear = landing == PlazaWriteFlight::Landing::unclear;
            // Set before the feed is read, so applyReading finds this notice in the error line and
            // can replace it with what the read showed.
            if (unclear) setError(write.notice);
            // The feed is read here and not through loadPosts, which would clear the error line on
            // success and could replace it on failure. The number is raised as there, so an older
            // feed request does not overwrite this one.
            const quint64 generation = ++m_postsGeneration;
            const quint64 stamp = m_api.holds().readStarted();
            std::optional<PlazaPostsFeed> feed;
            try {
                feed.emplace(co_await ::postsFeed(m_api));
            } catch (...) {
            }
            if (!self) co_return false;
            // A feed read that failed keeps the feed shown (the message says what to check).
            if (feed && generation == m_postsGeneration) m_postsFeed = feed;
            if (feed) settlePostHolds(*feed, stamp);
            if (!unclear) setError(describe(error) + QStringLiteral(" Check the post's current status before trying again."));
        }
        m_postBusy = false;
        emit postsChanged();
        co_return false;
    }
    // The decided post's selection goes; another post chosen meanwhile stays chosen.
    if (m_selectedPostID == post.listID()) m_selectedPostID.reset();
    m_postNotice = (approve ? QStringLiteral("Published: ") : QStringLiteral("Sent back: ")) + decision->title;
    emit postsChanged();
    // The board again: a failure keeps the board held; with none held, its failure state shows
    // (with its retry), never a loading state that nothing ends.
    std::exception_ptr boardError;
    {
        // Not done through load(), which reports its failure even with a board on screen and reads
        // the posts itself on the Posts tab.
        const quint64 generation = ++m_boardGeneration;
        const quint64 stamp = m_api.holds().readStarted();
        std::optional<PlazaSupportBoard> reply;
        try {
            reply.emplace(co_await supportBoard(m_api));
        } catch (...) {
            boardError = std::current_exception();
        }
        if (!self) co_return true;
        if (reply) {
            const PlazaSupportBoard board = *reply;
            if (generation == m_boardGeneration) applyBoard(std::move(*reply));
            settleBoardHolds(board, stamp);
        } else if (generation == m_boardGeneration && !m_board) {
            handle(boardError);
        }
    }
    co_await loadPosts();
    if (!self) co_return true;
    // Told again, because a successful loadPosts has cleared the error line; without a board the
    // failure must stay visible.
    if (!m_board && boardError) handle(boardError);
    m_postBusy = false;
    emit postsChanged();
    co_return true;
}

QCoro::Task<bool> PlazaSupportBoardModel::addRecurring() {
    if (m_busy || !m_board) co_return false;
    const auto days = strictInteger(recurringDays);
    const QString title = recurringTitle.trimmed();
    if (!days || title.isEmpty() || recurringClient.isEmpty() || !isStrictDay(recurringFirstDue)) co_return false;
    const QString client = recurringClient;
    const QString kind = recurringKind;
    const QString due = recurringFirstDue;
    QString clientName;
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.key == client && clientName.isEmpty()) clientName = c.name;
    // A new deliverable of this client, title, kind, rhythm and first day, among the board's as
    // shown. One the board already lists (added a moment ago, or found by a read after a lost
    // answer) is not scheduled a second time.
    const QList<PlazaSupportRecurring> listed = m_board->recurring.value_or(QList<PlazaSupportRecurring>{});
    const PlazaWrite write = PlazaSupportWrites::addRecurring(client, clientName, kind, title, *days, due, plazaIdsOf(listed));
    // Two tests, because each can know what the other does not: the holds remember a finished add
    // that the shown board may not list yet, and the board lists deliverables that were added
    // elsewhere.
    if (m_api.holds().isDone(write.key) || !PlazaWriteHolds::matching(plazaSeenAll(listed), write.match).isEmpty()) {
        setError(QStringLiteral("This deliverable is already scheduled."));
        co_return false;
    }
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return false;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(addSupportRecurring(m_api, client, kind, title, *days, due));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return false;
    if (landing != PlazaWriteFlight::Landing::done) {
        reportLanding(landing, error, write);
        if (landing == PlazaWriteFlight::Landing::unclear) {
            co_await load();
            if (!self) co_return false;
        }
        setBusy(false);
        co_return false;
    }
    co_await load();
    if (!self) co_return true;
    setBusy(false);
    co_return true;
}

QCoro::Task<void> PlazaSupportBoardModel::stopRecurring(PlazaSupportRecurring recurring) {
    if (m_busy) co_return;
    const PlazaWrite write = PlazaSupportWrites::stopRecurring(recurring);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(stopSupportRecurring(m_api, recurring.id));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    reportLanding(landing, error, write);
    // The add is forgotten as soon as the stop is answered; a stop whose answer was lost gets the
    // same from applyReading once a read confirms it.
    if (landing == PlazaWriteFlight::Landing::done) forgetRecurringAdd(write.detail);
    if (landing == PlazaWriteFlight::Landing::done || landing == PlazaWriteFlight::Landing::unclear) co_await load();
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::saveTaskComment(QString taskID) {
    // The client at the time of the press. If another is chosen meanwhile, loadClient(key) below
    // returns without touching the screen.
    const std::optional<QString> key = m_selectedClientKey;
    const QString body = taskComment.trimmed();
    if (!key || m_busy || body.isEmpty()) co_return;
    PlazaWriteFlight reading(m_api.holds(), PlazaWrite::harmless(heldKey(QStringLiteral("comment"), taskID)));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    // The task's comments as the press saw them: in the client's record, else its own detail.
    std::optional<QStringList> before;
    // The detail may still be the previous client's, so its key is checked. The optional keeps two
    // cases apart: a task found without comments gives an empty list, which is enough, while a
    // task not found leaves it unset and is read on its own.
    if (m_clientDetail && m_clientDetail->client.key == *key)
        for (const PlazaSupportClientTask& t : m_clientDetail->tasks)
            if (t.id == taskID) before = plazaIdsOf(t.comments);
    if (!before) {
        const std::optional<PlazaSupportTaskDetail> detail = co_await detailBefore(taskID);
        if (!self) co_return;
        if (detail) before = plazaIdsOf(detail->comment_list);
    }
    if (!before) {
        setBusy(false);
        co_return;
    }
    const PlazaWrite write = PlazaSupportWrites::comment(taskID, body, *before);
    reading.land({});
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(addSupportTaskComment(m_api, taskID, body));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // commentTaskID is reset only together with the cleared field; a text typed meanwhile
        // keeps its task.
        if (clearIfSent(taskComment, body)) {
            commentTaskID.reset();
            emit formsChanged();
        }
        co_await loadClient(key);
    } else {
        reportLanding(landing, error, write);
        if (landing == PlazaWriteFlight::Landing::unclear) co_await loadClient(key);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::saveClientNote() {
    const std::optional<QString> key = m_selectedClientKey;
    const QString body = clientNote.trimmed();
    if (!key || m_busy || body.isEmpty()) co_return;
    PlazaWriteFlight reading(m_api.holds(), PlazaWrite::harmless(heldKey(QStringLiteral("note"), *key)));
    if (!reading) {
        setError(reading.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    // The ids of the present activity entries come from here; without them an earlier note of the
    // same text could pass for this one.
    const std::optional<PlazaSupportClientDetail> before = co_await clientBefore(*key);
    if (!self) co_return;
    if (!before) {
        setBusy(false);
        co_return;
    }
    // A new entry of this text in the client's activity, among its entries as the press saw them.
    const PlazaWrite write = PlazaSupportWrites::clientNote(*key, body, plazaIdsOf(before->activity));
    reading.land({});
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        setBusy(false);
        co_return;
    }
    const std::exception_ptr error = co_await plazaSettle(addSupportClientNote(m_api, *key, body));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        if (clearIfSent(clientNote, body)) emit formsChanged();
        co_await loadClient(key);
    } else {
        reportLanding(landing, error, write);
        // With another client shown by now this returns at once, and the note then stays held
        // until some later read settles it.
        if (landing == PlazaWriteFlight::Landing::unclear) co_await loadClient(key);
    }
    if (!self) co_return;
    setBusy(false);
}
