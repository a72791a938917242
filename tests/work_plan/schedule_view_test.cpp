// The booking links editor (add, refuse, change, clear and copy, kept in the desktop user's
// settings), connecting Google Calendar through the sandbox's start page, and the week's rows
// (one per event and calendar, each with its day and time).
#include "work_plan/schedule_view.h"

#include "api/native_auth.h"
#include "plan/booking_links.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "platform/platform.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "work_plan/plan_list.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Looks through all descendants and returns the first button whose accessible name matches
// exactly, or nullptr if none does. Callers look a button up again for each press, because a row's
// button is named by its state: "Add Intro call link" without a link, "Copy Intro call link" with
// one.
QPushButton* button(QWidget* root, const QString& name) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->accessibleName() == name) return b;
    return nullptr;
}

TEST(BookingLinksEditor, AddRefuseChangeClearAndCopy) {
    const QString key = QLatin1String(PlazaBookingLinks::settingsKey);
    // Stored before the editor is shown, so its rows start from these lines. `zeta` is there to
    // show that a later save keeps a line the editor has no row for.
    QSettings().setValue(key, "zeta=https://z.example\nintro=https://old.example\nintro=https://cal.example/intro");
    FakeClipboard clipboard;
    QList<QUrl> opened;
    // Addresses the editor wants opened land in `opened` instead of starting a browser. The
    // clipboard and the list are declared first, so they outlive the editor that refers to them.
    NativeBookingLinks links(&clipboard, [&](const QUrl& u) { opened << u; });
    links.show();

    // The later of two intro lines shows; Copy puts exactly that link on the clipboard.
    QTest::mouseClick(button(&links, "Copy Intro call link"), Qt::LeftButton);
    EXPECT_EQ(clipboard.text(), "https://cal.example/intro");

    // Add a consultation link by keyboard: a plain http link is refused and the row stays in edit mode.
    QTest::mouseClick(button(&links, "Add Consultation link"), Qt::LeftButton);
    QLineEdit* field = links.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), "Consultation link");
    QTest::keyClicks(field, "http://cal.example/c");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(links.linkError(), "Use an https:// link, for example your Google booking page.");
    EXPECT_EQ(links.editing(), "consult");
    EXPECT_TRUE(QSettings().value(key).toString().contains("zeta=")) << "nothing stored";
    // Looked up again rather than reused, so the test does not depend on the same field surviving
    // the refused save.
    field = links.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    // Typing inserts at the cursor, so anything left of the refused draft has to be selected for
    // the new text to replace it.
    field->selectAll();
    // The spaces are deliberate: two before and one after are typed, and the stored value checked
    // below has none.
    QTest::keyClicks(field, "  https://cal.example/consult ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(links.linkError().isEmpty());
    EXPECT_FALSE(links.editing());
    // Saved normalised: one intro line, sorted, the unknown key kept.
    EXPECT_EQ(QSettings().value(key).toString(),
              "consult=https://cal.example/consult\nintro=https://cal.example/intro\nzeta=https://z.example");

    // Starting another row's edit moves edit mode and clears the message; an empty save clears the link.
    links.edit("estimate");
    // Not an https link, so save() returns false and the row is still being edited when
    // edit("intro") takes over.
    links.setDraft("nope");
    EXPECT_FALSE(links.save("estimate"));
    links.edit("intro");
    EXPECT_TRUE(links.linkError().isEmpty());
    EXPECT_EQ(links.editing(), "intro");
    links.setDraft("");
    EXPECT_TRUE(links.save("intro"));
    EXPECT_EQ(QSettings().value(key).toString(), "consult=https://cal.example/consult\nzeta=https://z.example");
    // With its line gone from the settings, the row offers Add where it offered Copy at the start.
    ASSERT_TRUE(button(&links, "Add Intro call link"));

    QTest::mouseClick(button(&links, "Create in Google Calendar"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), "/calendar/u/0/r/appointment");
    // The settings outlive this test, so the key is removed to keep these links out of later ones.
    QSettings().remove(key);
}

// Plays the browser: each address NativeAuth opens is passed to `onOpen`, which a test sets to act
// as the user would. It reports success even when no handler is set.
class BrowserOpener : public PlazaUrlOpener {
public:
    bool open(const QUrl& url) override {
        // Run from the event loop, after open() has returned. The handlers call back into
        // NativeAuth (cancel() or handleCallback()), which would otherwise happen while it is
        // still inside its own call to open(). The address is copied because the reference may be
        // gone by then.
        if (onOpen) QTimer::singleShot(0, [this, url] { onOpen(url); });
        return true;
    }
    std::function<void(const QUrl&)> onOpen;
};

// Shows nothing and drops the callback it is given, so only the `onOpen` handler decides how a
// connection attempt ends.
class SilentPrompt : public NativeAuthPrompt {
public:
    void show(const QString&, std::function<void()>) override {}
    void showBrowserText(const QString&) override {}
    void close() override {}
};

TEST(ScheduleConnect, ConnectThroughTheStartPageOrCancel) {
    PlazaTestClient c;
    c.signInSandbox("u-4");
    BrowserOpener browser;
    // The model points to `auth`, which uses `browser` and the client's api. This order of
    // declaration destroys each user before what it uses.
    NativeAuth auth(c.api, browser);
    auth.setPromptFactory([](QWidget*) { return std::make_unique<SilentPrompt>(); });
    int signedOut = 0;
    PlazaScheduleModel model(c.api, &auth, [&] { ++signedOut; }, [] { return QDateTime::currentDateTimeUtc(); });
    runTask(model.load());
    ASSERT_FALSE(model.connected());

    // Closing the browser sheet: no message, no reload.
    browser.onOpen = [&](const QUrl&) { auth.cancel(); };
    // Counted after the first load, so the difference is what connect() alone sends. A reload
    // after the cancel would make it more than one.
    const int before = c.server.requestCount();
    runTask(model.connect());
    EXPECT_TRUE(model.error().isEmpty()) << model.error().toStdString();
    EXPECT_FALSE(model.connecting());
    EXPECT_EQ(c.server.requestCount(), before + 1) << "only the start address was asked for";

    // "Allow" on the start page connects the calendar; the page reloads its week.
    browser.onOpen = [&](const QUrl& start) {
        // Keeps the start address and its whole query and adds only confirm=1, so whatever ties
        // the request to this attempt goes back unchanged.
        QUrl confirm = start;
        QUrlQuery q(start);
        q.addQueryItem("confirm", "1");
        confirm.setQuery(q);
        QNetworkAccessManager nam;
        QNetworkRequest req(confirm);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // The loopback server's certificate comes from its own authority, so without this the TLS
        // handshake fails and there is no Location to read. The change is made to a copy of the
        // default configuration and affects this request only.
        conf.addCaCertificate(c.server.ca());
        req.setSslConfiguration(conf);
        // The redirect itself is the result wanted here: its Location is the callback address for
        // NativeAuth. If it were followed, that header would be lost with the redirect reply.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(req));
        // A nested loop holds the handler until the reply is complete. `reply` is declared after
        // `nam`, so it is deleted before its manager.
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        auth.handleCallback(QString::fromUtf8(reply->rawHeader("Location")));
    };
    runTask(model.connect());
    EXPECT_TRUE(model.connected());
    EXPECT_FALSE(model.connecting());
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.events().isEmpty());
    EXPECT_EQ(signedOut, 0);
}

// Two chosen calendars may hold an event under one id (a meeting both are invited to): each
// keeps its row, and Join opens the link of the row pressed.
TEST(ScheduleView, AnEventIdInTwoCalendarsShowsTwice) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    // Three hours ahead puts the event inside the seven days the page loads. Times are in
    // milliseconds, so the end below, start + 1800000, is half an hour later.
    const qint64 start = QDateTime::currentDateTimeUtc().addSecs(3 * 3600).toMSecsSinceEpoch();
    const auto event = [&](const char* calendar, const char* conference) {
        return QJsonObject{{"id", "shared-1"}, {"calendarId", calendar}, {"source", "google"}, {"title", "Quarterly review"},
                           {"startMs", start}, {"endMs", start + 1800000}, {"allDay", false}, {"location", ""},
                           {"description", ""}, {"readOnly", false}, {"conferenceUrl", conference}};
    };
    // Calendars and events are asked for at the same address, so the two prepared replies are told
    // apart only by their order: calendars first, then events. Both must be queued before the view
    // exists, because it loads by itself.
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{
                           {"calendars", QJsonArray{QJsonObject{{"id", "a"}, {"summary", "A"}, {"primary", true},
                                                                {"accessRole", "owner"}, {"selected", true}},
                                                    QJsonObject{{"id", "b"}, {"summary", "B"}, {"primary", false},
                                                                {"accessRole", "reader"}, {"selected", true}}}},
                           {"google", true}}),
                       "POST", "/api/plaza-mail/rpc");
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray{event("a", "https://meet.example/a"),
                                                                                  event("b", "https://meet.example/b")}},
                                                           {"timeZone", "UTC"},
                                                           {"truncated", false}}),
                       "POST", "/api/plaza-mail/rpc");
    FakeClipboard clipboard;
    FakeUrlOpener urls;
    NativeScheduleView view(c.api, nullptr, [] {}, [] { return QDateTime::currentDateTimeUtc(); }, &clipboard, &urls);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.model().loading() && view.model().events().size() == 2; }));
    // Lets queued work from the load run before the list's rows are read.
    QCoreApplication::processEvents();
    PlazaPlanList* list = view.eventList();
    ASSERT_EQ(list->rowModel().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const PlazaPlanRow shown = list->rowModel().shown(row);
        EXPECT_EQ(shown.title, "Quarterly review");
        EXPECT_FALSE(shown.lead.isEmpty()) << "the day label";
        EXPECT_FALSE(shown.leadDetail.isEmpty()) << "the time";
    }
    list->setFocus();
    // The second row is the telling one: a lookup by event id alone would find the first event and
    // open the link ending in /a.
    list->setCurrentIndex(list->rowModel().index(1));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl("https://meet.example/b"));
}

}  // namespace
