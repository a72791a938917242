#include "app/router.h"

#include "api/plaza_api.h"
#include "screenkit/access.h"
#include "screenkit/active_page.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The control of a page a Tab press would reach first: shown, enabled and taking Tab focus.
QWidget* firstTabStop(QWidget* page) {
    QWidget* w = page->nextInFocusChain();
    for (int guard = 0; w && w != page && guard < 100000; ++guard, w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            !w->focusProxy())
            return w;
    return nullptr;
}

}  // namespace

PlazaBuilderGroup PlazaRouting::group(PlazaScreen screen) {
    switch (screen) {
    case PlazaScreen::chat:
    case PlazaScreen::agent:
    case PlazaScreen::mail: return PlazaBuilderGroup::home;
    case PlazaScreen::sales:
    case PlazaScreen::support:
    case PlazaScreen::workPlan:
    case PlazaScreen::calls:
    case PlazaScreen::marketScan: return PlazaBuilderGroup::crm;
    default: return PlazaBuilderGroup::tool;
    }
}

QString PlazaRouting::callsTab(const PlazaDestination& destination) {
    const QString tab = destination.resolvedSection().value_or(QStringLiteral("Calls"));
    if (tab == QLatin1String("Calls") || tab == QLatin1String("Texts") || tab == QLatin1String("Voicemail")) return tab;
    return QStringLiteral("Calls");
}

std::optional<QString> PlazaRouting::documentKindPage(const std::optional<QString>& page) {
    static const QStringList kinds{QStringLiteral("Worksheets"), QStringLiteral("Invoices"), QStringLiteral("Work orders"),
                                   QStringLiteral("Cancellations")};
    if (page && kinds.contains(*page)) return page;
    return std::nullopt;
}

bool PlazaRouting::mayMarkRead(bool applicationActive, const QWidget* keyWindow) {
    return PlazaRouterActions::mayMarkRead(applicationActive, keyWindow);
}

PlazaRoute PlazaRouting::route(const PlazaDestination& destination, qint64 openCount, qint64 chatGeneration) {
    using V = PlazaScreenView;
    PlazaRoute r;
    const std::optional<QString> resolved = destination.resolvedSection();
    // The section exactly as stored; absent reads as empty.
    const QString given = destination.section.value_or(QString());
    const QString screenName = PlazaScreens::rawValue(destination.screen);
    r.title = PlazaShell::fallbackTitle(destination);
    r.identity = screenName;
    auto side = [&](V view, const char* name) {
        r.view = view;
        r.identity = screenName + QLatin1Char(':') + QLatin1String(name);
    };
    switch (destination.screen) {
    case PlazaScreen::chat:
        r.view = V::chat;
        r.identity = screenName + QLatin1Char('#') + QString::number(chatGeneration);
        break;
    case PlazaScreen::agent:
        r.view = V::agent;
        r.section = resolved;
        break;
    case PlazaScreen::mail: r.view = V::mail; break;
    case PlazaScreen::sales:
        r.view = V::crmBoards;
        r.section = resolved;
        break;
    case PlazaScreen::support:
        r.view = V::productBoards;
        r.section = resolved;
        break;
    case PlazaScreen::workPlan: r.view = V::workPlan; break;
    case PlazaScreen::calls:
        r.view = V::calls;
        r.startTab = callsTab(destination);
        r.identity = screenName + QLatin1Char('#') + QString::number(openCount);
        break;
    case PlazaScreen::marketScan: r.view = V::marketScan; break;
    case PlazaScreen::documents:
        r.view = V::documents;
        r.documentKind = documentKindPage(resolved);
        r.identity = screenName + QLatin1Char(':') + r.documentKind.value_or(QStringLiteral("Agreements"));
        r.section = resolved;
        break;
    case PlazaScreen::payments:
        if (given == QLatin1String("All payments")) side(V::paymentsDesk, "desk");
        else side(V::moneyHome, "home");
        break;
    case PlazaScreen::brevane: r.view = V::brevane; break;
    case PlazaScreen::owner:
        if (given == QLatin1String("Books & payroll") || given == QLatin1String("Books") || given == QLatin1String("Payroll")) {
            side(V::ownerDesk, "desk");
        } else {
            side(V::booksHome, "home");
            r.section = resolved;
        }
        break;
    case PlazaScreen::company:
        if (given == QLatin1String("SOPs") || given == QLatin1String("Thought board") || given == QLatin1String("HR")) {
            side(V::companyHome, "home");
            r.section = resolved;
        } else {
            // An area of the settings ("Team & access", "Connections") opens on its own tab; a
            // later area selects that tab in the same screen (its tab follows the section).
            side(V::companyAdmin, "admin");
            r.startTab = given;
        }
        break;
    case PlazaScreen::websites:
    case PlazaScreen::portals:
        r.view = V::supportBoard;
        r.startTab = destination.screen == PlazaScreen::websites ? QStringLiteral("Websites") : QStringLiteral("Portals");
        r.identity = screenName + QLatin1Char('#') + QString::number(openCount);
        break;
    case PlazaScreen::overview: r.view = V::overview; break;
    case PlazaScreen::schedule: r.view = V::schedule; break;
    case PlazaScreen::people:
        if (given == QLatin1String("Payroll")) {
            side(V::ownerDesk, "desk");
            // The same page as the owner screen's desk: switching between its Books and Payroll
            // tabs moves the destination between the two screens without building it again.
            r.identity = PlazaScreens::rawValue(PlazaScreen::owner) + QLatin1String(":desk");
            r.deskStartTab = QStringLiteral("Payroll");
        } else {
            side(V::companyHome, "home");
            r.section = resolved;
        }
        break;
    }
    return r;
}

PlazaScreenHost::PlazaScreenHost(PlazaNavigation& navigation, PageFactory factory, QWidget* parent)
    : QWidget(parent), m_navigation(navigation), m_factory(std::move(factory)), m_environment(&navigation),
      m_actions(navigation) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto signal : {&PlazaNavigation::destinationChanged, &PlazaNavigation::openCountChanged,
                        &PlazaNavigation::chatGenerationChanged, &PlazaNavigation::chatCreateChanged})
        connect(&navigation, signal, this, &PlazaScreenHost::refresh);
    // A page that swaps its content (a load that ends, a list built anew) can take the focused
    // control away with it; the keyboard then goes back to the page's first control instead of
    // to nothing. Not while the window is in the background: that is the user's choice.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now || !m_page || !window()->isActiveWindow()) return;
        QTimer::singleShot(0, m_page, [this, page = QPointer<QWidget>(m_page)] {
            if (!QApplication::focusWidget() && page && page->window()->isActiveWindow()) focusPage(page);
        });
    });
    if (m_factory) refresh();
}

void PlazaScreenHost::setGate(std::function<bool(const PlazaDestination&)> gate) {
    m_gate = std::move(gate);
    m_hasPage = false;  // judge the current destination again
    refresh();
}

void PlazaScreenHost::refresh() {
    const PlazaDestination destination = m_navigation.destination();
    m_environment.setChatCreate(m_navigation.chatCreate());
    const bool allowed = !m_gate || m_gate(destination);
    if (!allowed) {
        if (m_page) m_page->deleteLater();
        m_page = nullptr;
        m_hasPage = false;
        m_route = PlazaRoute{};
        emit pageChanged();
        return;
    }
    const PlazaRoute next = PlazaRouting::route(destination, m_navigation.openCount(), m_navigation.chatGeneration());
    // The section first, so a page kept across a section change sees its new page.
    m_environment.setSection(destination.resolvedSection());
    const bool rebuild = !m_hasPage || next.identity != m_route.identity;
    m_route = next;
    if (!rebuild) {
        // The page stays and shows another of its pages: the keyboard follows there too, once
        // the page has swapped its content.
        if (m_page) QTimer::singleShot(0, m_page, [this, page = QPointer<QWidget>(m_page)] { focusPage(page); });
        return;
    }
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    QWidget* page = m_factory ? m_factory(m_route) : nullptr;
    if (!page) page = new QWidget;
    page->setParent(this);
    layout()->addWidget(page);
    page->show();
    m_page = page;
    m_hasPage = true;
    emit pageChanged();
    // The keyboard follows the user to the new page: its first control takes the focus, unless
    // the page put it somewhere itself (the old page's focus went to the next control of the
    // window, the sidebar, as the page was hidden). Once the page has laid itself out.
    QTimer::singleShot(0, page, [this, page = QPointer<QWidget>(page)] { focusPage(page); });
}

void PlazaScreenHost::focusPage(QWidget* page) {
    if (!page || page != m_page || !page->isVisible()) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && page->isAncestorOf(focused)) return;
    // Focus in another window (a dialog, the palette) stays there.
    if (focused && focused->window() != page->window()) return;
    if (QWidget* first = firstTabStop(page)) first->setFocus(Qt::OtherFocusReason);
}

NativePlazaScreen::NativePlazaScreen(PlazaScreenServices services, PlazaNavigation& navigation,
                                     PlazaScreenRegistry registry, QWidget* parent)
    : PlazaScreenHost(navigation, {}, parent), m_services(std::move(services)), m_registry(std::move(registry)) {
    setObjectName(QStringLiteral("NativePlazaScreen"));
    setFactory([this](const PlazaRoute& route) -> QWidget* {
        // A view whose own area the account lacks is not built (the destination rules
        // normally refuse it first).
        const PlazaScreenDescriptor* row = m_registry.find(route.view);
        if (row && !row->accessArea.isEmpty() && m_services.api &&
            !PlazaAccess::fromSession(m_services.api->session()).has(row->accessArea))
            return nullptr;
        if (!m_services.api) return nullptr;
        return m_registry.build(m_services.request(m_navigation, environment(), actions(), route));
    });
    refresh();
}

NativePlazaScreen::NativePlazaScreen(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                                     QWidget* parent)
    : NativePlazaScreen(
          [&] {
              PlazaScreenServices s;
              s.api = &api;
              s.signedOut = std::move(signedOut);
              return s;
          }(),
          navigation,
          [] {
              PlazaScreenRegistry r = PlazaScreenRegistry::standard();
              plazaRegisterShellScreens(r);
              return r;
          }(),
          parent) {}
