// The timeline's measures: a one-line text is measured without being laid out yet has the
// height of its laid-out line, a long room measures exactly only the rows in sight (when it
// opens at its newest row, scrolls, or is scrolled to a row), and the model keeps the list it
// is given instead of a copy.
#include "chat/chat_text.h"
#include "chat/chat_timeline.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PlazaMessage message(int seq, const QString& body) {
    PlazaMessage m;
    m.id = QStringLiteral("m-%1").arg(seq);
    m.user_id = seq % 3 == 0 ? QStringLiteral("u-2") : QStringLiteral("u-3");
    m.author = m.user_id == QLatin1String("u-2") ? QStringLiteral("Priya Raman") : QStringLiteral("Tobias Lind");
    m.body = body;
    m.created_at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).addSecs(qint64(seq) * 90).toString(Qt::ISODate);
    m.seq = seq;
    return m;
}

QStyleOptionViewItem at(int width) {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 10);
    return option;
}

// A room of `count` messages: every third one runs over several lines, the rest are short.
QList<PlazaMessage> room(int count) {
    const QString longText = QString(QStringLiteral("Wrapped words run on and on across the row. ")).repeated(9);
    QList<PlazaMessage> list;
    for (int seq = 1; seq <= count; ++seq)
        list.append(message(seq, seq % 3 == 0 ? longText : QStringLiteral("Short note %1").arg(seq)));
    return list;
}

// The height of the row measured exactly by a delegate that never measured it before.
int exactHeight(ChatTimelineModel& rows, int row, int width) {
    ChatMessageDelegate fresh(&rows, {});
    fresh.sizeHint(at(width), rows.index(row));
    fresh.settle(row);
    return fresh.sizeHint(at(width), rows.index(row)).height();
}

// The first row in sight whose top is not cut by the view's top edge.
QModelIndex firstWhole(ChatTimelineView& view, ChatTimelineModel& rows) {
    const QModelIndex top = view.indexAt(QPoint(5, 0));
    return view.visualRect(top).top() < 0 ? rows.index(top.row() + 1) : top;
}

// Every row in sight has its exact height (at a width the view measured it at: its layout
// leaves room for a scroll bar) and follows the one above it without a gap.
::testing::AssertionResult inSightExact(ChatTimelineView& view, ChatTimelineModel& rows, const ChatMessageDelegate& delegate) {
    const QModelIndex top = view.indexAt(QPoint(5, 0));
    if (!top.isValid()) return ::testing::AssertionFailure() << "no row at the top";
    for (int row = top.row(); row < rows.rowCount(); ++row) {
        const QRect r = view.visualRect(rows.index(row));
        if (r.top() >= view.viewport()->height()) break;
        if (!delegate.settled(row)) return ::testing::AssertionFailure() << "row " << row << " is not measured exactly";
        QList<int> exact;
        for (const int width : delegate.measuredWidths(row))
            if (width > view.viewport()->width() - 40) exact << exactHeight(rows, row, width);
        if (!exact.contains(r.height()))
            return ::testing::AssertionFailure() << "row " << row << " is " << r.height() << " high, not "
                                                 << (exact.isEmpty() ? -1 : exact.first());
        if (row > top.row() && r.top() != view.visualRect(rows.index(row - 1)).bottom() + 1)
            return ::testing::AssertionFailure() << "row " << row << " does not follow the row above";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Texts up to and past the width, kerned pairs, ligatures and Latin-1 letters: a row measured
// without laying its text out is as high as the laid-out text makes it.
TEST(ChatTimeline, ARowMeasuredWithoutLayingItsTextOutHasItsLaidOutHeight) {
    const QString words = QStringLiteral("Call AVATAR WaTo office, fluffy café naïve mmmm iiii at 3pm. Yes: \"quoted\" (ok) ")
                              .repeated(4);
    for (const int width : {420, 700}) {
        // Every length, so some text ends just inside the width and some just past it.
        for (int length = 1; length <= 150; ++length) {
            const QString text = words.left(length);
            ChatTimelineModel rows;
            rows.setMessages({message(1, text)}, std::nullopt);
            ChatMessageDelegate delegate(&rows, {});
            ChatTimelineModel plain;
            plain.setMessages({message(1, QStringLiteral("x"))}, std::nullopt);
            ChatMessageDelegate plainDelegate(&plain, {});
            const int textWidth = width - 87;  // the row less its sides, avatar and gap
            const int expected = ChatText::wrappedHeight(text, delegate.bodyFont(), textWidth) -
                                 ChatText::wrappedHeight(QStringLiteral("x"), delegate.bodyFont(), textWidth);
            EXPECT_EQ(delegate.sizeHint(at(width), rows.index(0)).height() -
                          plainDelegate.sizeHint(at(width), plain.index(0)).height(),
                      expected)
                << "width " << width << ": " << qPrintable(text);
        }
    }
}

// A long room opens at its newest row with the rows in sight measured exactly and the rows far
// above not measured at all; scrolling up keeps the first row wholly in sight where it was while
// the rows coming into sight are measured; a row scrolled to lands at the top. Both ways of laying
// out: in one pass, and in batches (the page's), where measuring rows in sight lays out the
// whole room again instead of cutting the scroll range to a first batch.
TEST(ChatTimeline, ALongRoomMeasuresTheRowsInSightWhereverItIsScrolled) {
    for (const QListView::LayoutMode mode : {QListView::SinglePass, QListView::Batched}) {
        SCOPED_TRACE(mode == QListView::SinglePass ? "one pass" : "batches");
        ChatTimelineModel rows;
        ChatTimelineView view;
        view.setLayoutMode(mode);
        view.setModel(&rows);
        auto* delegate = new ChatMessageDelegate(&rows, {}, &view);
        view.setItemDelegate(delegate);
        view.resize(700, 500);
        view.show();
        const int count = 3 * ChatMessageDelegate::kMeasuredWhole;
        rows.setMessages(room(count), std::nullopt);
        view.doItemsLayout();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.visualRect(rows.index(count - 1)).isValid(); }, 5000));
        view.scrollToBottom();
        view.viewport()->grab();
        QScrollBar* bar = view.verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(view.visualRect(rows.index(count - 1)).bottom(), view.viewport()->height() - 1) << "the newest row ends the room";
        EXPECT_TRUE(inSightExact(view, rows, *delegate));
        EXPECT_FALSE(delegate->settled(10)) << "a row far out of sight is not measured";

        for (int step = 0; step < 12; ++step) {
            bar->setValue(bar->value() - 333);
            const QModelIndex anchor = firstWhole(view, rows);
            const int anchorTop = view.visualRect(anchor).top();
            view.viewport()->grab();
            EXPECT_EQ(view.visualRect(anchor).top(), anchorTop) << "step " << step << ": the first row wholly in sight stays";
            EXPECT_TRUE(inSightExact(view, rows, *delegate)) << "step " << step;
        }

        const QModelIndex target = rows.index(count / 3);
        view.scrollTo(target, QAbstractItemView::PositionAtTop);
        view.viewport()->grab();
        EXPECT_EQ(view.visualRect(target).top(), 0);
        EXPECT_TRUE(inSightExact(view, rows, *delegate)) << "scrolled to a row";
    }
}

// The model keeps the list it is given (the page's) rather than a copy of every message.
TEST(ChatTimeline, TheModelSharesTheListItIsGiven) {
    const QList<PlazaMessage> list = room(50);
    ChatTimelineModel rows;
    rows.setMessages(list, std::nullopt);
    EXPECT_TRUE(rows.messages().isSharedWith(list));
}
