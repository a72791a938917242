/*
 * Decodes short JSON texts into the Brevane records and checks which fields are required, which
 * may be absent or null, and which JSON kinds are refused. A helper turns the decoder's exception
 * into an empty optional, so each case can state acceptance or refusal as a truth value. Other
 * cases tie equality to hashing and send a session through its own encoding and back.
 */
#include "records/brevane.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Only PlazaDecodeError means refusal; another exception escapes and fails the test.
template <class T> std::optional<T> tryDecode(const char* json) {
    try {
        return plaza::decode::fromBytes<T>(QByteArray(json));
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

TEST(BrevaneRecords, HandoffNeedsTheCodeOnly) {
    const auto full = tryDecode<PlazaBrevaneHandoff>(R"({"code":"abc","expires_in":60})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, QStringLiteral("abc"));
    EXPECT_EQ(full->expires_in, 60);
    const auto bare = tryDecode<PlazaBrevaneHandoff>(R"({"code":"abc","expires_in":null})");
    ASSERT_TRUE(bare);
    // A null reads the same as a missing key.
    EXPECT_FALSE(bare->expires_in);
    EXPECT_FALSE(tryDecode<PlazaBrevaneHandoff>(R"({"expires_in":60})"));
    EXPECT_FALSE(tryDecode<PlazaBrevaneHandoff>(R"({"code":12345})"));
    // Optional does not mean lenient: a value of the wrong kind fails the whole record, and 1.5 is
    // not cut down to 1.
    EXPECT_FALSE(tryDecode<PlazaBrevaneHandoff>(R"({"code":"abc","expires_in":"60"})"));
    EXPECT_FALSE(tryDecode<PlazaBrevaneHandoff>(R"({"code":"abc","expires_in":1.5})"));
}

TEST(BrevaneRecords, VideoAndProjectOptionalFields) {
    const auto video = tryDecode<BrevaneCloudVideo>(R"({"id":"v1","title":"Intro","model":"m","createdAt":"2026-01-02"})");
    ASSERT_TRUE(video);
    EXPECT_FALSE(video->durationSeconds);
    EXPECT_FALSE(video->mimeType);
    EXPECT_FALSE(video->bytes);
    EXPECT_EQ(video->model, QStringLiteral("m"));
    // The title is what is missing here; the id and title alone are enough further down.
    EXPECT_FALSE(tryDecode<BrevaneCloudVideo>(R"({"id":"v1"})"));
    EXPECT_FALSE(tryDecode<BrevaneCloudVideo>(R"({"id":"v1","title":"t","bytes":"12"})"));

    const auto project = tryDecode<BrevaneCloudProjectSummary>(R"({"id":"p1","name":"Site","version":3,"hasPhoto":null})");
    ASSERT_TRUE(project);
    EXPECT_FALSE(project->hasPhoto);
    EXPECT_EQ(project->version, 3);
    EXPECT_FALSE(tryDecode<BrevaneCloudProjectSummary>(R"({"id":"p1","name":"Site"})"));
    EXPECT_FALSE(tryDecode<BrevaneCloudProjectSummary>(R"({"id":"p1","name":"Site","version":3,"width":10.5})"));
}

TEST(BrevaneRecords, VideosDifferingInOneOptionalFieldDiffer) {
    auto a = *tryDecode<BrevaneCloudVideo>(R"({"id":"v1","title":"Intro","completedAt":"2026-01-02T10:00:00Z"})");
    auto b = *tryDecode<BrevaneCloudVideo>(R"({"id":"v1","title":"Intro"})");
    EXPECT_NE(a, b);
    b.completedAt = a.completedAt;
    EXPECT_EQ(a, b);
    // Equal videos must hash alike, or the set below could keep both.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<BrevaneCloudVideo>({a, b}).size(), 1);
}

TEST(BrevaneRecords, SessionRoundTripsThroughItsOwnEncoding) {
    const auto session = tryDecode<BrevaneCloudSession>(
        R"({"accessToken":"at","refreshToken":"rt","expiresAt":"2026-12-17T00:00:00Z",
            "member":{"email":"ana@halvorn.example","name":"Ana"}})");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->member.name, QStringLiteral("Ana"));
    const QByteArray encoded = QJsonDocument(session->toJson()).toJson(QJsonDocument::Compact);
    // Comparing the whole record also catches a compared field that toJson() leaves out.
    EXPECT_EQ(plaza::decode::fromBytes<BrevaneCloudSession>(encoded), *session);

    EXPECT_FALSE(tryDecode<BrevaneCloudSession>(R"({"accessToken":"at","refreshToken":"rt","expiresAt":"x"})"));
    // The member is present but has no name, which is refused like a missing member.
    EXPECT_FALSE(tryDecode<BrevaneCloudSession>(
        R"({"accessToken":"at","refreshToken":"rt","expiresAt":"x","member":{"email":"a@b.test"}})"));
}

}  // namespace
