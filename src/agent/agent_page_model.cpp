/*
 * Keeps the state behind the agent page and answers what the view should show. The conversation
 * supplies the requests, the navigation supplies the section, a waiting draft and the history
 * flag, and this model adds the composer text and the current thread. The view reads the getters
 * again on changed(), so each setter emits it after storing its value. Coming on screen starts
 * polling, and an open counted by the navigation restarts the thread.
 */
#include "agent/agent_page_model.h"

#include "agent/agent_welcome.h"
#include "agent/quill_time.h"
#include "screenkit/access.h"
#include "screenkit/active_page.h"
#include "api/plaza_api.h"

PlazaAgentPageModel::PlazaAgentPageModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent)
    : QObject(parent), m_api(api), m_navigation(navigation), m_model(new PlazaQuillConversation(api, this)) {
    connect(m_model, &PlazaQuillConversation::changed, this, &PlazaAgentPageModel::changed);
    connect(m_model, &PlazaQuillConversation::signedOut, this, [this] {
        // The callback is looked up when the signal comes, since it is set after construction.
        if (m_signedOut) m_signedOut();
    });
    // An unconfirmed send the request list showed was taken: the composer lets go of its text
    // (and of nothing typed since).
    connect(m_model, &PlazaQuillConversation::askSettled, this, [this](const QString& content, bool taken) {
        // The draft must equal the settled text apart from outer spaces: a draft "hello " is
        // cleared for "hello", while "hello again" stays.
        if (taken && m_draft.trimmed() == content) setDraft(QString());
    });
    connect(&navigation, &PlazaNavigation::pendingAgentDraftChanged, this, [this] {
        // Off screen the text stays with the navigation until setOnScreen() fetches it.
        if (m_onScreen) takePrefill();
    });
    connect(&navigation, &PlazaNavigation::openCountChanged, this, &PlazaAgentPageModel::restartThread);
    connect(&api, &PlazaAPI::sessionChanged, this, &PlazaAgentPageModel::changed);
}

void PlazaAgentPageModel::setSection(const std::optional<QString>& section) {
    if (m_section == section) return;
    m_section = section;
    emit changed();
}

// The early return ends an echo: the view passes composer edits in here and writes draftChanged()
// back to the composer.
void PlazaAgentPageModel::setDraft(const QString& text) {
    if (m_draft == text) return;
    m_draft = text;
    emit draftChanged();
    emit changed();
}

QList<PlazaBoardGroup> PlazaAgentPageModel::board() const {
    return PlazaShell::workBoard(PlazaAccess::fromSession(m_api.session()));
}

// Sections are matched by label. An unset section, or one that no group bears, falls back to the
// first group; an empty board gives none.
std::optional<PlazaBoardGroup> PlazaAgentPageModel::group() const {
    const QList<PlazaBoardGroup> groups = board();
    if (groups.isEmpty()) return std::nullopt;
    if (m_section)
        for (const auto& g : groups)
            if (g.label == *m_section) return g;
    return groups.first();
}

std::optional<QString> PlazaAgentPageModel::pageOf(const PlazaBoardGroup& group) {
    return group.open ? PlazaShell::quillPage(*group.open) : std::nullopt;
}

std::optional<QString> PlazaAgentPageModel::groupPage() const {
    const auto g = group();
    return g ? pageOf(*g) : std::nullopt;
}

QList<PlazaAgentRequest> PlazaAgentPageModel::shown() const {
    const auto& c = m_model->conversation();
    return c ? PlazaQuillChat::shown(c->requests, groupPage(), m_thread) : QList<PlazaAgentRequest>{};
}

QList<PlazaAgentRequest> PlazaAgentPageModel::recent() const {
    const auto& c = m_model->conversation();
    return c ? PlazaQuillChat::recent(c->requests) : QList<PlazaAgentRequest>{};
}

QString PlazaAgentPageModel::transcript() const { return PlazaQuillChat::transcript(shown()); }

// A missing connection outranks the group's own wording. While no conversation is loaded, the
// group decides alone.
QString PlazaAgentPageModel::placeholder() const {
    const auto& c = m_model->conversation();
    if (c && !c->configured) return QStringLiteral("Quill isn't connected yet");
    const auto g = group();
    if (g && g->key != QLatin1String("chat")) return QStringLiteral("Ask Quill about ") + g->label;
    return QStringLiteral("Message Quill");
}

QString PlazaAgentPageModel::title() const {
    const auto g = group();
    return g && g->key != QLatin1String("chat") ? g->label : QStringLiteral("Quill");
}

std::optional<QString> PlazaAgentPageModel::openTitle() const {
    const auto g = group();
    if (!g || !g->open) return std::nullopt;
    return QStringLiteral("Open ") + g->label;
}

// Needs a loaded conversation, so an empty list that is merely not read yet doesn't bring up the
// welcome.
bool PlazaAgentPageModel::showsWelcome() const {
    return m_model->conversation() && group() && shown().isEmpty();
}

QString PlazaAgentPageModel::userName() const { return m_api.session() ? m_api.session()->name : QString(); }

void PlazaAgentPageModel::setOnScreen(bool on) {
    if (m_onScreen == on) return;
    m_onScreen = on;
    m_model->setPolling(on);
    if (!on) return;
    takePrefill();
    emit focusComposer();
    // A thread that already has a start is kept when the page comes back.
    if (!m_thread.since) {
        // The history flag serves one start: it is read and then reset, so a later start doesn't
        // show old requests again by accident.
        const bool history = m_navigation.quillShowHistory();
        m_navigation.setQuillShowHistory(false);
        const auto g = group();
        startThread(PlazaQuillChat::cutoff(g ? std::optional<QString>(g->key) : std::nullopt, history, m_now()));
    }
}

// Runs for an open of any screen, but the section changes only when the destination is the agent.
// It is set before group() is asked, because the cutoff depends on the group's key.
void PlazaAgentPageModel::restartThread() {
    const bool history = m_navigation.quillShowHistory();
    m_navigation.setQuillShowHistory(false);
    // The open that bumped the count has already set the new section.
    if (m_navigation.destination().screen == PlazaScreen::agent) setSection(m_navigation.destination().resolvedSection());
    const auto g = group();
    startThread(PlazaQuillChat::cutoff(g ? std::optional<QString>(g->key) : std::nullopt, history, m_now()));
}

void PlazaAgentPageModel::takePrefill() {
    const QString text = m_navigation.pendingAgentDraft();
    // Cleared as soon as it is read, so the text is taken once. An empty one leaves what the user
    // typed.
    m_navigation.setPendingAgentDraft(QString());
    if (text.isEmpty()) return;
    setDraft(text);
    emit focusComposer();
}

void PlazaAgentPageModel::startThread(const std::optional<QString>& since) {
    m_thread = PlazaQuillChat::startThread(since, m_model->conversation());
    emit changed();
}

// The order matters: if opening bumps the navigation's count, restartThread() picks a start of its
// own, and the startThread() below then replaces it with the present time.
void PlazaAgentPageModel::newChat() {
    const auto g = group();
    if (!g || g->key != QLatin1String("chat")) m_navigation.open(PlazaDestination(PlazaScreen::agent, QStringLiteral("New chat")));
    setDraft(QString());
    startThread(NativeQuillTime::format(m_now()));
    emit focusComposer();
}

void PlazaAgentPageModel::openRecent(const PlazaAgentRequest& request) {
    // The first group on the board that the request belongs to wins; a request that fits none does
    // nothing.
    for (const auto& g : board()) {
        if (!PlazaQuillChat::belongs(request, pageOf(g))) continue;
        m_thread = {};
        // Set before open(), because restartThread() reads the flag when the open is counted.
        m_navigation.setQuillShowHistory(true);
        m_navigation.open(PlazaDestination(PlazaScreen::agent, g.label));
        emit changed();
        return;
    }
}

void PlazaAgentPageModel::openGroup() {
    const auto g = group();
    if (g && g->open) m_navigation.open(*g->open);
}

void PlazaAgentPageModel::pick(const QString& prompt) {
    setDraft(prompt);
    emit focusComposer();
}

void PlazaAgentPageModel::askAgain(const QString& text) {
    // An empty text is ignored, as pick() would otherwise wipe the draft.
    if (text.isEmpty()) return;
    pick(text);
}

QCoro::Task<void> PlazaAgentPageModel::send() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // Typing goes on while the request is on its way: only what was sent leaves the composer.
        const QString sent = m_draft;
        // The page is fixed when the call is made, so switching groups during the wait doesn't
        // move the request.
        const bool accepted = co_await m_model->send(sent, groupPage());
        if (*alive && accepted) setDraft(PlazaQuillChat::afterSent(m_draft, sent));
    } catch (...) {
        // A lost sign-in is the one failure passed on from here; others end in this handler and
        // the draft stays as it is.
        if (*alive && m_signedOut && PlazaQuillConversation::isSignedOut(std::current_exception())) m_signedOut();
    }
}

QCoro::Task<void> PlazaAgentPageModel::refresh() {
    try {
        co_await m_model->refresh(true);
    } catch (...) {
        // The running poll reports a lost sign-in on its next turn.
    }
}
