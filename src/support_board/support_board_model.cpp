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

const QString kDone = QStringLiteral("Done");

// Strict whole number: an optional sign and digits 0-9 only, within 64 bits.
std::optional<qint64> strictInteger(const QString& text) {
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
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] {
        emit tabChanged();  // the offered tabs follow the session's areas
        if (!m_board) recompute();
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("support."))) emit heldChanged();
    });
}

PlazaSupportBoardModel::~PlazaSupportBoardModel() = default;

void PlazaSupportBoardModel::setLocale(const QLocale& locale) {
    m_locale = locale;
    if (m_board) m_index = std::make_unique<PlazaSupportTaskIndex>(m_board->tasks, m_locale);
    recompute();
}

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
    if (m_board && m_board->me) return m_board->me->id;
    if (const auto& s = m_api.session()) return s->id;
    return {};
}

bool PlazaSupportBoardModel::isAdmin() const {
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
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.writable && c.item_id && !out.contains(*c.item_id)) out << *c.item_id;
    return out;
}

void PlazaSupportBoardModel::setTab(const QString& tab) {
    if (tab == QLatin1String("Chat") || tab == QLatin1String("Work plan") || tab == QLatin1String("Market Scan")) {
        emit openScreen(tab);
        return;
    }
    if (tab == m_tab) return;
    m_tab = tab;
    emit tabChanged();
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
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    if (isCancellation(error)) return;
    setError(describe(error));
}

// ---- view

void PlazaSupportBoardModel::remember() {
    if (m_restoredView) m_memory.remember(m_activeViewID, m_viewState);
}

void PlazaSupportBoardModel::setViewStateQuiet(const PlazaSupportViewState& state) {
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
    if (view.can_edit) return *view.can_edit;
    return view.mine || (view.shared && isAdmin());
}

void PlazaSupportBoardModel::applyView(const QString& id) {
    const auto base = PlazaSupportViewSelection::baseState(id, savedViews());
    m_activeViewID = base ? id : QStringLiteral("everything");
    m_viewState = base.value_or(PlazaSupportViewState::base());
    remember();
    recompute();
    emit viewChanged();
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
    clearFilters();
    PlazaSupportViewState s = m_viewState;
    s.query.clear();
    setViewState(s);
}

// ---- rows

void PlazaSupportBoardModel::recompute() {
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
            m_meSections = m_index->meSections(m_board->today, me, canApprove());
        } else if (layout == QLatin1String("calendar")) {
            for (const int i : std::as_const(m_visible)) {
                const QString& d = m_index->at(i).due_date;
                if (d.isEmpty()) ++m_noDateCount;
                else ++m_dayCounts[d];
            }
        } else if (layout != QLatin1String("board")) {
            m_groups = m_index->groups(m_visible, m_viewState.group, *m_board, m_board->today, me);
        }
    }
    emit rowsChanged();
}

QString PlazaSupportBoardModel::countText(int n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

bool PlazaSupportBoardModel::isLate(const PlazaSupportTask& t) const {
    return m_board && !t.due_date.isEmpty() && t.due_date < m_board->today && t.status != kDone;
}

bool PlazaSupportBoardModel::showsPostsSection() const {
    return m_board && m_viewState.statuses.contains(QStringLiteral("Needs review")) && !m_board->posts.isEmpty();
}

// ---- selection

void PlazaSupportBoardModel::setSelectedTask(const std::optional<QString>& id) {
    if (id == m_selectedTask) return;
    m_selectedTask = id;
    emit selectionChanged();
    spawn(loadTaskDetail(id));
}

std::optional<PlazaSupportTask> PlazaSupportBoardModel::task() const {
    if (!m_board || !m_selectedTask || !m_index) return std::nullopt;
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
    for (const PlazaSupportClient& c : m_board->clients)
        if (c.key == t.client_key) return c.writable;
    return false;
}

// ---- calendar

QList<QDate> PlazaSupportBoardModel::calendarDays() const {
    const QDate first(m_calendarMonth.year(), m_calendarMonth.month(), 1);
    if (!first.isValid()) return {};
    const int firstWeekday = int(QLocale().firstDayOfWeek());  // 1 = Monday ... 7 = Sunday
    const int leading = (first.dayOfWeek() - firstWeekday + 7) % 7;
    QList<QDate> out;
    out.reserve(42);
    for (int i = 0; i < 42; ++i) out.append(first.addDays(i - leading));
    return out;
}

QString PlazaSupportBoardModel::calendarKey(const QDate& date) {
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

void PlazaSupportBoardModel::shiftCalendarMonth(int months) {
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
    const QString key = m_calendarNoDate ? QString() : calendarKey(m_calendarDate);
    for (const int i : m_visible)
        if (m_index->at(i).due_date == key) out.append(i);
    return out;
}

// ---- forms

std::optional<qint64> PlazaSupportBoardModel::minutesValue(const QString& text) {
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
    if (!pattern.match(text).hasMatch()) return false;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

bool PlazaSupportBoardModel::canAddRecurring() const {
    return !m_busy && !recurringClient.isEmpty() && !recurringTitle.trimmed().isEmpty() &&
           recurringDaysValue(recurringDays) && isStrictDay(recurringFirstDue);
}

void PlazaSupportBoardModel::chooseRecurringKind(const QString& kind) {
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
    // A create held since its answer was lost says so again when the sheet opens.
    const auto held = m_api.holds().held(heldKey(QStringLiteral("task.create")));
    newTaskError = held ? held->notice : QString();
    if (newClient.isEmpty()) newClient = firstWritableClient();
}

void PlazaSupportBoardModel::prepareCreateSheet() {
    const auto held = m_api.holds().held(heldKey(QStringLiteral("view.create")));
    viewSheetError = held ? held->notice : QString();
    saveViewName.clear();
    saveViewShared = false;
}

void PlazaSupportBoardModel::prepareRenameSheet(const PlazaSupportSavedView& view) {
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

namespace {

// The words of each kind of write: what may have happened, and what a later read showed (none:
// the read shows the state itself, so the notice simply goes).
struct WriteWords {
    const char* prefix;
    const char* mayHave;
    const char* happened;
    const char* missed;
};

const WriteWords kWriteWords[] = {
    {"support.task.create", "The task may have been created", "The task was created.",
     "The task was not created. You can create it again."},
    {"support.task.update/", "The change may have been saved", nullptr, nullptr},
    {"support.subtask.create/", "The subtask may have been added", "The subtask was added.",
     "The subtask was not added. You can add it again."},
    {"support.file.attach/", "The file may have been attached", "The file was attached.",
     "The file was not attached. You can attach it again."},
    {"support.timer/", "The timer may have changed", nullptr, nullptr},
    {"support.time.log/", "The time may have been logged", "The time was logged.",
     "The time was not logged. You can log it again."},
    {"support.comment/", "The comment may have been posted", "The comment was posted.",
     "The comment was not posted. You can post it again."},
    {"support.view.create", "The view may have been saved", "The view was saved.",
     "The view was not saved. You can save it again."},
    {"support.view/", "The change to the view may have been saved", nullptr, nullptr},
    {"support.post.read/", "The read confirmation may have been recorded", nullptr, nullptr},
    {"support.post.decide/", "The decision may have been recorded", nullptr, nullptr},
    {"support.recurring.add", "The deliverable may have been added", "The deliverable was added.",
     "The deliverable was not added. You can add it again."},
    {"support.recurring.stop/", "The deliverable may have been stopped", nullptr, nullptr},
    {"support.note/", "The note may have been saved", "The note was saved.", "The note was not saved. You can save it again."},
};

const WriteWords* wordsFor(const QString& key) {
    for (const WriteWords& w : kWriteWords) {
        const QString prefix = QString::fromLatin1(w.prefix);
        if (key == prefix || (prefix.endsWith(u'/') && key.startsWith(prefix))) return &w;
    }
    return nullptr;
}

QString noticeFor(const QString& key) {
    const WriteWords* w = wordsFor(key);
    return QString::fromLatin1(w ? w->mayHave : "It may have been saved") +
           QStringLiteral(": the answer from Quill Plaza was lost. Wait until the page is read again before trying again.");
}

// The separator of the parts of what a write sent (minutes and note).
constexpr QChar kPart = u'\x1f';

}  // namespace

QString PlazaSupportBoardModel::heldKey(const QString& action, const QString& record) {
    return QStringLiteral("support.") + action + (record.isNull() ? QString() : u'/' + record);
}

bool PlazaSupportBoardModel::isHeld(const QString& key) const { return m_api.holds().isHeld(key); }

bool PlazaSupportBoardModel::refuseHeld(const QString& key, QString* sheetError) {
    const auto hold = m_api.holds().held(key);
    if (!hold) return false;
    if (sheetError) {
        *sheetError = hold->notice;
        emit formsChanged();
    } else {
        setError(hold->notice);
    }
    return true;
}

bool PlazaSupportBoardModel::failWrite(const std::exception_ptr& error, const QString& key, const QString& sent,
                                       QString* sheetError) {
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return false;
    }
    if (isCancellation(error)) return false;
    const bool unclear = plazaMayHaveHappened(error);
    QString text = describe(error);
    if (unclear) {
        text = noticeFor(key);
        m_api.holds().hold(key, PlazaWriteHolds::Hold{text, {}, PlazaWriteHolds::fingerprint(sent.toUtf8()), 0});
        m_sent.insert(key, sent);
    }
    if (sheetError) {
        *sheetError = text;
        emit formsChanged();
    } else {
        setError(text);
    }
    return unclear;
}

bool PlazaSupportBoardModel::clearIfSent(QString& field, const QString& sent) {
    if (field.trimmed() != sent.trimmed()) return false;
    field.clear();
    return true;
}

void PlazaSupportBoardModel::settleHolds(const QStringList& keys, quint64 stamp,
                                         const std::function<std::optional<bool>(const QString&, const QString&)>& happened) {
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : keys) {
        const auto hold = holds.held(key);
        if (!hold || !holds.canSettle(key, stamp)) continue;
        const bool known = m_sent.contains(key);
        const QString sent = m_sent.take(key);
        // Whether the read shows the write: 1 yes, 0 no, -1 it cannot tell.
        int shows = -1;
        if (known && happened) {
            if (const std::optional<bool> did = happened(key, sent)) shows = did.value() ? 1 : 0;
        }
        holds.settle(key, stamp);
        const WriteWords* words = wordsFor(key);
        QString result;
        if (shows >= 0 && words && words->happened) result = QString::fromLatin1(shows == 1 ? words->happened : words->missed);
        // The notice gives way to what the read showed, where the notice stood.
        bool forms = false;
        for (QString* line : {&newTaskError, &viewSheetError})
            if (*line == hold->notice) {
                *line = result;
                forms = true;
            }
        if (m_error == hold->notice || (m_error.isEmpty() && !result.isEmpty() && !forms)) setError(result);
        if (shows == 1) {
            // The write went through: its fields let go of what it sent (and only of that).
            if (key.startsWith(QLatin1String("support.comment/"))) {
                forms |= clearIfSent(supportComment, sent);
                if (clearIfSent(taskComment, sent)) {
                    commentTaskID.reset();
                    forms = true;
                }
            } else if (key.startsWith(QLatin1String("support.subtask.create/"))) {
                forms |= clearIfSent(subtaskTitle, sent);
            } else if (key.startsWith(QLatin1String("support.note/"))) {
                forms |= clearIfSent(clientNote, sent);
            } else if (key == QLatin1String("support.task.create")) {
                forms |= clearIfSent(newTitle, sent.section(kPart, 0, 0));
            }
        }
        if (forms) emit formsChanged();
        emit writeSettled(key, shows == 1);
    }
}

void PlazaSupportBoardModel::applyReading(const PlazaWriteReading& reading) {
    const auto hold = reading.write;
    // The notice gives way to what the read showed, where the notice stood.
    if (m_error == hold.notice || m_error.isEmpty()) setError(reading.text);
    if (reading.happened && reading.key.startsWith(QLatin1String("support.time.log/"))) {
        // The log went through: the fields let go of what it sent (and only of that).
        if (manualMinutes == hold.detail.value(QStringLiteral("typed")).toString() &&
            timeNote == hold.match.value(QStringLiteral("note")).toString()) {
            manualMinutes.clear();
            timeNote.clear();
            emit formsChanged();
        }
    }
    emit writeSettled(reading.key, reading.happened);
}

void PlazaSupportBoardModel::reportLanding(PlazaWriteFlight::Landing landing, const std::exception_ptr& error,
                                           const PlazaWrite& write, QString* sheetError) {
    QString text;
    switch (landing) {
    case PlazaWriteFlight::Landing::signedOut:
        if (m_signedOut) m_signedOut();
        return;
    case PlazaWriteFlight::Landing::cancelled:
    case PlazaWriteFlight::Landing::done: return;
    case PlazaWriteFlight::Landing::unclear: text = write.notice; break;
    case PlazaWriteFlight::Landing::refused: text = describe(error); break;
    }
    if (sheetError) {
        *sheetError = text;
        emit formsChanged();
    } else {
        setError(text);
    }
}

void PlazaSupportBoardModel::settleBoardHolds(const PlazaSupportBoard& board, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    QStringList keys;
    for (const char* prefix : {"support.task.", "support.subtask.", "support.view", "support.recurring."})
        keys << holds.heldUnder(QString::fromLatin1(prefix));
    if (keys.isEmpty()) return;
    QString created;
    settleHolds(keys, stamp, [&board, &created](const QString& key, const QString& sent) -> std::optional<bool> {
        if (key == QLatin1String("support.task.create")) {
            const QStringList parts = sent.split(kPart);
            for (const PlazaSupportTask& t : board.tasks)
                if (!t.parent_id && parts.size() == 2 && t.title == parts.at(0) && t.client_key == parts.at(1)) {
                    created = t.id;
                    return true;
                }
            return false;
        }
        if (key.startsWith(QLatin1String("support.subtask.create/"))) {
            const QString parent = key.section(u'/', 1);
            for (const PlazaSupportTask& t : board.tasks)
                if (t.parent_id == parent && t.title == sent) return true;
            return false;
        }
        if (key == QLatin1String("support.view.create")) {
            for (const PlazaSupportSavedView& v : board.views.value_or(QList<PlazaSupportSavedView>{}))
                if (v.mine && v.name == sent) return true;
            return false;
        }
        if (key == QLatin1String("support.recurring.add")) {
            for (const PlazaSupportRecurring& r : board.recurring.value_or(QList<PlazaSupportRecurring>{}))
                if (r.title == sent) return true;
            return false;
        }
        return std::nullopt;
    });
    // A task this page created, shown by the read: it opens, as after a create that answered.
    if (!created.isEmpty()) setSelectedTask(created);
}

void PlazaSupportBoardModel::settleDetailHolds(const PlazaSupportTaskDetail& detail, quint64 stamp) {
    QStringList keys;
    for (const PlazaWriteReading& r : plazaReadList(m_api.holds(), timesList(detail.id), stamp, detail.time))
        applyReading(r);
    for (const char* action : {"subtask.create", "file.attach", "timer", "comment"})
        keys << heldKey(QString::fromLatin1(action), detail.id);
    settleHolds(keys, stamp, [&detail](const QString& key, const QString& sent) -> std::optional<bool> {
        if (key.startsWith(QLatin1String("support.comment/"))) {
            for (const PlazaSupportComment& c : detail.comment_list)
                if (c.body == sent) return true;
            return false;
        }
        if (key.startsWith(QLatin1String("support.subtask.create/"))) {
            for (const PlazaSupportTask& t : detail.subtask_list)
                if (t.title == sent) return true;
            return false;
        }
        if (key.startsWith(QLatin1String("support.file.attach/"))) {
            for (const PlazaSupportFile& f : detail.file_list)
                if (f.name == sent) return true;
            return false;
        }
        return std::nullopt;
    });
}

void PlazaSupportBoardModel::settleClientHolds(const PlazaSupportClientDetail& detail, quint64 stamp) {
    QStringList keys{heldKey(QStringLiteral("note"), detail.client.key)};
    for (const PlazaSupportClientTask& t : detail.tasks) keys << heldKey(QStringLiteral("comment"), t.id);
    settleHolds(keys, stamp, [&detail](const QString& key, const QString& sent) -> std::optional<bool> {
        if (key.startsWith(QLatin1String("support.note/"))) {
            for (const PlazaSupportActivity& a : detail.activity)
                if (a.text == sent) return true;
            return false;
        }
        const QString task = key.section(u'/', 1);
        for (const PlazaSupportClientTask& t : detail.tasks)
            if (t.id == task) {
                for (const PlazaSupportComment& c : t.comments)
                    if (c.body == sent) return true;
                return false;
            }
        return std::nullopt;
    });
}

void PlazaSupportBoardModel::settlePostHolds(quint64 stamp) {
    const QStringList keys = m_api.holds().heldUnder(QStringLiteral("support.post."));
    if (keys.isEmpty()) return;
    const QList<PlazaReviewPost> posts = reviewPosts();
    settleHolds(keys, stamp, [&posts](const QString& key, const QString&) -> std::optional<bool> {
        if (!key.startsWith(QLatin1String("support.post.decide/"))) return std::nullopt;
        // A decided post leaves the review list.
        const QString listID = key.section(u'/', 1);
        for (const PlazaReviewPost& p : posts)
            if (p.listID() == listID && p.status == QLatin1String("review")) return false;
        return true;
    });
}

// ---- loads

void PlazaSupportBoardModel::showBoard(PlazaSupportBoard board) {
    ++m_boardGeneration;
    applyBoard(std::move(board));
}

void PlazaSupportBoardModel::applyBoard(PlazaSupportBoard reply) {
    m_board = std::move(reply);
    m_index = std::make_unique<PlazaSupportTaskIndex>(m_board->tasks, m_locale);
    const QList<PlazaSupportSavedView> views = savedViews();
    bool viewMoved = false;
    if (!m_restoredView) {
        const auto selection = m_memory.launchSelection(views);
        viewMoved = selection.id != m_activeViewID || selection.state != m_viewState;
        m_activeViewID = selection.id;
        m_viewState = selection.state;
        m_defaultViewID = m_memory.defaultView();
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
    setError(QString());
}

QCoro::Task<void> PlazaSupportBoardModel::load() {
    QPointer<PlazaSupportBoardModel> self(this);
    const quint64 generation = ++m_boardGeneration;
    const quint64 stamp = m_api.holds().readStarted();
    ++m_boardLoads;
    auto [reply, error] = co_await plazaSettle(supportBoard(m_api));
    if (!self) co_return;
    --m_boardLoads;
    // The newest request wins: an older reply (success or failure) changes nothing.
    if (generation == m_boardGeneration) {
        if (reply) {
            const PlazaSupportBoard board = *reply;
            applyBoard(std::move(*reply));
            settleBoardHolds(board, stamp);
        } else {
            handle(error);
        }
    }
    if (m_tab == QLatin1String("Posts")) co_await loadPosts();
}

QCoro::Task<void> PlazaSupportBoardModel::start(QString initialTab) {
    QPointer<PlazaSupportBoardModel> self(this);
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
    if (generation == m_postsGeneration) {
        if (reply) {
            m_postsFeed = std::move(*reply);
            if (m_selectedPostID && !selectedReviewPost()) m_selectedPostID.reset();
            setError(QString());
            settlePostHolds(stamp);
        } else {
            handle(error);
        }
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
    if (!id || !m_board || !m_index || m_index->indexOf(*id) < 0) {
        if (m_detail) {
            m_detail.reset();
            emit detailChanged();
        }
        co_return;
    }
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportTask(m_api, *id));
    if (!self || generation != m_detailGeneration) co_return;
    if (!reply) {
        handle(error);
        co_return;
    }
    if (m_selectedTask != id) co_return;
    const PlazaSupportTaskDetail detail = *reply;
    m_detail = std::move(*reply);
    emit detailChanged();
    settleDetailHolds(detail, stamp);
}

QCoro::Task<void> PlazaSupportBoardModel::loadClient(std::optional<QString> key) {
    QPointer<PlazaSupportBoardModel> self(this);
    // A reload for a client no longer shown changes nothing: the shown client's own load stands.
    if (key != m_selectedClientKey) co_return;
    const quint64 generation = ++m_clientGeneration;
    if (!key) {
        m_clientDetail.reset();
        emit clientChanged();
        co_return;
    }
    const quint64 stamp = m_api.holds().readStarted();
    auto [reply, error] = co_await plazaSettle(supportClient(m_api, *key));
    if (!self || generation != m_clientGeneration) co_return;
    if (!reply) {
        handle(error);
        co_return;
    }
    if (m_selectedClientKey != key) co_return;
    const PlazaSupportClientDetail detail = *reply;
    m_clientDetail = std::move(*reply);
    setError(QString());
    emit clientChanged();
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
    if (m_busy) co_return false;
    const QString key = heldKey(QStringLiteral("task.create"));
    if (refuseHeld(key, &newTaskError)) co_return false;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    newTaskError.clear();
    emit formsChanged();
    const QString title = newTitle.trimmed();
    const QString client = newClient;
    if (title.isEmpty()) {
        setBusy(false);
        co_return false;
    }
    auto [created, error] = co_await plazaSettle(createSupportTask(m_api, title, client));
    if (!self) co_return false;
    if (!created) {
        if (failWrite(error, key, title + kPart + client, &newTaskError)) {
            // The board read that shows whether the task came; the sheet stays with its notice.
            co_await load();
            if (!self) co_return false;
        }
        setBusy(false);
        co_return false;
    }
    clearIfSent(newTitle, title);
    emit formsChanged();
    co_await load();
    if (!self) co_return true;
    setSelectedTask(created->id);
    setBusy(false);
    co_return true;
}

QCoro::Task<void> PlazaSupportBoardModel::update(PlazaSupportTask task, QString field, QString value) {
    if (m_busy) co_return;
    const QString key = heldKey(QStringLiteral("task.update"), task.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(updateSupportTask(m_api, task, field, value));
    if (!self) co_return;
    // The task the change was for is the one shown (a subtask: its parent is).
    const auto shown = [this, &task] {
        return m_selectedTask == task.id || (task.parent_id && m_selectedTask == *task.parent_id);
    };
    if (!error) {
        setError(QString());
        co_await load();
        if (!self) co_return;
        co_await loadTaskDetail(m_selectedTask);
        if (!self) co_return;
    } else if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
    } else if (!isCancellation(error)) {
        // The board shows the service's current values before the message does.
        QString message = describe(error);
        if (plazaMayHaveHappened(error)) {
            m_api.holds().hold(key, PlazaWriteHolds::Hold{noticeFor(key), {}, PlazaWriteHolds::fingerprint((field + kPart + value).toUtf8()), 0});
            message = noticeFor(key);
        }
        co_await load();
        if (!self) co_return;
        if (!isHeld(key) && plazaMayHaveHappened(error))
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
    if (m_busy || title.isEmpty()) co_return;
    const QString key = heldKey(QStringLiteral("subtask.create"), parent.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(createSupportSubtask(m_api, title, parent));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, title)) co_await reloadBoardAndTask(parent.id);
        if (!self) co_return;
    } else {
        if (clearIfSent(subtaskTitle, title)) emit formsChanged();
        co_await reloadBoardAndTask(parent.id);
        if (!self) co_return;
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::attachFile(PlazaSupportTask task, QString path) {
    if (m_busy) co_return;
    const QString key = heldKey(QStringLiteral("file.attach"), task.id);
    if (refuseHeld(key)) co_return;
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
    const QByteArray bytes = file.read(kPlazaSupportFileMaxBytes + 1);
    file.close();
    if (bytes.isEmpty() || bytes.size() > kPlazaSupportFileMaxBytes) {
        setError(tooLarge);
        co_return;
    }
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(attachSupportFile(m_api, task.id, info.fileName(), bytes));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, info.fileName())) co_await loadTaskDetail(task.id);
        if (!self) co_return;
        setBusy(false);
        co_return;
    }
    co_await loadTaskDetail(task.id);
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<std::optional<QByteArray>> PlazaSupportBoardModel::downloadFile(PlazaSupportFile file) {
    QPointer<PlazaSupportBoardModel> self(this);
    auto [bytes, error] = co_await plazaSettle(downloadSupportFile(m_api, file.id));
    if (!self) co_return std::nullopt;
    if (error) handle(error);
    co_return bytes;
}

QCoro::Task<void> PlazaSupportBoardModel::changeTimer(PlazaSupportTask task, QString action) {
    if (m_busy) co_return;
    const QString key = heldKey(QStringLiteral("timer"), task.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(trackSupportTime(m_api, task.id, action));
    if (!self) co_return;
    if (!error || failWrite(error, key, action)) co_await reloadBoardAndTask(task.id);
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::logTime(PlazaSupportTask task) {
    if (m_busy) co_return;
    const auto minutes = minutesValue(manualMinutes);
    if (!minutes) co_return;
    const QString sentMinutes = manualMinutes;
    const QString note = timeNote;
    // A new entry of these minutes and this note, among the task's entries as the press saw them.
    PlazaWrite write;
    write.key = heldKey(QStringLiteral("time.log"), task.id);
    write.list = timesList(task.id);
    write.match = QJsonObject{{QStringLiteral("minutes"), *minutes}, {QStringLiteral("note"), note}};
    if (m_detail && m_detail->id == task.id) write.before = plazaIdsOf(m_detail->time);
    else write.shows = PlazaWrite::Shows::nothing;  // no entries of this task were read
    write.notice = noticeFor(write.key);
    write.happened = QStringLiteral("The time was logged.");
    write.missed = QStringLiteral("The time was not logged. You can log it again.");
    write.detail = QJsonObject{{QStringLiteral("typed"), sentMinutes}};
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(flight.refusal());
        co_return;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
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
    const QString body = supportComment.trimmed();
    if (m_busy || body.isEmpty()) co_return;
    const QString key = heldKey(QStringLiteral("comment"), task.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(addSupportTaskComment(m_api, task.id, body));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, body)) co_await loadTaskDetail(task.id);
    } else {
        if (clearIfSent(supportComment, body)) emit formsChanged();
        co_await loadTaskDetail(task.id);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<bool> PlazaSupportBoardModel::saveView(std::optional<PlazaSupportSavedView> rename) {
    if (m_busy) co_return false;
    const QString name = saveViewName.trimmed();
    if (name.isEmpty() || nameLength(name) > 60) co_return false;
    const QString key = rename ? heldKey(QStringLiteral("view"), rename->id) : heldKey(QStringLiteral("view.create"));
    if (refuseHeld(key, &viewSheetError)) co_return false;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    std::exception_ptr error;
    std::optional<PlazaSupportSavedView> stored;
    try {
        if (rename) {
            const bool shared = isAdmin() ? saveViewShared : rename->shared;
            stored.emplace(co_await renameSupportView(m_api, rename->id, name, shared));
        } else {
            const bool shared = isAdmin() && saveViewShared;
            stored.emplace(co_await saveSupportView(m_api, std::nullopt, name, m_viewState.payload(), shared));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return false;
    if (error) {
        if (failWrite(error, key, name, &viewSheetError)) co_await load();
        if (!self) co_return false;
        setBusy(false);
        co_return false;
    }
    emit formsChanged();
    co_await load();
    if (!self) co_return true;
    if (!rename) {
        m_activeViewID = stored->id;
        setViewStateQuiet(PlazaSupportViewState::fromConfig(stored->config));
        emit viewChanged();
    }
    setBusy(false);
    co_return true;
}

QCoro::Task<void> PlazaSupportBoardModel::updateView(PlazaSupportSavedView view) {
    if (m_busy) co_return;
    const QString key = heldKey(QStringLiteral("view"), view.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const PlazaSupportViewState sent = m_viewState;
    auto [stored, error] = co_await plazaSettle(saveSupportView(m_api, view.id, view.name, sent.payload(), view.shared));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, view.name)) co_await load();
        if (!self) co_return;
    } else {
        co_await load();
        if (!self) co_return;
        if (m_activeViewID == stored->id) setViewState(PlazaSupportViewState::fromConfig(stored->config));
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::deleteView(PlazaSupportSavedView view) {
    if (m_busy) co_return;
    const QString key = heldKey(QStringLiteral("view"), view.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(deleteSupportView(m_api, view.id));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, view.id)) co_await load();
        if (!self) co_return;
    } else {
        if (m_defaultViewID == view.id) clearDefaultView();
        co_await load();
        if (!self) co_return;
        if (m_activeViewID == view.id) applyView(QStringLiteral("everything"));
    }
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::markRead(PlazaReviewPost post) {
    if (m_postBusy || post.body.value_or(QString()).trimmed().isEmpty()) co_return;
    const QString key = heldKey(QStringLiteral("post.read"), post.listID());
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    m_postBusy = true;
    emit postsChanged();
    const std::exception_ptr error = co_await plazaSettle(markPostRead(m_api, post));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, key, post.listID())) co_await loadPosts();
        if (!self) co_return;
    } else {
        m_openedPostIDs.insert(post.listID());
        setError(QString());
    }
    m_postBusy = false;
    emit postsChanged();
}

QCoro::Task<bool> PlazaSupportBoardModel::decide(PlazaReviewPost post, bool approve, QString note) {
    const QString trimmedNote = note.trimmed();
    // Approval needs a read confirmation: the one the service holds or one this page recorded.
    if (m_postBusy || !post.can_act.value_or(false) || !m_postsFeed || !m_postsFeed->approve_ready ||
        (approve && !isRead(post)) || (!approve && trimmedNote.isEmpty()))
        co_return false;
    const QString key = heldKey(QStringLiteral("post.decide"), post.listID());
    if (isHeld(key)) {
        setError(m_api.holds().held(key)->notice);
        co_return false;
    }
    QPointer<PlazaSupportBoardModel> self(this);
    m_postBusy = true;
    emit postsChanged();
    auto [decision, error] = co_await plazaSettle(decidePost(m_api, post, approve, approve ? QString() : trimmedNote));
    if (!self) co_return false;
    if (error) {
        if (PlazaAPIError::isSignedOut(error)) {
            if (m_signedOut) m_signedOut();
        } else if (!isCancellation(error)) {
            const QString message = describe(error) + QStringLiteral(" Check the post's current status before trying again.");
            // A decision whose answer was lost is held until a feed read started after it shows
            // whether the post left the review list.
            if (plazaMayHaveHappened(error)) {
                m_api.holds().hold(key, PlazaWriteHolds::Hold{message, {}, PlazaWriteHolds::fingerprint(post.listID().toUtf8()), 0});
                m_sent.insert(key, post.listID());
            }
            const quint64 generation = ++m_postsGeneration;
            const quint64 stamp = m_api.holds().readStarted();
            std::optional<PlazaPostsFeed> feed;
            try {
                feed.emplace(co_await ::postsFeed(m_api));
            } catch (...) {
            }
            if (!self) co_return false;
            if (generation == m_postsGeneration) {
                m_postsFeed = std::move(feed);
                if (m_postsFeed) settlePostHolds(stamp);
            }
            setError(message);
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
        const quint64 generation = ++m_boardGeneration;
        const quint64 stamp = m_api.holds().readStarted();
        std::optional<PlazaSupportBoard> reply;
        try {
            reply.emplace(co_await supportBoard(m_api));
        } catch (...) {
            boardError = std::current_exception();
        }
        if (!self) co_return true;
        if (generation == m_boardGeneration) {
            if (reply) {
                const PlazaSupportBoard board = *reply;
                applyBoard(std::move(*reply));
                settleBoardHolds(board, stamp);
            } else if (!m_board) {
                handle(boardError);
            }
        }
    }
    co_await loadPosts();
    if (!self) co_return true;
    if (!m_board && boardError) handle(boardError);
    m_postBusy = false;
    emit postsChanged();
    co_return true;
}

QCoro::Task<bool> PlazaSupportBoardModel::addRecurring() {
    if (m_busy) co_return false;
    const auto days = strictInteger(recurringDays);
    const QString title = recurringTitle.trimmed();
    if (!days || title.isEmpty() || recurringClient.isEmpty() || !isStrictDay(recurringFirstDue)) co_return false;
    const QString key = heldKey(QStringLiteral("recurring.add"));
    if (refuseHeld(key)) co_return false;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(
        addSupportRecurring(m_api, recurringClient, recurringKind, title, *days, recurringFirstDue));
    if (!self) co_return false;
    if (error) {
        if (failWrite(error, key, title)) co_await load();
        if (!self) co_return false;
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
    const QString key = heldKey(QStringLiteral("recurring.stop"), recurring.id);
    if (refuseHeld(key)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(stopSupportRecurring(m_api, recurring.id));
    if (!self) co_return;
    if (!error || failWrite(error, key, recurring.id)) co_await load();
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::saveTaskComment(QString taskID) {
    const std::optional<QString> key = m_selectedClientKey;
    const QString body = taskComment.trimmed();
    if (!key || m_busy || body.isEmpty()) co_return;
    const QString hold = heldKey(QStringLiteral("comment"), taskID);
    if (refuseHeld(hold)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(addSupportTaskComment(m_api, taskID, body));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, hold, body)) co_await loadClient(key);
    } else {
        if (clearIfSent(taskComment, body)) {
            commentTaskID.reset();
            emit formsChanged();
        }
        co_await loadClient(key);
    }
    if (!self) co_return;
    setBusy(false);
}

QCoro::Task<void> PlazaSupportBoardModel::saveClientNote() {
    const std::optional<QString> key = m_selectedClientKey;
    const QString body = clientNote.trimmed();
    if (!key || m_busy || body.isEmpty()) co_return;
    const QString hold = heldKey(QStringLiteral("note"), *key);
    if (refuseHeld(hold)) co_return;
    QPointer<PlazaSupportBoardModel> self(this);
    setBusy(true);
    const std::exception_ptr error = co_await plazaSettle(addSupportClientNote(m_api, *key, body));
    if (!self) co_return;
    if (error) {
        if (failWrite(error, hold, body)) co_await loadClient(key);
    } else {
        if (clearIfSent(clientNote, body)) emit formsChanged();
        co_await loadClient(key);
    }
    if (!self) co_return;
    setBusy(false);
}
