// The work plan page's widget against the sandbox: picking a call shows it, a coach note added
// from the composer, the recording opened through the desktop's opener, and a draft pitch copied.
#include "work_plan/work_plan_view.h"

#include "design/buttons.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "work_plan/plan_list.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

template <class T> T* named(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

TEST(WorkPlanView, CallListeningAndSuggestions) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    FakeClipboard clipboard;
    FakeUrlOpener urls;
    QStringList handed;
    PlazaWorkPlanModel::Handoffs handoffs{{}, {}, {}, [&] { handed << "scan"; }};
    NativeWorkPlanView view(c.api, handoffs, [] {}, QDateTime::currentDateTime(), "u-1", &clipboard, &urls);
    view.resize(1100, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().plan().has_value(); }));

    view.model().setTab("Call listening");
    ASSERT_TRUE(waitUntil([&] { return view.model().calls().has_value(); }));
    PlazaPlanList* list = view.callList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() != nullptr; }));
    // A call without a recording shows no link; one with an https recording does.
    int withRecording = -1;
    for (int i = 0; i < view.model().calls()->calls.size(); ++i) {
        const PlazaCall& c = view.model().calls()->calls.at(i);
        if (c.id == view.model().shownCall()->id) {
            EXPECT_EQ(named<PlazaButton>(&view, "Open recording") != nullptr, c.external_recording.startsWith("https://"));
        }
        if (withRecording < 0 && c.external_recording.startsWith("https://")) withRecording = i;
    }
    ASSERT_GE(withRecording, 0);
    list->setCurrentIndex(list->rowModel().index(withRecording));
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() && !view.model().shownCall()->external_recording.isEmpty(); }));
    const PlazaCall call = *view.model().shownCall();
    PlazaButton* recording = named<PlazaButton>(&view, "Open recording");
    ASSERT_TRUE(recording) << "the detail shows the picked call";
    QTest::mouseClick(recording, Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl(call.external_recording));

    QPlainTextEdit* note = named<QPlainTextEdit>(&view, "Coach note");
    ASSERT_TRUE(note);
    PlazaButton* add = named<PlazaButton>(&view, "Add note");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClicks(note, "Ask for the referral");
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() && view.model().shownCall()->coach_notes.size() == call.coach_notes.size() + 1; }));
    EXPECT_TRUE(note->toPlainText().isEmpty());
    EXPECT_EQ(list->selectedKey(), call.id) << "the reload keeps the selection";

    view.model().setTab("Company suggestions");
    ASSERT_TRUE(waitUntil([&] { return view.model().suggestions().has_value(); }));
    QCoreApplication::processEvents();
    const auto& first = view.model().suggestions()->first();
    PlazaButton* copy = named<PlazaButton>(&view, "Copy draft pitch for " + first.prospect.name);
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(clipboard.text(), first.pitch());
    QTest::mouseClick(named<PlazaButton>(&view, "Run another Market Scan"), Qt::LeftButton);
    EXPECT_EQ(handed, QStringList{"scan"});
}

}  // namespace
