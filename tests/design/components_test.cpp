/*
 * Tests the design widgets in two ways: by asserting on text, focus, signals and accessibility
 * interfaces, and by rendering galleries of widgets to compare with reference images. The
 * appearance is state shared by the whole process, so tests that change it put it back, either in
 * their own body or in the suite's teardown. Focus tests need an active window before they start,
 * and many others work on widgets that are never shown. Gallery widgets come from factories, so
 * that each scheme is drawn with freshly built ones.
 */
#include "design/components.h"
#include "design/dialogs.h"
#include "support/screenshot/screenshot.h"

#include "core/build_paths.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>

namespace {

using Style = PlazaButtonStyle;

// Letters come from the first two words, not the first and last: "Ada King Lovelace" gives AK.
// Each is a whole user-visible character in upper case, so the result can be longer than two code
// units, as when ß becomes SS. A name without words gives "?".
TEST(PlazaInitials, Letters) {
    struct Case {
        QString name;
        QString letters;
    };
    const Case cases[] = {
        {QStringLiteral("Ada Lovelace"), QStringLiteral("AL")},
        {QStringLiteral("ada"), QStringLiteral("A")},
        {QStringLiteral("Ada King Lovelace"), QStringLiteral("AK")},
        {QStringLiteral("  ada \t\n  lovelace  "), QStringLiteral("AL")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral(" \t\n\u3000"), QStringLiteral("?")},
        {QStringLiteral("3M Company"), QStringLiteral("3C")},
        {QStringLiteral("#ops team"), QStringLiteral("#T")},
        // Combining marks stay with their letter: "e" + U+0301 is one character.
        {QStringLiteral("e\u0301mile zola"), QStringLiteral("E\u0301Z")},
        // Emoji: a family joined by ZWJ and a flag are one character each.
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467F")},
        {QStringLiteral("\U0001F1F3\U0001F1F4 Oslo"), QStringLiteral("\U0001F1F3\U0001F1F4O")},
        {QStringLiteral("\U0001F44B\U0001F3FD hi"), QStringLiteral("\U0001F44B\U0001F3FDH")},
        // Other whitespace (no-break space, em space) also splits.
        {QStringLiteral("ana\u00A0bel\u2003cruz"), QStringLiteral("AB")},
        {QStringLiteral("ßen öl"), QStringLiteral("SSÖ")},
    };
    for (const Case& c : cases) EXPECT_EQ(PlazaInitials::letters(c.name), c.letters) << c.name.toStdString();
    // The split drops empty pieces, so leading, trailing and doubled spaces add no words.
    EXPECT_EQ(PlazaInitials::words(QStringLiteral("  two   words ")).size(), 2);
    EXPECT_TRUE(PlazaInitials::words(QStringLiteral(" \t ")).isEmpty());
}

// The cap applies to the drawn text alone: 12345 shows as "99+" but is announced as "12345
// unread". 99 is the last number drawn in full, and a negative count passes through as it is.
TEST(PlazaCountBadge, CapsDisplayButNotAccessibleName) {
    const std::pair<int, QString> cases[] = {{0, "0"}, {99, "99"}, {100, "99+"}, {12345, "99+"}, {-3, "-3"}};
    for (const auto& [count, text] : cases) {
        PlazaCountBadge badge(count);
        EXPECT_EQ(PlazaCountBadge::displayText(count), text);
        EXPECT_EQ(badge.accessibleName(), QString::number(count) + QStringLiteral(" unread"));
        // With the height fixed at 20, this lower bound keeps a one-digit badge from being
        // narrower than it is tall.
        EXPECT_GE(badge.width(), 20);
        EXPECT_EQ(badge.height(), 20);
    }
}

TEST(PlazaButtonStyle, FillsSizesAndVariants) {
    // Tokens compare directly with tokens, but a check on alpha or on a literal colour needs a
    // token resolved for one fixed appearance.
    const PlazaResolution light{};
    // Disabled keeps the resting fill whatever the pointer does.
    const Style primary{Style::Variant::primary, Style::Size::standard};
    EXPECT_EQ(primary.fill(false, true, true), PlazaTokens::primary);
    // After the enabled flag come two pointer flags; either one alone is enough for the hover
    // fill.
    EXPECT_EQ(primary.fill(true, true, false), PlazaTokens::primaryHover);
    EXPECT_EQ(primary.fill(true, false, true), PlazaTokens::primaryHover);
    const Style ghost{Style::Variant::ghost, Style::Size::small};
    // At rest a ghost button still has a fill colour, with alpha 0, so the surface behind it shows
    // through.
    EXPECT_EQ(ghost.fill(true, false, false).resolve(light).alpha(), 0);
    EXPECT_EQ(ghost.fill(true, true, false), PlazaTokens::accent);
    const Style destructive{Style::Variant::destructive, Style::Size::small};
    EXPECT_EQ(destructive.fill(true, false, true).resolve(light), PlazaTokens::rgb(0xD92C2C, 0.18));
    EXPECT_EQ(destructive.foreground(), PlazaTokens::destructive);
    // A variant without an outline returns a fully transparent border colour, so callers can ask
    // any variant for its border without a special case.
    for (auto v : {Style::Variant::primary, Style::Variant::secondary, Style::Variant::ghost, Style::Variant::destructive})
        EXPECT_EQ(Style{v}.border().resolve(light).alpha(), 0);
    EXPECT_EQ((Style{Style::Variant::outline, Style::Size::small}.border()), PlazaTokens::input);

    // The metrics expected of one size. The two icon sizes have no padding and a minimum width
    // equal to their height, which makes a square the narrowest they get; text sizes have a
    // minimum of 0 and take their width from the content.
    struct SizeCase {
        Style::Size size;
        int height, padding, minimumWidth;
    };
    const SizeCase sizes[] = {{Style::Size::standard, 36, 14, 0}, {Style::Size::small, 32, 10, 0}, {Style::Size::xsmall, 28, 8, 0},
                              {Style::Size::large, 40, 24, 0},    {Style::Size::icon, 36, 0, 36},  {Style::Size::iconSmall, 32, 0, 32}};
    for (const SizeCase& s : sizes) {
        const Style style{Style::Variant::outline, s.size};
        EXPECT_EQ(style.height(), s.height);
        EXPECT_EQ(style.horizontalPadding(), s.padding);
        EXPECT_EQ(style.minimumWidth(), s.minimumWidth);
        // The same long title and symbol go through every size to show that content never changes
        // the height. The width hint is only bounded from below, because it depends on the font.
        PlazaButton button(QStringLiteral("A rather long title that will not fit"), QStringLiteral("plus"), style);
        EXPECT_EQ(button.height(), s.height);
        EXPECT_GE(button.sizeHint().width(), s.minimumWidth);
    }
    EXPECT_EQ((Style{Style::Variant::primary, Style::Size::xsmall}.font().pixelSize()), 12);
    EXPECT_EQ((Style{Style::Variant::primary, Style::Size::large}.font().pixelSize()), 14);
}

// The ring follows the keyboard: Tab always draws it, the pointer never does, and focus moved
// by the program or a window coming back draws it only when the last input was a key (Escape
// closing a sheet puts the keyboard back on its button, visibly).
TEST(PlazaButton, TheFocusRingFollowsTheKeyboard) {
    // Qt delivers keyboard focus only inside the active window, so the test stops if the window
    // does not become active.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new PlazaButton(QStringLiteral("Charge card"), PlazaButtonStyle(), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each row pairs the kind of the last input with the reason the focus moved. The first row
    // shows that Tab wins over an earlier click, and the last that the pointer wins over an
    // earlier key.
    const struct {
        const char* name;
        bool keyFirst;
        Qt::FocusReason reason;
        bool ring;
    } cases[] = {
        {"Tab after a click", false, Qt::TabFocusReason, true},
        {"the program after a key", true, Qt::OtherFocusReason, true},
        {"the window back after a key", true, Qt::ActiveWindowFocusReason, true},
        {"the program after a click", false, Qt::OtherFocusReason, false},
        {"a click after a key", true, Qt::MouseFocusReason, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moving the focus back to the field makes the later setFocus a real change. Otherwise the
        // button would still hold the focus from the previous row and get no new focus event.
        field->setFocus(Qt::OtherFocusReason);
        // Escape types nothing into the field, so it counts only as the most recent input.
        if (c.keyFirst) QTest::keyClick(field, Qt::Key_Escape);
        else QTest::mouseClick(field, Qt::LeftButton);
        // Passing the reason by hand stands for a real Tab or window switch, which keeps the cases
        // independent of the tab order and the window manager.
        button->setFocus(c.reason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        EXPECT_EQ(button->showsFocusRing(), c.ring);
    }
}

// Pointer and assistive technology must both end in the same clicked signal, so one spy counts
// both: 1 after the mouse, 2 after the accessible press, and still 2 after a click on the disabled
// button.
TEST(PlazaButton, ClickAndAccessibility) {
    PlazaButton button(QStringLiteral("Sign out"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                       Style{Style::Variant::outline, Style::Size::small});
    // The button has no window or layout to size it, so it takes its own hint; the click is then
    // aimed at the centre of that size.
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sign out"));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 2);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() / 2));
    EXPECT_EQ(clicked.count(), 2);

    // A button made a tab after it was built (a profile's tab row) reads as a tab, selected.
    PlazaButton tab(QStringLiteral("Updates"), QString(), Style{Style::Variant::ghost, Style::Size::small});
    // Reading the role first makes Qt create and keep the accessible interface. The setters below
    // must therefore work on a widget whose interface already exists, not just on a new one.
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&tab)->role(), QAccessible::Button);
    plaza::ui::setAccessibleRole(&tab, QAccessible::PageTab);
    plaza::ui::setAccessibleSelected(&tab, true);
    QAccessibleInterface* t = QAccessible::queryAccessibleInterface(&tab);
    EXPECT_EQ(t->role(), QAccessible::PageTab);
    EXPECT_TRUE(t->state().selected);
}

// Covers the symbol chosen from the tone, the symbol given by the caller, the retry button and
// what a screen reader is told.
TEST(PlazaBanner, SymbolsColoursAndRetry) {
    EXPECT_EQ(PlazaBanner::defaultSymbol(PlazaTone::success), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(PlazaBanner::defaultSymbol(PlazaTone::warning), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(PlazaBanner::defaultSymbol(PlazaTone::destructive), QStringLiteral("exclamationmark.circle"));
    // These tones have no symbol of their own and share the information one. A tone added to the
    // enumeration is not covered until it is listed here.
    for (PlazaTone t : {PlazaTone::neutral, PlazaTone::info, PlazaTone::brand, PlazaTone::purple, PlazaTone::outline})
        EXPECT_EQ(PlazaBanner::defaultSymbol(t), QStringLiteral("info.circle"));
    PlazaBanner explicitSymbol(PlazaTone::warning, {}, QStringLiteral("m"), QStringLiteral("tray"));
    EXPECT_EQ(explicitSymbol.shownSymbol(), QStringLiteral("tray"));

    PlazaErrorBanner noRetry(QStringLiteral("The list could not load."));
    // The retry button exists even without a handler, so it can be asked for without a null check.
    // isHidden is used because the banner is never shown, and isVisible would be false in both
    // cases.
    EXPECT_TRUE(noRetry.banner()->retryButton()->isHidden());
    int retries = 0;
    PlazaErrorBanner withRetry(QStringLiteral("The list could not load."), [&] { ++retries; });
    EXPECT_FALSE(withRetry.banner()->retryButton()->isHidden());
    EXPECT_EQ(withRetry.banner()->retryButton()->text(), QStringLiteral("Try again"));
    // The count goes to 1 here through the button and to 2 below through the accessible action, so
    // both routes reach the same handler.
    withRetry.banner()->retryButton()->click();
    EXPECT_EQ(retries, 1);
    // One accessible element that reads as its text; its retry is an action of the element and
    // a button in the tree under it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(withRetry.banner());
    ASSERT_NE(a, nullptr);
    // The child count is asserted before child(0) is used, as the lines below dereference it.
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), QStringLiteral("Try again"));
    EXPECT_EQ(a->indexOfChild(a->child(0)), 0);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("The list could not load."));
    // The action is looked up by name, and that name is the button's visible text; a change of the
    // text changes the action too.
    a->actionInterface()->doAction(QStringLiteral("Try again"));
    EXPECT_EQ(retries, 2);

    // The notice takes a pill tone and translates it for the banner: good becomes success. The
    // given symbol still wins over the one the tone would choose.
    PlazaNoticeBanner notice(QStringLiteral("Draft discarded. Nothing was sent."), QStringLiteral("trash"), PlazaPillTone::good);
    EXPECT_EQ(notice.banner()->tone(), PlazaTone::success);
    EXPECT_EQ(notice.banner()->shownSymbol(), QStringLiteral("trash"));
    // Service text is never read as markup.
    PlazaBanner markup(PlazaTone::info, {}, QStringLiteral("<b>bold</b>"));
    // Going through all the labels found under the banner, rather than only the message, also
    // covers a title or other text added to it later.
    for (QLabel* l : markup.findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

// Which of the two contents is shown follows from the error text: empty means loading, anything
// else means failure. The cast on content() tells them apart.
TEST(PlazaPendingState, LoadingOrFailure) {
    // The third argument is a message for failures, so it has no effect while the error is empty.
    PlazaPendingState loading(QStringLiteral("Loading work plan…"), {}, QStringLiteral("ignored while loading"));
    EXPECT_FALSE(loading.isShowingFailure());
    EXPECT_NE(qobject_cast<PlazaLoadingState*>(loading.content()), nullptr);

    // Without a friendly message the server's own text is shown beside the general sentence.
    // Without a handler no button is created at all, so actionButton() is null, unlike the
    // banner's hidden one.
    PlazaPendingState failed(QStringLiteral("Loading…"), QStringLiteral("Server said no"));
    auto* empty = qobject_cast<PlazaEmptyState*>(failed.content());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->actionButton(), nullptr);
    EXPECT_TRUE(plaza::ui::combinedText(empty).contains(QStringLiteral("Server said no")));
    EXPECT_TRUE(plaza::ui::combinedText(empty).contains(QStringLiteral("This could not load")));

    int retries = 0;
    // Given both texts, the friendly one replaces the raw error on screen, which the check for
    // "raw" below confirms.
    PlazaPendingState retry(QStringLiteral("Loading…"), QStringLiteral("raw"), QStringLiteral("Friendly"), [&] { ++retries; });
    auto* e = qobject_cast<PlazaEmptyState*>(retry.content());
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->actionButton(), nullptr);
    EXPECT_EQ(e->actionButton()->text(), QStringLiteral("Try again"));
    EXPECT_FALSE(plaza::ui::combinedText(e).contains(QStringLiteral("raw")));
    e->actionButton()->click();
    EXPECT_EQ(retries, 1);
    // Clearing the error turns the same widget back to loading, as a retry would; no new widget is
    // needed.
    retry.setError({});
    EXPECT_FALSE(retry.isShowingFailure());

    // A label alone does not make a button: with an empty handler there would be nothing for it to
    // do.
    PlazaEmptyState titleOnly(QStringLiteral("Nothing here"), QStringLiteral("tray"), {}, QStringLiteral("Add"), {});
    EXPECT_EQ(titleOnly.actionButton(), nullptr);
}

TEST(PlazaTabs, SelectionAndAccessibility) {
    // A selection that matches no title is accepted and leaves every segment unselected, instead
    // of falling back to the first.
    PlazaSectionTabs tabs({QStringLiteral("Overview"), QStringLiteral("Tasks")}, QStringLiteral("Missing"));
    EXPECT_FALSE(tabs.segment(QStringLiteral("Overview"))->isSelected());
    EXPECT_FALSE(tabs.segment(QStringLiteral("Tasks"))->isSelected());
    // The spy is attached after construction, so the one signal it counts comes from the click.
    QSignalSpy changed(&tabs, &PlazaSectionTabs::selectionChanged);
    tabs.segment(QStringLiteral("Tasks"))->click();
    EXPECT_EQ(tabs.selection(), QStringLiteral("Tasks"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(tabs.segment(QStringLiteral("Tasks"))->isSelected());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tabs.segment(QStringLiteral("Tasks")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::PageTab);
    EXPECT_TRUE(a->state().selected);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Tasks"));

    // The caller passes "money" and the header puts it in upper case itself. Reading the first
    // label relies on that small line coming before the header's other labels.
    PlazaPageHeader header(QStringLiteral("money"), QStringLiteral("Payments"), {});
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(header.titleLabel());
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(header.findChildren<PlazaLabel*>().at(0)->text(), QStringLiteral("MONEY"));

    // The letters repeat a name that is normally written beside them, so the element is marked
    // invisible to assistive technology.
    PlazaInitials initials(QStringLiteral("Ada"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&initials)->state().invisible);

    // An empty value is replaced by a dash, so the row still reads as a known field without
    // content.
    PlazaDetailRow row(QStringLiteral("Phone"), {});
    EXPECT_EQ(row.shownValue(), QStringLiteral("—"));
    EXPECT_EQ(PlazaMetricTile::valueColor(PlazaPillTone::info), PlazaTokens::foreground);
    EXPECT_EQ(PlazaMetricCard::trendColor(PlazaMetricCard::Trend::up), PlazaTokens::success);
}

// Checks that the symbol table and the resource files agree, and that drawing from them gives
// visible pixels.
TEST(PlazaIcons, TableAndFallback) {
    for (const QString& s : PlazaIcons::symbols()) {
        QFile f(PlazaIcons::resourcePath(s));
        EXPECT_TRUE(f.exists()) << s.toStdString();
    }
    EXPECT_TRUE(PlazaIcons::has(QStringLiteral("magnifyingglass")));
    EXPECT_TRUE(PlazaIcons::has(QStringLiteral("arrow.clockwise")));
    EXPECT_TRUE(PlazaIcons::has(QStringLiteral("tray")));
    EXPECT_FALSE(PlazaIcons::has(QStringLiteral("no.such.symbol")));
    // An unknown symbol still resolves to a file that exists, the placeholder. The path therefore
    // cannot tell whether a symbol is known; only has() can.
    EXPECT_TRUE(QFile::exists(PlazaIcons::resourcePath(QStringLiteral("no.such.symbol"))));
    // A tinted icon draws in its colour.
    const QImage img = PlazaIcons::pixmap(QStringLiteral("checkmark"), QColor(255, 0, 0), 24).toImage();
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x) {
            const QColor c = img.pixelColor(x, y);
            // Requiring a nearly opaque pixel skips the soft edges, where blending could blur the
            // colour. One such pixel is enough, and the loops stop at it.
            red = c.alpha() > 200 && c.red() > 200 && c.green() < 40;
        }
    EXPECT_TRUE(red);
    // The application's picture draws at the sizes a window manager is offered.
    const QIcon app = PlazaIcons::applicationIcon();
    // An icon with no sizes would give an empty pixmap, and the checks below would say little
    // about why.
    ASSERT_FALSE(app.availableSizes().isEmpty());
    const QImage picture = app.pixmap(64, 64).toImage();
    ASSERT_EQ(picture.size(), QSize(64, 64));
    // Each comparison adds 0 or 1, so this counts nearly opaque pixels. The limit is 64 * 64 / 4 =
    // 1024 of 4096, which a blank or faint picture does not reach.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) drawn += picture.pixelColor(x, y).alpha() > 200;
    EXPECT_GT(drawn, 64 * 64 / 4);
}

// Every symbol the client's code names has a picture of its own (not the placeholder). A symbol
// is known by its words: a dotted name of lower-case words all of which the table's symbols use
// ("info.circle.fill"), which write keys and settings names ("mail.send", "quill.mode") are not.
TEST(PlazaIcons, EverySymbolTheCodeNamesHasAPicture) {
    // The vocabulary is built from the table itself: a symbol such as "info.circle.fill" would add
    // three words. A name using a word found in no known symbol is therefore passed over, not
    // reported.
    QSet<QString> words;
    for (const QString& s : PlazaIcons::symbols())
        for (const QString& w : s.split(u'.')) words.insert(w);
    // Matches a quoted, dotted, lower-case name. The quote must not follow a letter, digit or
    // underscore, so the closing quote of an ordinary word is not taken for an opening one. At
    // least one dot is needed, so single-word symbols such as "tray" are not scanned.
    const QRegularExpression literal(QStringLiteral(R"re((?:^|[^A-Za-z0-9_])"([a-z0-9]+(?:\.[a-z0-9]+)+)")re"));
    QDir src(plazaTestSourceDir() + QStringLiteral("/../src"));
    // Stops at a wrong path, where the iterator would find no files and leave the list of missing
    // names empty.
    ASSERT_TRUE(src.exists());
    QStringList missing;
    int named = 0;
    QDirIterator it(src.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            const QStringList parts = name.split(u'.');
            // Every part has to be a known word and none may be a number. Something like "1.5" is
            // thus refused even if both digits occur in symbol names.
            const bool symbolWords = std::all_of(parts.begin(), parts.end(), [&](const QString& w) {
                bool number = false;
                w.toInt(&number);
                return words.contains(w) && !number;
            });
            if (!symbolWords) continue;
            ++named;
            // Names are collected with their file instead of failing at once, so a single run
            // lists all the pictures that have to be added.
            if (!PlazaIcons::has(name)) missing << src.relativeFilePath(f.fileName()) + QStringLiteral(": ") + name;
        }
    }
    // Guards the next check against passing for nothing: if the pattern or the folder stopped
    // matching, the missing list would be empty as well.
    EXPECT_GT(named, 100) << "the scan finds the symbols the screens name";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// ---- Screenshots ---------------------------------------------------------------------

struct Shot {
    const char* name;
    int width;
    std::function<QWidget*()> make;
};

// Adding a widget to the layout gives it to the row as a child, so deleting the row frees
// everything in it. The final stretch takes the spare width and keeps the widgets together at the
// left.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    for (QWidget* c : widgets) l->addWidget(c);
    l->addStretch(1);
    return w;
}

// The same ownership as row(), but without a stretch, so the parts can use the full width of the
// column.
QWidget* column(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    for (QWidget* c : widgets) l->addWidget(c);
    return w;
}

// The list is built once and kept, but it holds factories, not widgets. Each call to make builds
// new widgets under the appearance in force at that moment. No widget exists before QApplication
// does, since nothing is built with the list.
const std::vector<Shot>& shots() {
    static const std::vector<Shot> all{
        {"page-header", 560,
         [] {
             auto* h = new PlazaPageHeader(QStringLiteral("Money"), QStringLiteral("Payments"),
                                           QStringLiteral("Charges, saved cards and recurring schedules."));
             h->addAction(new PlazaButton(QStringLiteral("New charge"), QStringLiteral("plus"), Style{Style::Variant::primary, Style::Size::small}));
             return h;
         }},
        {"section-tabs", 480,
         [] {
             return column({new PlazaSectionTabs({QStringLiteral("Overview"), QStringLiteral("Tasks"), QStringLiteral("Files")}, QStringLiteral("Tasks")),
                            row({new PlazaSegment(QStringLiteral("Inbox"), QStringLiteral("tray"), true, 12),
                                 new PlazaSegment(QStringLiteral("Sent"), QStringLiteral("paperplane"), false, 0),
                                 new PlazaIconTab(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), true),
                                 new PlazaIconTab(QStringLiteral("Calls"), QStringLiteral("phone"), false)})});
         }},
        {"buttons", 560,
         [] {
             // Built on its own because setEnabled returns nothing and cannot be called inside the
             // list below.
             auto* disabled = new PlazaButton(QStringLiteral("Disabled"), Style{Style::Variant::primary, Style::Size::small});
             disabled->setEnabled(false);
             return column({row({new PlazaButton(QStringLiteral("Primary"), Style{Style::Variant::primary, Style::Size::standard}),
                                 new PlazaButton(QStringLiteral("Secondary"), Style{Style::Variant::secondary, Style::Size::small}),
                                 new PlazaButton(QStringLiteral("Outline"), QStringLiteral("arrow.clockwise"), Style{Style::Variant::outline, Style::Size::small}),
                                 new PlazaButton(QStringLiteral("Ghost"), Style{Style::Variant::ghost, Style::Size::xsmall})}),
                            row({new PlazaButton(QStringLiteral("Delete"), QStringLiteral("trash"), Style{Style::Variant::destructive, Style::Size::large}),
                                 new PlazaButton(QStringLiteral("More"), QStringLiteral("ellipsis"), Style{Style::Variant::outline, Style::Size::icon}),
                                 new PlazaButton(QStringLiteral("Close"), QStringLiteral("xmark"), Style{Style::Variant::ghost, Style::Size::iconSmall}),
                                 disabled})});
         }},
        {"banners", 520,
         [] {
             // The empty handler on the second banner is there to bring out its retry button; it
             // is never pressed.
             return column({new PlazaBanner(PlazaTone::neutral, QStringLiteral("Heads up"), QStringLiteral("A neutral banner with a title."), {}),
                            new PlazaBanner(PlazaTone::destructive, {}, QStringLiteral("Plaza is unreachable. Check your connection and retry."), {}, [] {}),
                            new PlazaBanner(PlazaTone::success, {}, QStringLiteral("Saved."), {}),
                            new PlazaNoticeBanner(QStringLiteral("Draft discarded. Nothing was sent."), QStringLiteral("trash"), PlazaPillTone::warn),
                            new PlazaBanner(PlazaTone::brand, {}, QStringLiteral("Brand tone follows the accent."), {})});
         }},
        {"states", 420,
         [] {
             return column({new PlazaInlineProgress(QStringLiteral("Saving…")),
                            new PlazaEmptyState(QStringLiteral("No messages"), QStringLiteral("tray"), QStringLiteral("New messages show up here."),
                                                QStringLiteral("Retry"), [] {}),
                            new PlazaPendingState(QStringLiteral("Loading work plan…"))});
         }},
        {"badges", 480,
         [] {
             // Each badge kind appears in several tones. The count of 120 is drawn capped, and the
             // last row has no value, so the picture includes the dash.
             return column({row({new PlazaStatusBadge(QStringLiteral("Neutral"), PlazaTone::neutral, true),
                                 new PlazaStatusBadge(QStringLiteral("Info"), PlazaTone::info),
                                 new PlazaStatusBadge(QStringLiteral("Outline"), PlazaTone::outline, true),
                                 new PlazaStatusPill(QStringLiteral("Late"), PlazaPillTone::warn),
                                 new PlazaStatusPill(QStringLiteral("Failed"), PlazaPillTone::bad)}),
                            row({new PlazaCountBadge(7), new PlazaCountBadge(120, PlazaTokens::destructive, PlazaTokens::primaryForeground),
                                 new PlazaInitials(QStringLiteral("Ada Lovelace"), PlazaTone::brand, 40),
                                 new PlazaInitials(QStringLiteral("grace hopper"), PlazaTone::success, 32)}),
                            new PlazaSectionHeader(QStringLiteral("Contacts"), QStringLiteral("3 people")),
                            new PlazaDetailRow(QStringLiteral("Phone"), QStringLiteral("(555) 010-2000")),
                            new PlazaDetailRow(QStringLiteral("Website"), {})});
         }},
        {"metrics", 520,
         [] {
             return row({new PlazaMetricCard(QStringLiteral("Collected"), QStringLiteral("$12,400.00"), QStringLiteral("Up 12% on last month"),
                                             PlazaMetricCard::Trend::up, QStringLiteral("creditcard")),
                         new PlazaMetricTile(QStringLiteral("3"), QStringLiteral("Overdue"), PlazaPillTone::bad)});
         }},
        {"cards", 520,
         [] {
             // A layout constructed with the card as its argument is installed on it and hands the
             // label over to it, so the card owns both. The three cards differ in their
             // constructor argument or class, while the padding stays at 12 for a fair comparison.
             auto* chrome = new PlazaCardChrome(false);
             chrome->setPadding(12);
             (new QVBoxLayout(chrome))->addWidget(new PlazaLabel(QStringLiteral("A card at rest")));
             auto* selected = new PlazaCardChrome(true);
             selected->setPadding(12);
             (new QVBoxLayout(selected))->addWidget(new PlazaLabel(QStringLiteral("A selected card")));
             auto* surface = new PlazaCardSurface(0);
             surface->setPadding(12);
             (new QVBoxLayout(surface))->addWidget(new PlazaLabel(QStringLiteral("Square surface")));
             auto* rowSel = new PlazaRowHighlight(true);
             auto* rl = new QHBoxLayout(rowSel);
             rl->addWidget(new PlazaLabel(QStringLiteral("Selected row")));
             return column({row({chrome, selected, surface}), rowSel});
         }},
    };
    return all;
}

// Sets up what the pictures depend on once for the whole suite. The teardown restores only the
// appearance; the variable and the style stay in force for tests that run later in the process.
class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before any gallery is built. A moving spinner would look different in each render
        // and could not match a stored image.
        qputenv("PLAZA_STILL_SPINNERS", "1");
        // Fusion is drawn by Qt itself, so the pictures do not follow the native style of the
        // machine that runs the tests.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // A new style brings its own palette; put the theme's back.
        PlazaTheme::instance().refresh();
    }
    // Tests of this suite leave a fixed appearance behind, so the automatic one is put back when
    // the last of them ends.
    static void TearDownTestSuite() { PlazaAppearance::apply(PlazaBackground::automatic); }
};

TEST_F(Screenshots, EveryComponentInLightAndDark) {
    plaza::test::inLightAndDark([](const QString& scheme) {
        for (const Shot& shot : shots()) {
            // The factory's widget has no parent, so the pointer owns it and frees it, with its
            // children, before the next gallery is built.
            std::unique_ptr<QWidget> widget(shot.make());
            const QImage image = plaza::test::render(widget.get(), shot.width);
            // An empty string means the picture matches. EXPECT lets the loop go on after a
            // difference, so one run reports all the galleries that changed.
            const QString problem =
                plaza::test::compareWithReference(image, QStringLiteral("design"), QStringLiteral("%1-%2").arg(shot.name, scheme));
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
    });
}

TEST_F(Screenshots, ThemeChangeRepaintsLiveWidgets) {
    // Starts from a fixed light appearance, because the automatic one could already be dark and
    // the two pictures would then be equal.
    PlazaAppearance::apply(PlazaBackground::sky);
    std::unique_ptr<QWidget> widget(new PlazaStatusBadge(QStringLiteral("Info"), PlazaTone::info));
    widget->resize(widget->sizeHint());
    const QImage light = widget->grab().toImage();
    PlazaAppearance::apply(PlazaBackground::night);
    // The same widget is grabbed again, neither rebuilt nor given time for events. The new colours
    // must therefore be in use as soon as apply() returns.
    const QImage dark = widget->grab().toImage();
    // A difference alone could come from the text colour, so the fill is checked too, at half the
    // width and two pixels from the top, clear of the letters.
    EXPECT_NE(light, dark);
    // The badge's fill is the info soft colour of the appearance.
    EXPECT_EQ(dark.pixelColor(dark.width() / 2, 2).rgb(), PlazaTokens::rgb(0x193344).rgb());
    PlazaAppearance::apply(PlazaBackground::sky);
}

}  // namespace

// The About window and the sign-in waiting dialog are drawn from the design components and
// follow a change of appearance made while they are open.
TEST(PlazaDialogs, AboutAndWaitingAreDesignDialogs) {
    PlazaAppearance::apply(PlazaBackground::sky);
    // Created without a parent, so the test owns the dialog and has to delete it.
    std::unique_ptr<PlazaDialog> about(PlazaDialog::about(nullptr));
    EXPECT_EQ(about->windowTitle(), "About Quill Plaza");
    EXPECT_EQ(about->titleLabel()->text(), "Quill Plaza");
    EXPECT_FALSE(about->windowIcon().isNull());
    ASSERT_EQ(about->findChildren<PlazaButton*>().size(), 1);
    // The dialog goes through the normal show steps, with layout and polish, but no window appears
    // on the screen.
    about->setAttribute(Qt::WA_DontShowOnScreen);
    about->show();
    // Applied while the dialog is open, because colours copied only at construction would still be
    // the light ones in the picture.
    PlazaAppearance::apply(PlazaBackground::night);
    const QImage dark = plaza::test::grab(about.get());
    // Two pixels in from the lower left corner there is only background, so this pixel is the
    // dialog's surface.
    EXPECT_EQ(QColor(dark.pixel(2, dark.height() - 2)), PlazaTokens::popover.current());
    EXPECT_EQ(about->titleLabel()->palette().color(QPalette::WindowText), PlazaTokens::foreground.current());
    PlazaAppearance::apply(PlazaBackground::automatic);

    int cancelled = 0;
    // The prompt builds its dialog in show(), and the handler given there runs when the user
    // cancels.
    PlazaWaitingPrompt prompt(nullptr);
    prompt.show(QStringLiteral("Finish signing in in your browser."), [&] { ++cancelled; });
    ASSERT_NE(prompt.dialog(), nullptr);
    EXPECT_EQ(prompt.dialog()->messageLabel()->text(), "Finish signing in in your browser.");
    EXPECT_NE(prompt.dialog()->findChild<PlazaSpinner*>(), nullptr);
    // What a callback without proof brought is shown under the prompt as the browser's, plainly;
    // a second one replaces it, and the prompt stays open.
    prompt.showBrowserText(QStringLiteral("<b>Locked</b>"));
    // The expected text holds the original prompt and this line only. Appending to the current
    // text instead of to the prompt would keep "Locked" in it.
    prompt.showBrowserText(QStringLiteral("Sign-in was cancelled."));
    EXPECT_EQ(prompt.dialog()->messageLabel()->text(), "Finish signing in in your browser.\n\nFrom the browser: Sign-in was cancelled.");
    EXPECT_EQ(prompt.dialog()->messageLabel()->textFormat(), Qt::PlainText);
    auto buttons = prompt.dialog()->findChildren<PlazaButton*>();
    // Cancel is the only button, so it can be picked by index, and a waiting dialog offers no way
    // to confirm.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    buttons[0]->click();
    EXPECT_EQ(cancelled, 1);
    prompt.close();
}

// Every confirmation follows one rule: Return presses an ordinary action, never a destructive or
// irreversible one (Cancel has the focus there); a screen that restyles its action destructive
// after adding it cannot make Return destroy; and a confirmation never outlives its owner.
TEST(PlazaDialogs, ConfirmationsDefaultOnlyIntoWhatCanBeUndoneAndDieWithTheirOwner) {
    using Kind = PlazaConfirmation::Kind;
    // returnConfirms covers two things at once: whether the action is the default button, and
    // whether Return ends in the confirm callback.
    struct Case { const char* name; Kind kind; bool returnConfirms; };
    const Case cases[] = {{"ordinary", Kind::ordinary, true},
                          {"destructive", Kind::destructive, false},
                          {"irreversible", Kind::irreversible, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QWidget owner;
        owner.setAttribute(Qt::WA_DontShowOnScreen);
        owner.show();
        int confirmed = 0, cancelled = 0;
        // The dialog can be deleted once it is answered, so it is held by a QPointer, which turns
        // null instead of dangling.
        QPointer<PlazaDialog> dialog = PlazaDialog::confirm(
            &owner, {QStringLiteral("Cancel this plan?"), QStringLiteral("Charges stop."), QStringLiteral("Cancel plan"), k.kind},
            [&] { ++confirmed; }, [&] { ++cancelled; });
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // Default and focus are checked apart, because Return goes to the focused button first and
        // to the default one when the focus is elsewhere.
        EXPECT_EQ(dialog->actionButton()->isDefault(), k.returnConfirms);
        if (!k.returnConfirms) {
            // The focus widget is known only as a QWidget, which has no text(); the property works
            // whatever button class it is.
            EXPECT_EQ(dialog->focusWidget()->property("text").toString(), QStringLiteral("Cancel"));
        }
        // The key goes where a real one would: to the widget with the focus, or to the dialog when
        // none has it.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Return);
        // For an ordinary action one of the callbacks must run. For the others the dialog's
        // disappearance also ends the wait, as Return may simply dismiss it. ASSERT keeps a dialog
        // that did not react from being counted as correct.
        ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed + cancelled > 0 || (!k.returnConfirms && !dialog); }, 2000));
        EXPECT_EQ(confirmed, k.returnConfirms ? 1 : 0);
    }
    // A screen that restyles the default action destructive after adding it.
    {
        PlazaDialog dialog(QStringLiteral("Change recurring charge?"), QString());
        // The second argument asks for the default role, which an action with the ordinary style
        // may have.
        PlazaButton* go = dialog.addButton(QStringLiteral("Cancel plan"), true, [] {});
        EXPECT_TRUE(go->isDefault());
        // The change of style alone has to take the default role away; the caller does nothing
        // else.
        go->setButtonStyle({Style::Variant::destructive, Style::Size::standard});
        EXPECT_FALSE(go->isDefault());
        // At this point the dialog is not open yet, so the role set here is removed by show(), as
        // the check after it expects.
        go->setDefault(true);  // a screen's own late call
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.show();
        EXPECT_FALSE(go->isDefault());
        // Made the default again once the dialog is open, Return from a field of the dialog (a
        // reason typed) still presses nothing; only its own focus or the pointer press it.
        int pressed = 0;
        QObject::connect(go, &QAbstractButton::clicked, [&] { ++pressed; });
        auto* reason = new QLineEdit(&dialog);
        reason->show();
        reason->setFocus();
        // Set once more after show(), so the check made on opening no longer helps. The keys
        // themselves have to be stopped from reaching the button.
        go->setDefault(true);
        QTest::keyClick(reason, Qt::Key_Return);
        // Return and the keypad's Enter are different keys in Qt, and both press a default button,
        // so each is tried.
        QTest::keyClick(reason, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, 0);
        EXPECT_TRUE(dialog.isVisible());
        // With the focus on the button itself Return is a deliberate choice, so it works: the
        // count goes from 0 to 1.
        go->setFocus();
        QTest::keyClick(go, Qt::Key_Return);
        EXPECT_EQ(pressed, 1);
    }
    // The owner goes away while the confirmation is open: the dialog goes with it, nothing runs.
    {
        // Allocated by hand because deleting it is the step under test.
        auto* owner = new QWidget;
        owner->setAttribute(Qt::WA_DontShowOnScreen);
        owner->show();
        int ran = 0;
        QPointer<PlazaDialog> dialog = PlazaDialog::confirm(
            owner, {QStringLiteral("Delete view?"), QString(), QStringLiteral("Delete"), Kind::destructive}, [&] { ++ran; },
            [&] { ++ran; });
        delete owner;
        // Null straight after the delete, with no event loop in between: the dialog is destroyed
        // along with its owner.
        EXPECT_FALSE(dialog);
        // Gives anything queued during the deletion a chance to run, so that a late callback would
        // show up in the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 0);
    }
}

// After a write the keyboard goes back where the user worked: to the same control, or to its
// namesake in a pane rebuilt meanwhile; never over a place the user chose meanwhile.
TEST(PlazaFocusKeeper, GivesTheFocusBackAfterAWriteUnlessTheUserMovedIt) {
    // The sidebar button is outside the area the keeper watches and the other two are inside,
    // which lets the test tell a focus moved away by Qt from one moved by the user.
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* sidebar = new PlazaButton(QStringLiteral("Work with Quill"), {Style::Variant::ghost, Style::Size::standard}, &window);
    outer->addWidget(sidebar);
    auto* area = new QWidget(&window);
    outer->addWidget(area);
    auto* inner = new QVBoxLayout(area);
    auto* save = new PlazaButton(QStringLiteral("Save pay settings"), {Style::Variant::primary, Style::Size::standard}, area);
    auto* other = new PlazaButton(QStringLiteral("Refresh"), {Style::Variant::outline, Style::Size::standard}, area);
    inner->addWidget(save);
    inner->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    plaza::ui::FocusKeeper keeper(area);

    // The write disables the control: Qt moves the focus on; the keeper brings it back.
    save->setFocus();
    // hold() has to come before the control is disabled. Disabling moves the focus at once, and
    // after that nothing tells where the user was.
    keeper.hold();
    save->setEnabled(false);
    // Disabling the second button as well leaves the focus no place inside the area, as when a
    // whole pane is busy.
    other->setEnabled(false);
    EXPECT_NE(QApplication::focusWidget(), save);
    save->setEnabled(true);
    other->setEnabled(true);
    // restore() comes after the controls are enabled again, since a disabled widget cannot take
    // the focus.
    keeper.restore();
    EXPECT_EQ(QApplication::focusWidget(), save);

    // The pane was rebuilt while the write ran: the control of the same name takes the focus.
    keeper.hold();
    // The remembered control is gone when restore() runs, so the keeper must not depend on the old
    // pointer and has to find its match by name.
    delete save;
    auto* rebuilt = new PlazaButton(QStringLiteral("Save pay settings"), {Style::Variant::primary, Style::Size::standard}, area);
    inner->insertWidget(0, rebuilt);
    // A widget added to a window that is already open needs to be shown before it can take the
    // focus; calling show() here makes that true before restore().
    rebuilt->show();
    keeper.restore();
    EXPECT_EQ(QApplication::focusWidget(), rebuilt);

    // The user went on elsewhere meanwhile: the keeper leaves the focus there.
    keeper.hold();
    rebuilt->setEnabled(false);
    // The focus goes outside the area and then to another control inside it. Ending inside shows
    // that a choice within the same pane is respected too, although the remembered button is
    // enabled again.
    sidebar->setFocus();
    other->setFocus();
    rebuilt->setEnabled(true);
    keeper.restore();
    EXPECT_EQ(QApplication::focusWidget(), other);
}

#include "design/pane_parts.h"

namespace {

// A preview keeps to its lines and says with an ellipsis that it goes on.
TEST(PlazaClampedLines, CutToTheirLinesWithAnEllipsis) {
    const QFont font = PlazaTokens::Typeface::small();
    const QFontMetrics fm(font);
    // Measured with the label's own font, so the line breaks expected below hold whatever typeface
    // the machine provides; the 4 pixels leave a little slack.
    const int width = fm.horizontalAdvance(QStringLiteral("alpha beta gamma")) + 4;
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString text;
        int lines;
        QStringList shown;
    };
    // In the third row "two" would fit, but a line follows it, so the ellipsis is added to it. In
    // the fourth, the single line is cut from the whole text, not from its first wrapped part. An
    // empty text gives no lines at all, not one empty line.
    const Case cases[] = {
        {QStringLiteral("alpha"), 2, {QStringLiteral("alpha")}},
        {QStringLiteral("alpha beta gamma delta"), 2, {QStringLiteral("alpha beta gamma"), QStringLiteral("delta")}},
        {QStringLiteral("one\ntwo\nthree"), 2, {QStringLiteral("one"), QStringLiteral("two") + ellipsis}},
        {QStringLiteral("alpha beta gamma delta"), 1, {fm.elidedText(QStringLiteral("alpha beta gamma delta"), Qt::ElideRight, width)}},
        {QString(), 2, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(plaza::ui::clampedLines(c.text, font, width, c.lines), c.shown) << c.text.toStdString();

    // A long text: two lines, each within the width, the last one cut.
    const QStringList long_ = plaza::ui::clampedLines(QString(40, u'w') + QStringLiteral(" and more words after it"), font, width, 2);
    // The size is asserted first because last() needs an element.
    ASSERT_EQ(long_.size(), 2);
    EXPECT_TRUE(long_.last().endsWith(ellipsis));
    for (const QString& line : long_) EXPECT_LE(fm.horizontalAdvance(line), width);

    PlazaClampedLabel label(QString(400, u'w'), font, PlazaTokens::foreground, 2);
    EXPECT_EQ(label.heightForWidth(width), fm.lineSpacing() * 2) << "the label's height stops at two lines";
    EXPECT_EQ(label.text(), QString(400, u'w')) << "the accessible text stays whole";
}

}  // namespace

namespace {

// A field-styled drop-down opens as the menus are drawn, in light and dark: the popover surface
// in a bordered box with room around each choice, the body typeface, and the secondary fill
// (never the accent's bar) under the highlighted choice.
TEST(PlazaFieldStyle, ADropDownListIsDrawnFromTheTokens) {
    // The body runs for each scheme and builds its window and combo box anew, so no style is left
    // over from the scheme before.
    plaza::test::inLightAndDark([](const QString& scheme) {
        SCOPED_TRACE(scheme.toStdString());
        QWidget window;
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("Check"), QStringLiteral("Zelle"), QStringLiteral("Bank transfer")});
        // The style sheet is set before the popup opens, since the list is created and sized with
        // what the combo box has then.
        combo->setStyleSheet(plaza::ui::fieldStyleSheet());
        combo->resize(220, 32);
        window.resize(300, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The popup is a window of its own and may appear a little later, so its visibility is
        // awaited before anything is measured.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
        // Selecting the row through the model gives the highlight without a real pointer, whose
        // position would differ between machines.
        view->setCurrentIndex(view->model()->index(1, 0));
        QApplication::processEvents();
        EXPECT_EQ(view->font().family(), PlazaTokens::Typeface::body().family());
        const QRect item = view->visualRect(view->model()->index(1, 0));
        ASSERT_TRUE(item.isValid());
        EXPECT_GE(item.height(), QFontMetrics(view->font()).height() + 8);  // room around the text
        EXPECT_GE(view->viewport()->mapTo(view, QPoint(0, 0)).x(), 4);  // inset from the box's edge
        // visualRect is given in the viewport's coordinates, so it is the viewport that is
        // grabbed; a picture of the whole view would be shifted by its inset.
        const QImage drawn = view->viewport()->grab().toImage();
        // Three pixels in from the row's left edge lies before the text, so the pixel shows the
        // fill and not a letter.
        const QColor under = drawn.pixelColor(item.left() + 3, item.center().y());
        // Adds up the differences of the three channels and accepts less than 24, which allows for
        // small drawing differences: 7 on each channel makes 21 and passes, 8 makes 24 and does
        // not.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        EXPECT_TRUE(near(under, PlazaTokens::secondary.current())) << under.name().toStdString();
        EXPECT_FALSE(near(under, PlazaTokens::primary.current())) << under.name().toStdString();
        // The row next to the highlighted one has to keep the plain surface, which shows that the
        // fill belongs to one row and not to the whole list.
        const QRect other = view->visualRect(view->model()->index(2, 0));
        EXPECT_TRUE(near(drawn.pixelColor(other.left() + 3, other.center().y()), PlazaTokens::popover.current()));
        // Closes the popup while the combo box still exists, before the window goes out of scope
        // and the next scheme begins.
        combo->hidePopup();
    });
}

}  // namespace
