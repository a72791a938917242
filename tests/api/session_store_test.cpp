// NativeSessionStore over the fake keyring.
#include "api_test_util.h"

#include <gtest/gtest.h>

namespace {

// Runs NativeSessionStore over a fake keyring to show when the token in memory and the stored item
// change. load fills memory from the keyring, save changes both or neither, and clear empties
// memory at once while flush waits for the item to be removed. A malformed value is an error when
// saved but counts as no session when loaded. Several tests open a second store on the same
// keyring to act out a later start, and the last one adds a hint that can spare the keyring read.
const QString kService = QString::fromLatin1(NativeSessionStore::service);
const QString kAccount = QString::fromLatin1(NativeSessionStore::account);

TEST(SessionStore, SaveClearAndReload) {
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    runTask(store.load());
    EXPECT_FALSE(store.token().has_value());

    runTask(store.save(QStringLiteral("first")));
    runTask(store.save(QStringLiteral("second")));
    EXPECT_EQ(store.token(), "second");
    EXPECT_EQ(keyring.item(kService, kAccount), "second");
    // Both saves use the same service and account, so the second replaces the first instead of
    // adding an item.
    EXPECT_EQ(keyring.itemCount(), 1);

    // A new store starts with nothing in memory, so its token can only come from the keyring.
    NativeSessionStore again(keyring);
    runTask(again.load());
    EXPECT_EQ(again.token(), "second");

    store.clear();
    EXPECT_FALSE(store.token().has_value()) << "cleared in memory at once";
    runTask(store.flush());
    EXPECT_FALSE(keyring.contains(kService, kAccount));
    store.clear();  // nothing stored: nothing happens
    runTask(store.flush());
    EXPECT_FALSE(store.token().has_value());
}

TEST(SessionStore, RefusedValuesChangeNothing) {
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    runTask(store.save(QStringLiteral("kept")));
    // The three values are empty, hold a line break that would start another header, and hold a
    // nul. QStringLiteral takes its length from the literal, so the text after the nul is kept and
    // reaches the check.
    for (const QString& bad : {QString(), QStringLiteral("a\r\nX-Injected: 1"), QStringLiteral("nul\0x")}) {
        EXPECT_EQ(outcomeOf([&] { runTask(store.save(bad)); }), invalid());
        EXPECT_EQ(store.token(), "kept");
        EXPECT_EQ(keyring.item(kService, kAccount), "kept");
    }
}

TEST(SessionStore, KeyringThatRefusesTheWriteKeepsTheOldValue) {
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    runTask(store.save(QStringLiteral("old")));
    // The token in memory may change only after the keyring has taken the write. Otherwise this
    // run would use "new" while the next start would load "old".
    keyring.failWrites = true;
    const CallOutcome got = outcomeOf([&] { runTask(store.save(QStringLiteral("new"))); });
    EXPECT_EQ(got.kind, "auth");
    EXPECT_EQ(got.message, "This computer could not save your sign-in. Check your keyring and try again.");
    EXPECT_EQ(store.token(), "old");
    EXPECT_EQ(keyring.item(kService, kAccount), "old");
}

TEST(SessionStore, UnreadableItemsReadAsNothing) {
    {
        FakeKeyring keyring;
        // The length is given explicitly, and the first two bytes are not valid UTF-8, so the item
        // cannot be read as text.
        keyring.setItem(kService, kAccount, QByteArray("\xff\xfe bad", 6));
        NativeSessionStore store(keyring);
        runTask(store.load());
        EXPECT_FALSE(store.token().has_value());
    }
    {
        FakeKeyring keyring;
        keyring.setItem(kService, kAccount, "value");
        keyring.failReads = true;
        NativeSessionStore store(keyring);
        runTask(store.load());
        EXPECT_FALSE(store.token().has_value());
        // A failed read still ends the load: the store counts as loaded, just without a token.
        EXPECT_TRUE(store.isLoaded());
    }
    {
        FakeKeyring keyring;
        keyring.setItem(kService, kAccount, QByteArray());
        NativeSessionStore store(keyring);
        runTask(store.load());
        // An empty item gives a token that is present but empty, which differs from nullopt. save
        // would refuse the same value.
        EXPECT_EQ(store.token(), QString()) << "an empty item is the empty cookie value";
    }
    // A value that would break the Cookie header into two headers.
    for (const QByteArray& bad : {QByteArray("v\r\nX-Injected: 1"), QByteArray("v\n"), QByteArray("a\x01b"), QByteArray("a\x7f")}) {
        // The loaded values get the same kind of check as saved ones: a line break inside, one at
        // the end, and control bytes are all refused.
        FakeKeyring keyring;
        keyring.setItem(kService, kAccount, bad);
        NativeSessionStore store(keyring);
        runTask(store.load());
        EXPECT_FALSE(store.token().has_value()) << bad.toStdString();
    }
}

// A keyring locked at start and unlocked later: loading again reads the stored value.
TEST(SessionStore, LoadingAgainReadsAKeyringUnlockedSince) {
    FakeKeyring keyring;
    keyring.setItem(kService, kAccount, "value");
    keyring.failReads = true;
    NativeSessionStore store(keyring);
    runTask(store.load());
    EXPECT_FALSE(store.token().has_value());
    keyring.failReads = false;
    // The same store is used again, so a failed read must not be remembered as the final answer.
    runTask(store.load());
    EXPECT_EQ(store.token(), "value");
}


// A start without a stored session never opens the keyring: the store notes whether it holds
// one, and reads the keyring only when the note says so or nothing was noted yet. A keyring
// that does not answer notes nothing.
TEST(SessionStore, ANoteSparesTheKeyringReadWhenNoSessionIsStored) {
    FakeKeyring keyring;
    std::optional<bool> note;
    // Each call acts as a new start: a fresh store that shares the keyring and the note with the
    // earlier ones. The hint is set before load, which consults it.
    auto hinted = [&] {
        auto store = std::make_unique<NativeSessionStore>(keyring);
        store->setHint({[&] { return note; }, [&](bool stored) { note = stored; }});
        return store;
    };
    keyring.failReads = true;
    runTask(hinted()->load());
    EXPECT_EQ(note, std::nullopt) << "a keyring that did not answer says nothing";
    keyring.failReads = false;

    runTask(hinted()->load());
    // The failed read counts as one and this one makes two. The next load must leave the number at
    // two.
    EXPECT_EQ(keyring.reads, 2);
    EXPECT_EQ(note, std::optional<bool>(false)) << "the keyring answered: nothing stored";
    auto store = hinted();
    runTask(store->load());
    EXPECT_EQ(keyring.reads, 2) << "noted as none: the keyring is not opened";
    EXPECT_TRUE(store->isLoaded());
    EXPECT_FALSE(store->token());

    runTask(store->save(QStringLiteral("cookie")));
    // Saving has to turn the note to true, or the next start would skip the keyring and miss the
    // cookie. That start then makes the third read.
    EXPECT_EQ(note, std::optional<bool>(true));
    auto next = hinted();
    runTask(next->load());
    EXPECT_EQ(keyring.reads, 3);
    EXPECT_EQ(next->token(), std::optional<QString>(QStringLiteral("cookie")));
    next->clear();
    runTask(next->flush());
    // Once the item is removed the note goes back to false, so a later start can skip the keyring
    // again.
    EXPECT_EQ(note, std::optional<bool>(false));
    EXPECT_FALSE(keyring.contains(NativeSessionStore::service, NativeSessionStore::account));
}

}  // namespace
