// Temporary: a tour with pictures (not committed).
#include "shipped_client.h"
#include "support/screenshot/screenshot.h"

#include "app/plaza_application.h"
#include "app/record_sheet.h"
#include "clients/client_record_view.h"
#include "profile/profile_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QDebug>
#include <gtest/gtest.h>

// Takes pictures for a person to look at and compares nothing. The assertions only guard the steps
// that later lines depend on, such as pointers about to be used.
TEST(ZZTour, Pictures) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeRecordSheet* sheet = c.openFirstCRMCard(&id);
    ASSERT_TRUE(sheet);
    NativeCustomerProfileView* profile = nullptr;
    // The view is looked up again on every poll, because it may not exist yet when the sheet
    // opens, and its profile arrives later still.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        profile = sheet->findChild<NativeCustomerProfileView*>();
        return profile && profile->model().profile() && !profile->model().loading();
    }));
    sheet->resize(sheet->minimumSize());
    const QByteArray notesPath = "/api/rir360/clients/" + QUrl::toPercentEncoding(id) + "/notes";
    // Loses the reply to one POST on this path, so the save ends with its outcome unknown and the
    // unclear notice appears.
    c.server.loseReplies("POST", notesPath, PlazaLostReply::drop, 1);
    profile->model().setTab(PlazaCustomerProfileModel::Tab::updates);
    QCoreApplication::processEvents();
    profile->model().setActivityBody("Renewal booked for January.");
    // Starts the save without waiting for it; the poll below watches the model until the notice is
    // set and the model is no longer busy.
    PlazaCustomerProfileModel::start(profile->model().saveActivity());
    PlazaShippedClient::waitFor([&] { return !profile->model().unclearNotice().isEmpty() && !profile->model().busy(); });
    QTest::qWait(300);
    plaza::test::inLightAndDark([&](const QString& scheme) {
        QTest::qWait(200);
        // The scheme is part of the name, so the light and dark pictures do not overwrite each
        // other.
        sheet->grab().save("/tmp/prtour-updates-" + scheme + ".png");
    });
    profile->model().setTab(PlazaCustomerProfileModel::Tab::files);
    QTest::qWait(200);
    sheet->grab().save("/tmp/prtour-files.png");
    profile->model().setTab(PlazaCustomerProfileModel::Tab::quotes);
    QTest::qWait(200);
    sheet->grab().save("/tmp/prtour-quotes.png");

    // Full record with an unclear stage change.
    QAction* open = sheet->findChild<QAction*>("openFullRecord");
    ASSERT_TRUE(open);
    open->trigger();
    NativeClientDetailView* record = nullptr;
    // Waits for the record's profile and the sheet's meta as well as the view, since the view can
    // be visible before its data is there.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        record = sheet->findChild<NativeClientDetailView*>();
        return record && record->isVisible() && record->model().profile() && sheet->model().meta();
    }));
    c.server.loseReplies("POST", "/api/rir360/clients/" + QUrl::toPercentEncoding(id) + "/stage", PlazaLostReply::unreadable, 1);
    const auto options = record->model().profile()->deal.stage_options;
    ASSERT_FALSE(options.isEmpty());
    // Focus is put on the stage button before the change, so the message logged below shows where
    // the keyboard ends up afterwards.
    record->findChild<QWidget*>("moveStage")->setFocus();
    PlazaClientRecordModel::start(record->model().changeStage(options.last().label));
    PlazaShippedClient::waitFor([&] { return !record->model().unclearNotice().isEmpty() && !record->model().saving(); });
    QTest::qWait(300);
    qWarning() << "FOCUS" << (sheet->focusWidget() ? sheet->focusWidget()->objectName() : QString("none"));
    plaza::test::inLightAndDark([&](const QString& scheme) {
        QTest::qWait(200);
        sheet->grab().save("/tmp/prtour-record-" + scheme + ".png");
    });
}
