// The record sheet: its change hook, closing, and the meta request of the full record.
#include "app/record_sheet.h"

#include "api/errors.h"
#include "records/rir360.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The opened record "b" is also the middle entry of its own sibling list, which lets tests tell
// "the open client" from "the first sibling".
PlazaOpenRecord boardRecord() {
    return {"b", "Birch", {{"a", "Acme", {}}, {"b", "Birch", {}}, {"c", "Cobalt", {}}}};
}

// A meta whose one tag tells which fetch made it.
PlazaRIR360Meta metaNumber(int n) {
    PlazaRIR360Meta meta;
    meta.tags = {QString::number(n)};
    return meta;
}
// Gives -1 for a null meta or one without exactly one tag, a value no fetch can have, since calls
// are numbered from 1.
int numberOf(const PlazaRIR360Meta* meta) { return meta && meta->tags.size() == 1 ? meta->tags[0].toInt() : -1; }

// A meta fetch whose outcome and delay the test chooses.
struct FakeMeta {
    int calls = 0;
    // Receives the number of the call. By default that number becomes the tag, so the second fetch
    // yields "2" and numberOf() reads 2.
    std::function<PlazaRIR360Meta(int)> answer = metaNumber;
    int delayMs = 0;
    // The returned function keeps a pointer to this object, so the FakeMeta has to outlive every
    // call of it. Because run() reads the fields at call time, a test can change the answer or the
    // delay after the model was built.
    PlazaRecordSheetModel::MetaFetch fetch() {
        return [this] { return run(this); };
    }
    // Static with a pointer parameter, because a parameter is copied into the coroutine's frame
    // while the captures of a coroutine lambda would end with the lambda. Everything needed is
    // copied out before the wait, so nothing is read through the pointer after it.
    static QCoro::Task<PlazaRIR360Meta> run(FakeMeta* self) {
        const int n = ++self->calls;
        const int delay = self->delayMs;
        auto answer = self->answer;
        if (delay > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        co_return answer(n);
    }
};

void spin(int ms = 0) {
    // Even with 0 ms this runs the event loop, which lets pending work finish before the checks.
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}
}  // namespace

TEST(ShellRecordSheet, ChangesReachTheOpener) {
    PlazaNavigation nav;
    nav.setOpenRecord(boardRecord());
    FakeMeta meta;
    PlazaRecordSheetModel model(nav, boardRecord(), {}, meta.fetch());
    QSignalSpy sheetSignal(&model, &PlazaRecordSheetModel::recordChanged);
    QSignalSpy openerSignal(&nav, &PlazaNavigation::recordChanged);

    model.clientChanged("b");
    ASSERT_EQ(openerSignal.count(), 1);
    EXPECT_EQ(openerSignal[0][0].toString(), "b");
    EXPECT_EQ(sheetSignal.count(), 1);
    EXPECT_TRUE(nav.openRecord());  // an edit keeps the sheet open

    // Archiving reports the change first, then closes the sheet.
    QString seenWhileOpen;
    QObject::connect(&nav, &PlazaNavigation::recordChanged, [&](const QString& id) {
        // Stores the id only if the record is still open when the signal arrives, so an archive
        // that closed first would leave the string empty.
        if (nav.openRecord()) seenWhileOpen = id;
    });
    model.clientArchived("c");
    EXPECT_EQ(seenWhileOpen, "c");
    EXPECT_FALSE(nav.openRecord());
    // One signal from the edit and one from archiving; closing the sheet adds no third.
    EXPECT_EQ(openerSignal.count(), 2);
}

TEST(ShellRecordSheet, ClientsFromRecordsAndSiblings) {
    PlazaNavigation nav;
    PlazaRecordSheetModel lone(nav, PlazaOpenRecord{"z", "Zinc", {}}, {}, {});
    EXPECT_EQ(lone.client(), (PlazaRecordClient{"z", "Zinc", true, QString("z")}));
    EXPECT_TRUE(lone.siblings().isEmpty());

    // No fetch is given here, so opening the full record below must also work without one.
    PlazaRecordSheetModel model(nav, boardRecord(), {}, {});
    ASSERT_EQ(model.siblings().size(), 3);
    // A sibling picked in the profile and opened in full shows that sibling.
    const PlazaRecordClient sibling = model.siblings()[2];
    model.openFullRecord(sibling);
    ASSERT_TRUE(model.full());
    EXPECT_EQ(model.full()->name, "Cobalt");
    EXPECT_EQ(model.full()->clientID(), "c");
    // Without a record id of its own, the client falls back to its key "k".
    PlazaRecordClient keyOnly{"k", "Key", true, std::nullopt};
    EXPECT_EQ(keyOnly.clientID(), "k");
}

TEST(ShellRecordSheet, MetaIsFetchedEachTimeTheFullRecordShows) {
    PlazaNavigation nav;
    FakeMeta meta;
    PlazaRecordSheetModel model(nav, boardRecord(), {}, meta.fetch());
    model.openFullRecord(model.client());
    spin();
    EXPECT_EQ(meta.calls, 1);
    EXPECT_EQ(numberOf(model.meta()), 1);
    model.backToProfile();
    EXPECT_FALSE(model.full());
    EXPECT_TRUE(model.meta());  // survives the switch
    model.openFullRecord(model.client());
    spin();
    EXPECT_EQ(meta.calls, 2);
    EXPECT_EQ(numberOf(model.meta()), 2);
}

TEST(ShellRecordSheet, MetaFailures) {
    PlazaNavigation nav;
    int signedOut = 0;
    FakeMeta meta;
    meta.answer = [](int) -> PlazaRIR360Meta { throw PlazaAPIError::signedOut(); };
    PlazaRecordSheetModel model(nav, boardRecord(), [&] { ++signedOut; }, meta.fetch());
    model.openFullRecord(model.client());
    spin();
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(model.meta());

    meta.answer = [](int) -> PlazaRIR360Meta { throw PlazaAPIError::server("Meta is down"); };
    // Nothing was open in this navigation until now. The record is set so that the last check can
    // show the server error did not close it.
    nav.setOpenRecord(boardRecord());
    model.backToProfile();
    model.openFullRecord(model.client());
    spin();
    // Still 1 from the first failure: only a signed-out error reaches the callback.
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(model.meta());
    EXPECT_TRUE(nav.openRecord());  // a server error leaves the record open
}

TEST(ShellRecordSheet, LateMetaAfterLeavingTheFullRecordIsDropped) {
    PlazaNavigation nav;
    FakeMeta meta;
    meta.delayMs = 30;
    // On the heap so that the test can destroy the model while a request is running.
    auto* model = new PlazaRecordSheetModel(nav, boardRecord(), {}, meta.fetch());
    model->openFullRecord(model->client());
    model->backToProfile();
    // 80 ms is well past the 30 ms delay, so the late answer has arrived by the time the meta is
    // checked.
    spin(80);
    EXPECT_FALSE(model->meta());
    // And a sheet closed while the request runs is not touched afterwards.
    model->openFullRecord(model->client());
    delete model;
    // The timer fires after the model is gone. Getting through this wait without a crash is the
    // whole check.
    spin(80);
    SUCCEED();
}

TEST(ShellRecordSheet, EscapeInTheFullRecordClosesTheWholeSheet) {
    PlazaNavigation nav;
    nav.setOpenRecord(boardRecord());
    FakeMeta meta;
    NativeRecordSheet sheet(meta.fetch(), boardRecord(), nav, {});
    QSignalSpy forwarded(&sheet, &NativeRecordSheet::recordChanged);
    sheet.show();
    sheet.model().openFullRecord(sheet.model().client());
    spin();
    sheet.model().clientChanged("b");
    EXPECT_EQ(forwarded.count(), 1);
    // Sent while the full record is showing: Escape does not step back to the profile as
    // backToProfile() does, but closes the sheet and clears the open record.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    spin();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(nav.openRecord());
}

TEST(ShellRecordSheet, ClearingTheOpenRecordDismissesTheSheet) {
    PlazaNavigation nav;
    nav.setOpenRecord(boardRecord());
    NativeRecordSheet sheet(PlazaRecordSheetModel::MetaFetch{}, boardRecord(), nav, {});
    sheet.show();
    nav.open(PlazaDestination(PlazaScreen::workPlan));  // open() clears the record
    spin();
    EXPECT_FALSE(sheet.isVisible());
}
