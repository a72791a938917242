// Where the keyboard is on the support board, as a screen reader outside the process is told:
// what the tree reports focused is what has the keyboard, and a task row is focused only while
// the task list has it.
#include "reader_fixture.h"

#include "app/workspace.h"
#include "design/headers.h"
#include "support_board/support_board_view.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>

namespace {

// The elements of the tree that say they have the focus, as "role: name".
QStringList focusedIn(const PlazaReadElement& tree) {
    QStringList out;
    for (const PlazaReadElement* e : tree.all())
        if (e->has(QStringLiteral("focused"))) out << e->role + QStringLiteral(": ") + e->name;
    return out;
}

TEST_F(ScreenReaderTest, TheFocusedElementIsTheOneWithTheKeyboard) {
    ASSERT_TRUE(client.openPlaceFromPalette(QStringLiteral("Websites")));
    NativeSupportView* board = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        board = client.shown<NativeSupportView>();
        return board && board->model().board() && !board->model().loading();
    }));
    for (auto* t : board->findChildren<PlazaIconTab*>())
        if (t->text() == QLatin1String("Work")) t->click();
    QListView* list = board->taskList();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    QModelIndex chosen;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::UserRole + 2).toString() == QLatin1String("t1")) chosen = list->model()->index(r, 0);
    ASSERT_TRUE(chosen.isValid());
    const QString row = chosen.data(Qt::AccessibleTextRole).toString();
    list->scrollTo(chosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(chosen).center());
    QLineEdit* subtask = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* e : board->detailPane()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("New subtask")) subtask = e;
        return subtask != nullptr;
    }));
    ASSERT_TRUE(readUntil([&](const PlazaReadElement& t) { return focusedIn(t).contains(QStringLiteral("list item: ") + row); }))
        << "the clicked row has the focus\n"
        << lastTree();

    // "New subtask" pressed, then Tab six times: the reader follows the keyboard each time.
    qobject_cast<QScrollArea*>(board->detailPane())->ensureWidgetVisible(subtask);
    QTest::mouseClick(subtask, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::focusWidget() == subtask; }));
    for (int i = 0; i <= 6; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_TRUE(keyboard);
        const QString name = QAccessible::queryAccessibleInterface(keyboard)->text(QAccessible::Name);
        ASSERT_FALSE(name.isEmpty()) << keyboard->metaObject()->className();
        EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
            const QStringList focused = focusedIn(t);
            return focused.size() == 1 && focused.first().endsWith(QStringLiteral(": ") + name);
        })) << "has the keyboard: " << name.toStdString()
            << "; reported focused: " << focusedIn(tree).join(QStringLiteral(" | ")).toStdString();
    }

    // Back in the list, its chosen row has the focus again.
    list->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        return focusedIn(t).contains(QStringLiteral("list item: ") + row);
    })) << focusedIn(tree).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(board->model().selectedTask(), QString("t1"));
}

}  // namespace
