/*
 * Passes the router's section and create-menu request to the hosted screens and signals only when
 * a value differs from the stored one. In the other direction, screens' wishes become writes to
 * the navigation state, which this code does not own.
 */
#include "screenkit/screen_request.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

PlazaScreenEnvironment::PlazaScreenEnvironment(PlazaNavigation* navigation, QObject* parent)
    : QObject(parent), m_navigation(navigation) {}

void PlazaScreenEnvironment::selectSection(const QString& section) const {
    // The pointer is a QPointer, so it also reads null once the navigation object is destroyed.
    if (m_navigation) m_navigation->select(section);
}

void PlazaScreenEnvironment::askQuill(const QString& prompt) const {
    if (!m_navigation) return;
    // The draft is stored before the panel opens, so whatever reacts to the opening already finds
    // it.
    m_navigation->setPendingAgentDraft(prompt);
    // Stores true under plaza.quillPanel as well.
    m_navigation->setQuillPanelOpen(true);
}

void PlazaScreenEnvironment::setSection(const std::optional<QString>& section) {
    // Absent and empty sections compare unequal, so going from none to an empty string still
    // signals.
    if (m_section == section) return;
    m_section = section;
    emit sectionChanged();
}

void PlazaScreenEnvironment::setChatCreate(const std::optional<PlazaChatCreateRequest>& request) {
    if (m_chatCreate == request) return;
    m_chatCreate = request;
    emit chatCreateChanged();
}

bool PlazaRouterActions::mayMarkRead(bool applicationActive, const QWidget* keyWindow) {
    return applicationActive && keyWindow && keyWindow->isVisible();
}

bool PlazaRouterActions::mayMarkRead() const {
    return mayMarkRead(QGuiApplication::applicationState() == Qt::ApplicationActive, QApplication::activeWindow());
}

QString PlazaRouterActions::takeDraft() const {
    const QString text = m_navigation.pendingChatDraft();
    m_navigation.setPendingChatDraft(QString());
    return text;
}

QString PlazaRouterActions::takeSearch() const {
    const QString text = m_navigation.pendingChatSearch();
    m_navigation.setPendingChatSearch(QString());
    return text;
}
