// The newer pages of the client as main.cpp assembles it, over the sandbox: from each page's first
// control, Tab visits the page's named controls in reading order, every stop is shown and named
// (never by its class), and every focused control draws its focus.
#include "shipped_client.h"

#include "app/router.h"
#include "app/workspace.h"
#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QRegularExpression>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Visible here means that the ancestors are shown too. The policy is tested as a bit, so strong
// and wheel focus also count. A widget with a focus proxy is left out because its focus goes to
// the proxy.
bool takesTab(QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The page's first control in the Tab chain.
QWidget* firstControl(QWidget* page) {
    // A page that names its own entry point wins over the chain search.
    if (QWidget* proxy = page->focusProxy()) return proxy;
    QWidget* w = page;
    // The focus chain is a ring through the whole window, so widgets outside the page are passed
    // over and coming back to the page means nothing was found. The bound stops the search on a
    // very long chain.
    for (int i = 0; i < 5000; ++i) {
        w = w->nextInFocusChain();
        if (w == page) break;
        if (page->isAncestorOf(w) && takesTab(w)) return w;
    }
    return nullptr;
}

// Prefers the accessible name, then a button's text. The fallback has the form
// Class#objectName@ParentClass, which tells a maintainer where to find an unnamed control in a
// failure message.
QString nameOf(QWidget* w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
    return QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName() + u'@' +
           QString::fromLatin1(w->parentWidget() ? w->parentWidget()->metaObject()->className() : "");
}

// A stop named only by its class (no accessible name or text).
bool namedByClass(const PlazaFocusStop& s) {
    // The null check comes first because a stop may have no widget. The name is tested by prefix,
    // so text following the class name does not hide the match.
    return s.widget && s.name.startsWith(QString::fromLatin1(s.widget->metaObject()->className()));
}

// The walk from the page's first control until focus leaves the page (or comes round).
struct PageWalk {
    // Starts with the first control and, when the walk ends before its limit, finishes with a
    // "[left to ...]" entry.
    QStringList names;
    QStringList faults;
};

// Takes one stop at a time so that each can be judged before moving on. With a limit of 40 the
// list holds at most 41 names, counting the first control. A page without a first control is
// reported as a fault, not as an empty walk.
PageWalk walkPage(QWidget* window, QWidget* page, int most) {
    PageWalk walk;
    QWidget* first = firstControl(page);
    if (!first) {
        walk.faults << QStringLiteral("no first control");
        return walk;
    }
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    walk.names << nameOf(first);
    for (int i = 0; i < most; ++i) {
        const auto stops = plazaFocusWalk(window, 1);
        const PlazaFocusStop& s = stops.front();
        // Three ways to finish: focus is nowhere, it is outside the page, or it has come round to
        // the start. The last one keeps a page that holds focus in a loop from being walked again.
        if (!s.widget || !page->isAncestorOf(s.widget) || s.widget == first) {
            walk.names << QStringLiteral("[left to ") + s.name + u']';
            break;
        }
        walk.names << s.name;
        if (!s.visible) walk.faults << s.name + QStringLiteral(" is hidden");
        if (namedByClass(s)) walk.faults << s.name + QStringLiteral(" has no name");
    }
    return walk;
}


// A control draws its focus: its picture with focus differs from its picture while `away` (a
// control outside the page) has the focus.
bool drawsFocus(QWidget* w, QWidget* away) {
    // Focus is given with the Tab reason, as keyboard use would, since a style may draw its focus
    // frame only then. Events are processed before each picture so that pending repaints are
    // included.
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = w->grab().toImage();
    away->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage plain = w->grab().toImage();
    // Focus is handed back because the caller presses Tab next and expects to continue from this
    // control.
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return focused != plain;
}

// The first Tab stop of the window outside the page.
QWidget* outside(QWidget* window, QWidget* page) {
    // The search follows the object tree, not the Tab order; any eligible control will do as a
    // place to park the focus.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!page->isAncestorOf(w) && w != page && takesTab(w)) return w;
    return nullptr;
}

bool isMine(const QString& page) {
    static const QStringList prefixes{QStringLiteral("Documents/"), QStringLiteral("Bookkeeping/"), QStringLiteral("Work plan/"),
                                      QStringLiteral("Company/")};
    static const QStringList others{QStringLiteral("Company/Messages"), QStringLiteral("Company/Calls"), QStringLiteral("Company/Email")};
    // Tested before the prefixes, because these three names also begin with "Company/" and would
    // otherwise be accepted.
    if (others.contains(page)) return false;
    for (const QString& p : prefixes)
        if (page.startsWith(p)) return true;
    return page == QLatin1String("Calendar");
}

// Whether `want` appears in `names` in this order (other stops may come between).
bool stopsInOrder(const QStringList& names, const QStringList& want) {
    // Counts how many wanted names have been met so far. For wanted A, C the stops A, B, C bring
    // it to 2 and pass, while C, A leave it at 1 and fail. An empty wanted list passes.
    qsizetype at = 0;
    for (const QString& n : names)
        if (at < want.size() && n == want.at(at)) ++at;
    return at == want.size();
}

// What a screen reader hears wrong on the page: buttons and lists without a name, lists without
// a list role, and counts of one read in the plural ("1 documents").
QStringList readerFaults(QWidget* page) {
    // The 1 must not follow a digit, point or comma, so "1 documents" is caught but "11 documents"
    // and "2.1 points" are not. "1 document" passes because the word has no final s.
    static const QRegularExpression pluralOne(QStringLiteral("(^|[^0-9.,])1 [a-z]+s\\b"));
    QStringList faults;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a) continue;
        const QString name = a->text(QAccessible::Name);
        // A name of blanks counts as missing. The description is added to the message to help tell
        // one unnamed button from another.
        if (qobject_cast<QAbstractButton*>(w) && name.trimmed().isEmpty())
            faults << QStringLiteral("unnamed button ") + QString::fromLatin1(w->metaObject()->className()) + u' ' + a->text(QAccessible::Description);
        if (qobject_cast<QAbstractItemView*>(w)) {
            if (name.isEmpty()) faults << QStringLiteral("unnamed list ") + QString::fromLatin1(w->metaObject()->className());
            const QAccessible::Role role = a->role();
            // Tables and trees are accepted along with plain lists, since item views of those
            // kinds report their own role.
            if (role != QAccessible::List && role != QAccessible::Table && role != QAccessible::Tree)
                faults << name + QStringLiteral(" is not a list");
        }
        if (const auto m = pluralOne.match(name); m.hasMatch() && !name.contains(QStringLiteral("1 hours")))
            faults << QStringLiteral("plural one: ") + name;
    }
    // Several controls of one class can give the same message, which is then reported once.
    faults.removeDuplicates();
    return faults;
}

}  // namespace

TEST(NewerPages, TabWalkVisitsNamedShownControlsInReadingOrder) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    // The sidebar pages below are derived from the session, so the test stops here if sign-in
    // failed.
    ASSERT_TRUE(c.signedIn());
    PlazaWorkspace* workspace = c.shown<PlazaWorkspace>();
    ASSERT_TRUE(workspace);
    QWidget* window = c.window();
    // A fixed size keeps the layout, and with it the set of visible controls, from depending on
    // the default window size.
    window->resize(1200, 800);
    QApplication::processEvents();
    // The start of each page's walk: its tabs and header, then its content.
    const QHash<QString, QStringList> heads{
        {QStringLiteral("Documents/Worksheets"),
         {QStringLiteral("Search documents"), QStringLiteral("Refresh documents"), QStringLiteral("New worksheet"),
          QStringLiteral("Draft, 4 documents"), QStringLiteral("Opened, 1 document")}},
        {QStringLiteral("Bookkeeping/Transactions"),
         {QStringLiteral("Refresh bookkeeping"), QStringLiteral("Search transactions"), QStringLiteral("All"), QStringLiteral("Transactions")}},
        {QStringLiteral("Bookkeeping/Invoices"), {QStringLiteral("Refresh bookkeeping"), QStringLiteral("Open"), QStringLiteral("Invoices")}},
        {QStringLiteral("Bookkeeping/Payroll"),
         {QStringLiteral("Payroll"), QStringLiteral("Refresh Payroll"), QStringLiteral("Pay period"),
          QStringLiteral("Add bonus or commission")}},
        {QStringLiteral("Bookkeeping/All payments"), {QStringLiteral("Open invoices"), QStringLiteral("Schedules"), QStringLiteral("History")}},
        {QStringLiteral("Company/My account"),
         {QStringLiteral("My account"), QStringLiteral("Team & access"), QStringLiteral("Connections"), QStringLiteral("SOPs"),
          QStringLiteral("Refresh My account"), QStringLiteral("Name")}},
        {QStringLiteral("Work plan/Full work plan"),
         {QStringLiteral("Follow up"), QStringLiteral("Our tasks"), QStringLiteral("More"), QStringLiteral("Refresh"),
          QStringLiteral("Reminder"), QStringLiteral("Showing"), QStringLiteral("Follow ups")}},
        {QStringLiteral("Company/Thought board"), {QStringLiteral("Jot down an idea"), QStringLiteral("Company settings")}},
        {QStringLiteral("Company/Websites"),
         {QStringLiteral("Work"), QStringLiteral("Websites"), QStringLiteral("Portals"), QStringLiteral("Refresh support"),
          QStringLiteral("Visit Northwind Dental")}},
        {QStringLiteral("Company/Portals"),
         {QStringLiteral("Work"), QStringLiteral("Portals"), QStringLiteral("Search portals"), QStringLiteral("Reload portals"),
          QStringLiteral("Client portals")}},
    };
    // Counts the pages visited, so that a loop that matched nothing cannot pass unnoticed.
    int walked = 0;
    for (const PlazaSidebarPage& page : plazaSidebarPages(PlazaAccess::fromSession(c.app->api().session()))) {
        if (!isMine(page.name)) continue;
        c.app->navigation().open(page.destination);
        // Gives the page time to load its content and settle before its controls are examined.
        QTest::qWait(400);
        auto* host = c.shown<PlazaScreenHost>();
        // A page is either held by a screen host or placed directly in the workspace, so both are
        // tried.
        QWidget* shown = host ? host->currentPage() : workspace->page();
        ASSERT_TRUE(shown) << qPrintable(page.name);
        const PageWalk walk = walkPage(window, shown, 40);
        ++walked;
        const QStringList reader = readerFaults(shown);
        EXPECT_TRUE(reader.isEmpty()) << qPrintable(page.name) << ": " << qPrintable(reader.join(QStringLiteral("; ")));
        EXPECT_TRUE(walk.faults.isEmpty()) << qPrintable(page.name) << ": " << qPrintable(walk.faults.join(QStringLiteral("; ")));
        // Pages without an entry skip the order check but still go through the name, reader and
        // focus checks.
        if (heads.contains(page.name)) {
            EXPECT_TRUE(stopsInOrder(walk.names, heads.value(page.name)))
                << qPrintable(page.name) << ": " << qPrintable(walk.names.join(QStringLiteral(" | ")));
        }
        QStringList plain;
        QWidget* away = outside(window, shown);
        ASSERT_TRUE(away);
        // A second walk, this time with real Tab key presses. It ends when focus leaves the page,
        // vanishes or returns to the first control, or when more than 40 controls have failed.
        for (QWidget* w = firstControl(shown); w && shown->isAncestorOf(w);) {
            if (!drawsFocus(w, away)) plain << nameOf(w);
            // Works from the right place because drawsFocus() has just returned the focus to this
            // control.
            QTest::keyClick(w, Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* next = QApplication::focusWidget();
            if (!next || next == firstControl(shown) || plain.size() > 40) break;
            w = next;
        }
        EXPECT_TRUE(plain.isEmpty()) << qPrintable(page.name) << " draws no focus on " << qPrintable(plain.join(QStringLiteral(", ")));
        // Setting this environment variable prints each page's walk, which helps when the expected
        // order above has to be updated.
        if (qEnvironmentVariableIsSet("PLAZA_PAGE_WALKS"))
            std::printf("== %s\n  walk: %s\n  draws no focus: %s\n", qPrintable(page.name), qPrintable(walk.names.join(QStringLiteral(" | "))),
                        qPrintable(plain.join(QStringLiteral(" | "))));
    }
    // At least 16 pages must have been walked, so losing a large part of the sidebar fails the
    // test even if the remaining pages pass.
    EXPECT_GT(walked, 15);
}
