/*
 * Drives the palette's model through typed text, people searches, selection and activation, then
 * puts the same model behind a real view to check layout and drawing. The fixture hands the
 * palette callbacks that record their calls, plus a delay the test fires by hand, so no clock or
 * network takes part. Control runs in a fixed order: setQuery() arms the delay, fire() starts a
 * search that suspends on its own gate, and answer() stores a reply and wakes it. Rows, selection
 * and the people line are then read back from the palette. A test has to fire before it answers,
 * because the request entry exists only once the search has started.
 */
#include "app/command_palette.h"

#include "api/errors.h"
#include "app_test_print.h"
#include "loop_fakes.h"

#include "design/badges.h"
#include "design/widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <deque>

namespace {

using Row = PlazaCommandPalette::Row;
using Section = PlazaCommandPalette::Section;

// Leaves the two middle strings empty. The optional item is what separates the two kinds in
// hits(): clients carry one, prospects do not.
PlazaPaletteMatch person(QString name, std::optional<QString> item = std::nullopt) {
    return PlazaPaletteMatch{name, QString(), QString(), item};
}

// The members are id, title, group and symbol, in that order. Tests rely on the exact texts: row
// ids are "place-" plus the id, "COMP" finds the last entry through its group "Company", and the
// symbols are read back from the drawn rows in this order.
QList<PlazaPalettePlace> places() {
    return {{"quill", "Quill", "", "sparkles"},
            {"sales", "Sales", "", "chart"},
            {"calls", "Calls", "Toolbar", "phone"},
            {"admin:team", "Team & access", "Company", "person.2"}};
}

// One pending people search the test answers.
struct Pending {
    // The text as the palette passed it to the search, so a test can see which of several typed
    // texts was sent.
    QString text;
    PlazaWakeup gate;
    // Read by the search as soon as it resumes, so it must be set before the gate wakes. An
    // exception here is thrown out of the search as a failed call would be.
    std::variant<PlazaPaletteResults, std::exception_ptr> reply;
    bool answered = false;
};

// Owns one palette and records what it calls. The palette is declared last and so destroyed first,
// while the lists its callbacks write to still exist.
struct PaletteFixture {
    // Entries stay after they are answered, so size() counts the searches started so far and an
    // index names one of them for good. Each entry lives on the heap, which keeps the pointer held
    // by a suspended search valid while later ones are appended.
    std::deque<std::unique_ptr<Pending>> requests;
    QStringList closed, conversations, openedPeople;
    QList<int> openedPlaces;
    int signedOut = 0;
    // Created without a parent because the palette does not exist yet. The constructor makes the
    // palette its parent, which then deletes it, so the fixture must not.
    ManualDelay* delay = new ManualDelay;
    std::unique_ptr<PlazaCommandPalette> palette;

    explicit PaletteFixture(bool access = true, QList<PlazaPalettePlace> list = places()) {
        PlazaCommandPalette::Services s;
        // Runs up to the gate when the palette calls it, which makes the request visible to the
        // test right after fire(). The text is taken by value, so the coroutine has its own copy
        // while it is suspended.
        s.searchPeople = [this](QString text) -> QCoro::Task<PlazaPaletteResults> {
            requests.push_back(std::make_unique<Pending>());
            Pending* p = requests.back().get();
            p->text = text;
            co_await p->gate.wait();
            // Rethrowing inside the coroutine delivers the error where the palette awaits the
            // search, the same place a real failure would surface.
            if (auto* e = std::get_if<std::exception_ptr>(&p->reply)) std::rethrow_exception(*e);
            co_return std::get<PlazaPaletteResults>(p->reply);
        };
        s.close = [this] { closed.append("closed"); };
        s.searchConversations = [this](const QString& t) { conversations.append(t); };
        s.openPerson = [this](const PlazaPaletteMatch& m) { openedPeople.append(m.name); };
        s.openPlace = [this](int i) { openedPlaces.append(i); };
        s.signedOut = [this] { ++signedOut; };
        // The callbacks and the list are moved in, so neither may be used here afterwards. The
        // delay is passed as a plain pointer and given its parent on the next line.
        palette = std::make_unique<PlazaCommandPalette>(std::move(s), access, std::move(list), delay);
        delay->setParent(palette.get());
    }
    // Sets the reply before waking, since the search reads it on resuming. Tests check the results
    // right after this call without running the event loop, so they count on wake() resuming the
    // search before it returns. The index must belong to a search already started.
    void answer(int i, std::variant<PlazaPaletteResults, std::exception_ptr> reply) {
        requests[i]->reply = std::move(reply);
        requests[i]->answered = true;
        requests[i]->gate.wake();
    }
    QStringList ids() const {
        QStringList out;
        for (const Row& r : palette->rows()) out.append(r.id);
        return out;
    }
};

// For example, hits({"Neo"}, {"Nell"}) gives one client with the item "item-Neo" and one prospect
// without an item.
PlazaPaletteResults hits(QList<QString> clients, QList<QString> prospects) {
    PlazaPaletteResults r;
    for (const QString& c : clients) r.clients.append(person(c, "item-" + c));
    for (const QString& p : prospects) r.prospects.append(person(p));
    return r;
}

}  // namespace

TEST(CommandPalette, EmptyQueryListsEveryPlaceAndReturnOpensTheFirst) {
    PaletteFixture f;
    // White space alone trims to an empty text, so the places are listed without a conversations
    // row and no search is sent.
    f.palette->setQuery("   \n");
    EXPECT_EQ(f.ids(), (QStringList{"place-quill", "place-sales", "place-calls", "place-admin:team"}));
    EXPECT_EQ(f.palette->selection(), 0);
    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(f.palette->peopleLine(), "");
    f.palette->activateSelection();
    EXPECT_EQ(f.closed.size(), 1) << "the palette closes before it goes anywhere";
    EXPECT_EQ(f.openedPlaces, QList<int>{0});

    // No places and no text is the one combination here that leaves zero rows. The moves below
    // must then keep the selection at 0, as there is no row to wrap to.
    PaletteFixture none(true, {});
    EXPECT_TRUE(none.palette->rows().isEmpty()) << "only then the hint line shows";
    none.palette->activateSelection();
    EXPECT_TRUE(none.closed.isEmpty()) << "Return with no rows does nothing and keeps the palette open";
    none.palette->moveDown();
    none.palette->moveUp();
    EXPECT_EQ(none.palette->selection(), 0);
}

TEST(CommandPalette, ShortQueriesSendNothingAndClearEarlierHits) {
    PaletteFixture f;
    f.palette->setQuery("ada");
    f.delay->fire();
    ASSERT_EQ(f.requests.size(), 1u);
    f.answer(0, hits({"Ada Corp"}, {}));
    EXPECT_EQ(f.palette->results().clients.size(), 1);
    // One character is below the two needed for a search. The hits for "ada" must go at once,
    // since no later reply would replace them.
    f.palette->setQuery("a");
    EXPECT_TRUE(f.palette->results().isEmpty()) << "earlier hits are cleared";
    EXPECT_FALSE(f.palette->loading());
    EXPECT_FALSE(f.delay->isActive());
    // Sales, Calls and "Team & access" contain an "a" and Quill does not. The conversations row
    // comes first as soon as there is any text.
    EXPECT_EQ(f.ids(), (QStringList{"conversations", "place-sales", "place-calls", "place-admin:team"}));
    EXPECT_EQ(f.palette->peopleLine(), "") << "no no-match line for a text too short to search";

    // Two user-perceived characters, whatever their code units.
    struct Case {
        // The first three texts are each made of two code points, yet just the third counts as two
        // characters. Counting code points or string length would therefore give wrong answers
        // here.
        QString text;
        bool searchable;
    } cases[] = {
        {QString::fromUtf8("e\xCC\x81"), false},                      // e + combining acute: one character
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), false}, // thumbs up with skin tone: one
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D"), true},  // two emoji
        {" b ", false},
        {"bo", true},
    };
    for (const Case& c : cases) {
        f.palette->setQuery(c.text);
        EXPECT_EQ(f.palette->searchable(), c.searchable) << c.text.toStdString();
    }
}

TEST(CommandPalette, WithoutCrmOrClientsNoPeopleAreSearched) {
    PaletteFixture f(false);
    EXPECT_EQ(f.palette->prompt(), "Search conversations");
    // Long enough to be searched, so the missing access alone is what keeps the delay from being
    // armed.
    f.palette->setQuery("Ada Lovelace");
    EXPECT_FALSE(f.delay->isActive());
    // fire() returns false when nothing is armed, which is how the tests tell a waiting search
    // from none.
    EXPECT_FALSE(f.delay->fire());
    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(f.palette->peopleLine(), "");
    EXPECT_EQ(PaletteFixture().palette->prompt(), "Search people, clients and conversations");
}

// The first three texts arrive before the delay fires: "a" is too short, "ab" arms it and "abc"
// takes its place, so a single request goes out with the latest text.
TEST(CommandPalette, BurstOfTypingSendsOneRequestAndStaleRepliesAreDropped) {
    PaletteFixture f;
    f.palette->setQuery("a");
    f.palette->setQuery("ab");
    EXPECT_TRUE(f.palette->loading());
    EXPECT_EQ(f.delay->interval(), std::chrono::milliseconds(200));
    f.palette->setQuery("abc");
    ASSERT_TRUE(f.delay->fire());
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0]->text, "abc");

    f.palette->setQuery("abcd");  // a newer text while the older request runs
    EXPECT_EQ(f.palette->peopleLine(), "Searching…");
    ASSERT_TRUE(f.delay->fire());
    // The older request is answered first, while the one for "abcd" is still open. Its hits must
    // be dropped and loading() must stay true, because the search that matters has not finished.
    f.answer(0, hits({"Old"}, {}));
    EXPECT_TRUE(f.palette->results().isEmpty()) << "a reply for an older text is never shown";
    EXPECT_TRUE(f.palette->loading());
    f.answer(1, hits({"New One", "New Two"}, {"Prospect"}));
    EXPECT_FALSE(f.palette->loading());
    // Person ids are numbered across both groups, clients first: "New One" is 0, "New Two" is 1
    // and "Prospect" is 2.
    EXPECT_EQ(f.ids().mid(0, 4), (QStringList{"conversations", "person-0", "person-1", "person-2"}));
    const QList<Row> rows = f.palette->rows();
    // indices() gives positions in the whole row list, not within the section. The conversations
    // row holds position 0, so the clients start at 1.
    EXPECT_EQ(PlazaCommandPalette::indices(rows, Section::clients), (QList<int>{1, 2}));
    EXPECT_EQ(PlazaCommandPalette::indices(rows, Section::prospects), QList<int>{3});
    EXPECT_FALSE(rows[3].client);

    // While a newer search waits the kept hits stay listed, and "Searching…" is not shown.
    f.palette->setQuery("abcde");
    EXPECT_TRUE(f.palette->loading());
    EXPECT_EQ(f.palette->results().clients.size(), 2);
    EXPECT_EQ(f.palette->peopleLine(), "");

    // Closing drops a waiting search.
    f.palette->cancel();
    EXPECT_FALSE(f.delay->fire());
    // The two requests are those for "abc" and "abcd"; the one for "abcde" was still waiting and
    // is not sent.
    EXPECT_EQ(f.requests.size(), 2u);
}

TEST(CommandPalette, FailuresLookLikeNoHitsAndALostSessionSignsOut) {
    PaletteFixture f;
    f.palette->setQuery("ada");
    f.delay->fire();
    f.answer(0, hits({"Ada"}, {}));
    f.palette->setQuery("adam");
    f.delay->fire();
    // A lost session is reported through the signedOut callback, and unlike the failures below it
    // leaves the earlier hits in place.
    f.answer(1, std::make_exception_ptr(PlazaAPIError::signedOut()));
    EXPECT_EQ(f.signedOut, 1);
    EXPECT_EQ(f.palette->results().clients.size(), 1) << "results stay on a lost session";
    EXPECT_FALSE(f.palette->loading());

    for (auto e : {std::make_exception_ptr(PlazaAPIError::server("Busy.")),
                   std::make_exception_ptr(PlazaAPIError::invalidResponse()),
                   std::make_exception_ptr(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x"))}) {
        // The text has to change for a new search to start, so the rounds alternate: "adam"
        // becomes "adams", then "adamz", then "adams" again.
        f.palette->setQuery(f.palette->query() == "adams" ? "adamz" : "adams");
        f.delay->fire();
        // Answers the search just fired. Two requests came before the loop, so the indices are 2,
        // 3 and 4.
        f.answer(int(f.requests.size()) - 1, e);
        EXPECT_TRUE(f.palette->results().isEmpty());
        EXPECT_FALSE(f.palette->loading());
        EXPECT_EQ(f.palette->peopleLine(), "No people match “" + f.palette->trimmedQuery() + "”");
    }
    // Still the one call made for "adam": the three ordinary failures did not sign anyone out.
    EXPECT_EQ(f.signedOut, 1);
}

TEST(CommandPalette, SelectionWrapsAndResetsOnlyWhenTheTrimmedTextChanges) {
    PaletteFixture f;
    f.palette->moveUp();
    EXPECT_EQ(f.palette->selection(), 3) << "Up on the first row selects the last";
    f.palette->moveDown();
    EXPECT_EQ(f.palette->selection(), 0) << "Down on the last row selects the first";
    f.palette->moveDown();
    f.palette->setQuery("sa");
    EXPECT_EQ(f.palette->selection(), 0);
    f.palette->moveDown();
    // Fires the search for "sa" first. Otherwise the delay would still be armed from that text,
    // and the check below could not tell whether the trailing spaces armed it again.
    f.delay->fire();
    const int requests = int(f.requests.size());
    f.palette->setQuery("sa  ");
    EXPECT_EQ(f.palette->selection(), 1) << "white space at the ends keeps the selection";
    EXPECT_FALSE(f.delay->isActive()) << "and restarts no search";
    EXPECT_EQ(int(f.requests.size()), requests);
}

TEST(CommandPalette, ActivationByRowKind) {
    PaletteFixture f;
    f.palette->setQuery("  hello ");
    // The delay has not fired, so this shows that the conversations row needs no people search. It
    // passes on the trimmed text, "hello".
    f.palette->activateSelection();  // Return right after typing: the conversations row
    EXPECT_EQ(f.conversations, QStringList{"hello"});
    EXPECT_EQ(f.closed.size(), 1);

    PaletteFixture g;
    g.palette->setQuery("COMP");  // a group name in any letter case
    EXPECT_EQ(g.ids(), (QStringList{"conversations", "place-admin:team"}));
    g.palette->setQuery("ne");
    g.delay->fire();
    g.answer(0, hits({"Neo"}, {"Nell"}));
    // The rows are conversations at 0, the client Neo at 1 and the prospect Nell at 2, so this
    // opens a prospect.
    g.palette->activate(2);
    EXPECT_EQ(g.openedPeople, QStringList{"Nell"});
    g.palette->activate(99);
    g.palette->activate(-1);
    EXPECT_EQ(g.closed.size(), 1) << "an index outside the rows does nothing";
}

TEST(CommandPalette, CtrlKReachesThePaletteFromATextField) {
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    window.show();
    QWidget other;  // another window keeps its own Ctrl+K
    auto* otherField = new QLineEdit(&other);
    int triggered = 0;
    PlazaPaletteShortcut shortcut(&window, [&] { ++triggered; });
    field->setText("keep this");
    // With the cursor at the start, the field's own delete-to-end-of-line would take the whole
    // text, so the text check below would notice it.
    field->setCursorPosition(0);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(field->text(), "keep this") << "the field's own Ctrl+K did not run";
    // Qt sends this event before it looks for a matching shortcut, and an accepted one goes to the
    // widget as an ordinary key press. Key events start out accepted, so ignore() is needed for
    // the check to mean anything.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier);
    override.ignore();
    QApplication::sendEvent(field, &override);
    EXPECT_TRUE(override.isAccepted()) << "no menu shortcut fires a second time";
    otherField->setText("gone");
    otherField->setCursorPosition(0);
    QTest::keyClick(otherField, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    // An extra modifier makes it a different shortcut, so the count must stay at 1.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1);
}

// The result area follows its content on every change (up to its maximum), every row is
// shown, and the selection stays scrolled into view.
TEST(PaletteView, ResultsSizeToTheirContentAndTheSelectionStaysInView) {
    QList<PlazaPalettePlace> many;
    for (int i = 0; i < 30; ++i)
        many.append({QStringLiteral("p%1").arg(i), QStringLiteral("Place %1").arg(i), QStringLiteral("Group"), "phone"});
    // Without access no people rows can appear, so the row counts below come from the places and
    // the conversations row alone.
    PaletteFixture f(false, many);
    QWidget window;
    window.resize(1000, 800);
    // Declared after the fixture and the window so that it is destroyed first. The window then no
    // longer has it as a child to delete, and the palette outlives the view that reads it.
    PlazaCommandPaletteView view(f.palette.get(), &window);
    window.show();
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto allRowsShown = [&] {
        // isVisible() is also true for a row scrolled out of sight, so this catches rows that were
        // not shown at all, not rows outside the viewport.
        for (QWidget* row : view.rowWidgets())
            if (!row->isVisible()) return false;
        return true;
    };
    struct Step {
        const char* text;
        // Includes the conversations row when there is text. "Place 1" matches Place 1 and Place
        // 10 to 19, which makes 11 places and 12 rows; "Place 5" gives 2 and "zzz" leaves the
        // conversations row alone.
        int rows;
        int height;  // 0: the content's own height, below the maximum
    } steps[] = {{"", 30, 440}, {"Place 1", 12, 440}, {"Place 5", 2, 0}, {"zzz", 1, 80}, {"", 30, 440}};
    for (const Step& step : steps) {
        view.field()->setText(step.text);
        // Lets pending layout work finish, as the heights are measured right after.
        QApplication::processEvents();
        SCOPED_TRACE(step.text);
        ASSERT_EQ(view.rowWidgets().size(), step.rows);
        EXPECT_TRUE(allRowsShown());
        if (step.height) {
            EXPECT_EQ(scroll->height(), step.height);
        } else {
            EXPECT_GT(scroll->height(), 80);
            EXPECT_LT(scroll->height(), 440);
            EXPECT_GE(scroll->height(), step.rows * 36) << "every row fits without scrolling";
        }
    }
    // The last step changed the text, which put the selection back to 0, so 25 presses lead to row
    // 25 of 30, well below the visible part.
    for (int i = 0; i < 25; ++i) QTest::keyClick(view.field(), Qt::Key_Down);
    QApplication::processEvents();
    QWidget* selected = view.rowWidgets().at(f.palette->selection());
    // Translates the row into viewport coordinates, since its own position is relative to its
    // parent and does not change with scrolling as the viewport sees it.
    const QRect inViewport(selected->mapTo(scroll->viewport(), QPoint(0, 0)), selected->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "row " << f.palette->selection() << " is off screen";
    QTest::keyClick(view.field(), Qt::Key_Down);
    QTest::keyClick(view.field(), Qt::Key_Down);
    QTest::keyClick(view.field(), Qt::Key_Down);
    QTest::keyClick(view.field(), Qt::Key_Down);
    // The fifth press after row 25: the first four reach 26 to 29, the last row, and this one goes
    // round to 0.
    QTest::keyClick(view.field(), Qt::Key_Down);  // wraps to the first row
    QApplication::processEvents();
    EXPECT_EQ(f.palette->selection(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST(PaletteView, RowsDrawTheSharedSymbolsAndInitials) {
    PaletteFixture f(true);
    QWidget window;
    window.resize(1000, 800);
    PlazaCommandPaletteView view(f.palette.get(), &window);
    window.show();
    QStringList symbols;
    for (QWidget* row : view.rowWidgets()) {
        auto* symbol = row->findChild<PlazaSymbolView*>();
        ASSERT_NE(symbol, nullptr);
        symbols << symbol->symbol();
    }
    EXPECT_EQ(symbols, (QStringList{"sparkles", "chart", "phone", "person.2"}));
    view.field()->setText("ad");
    f.delay->fire();
    ASSERT_FALSE(f.requests.empty());
    PlazaPaletteResults results;
    // A single client with an empty name, so the one initials badge found below must be its own.
    results.clients = {person("")};
    f.requests.back()->reply = results;
    f.requests.back()->gate.wake();
    // Gives the view a chance to build the new rows before they are searched for the badge.
    QApplication::processEvents();
    auto* initials = view.findChild<PlazaInitials*>();
    ASSERT_NE(initials, nullptr);
    EXPECT_EQ(PlazaInitials::letters(initials->name()), "?") << "an empty name shows the shared placeholder";
    EXPECT_EQ(initials->width(), 28);
}
