/*
 * Builds the whole menu bar from a session and sends each choice out as a signal. A published
 * session is reduced to a key; a new key queues one rebuild, which fetches the session again, has
 * the builder turn it into menu input and replaces all menus. Workspace entries carry a number
 * that leads to their destination in a table refilled on each build, so numbers mean something
 * within one build only. Edit commands go to the focused widget instead of out as signals.
 */
#include "app/main_menu.h"

#include "design/plain_text.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProxyStyle>
#include <QTimer>
#include <QWidget>

namespace {
// Dynamic property set on child page actions by buildPlazaMenu and read by the style below. An
// action without it reads as false and is drawn unindented.
const char* const kIndented = "plazaMenuIndent";
const QString kIndent = QStringLiteral("    ");

// A menu taller than the screen scrolls, with arrows at its ends, instead of wrapping into a
// second column (the Plaza menu lists every workspace page). A page under an area is drawn
// indented one level; its name (what a screen reader reads) stays the page's own.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override {
        if (type == CT_MenuItem)
            if (auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && indented(widget, item->text)) {
                // The option is const and belongs to the caller, so a copy gets the indented text.
                // The size passed in was measured without the indent, so its width is added: with
                // spaces 4 pixels wide, the four of them add 16. Without this, long child labels
                // would not have room.
                QStyleOptionMenuItem shifted(*item);
                shifted.text = kIndent + item->text;
                const int wider = item->fontMetrics.horizontalAdvance(kIndent);
                return QProxyStyle::sizeFromContents(type, &shifted, size + QSize(wider, 0), widget);
            }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
        // Uses the same test as sizeFromContents; if the two differed, text would be drawn shifted
        // in a row not widened for it.
        if (element == CE_MenuItem)
            if (auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && indented(widget, item->text)) {
                QStyleOptionMenuItem shifted(*item);
                shifted.text = kIndent + item->text;
                QProxyStyle::drawControl(element, &shifted, painter, widget);
                return;
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // A style option carries no pointer to its action, so the action is looked up by its text. The
    // option's text may have the shortcut after a tab: "Mail\tCtrl+5" is compared as "Mail".
    // Separators have empty text and are turned away first.
    static bool indented(const QWidget* widget, const QString& text) {
        auto* menu = qobject_cast<const QMenu*>(widget);
        if (!menu || text.isEmpty()) return false;
        for (QAction* a : menu->actions())
            if (a->text() == text.section(QLatin1Char('\t'), 0, 0)) return a->property(kIndented).toBool();
        return false;
    }
};
}  // namespace

// Sums up what makes a session's menu differ: id, apps in their given order, and ownership, with
// an unset owner counted as false. Id "u1" with apps CRM and Home and ownership gives
// "u1|CRM,Home|true". Signed out gives an empty string, which no session can produce because of
// the bars. Anything else in the session that should change the menu must be added here, or
// publishing it will not cause a rebuild.
QString plazaMenuKey(const std::optional<PlazaSession>& session) {
    if (!session) return {};
    return session->id + QLatin1Char('|') + session->apps.join(QLatin1Char(',')) + QLatin1Char('|') +
           (session->owner.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"));
}

PlazaMainMenu::PlazaMainMenu(QMenuBar* bar, QWidget* shortcutHost, QObject* parent)
    : QObject(parent), m_bar(bar), m_host(shortcutHost) {
    // Starting values that let rebuildNow run before a real source and builder are set: no
    // session, and an input that carries just the signed-in flag.
    m_source = [] { return std::optional<PlazaSession>(); };
    m_builder = [](const std::optional<PlazaSession>& session) {
        PlazaMenuInput input;
        input.signedIn = session.has_value();
        return input;
    };
}

QKeySequence PlazaMainMenu::areaShortcut(const QString& key) {
    static const QHash<QString, QKeySequence> keys{
        {QStringLiteral("quill"), QKeySequence(Qt::CTRL | Qt::Key_1)},
        {QStringLiteral("home"), QKeySequence(Qt::CTRL | Qt::Key_2)},
        {QStringLiteral("calls"), QKeySequence(Qt::CTRL | Qt::Key_3)},
        {QStringLiteral("schedule"), QKeySequence(Qt::CTRL | Qt::Key_4)},
        {QStringLiteral("mail"), QKeySequence(Qt::CTRL | Qt::Key_5)},
    };
    // A key not in the table gives an empty sequence, which item() takes as no shortcut.
    return keys.value(key);
}

void PlazaMainMenu::sessionPublished(const std::optional<PlazaSession>& session) {
    const QString key = plazaMenuKey(session);
    // The last key is unset before the first publication or rebuild, so even a first signed-out
    // session gets a menu built.
    if (m_lastKey && *m_lastKey == key) return;
    m_lastKey = key;
    // Several changes in one turn of the event loop share one rebuild. The key is recorded before
    // this return, and the queued rebuild reads the session from the source, so the latest state
    // is the one built.
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    // Deferred so that the rebuild reads the session as it is once the current change is done.
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuildNow();
    });
}

void PlazaMainMenu::rebuildNow() {
    const std::optional<PlazaSession> session = m_source();
    // Recorded here too, so that publishing the session just built does not build it a second
    // time.
    m_lastKey = plazaMenuKey(session);
    build(m_builder(session));
}

void PlazaMainMenu::chooseTag(int tag) {
    const auto it = m_destinations.constFind(tag);
    if (it == m_destinations.constEnd()) return;
    emit destinationChosen(*it);
}

QAction* PlazaMainMenu::item(QMenu* menu, const QString& title, const QKeySequence& key) {
    QAction* action = menu->addAction(title);
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
}

QAction* PlazaMainMenu::editItem(QMenu* menu, const QString& title, const QKeySequence& key, const char* slot) {
    QAction* action = item(menu, title, key);
    // indexOfMethod wants the signature with its parentheses, invokeMethod the bare name: "undo()"
    // is looked up, then cut by two characters to "undo" for the call. A focused widget without
    // such a method is left alone, without a runtime warning from Qt.
    const QByteArray signature = QByteArray(slot) + "()";
    // The focused text control takes the command, as the first responder would.
    connect(action, &QAction::triggered, this, [signature] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return;
        if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return;
        QMetaObject::invokeMethod(focus, signature.left(signature.size() - 2).constData());
    });
    return action;
}

QAction* PlazaMainMenu::destinationItem(QMenu* menu, const QString& title, const QVariant& destination,
                                        const QKeySequence& key) {
    // Tags run from 1 without gaps because build empties the table first and nothing else here
    // removes from it. When Home is added it takes 1 and the first workspace link takes 2.
    const int tag = int(m_destinations.size()) + 1;
    m_destinations.insert(tag, destination);
    // Without a menu the action belongs to the host widget, and the caller must add it there for
    // its shortcut to work.
    QAction* action = menu ? item(menu, plaza::ui::literalText(title), key) : new QAction(plaza::ui::literalText(title), m_host);
    if (!menu) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setData(tag);
    // Old menus are deleted late and tags start again at 1, so an old item with tag 3 could
    // otherwise open whatever now has tag 3. The count taken at creation tells the builds apart.
    const int generation = m_rebuilds;
    connect(action, &QAction::triggered, this, [this, tag, generation] {
        if (generation == m_rebuilds) chooseTag(tag);  // an item of an older menu does nothing
    });
    return action;
}

void PlazaMainMenu::buildPlazaMenu(QMenu* menu, const PlazaMenuInput& input) {
    int visibleItems = 0;
    if (input.hasHome && m_host) {
        // Hidden "Home": no row in the menu, but Ctrl+0 works wherever the window is active.
        QAction* home = destinationItem(nullptr, QStringLiteral("Home"), input.homeDestination,
                                        QKeySequence(Qt::CTRL | Qt::Key_0));
        home->setObjectName(QStringLiteral("plazaHomeShortcut"));
        m_host->addAction(home);
        m_hostActions.append(home);
    }
    for (const PlazaMenuGroup& group : input.groups) {
        // The count keeps a separator from coming before the first content: a leading group with
        // neither label nor items leaves it at 0, so the next group gets none either. The hidden
        // Home action is not counted.
        if (visibleItems > 0) menu->addSeparator();
        if (!group.label.isEmpty()) {
            QAction* header = menu->addAction(plaza::ui::literalText(group.label));
            // Disabled, so the group label serves as a heading that cannot be chosen; it gets no
            // tag.
            header->setEnabled(false);
            QFont font = header->font();
            font.setBold(true);
            header->setFont(font);
            ++visibleItems;
        }
        for (const PlazaMenuLink& link : group.items) {
            destinationItem(menu, link.label, link.destination, areaShortcut(link.key));
            ++visibleItems;
            for (const PlazaMenuLink& child : link.children) {
                QAction* a = destinationItem(menu, child.label, child.destination, {});
                a->setProperty(kIndented, true);  // drawn indented one level, named as it is
                ++visibleItems;
            }
        }
    }
    menu->addSeparator();
    for (const PlazaMenuLink& link : input.communications)
        destinationItem(menu, link.label, link.destination, areaShortcut(link.key));
}

void PlazaMainMenu::build(const PlazaMenuInput& input) {
    if (!m_bar) return;
    // Raised before anything is replaced, so items of the previous build stop responding at once,
    // though they may still exist for a while.
    ++m_rebuilds;
    m_destinations.clear();
    for (const QPointer<QAction>& a : std::as_const(m_hostActions)) {
        if (!a) continue;
        // Taken off the host right away, because deleteLater leaves the old action alive and two
        // actions with Ctrl+0 would make the shortcut ambiguous. The guarded pointer covers an
        // action already deleted along with its host.
        if (m_host) m_host->removeAction(a);
        a->deleteLater();
    }
    m_hostActions.clear();
    // Clearing the bar removes the menus' actions but does not delete the menus, so the list is
    // taken first and used to find them. Late deletion keeps a menu alive if this rebuild was
    // started from one of its own signals.
    const QList<QAction*> old = m_bar->actions();
    m_bar->clear();
    for (QAction* a : old)
        if (QMenu* m = a->menu()) m->deleteLater();

    QMenu* app = m_bar->addMenu(QStringLiteral("Quill Plaza"));
    connect(item(app, QStringLiteral("About Quill Plaza")), &QAction::triggered, this, &PlazaMainMenu::aboutRequested);
    QAction* login = item(app, QStringLiteral("Open at Login"));
    login->setCheckable(true);
    login->setObjectName(QStringLiteral("openAtLogin"));
    if (m_loginState) login->setChecked(m_loginState());
    connect(login, &QAction::triggered, this, [this, login] {
        emit openAtLoginToggled();
        // The click has already flipped the check mark, so it is read again after the signal: if
        // the setting did not change, the mark goes back. setChecked does not emit triggered, so
        // this cannot loop.
        if (m_loginState && login) login->setChecked(m_loginState());
    });
    // The setting may change elsewhere while the menu exists, so the mark is refreshed each time
    // the menu opens.
    connect(app, &QMenu::aboutToShow, this, [this, login] {
        if (m_loginState && login) login->setChecked(m_loginState());
    });
    app->addSeparator();
    connect(item(app, QStringLiteral("Hide Quill Plaza"), QKeySequence(Qt::CTRL | Qt::Key_H)), &QAction::triggered,
            this, &PlazaMainMenu::hideRequested);
    app->addSeparator();
    QAction* quit = item(app, QStringLiteral("Quit Quill Plaza"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &PlazaMainMenu::quitRequested);

    QMenu* edit = m_bar->addMenu(QStringLiteral("Edit"));
    editItem(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    editItem(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo");
    edit->addSeparator();
    editItem(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    editItem(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    editItem(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    editItem(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");

    // Signed out, the bar has just the Quill Plaza, Edit and Window menus.
    if (input.signedIn) {
        QMenu* view = m_bar->addMenu(QStringLiteral("View"));
        connect(item(view, QStringLiteral("Toggle Sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)),
                &QAction::triggered, this, &PlazaMainMenu::toggleSidebarRequested);
        connect(item(view, QStringLiteral("Talk to Quill"), QKeySequence(Qt::CTRL | Qt::Key_J)), &QAction::triggered,
                this, &PlazaMainMenu::talkToQuillRequested);
        connect(item(view, QStringLiteral("Search Plaza…"), QKeySequence(Qt::CTRL | Qt::Key_K)), &QAction::triggered,
                this, &PlazaMainMenu::searchRequested);
        view->addSeparator();
        QAction* settings = item(view, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        // Without this, Qt on macOS may recognise the title as a preferences entry and move it to
        // the application menu.
        settings->setMenuRole(QAction::NoRole);
        connect(settings, &QAction::triggered, this, &PlazaMainMenu::settingsRequested);

        QMenu* plaza = m_bar->addMenu(QStringLiteral("Plaza"));
        auto* scrolling = new ScrollingMenuStyle;
        // QWidget::setStyle does not take ownership; as a child of the menu the style goes away
        // with it on the next rebuild.
        scrolling->setParent(plaza);
        plaza->setStyle(scrolling);
        buildPlazaMenu(plaza, input);
    }

    QMenu* window = m_bar->addMenu(QStringLiteral("Window"));
    connect(item(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M)), &QAction::triggered, this,
            &PlazaMainMenu::minimizeRequested);
    connect(item(window, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W)), &QAction::triggered, this,
            &PlazaMainMenu::closeRequested);
    window->addSeparator();
    connect(item(window, QStringLiteral("Quill Plaza")), &QAction::triggered, this,
            &PlazaMainMenu::showMainWindowRequested);
    // Sent last, so that receivers find the complete bar.
    emit rebuilt();
}
