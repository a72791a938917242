// The keyed list model applies each reply as single-row changes: never a reset, so a view's
// selection and scroll position survive a reload.
#include "screenkit/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The tests fill a model from a short text such as "a b=x", hand it a second list through setRows,
// and compare the rows it ends with and, where spies are attached, the signals that led there.
// Except in the list keyed by position, a row's id matches old rows with new ones. Equality covers
// name as well, so the same id under another name counts as a changed row. Spies are attached
// after the first fill, which keeps its insertions out of the counts.
struct Row {
    QString id;
    QString name;
    bool operator==(const Row&) const = default;
};

QList<Row> rows(const QString& listed) {
    // "a b c" -> ids a, b, c named after their id; "b=x" names b "x".
    QList<Row> out;
    // Skipping empty parts makes "" an empty list instead of one row with an empty id, which the
    // cases that start or end empty rely on.
    for (const QString& part : listed.split(' ', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split('=');
        out.append(Row{kv[0], kv.size() > 1 ? kv[1] : kv[0]});
    }
    return out;
}

// Reads through the display role, as a view does, so it shows what the model presents and not the
// stored name.
QStringList names(const PlazaRecordListModel<Row>& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), Qt::DisplayRole).toString();
    return out;
}

// inserted and removed count rows, while moved and changed count signals. From "a b c d" to "d=x
// b", a and c go (2 removed), d passes b (1 moved) and d takes the name x (1 changed).
struct Case {
    const char* before;
    const char* after;
    int inserted, removed, moved, changed;
};

}  // namespace

TEST(KeyedListModel, AppliesEachReplyAsInsertsRemovesMovesAndChanges) {
    const Case cases[] = {
        {"", "a b c", 3, 0, 0, 0},
        {"a b c", "a b c", 0, 0, 0, 0},
        {"a b c", "a c", 0, 1, 0, 0},
        {"a b c", "a b=x c", 0, 0, 0, 1},
        {"a b c", "c a b", 0, 0, 1, 0},
        {"a b c", "a d b c e", 2, 0, 0, 0},
        {"a b c d", "d=x b", 0, 2, 1, 1},
        {"a b c", "", 0, 3, 0, 0},
        {"a b", "b a a=dup", 0, 0, 1, 0},  // a later duplicate key is dropped
        {"", "a b a=dup c b=dup d", 4, 0, 0, 0},  // also from the first rows, the rest closing up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        PlazaRecordListModel<Row> model;
        model.setDisplay([](const Row& r) { return PlazaListRow{r.name, {}, {}, {}}; });
        model.setRows(rows(c.before));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The wanted result keeps the first row of each id, in reply order: "b a a=dup" becomes b,
        // a, with a still named "a".
        QList<Row> expected;
        for (const Row& r : rows(c.after))
            if (std::none_of(expected.begin(), expected.end(), [&](const Row& e) { return e.id == r.id; }))
                expected.append(r);
        model.setRows(rows(c.after));
        EXPECT_EQ(model.rows(), expected);
        EXPECT_EQ(resets.count(), 0);
        // One signal can cover several rows, and its arguments 1 and 2 are the first and last row,
        // both included. Rows 0 to 2 therefore count as 2 - 0 + 1 = 3, and the sum doesn't depend
        // on how the model groups them.
        int insertedRows = 0, removedRows = 0;
        for (const auto& args : inserted) insertedRows += args[2].toInt() - args[1].toInt() + 1;
        for (const auto& args : removed) removedRows += args[2].toInt() - args[1].toInt() + 1;
        EXPECT_EQ(insertedRows, c.inserted);
        EXPECT_EQ(removedRows, c.removed);
        EXPECT_EQ(moved.count(), c.moved);
        EXPECT_EQ(changed.count(), c.changed);
    }
}

TEST(KeyedListModel, ASelectedRowKeepsItsIndexThroughAReloadThatMovesIt) {
    PlazaRecordListModel<Row> model;
    model.setRows(rows("a b c d"));
    // A persistent index is updated by the model's own insert, remove and move signals. Here b
    // leaves, e arrives and c goes from row 2 to row 1, so the index stays valid only if c is
    // moved, not removed and inserted again.
    const QPersistentModelIndex selected(model.index(2));  // c
    model.setRows(rows("e c=changed a d"));
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.row(), 1);
    EXPECT_EQ(selected.data(PlazaKeyedListModel::KeyRole).toString(), "c");
    EXPECT_EQ(model.indexOf("d"), 3);
    EXPECT_EQ(model.find("c")->name, "changed");
    EXPECT_FALSE(model.find("b"));
    EXPECT_EQ(names(model), (QStringList{"e", "c", "a", "d"})) << "the key shows when no display is set";
}

// Rows with no identity of their own (or one that repeats) are keyed by position: every row
// is kept, and a reload changes rows in place and adds or removes them at the end.
TEST(KeyedListModel, AListKeyedByPositionKeepsRepeatedKeys) {
    PlazaRecordListModel<Row> model{PlazaListIdentity::position};
    model.setRows(rows("a=1 a=2 b"));
    EXPECT_EQ(model.rows(), rows("a=1 a=2 b")) << "a repeated id is kept";
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QPersistentModelIndex second(model.index(1));
    // By position, row 1 goes from a=2 to a=3 in place, and the two c rows are added as rows 3 and
    // 4 although they share an id.
    model.setRows(rows("a=1 a=3 b c c"));
    EXPECT_EQ(model.rows(), rows("a=1 a=3 b c c"));
    EXPECT_EQ(second.row(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count(), 1) << "the two new rows arrive as one insertion";
    EXPECT_EQ(moved.count(), 0);
    // Five rows shrink to one: row 0 becomes b in place and rows 1 to 4 leave in a single removal,
    // even though a b already stood at row 2.
    model.setRows(rows("b"));
    EXPECT_EQ(model.rows(), rows("b"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
}

// A reply in reverse order is applied as moves, and a long unchanged reply costs no signal.
TEST(KeyedListModel, LargeRepliesKeepTheirOrderAndReportOnlyWhatChanged) {
    QList<Row> many;
    for (int i = 0; i < 2000; ++i) many.append(Row{QString::number(i), QStringLiteral("n")});
    PlazaRecordListModel<Row> model;
    model.setRows(many);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.setRows(many);
    EXPECT_EQ(changed.count() + moved.count(), 0);
    // Rows 10, 11 and 500 differ, yet one dataChanged is expected, so its range also takes in
    // unchanged rows between them.
    QList<Row> edited = many;
    edited[10].name = QStringLiteral("x");
    edited[11].name = QStringLiteral("x");
    edited[500].name = QStringLiteral("y");
    model.setRows(edited);
    EXPECT_EQ(changed.count(), 1) << "one range from the first changed row to the last";
    QList<Row> reversed(edited.rbegin(), edited.rend());
    model.setRows(reversed);
    EXPECT_EQ(model.rows(), reversed);
}
