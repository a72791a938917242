// New-message notifications.
#include "app/message_notifications.h"
#include "platform/fakes.h"

#include <gtest/gtest.h>

TEST(ShellNotifications, PostsOnlyGrownCountsInTheBackground) {
    struct Case {
        // Negative counts belong to the input range: -2 has to stay as quiet as 0, so the rule is
        // "above zero", not "other than zero".
        qint64 unread;
        bool active;
        bool posted;
    } cases[] = {{0, false, false}, {-2, false, false}, {1, true, false}, {5, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        // A fresh notifier for each case, so a note from one cannot count towards the next.
        FakeNotifier n;
        PlazaNotifications::changed(n, "general", c.unread, c.active);
        EXPECT_EQ(n.notes.size(), c.posted ? 1 : 0) << c.unread << " active " << c.active;
    }
}

TEST(ShellNotifications, TextsAndFreshIdentifiers) {
    FakeNotifier n;
    PlazaNotifications::changed(n, "general", 1, false);
    PlazaNotifications::changed(n, "general", 2, false);
    // An empty room name does not hold the note back; the title simply ends after "in ".
    PlazaNotifications::changed(n, "", 12, false);
    ASSERT_EQ(n.notes.size(), 3);
    EXPECT_EQ(n.notes[0].title, "New message in general");
    EXPECT_EQ(n.notes[0].body, "1 unread message");
    EXPECT_EQ(n.notes[1].body, "2 unread messages");
    EXPECT_EQ(n.notes[2].title, "New message in ");
    EXPECT_EQ(n.notes[2].body, "12 unread messages");
    // Two notes of one room pile up rather than replace each other.
    EXPECT_FALSE(n.notes[0].identifier.isEmpty());
    EXPECT_EQ(n.permissionRequests, 0);  // never asks for permission itself
    EXPECT_NE(n.notes[0].identifier, n.notes[1].identifier);
}

TEST(ShellNotifications, AFailingNotifierReachesNobody) {
    class Throwing : public PlazaNotifier {
    public:
        void notify(const Note&) override { throw std::runtime_error("no notification server"); }
    } n;
    // A count of 3 with the room inactive is a combination that posts, so notify() is really
    // reached. With a count of 0 or an active room the test would pass without anything being
    // thrown.
    EXPECT_NO_THROW(PlazaNotifications::changed(n, "general", 3, false));
}
