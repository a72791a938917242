/*
 * Holds the composer's draft, the page scope and the on-screen flag, and derives from them and the
 * navigation what the panel shows. Input comes as calls or as signals from the conversation and
 * the navigation, and goes out as `changed`, `draftChanged` and `focusComposer`. A text from
 * another screen enters through takePrefill, which puts it into the draft by way of askAgain.
 */
#include "agent/quill_panel_model.h"

#include "agent/quill_chat.h"
#include "screenkit/active_page.h"

PlazaQuillPanelModel::PlazaQuillPanelModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent)
    : QObject(parent), m_navigation(navigation), m_model(new PlazaQuillConversation(api, this)) {
    connect(m_model, &PlazaQuillConversation::changed, this, &PlazaQuillPanelModel::changed);
    // The handler is set after construction through setSignedOut, so it is tested when the signal
    // arrives; calling an empty std::function would throw.
    connect(m_model, &PlazaQuillConversation::signedOut, this, [this] {
        if (m_signedOut) m_signedOut();
    });
    // An unconfirmed send the request list showed was taken: the composer lets go of its text
    // (and of nothing typed since).
    connect(m_model, &PlazaQuillConversation::askSettled, this, [this](const QString& content, bool taken) {
        // With "hi" settled, a draft of "hi " is cleared, while one edited to "hi there" stays.
        if (taken && m_draft.trimmed() == content) setDraft(QString());
    });
    connect(&navigation, &PlazaNavigation::destinationChanged, this, &PlazaQuillPanelModel::changed);
    // Off screen the text stays in the navigation until setOnScreen(true) picks it up.
    connect(&navigation, &PlazaNavigation::pendingAgentDraftChanged, this, [this] {
        if (m_onScreen) takePrefill();
    });
}

void PlazaQuillPanelModel::setDraft(const QString& text) {
    if (m_draft == text) return;
    m_draft = text;
    emit draftChanged();
    emit changed();
}

void PlazaQuillPanelModel::setAllPages(bool on) {
    if (m_allPages == on) return;
    m_allPages = on;
    emit changed();
}

QString PlazaQuillPanelModel::here() const {
    const PlazaDestination& d = m_navigation.destination();
    switch (d.screen) {
    case PlazaScreen::sales: return QStringLiteral("CRM");
    case PlazaScreen::support: return QStringLiteral("Product Management");
    case PlazaScreen::brevane: return QStringLiteral("Brevane");
    case PlazaScreen::marketScan: return QStringLiteral("Marketing");
    default: return PlazaShell::pageLabel(PlazaShell::quillPage(d));
    }
}

std::optional<QString> PlazaQuillPanelModel::page() const { return PlazaShell::quillPage(m_navigation.destination()); }

QList<PlazaAgentRequest> PlazaQuillPanelModel::shown() const {
    const auto& c = m_model->conversation();
    if (!c) return {};
    if (m_allPages) return c->requests;
    QList<PlazaAgentRequest> out;
    const auto target = page();
    for (const auto& r : c->requests)
        if (PlazaQuillChat::belongs(r, target)) out.push_back(r);
    return out;
}

QString PlazaQuillPanelModel::placeholder() const {
    const auto& c = m_model->conversation();
    // Tested first, so this notice wins over the page text; with no conversation loaded the
    // ordinary prompts show.
    if (c && !c->configured) return QStringLiteral("Quill isn't connected yet");
    if (!page()) return QStringLiteral("Message Quill");
    return QStringLiteral("Ask Quill about ") + here();
}

void PlazaQuillPanelModel::setOnScreen(bool on) {
    if (m_onScreen == on) return;
    m_onScreen = on;
    m_model->setPolling(on);
    if (on) {
        emit focusComposer();
        takePrefill();
    }
}

void PlazaQuillPanelModel::takePrefill() {
    // Copied first, because the next line empties the source.
    const QString text = m_navigation.pendingAgentDraft();
    m_navigation.setPendingAgentDraft(QString());  // taken once, whatever it held
    if (text.isEmpty()) return;
    askAgain(text);
}

void PlazaQuillPanelModel::askAgain(const QString& text) {
    if (text.isEmpty()) return;
    setDraft(text);
    setAllPages(false);
    emit focusComposer();
}

QCoro::Task<void> PlazaQuillPanelModel::send() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // Typing goes on while the request is on its way: only what was sent leaves the composer.
        const QString sent = m_draft;
        // The page is read before the wait, so the request keeps it even if the user moves on
        // meanwhile.
        const bool accepted = co_await m_model->send(sent, page());
        if (!*alive || !accepted) co_return;
        // The draft is read anew after the wait; a send that was not accepted has returned above
        // and leaves it whole.
        setDraft(PlazaQuillChat::afterSent(m_draft, sent));
        setAllPages(false);
    } catch (...) {
        // Only a lost sign-in is acted on; other exceptions stop here and do not reach the
        // awaiting caller.
        if (*alive && m_signedOut && PlazaQuillConversation::isSignedOut(std::current_exception())) m_signedOut();
    }
}

QCoro::Task<void> PlazaQuillPanelModel::refresh() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_model->refresh(true);
    } catch (...) {
        if (*alive && m_signedOut && PlazaQuillConversation::isSignedOut(std::current_exception())) m_signedOut();
    }
}

void PlazaQuillPanelModel::close() { m_navigation.setQuillPanelOpen(false); }
