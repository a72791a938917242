// urlPiece, attachmentMIME and the error helpers.
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api_test_util.h"
#include "records/decode.h"

#include <gtest/gtest.h>

namespace {

// Characters outside the kept set are encoded per UTF-8 byte with uppercase hex digits: é is two
// bytes and gives %C3%A9, the emoji four. The slash is encoded too, so a value can't add a path
// segment. So is the percent sign, which means that text already encoded would be encoded a second
// time.
TEST(UrlPiece, EncodesEverythingButTheKeptSet) {
    const std::pair<QString, QString> cases[] = {
        {"a/b c&d", "a%2Fb%20c%26d"},
        {"x=1+2#frag?q", "x%3D1%2B2%23frag%3Fq"},
        {"AZaz09-._~!$'()*,;:@", "AZaz09-._~!$'()*,;:@"},
        {QString::fromUtf8("é"), "%C3%A9"},
        {QString::fromUtf8("日本"), "%E6%97%A5%E6%9C%AC"},
        {QString::fromUtf8("😀"), "%F0%9F%98%80"},
        {"100%", "100%25"},
        {"[]{}\"<>\\^`|", "%5B%5D%7B%7D%22%3C%3E%5C%5E%60%7C"},
        {"\n\t", "%0A%09"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlazaAPI::urlPiece(in), out) << in.toStdString();
}

// Only the last extension of the file name counts: the dot in folder.v2 is ignored, and
// archive.tar.gz is typed by gz. No extension, a trailing dot, an unknown extension and an empty
// name all fall back to application/octet-stream.
TEST(AttachmentMIME, ByExtensionIgnoringCase) {
    const std::pair<QString, QString> cases[] = {
        {"report.pdf", "application/pdf"},
        {"REPORT.PDF", "application/pdf"},
        {"photo.JPG", "image/jpeg"},
        {"sheet.csv", "text/csv"},
        {"folder.v2/notes.txt", "text/plain"},
        {"archive.tar.gz", "application/gzip"},
        {"README", "application/octet-stream"},
        {"file.", "application/octet-stream"},
        {"thing.zzunknownext", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlazaAPI::attachmentMIME(in), out) << in.toStdString();
}

TEST(Errors, DescriptionsAndCancellation) {
    // Taking the error by its own type keeps that type inside the exception pointer, which the
    // helpers need to tell errors apart.
    auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    EXPECT_EQ(errorDescription(ptr(PlazaAPIError::signedOut())), "Sign in to Quill Plaza again.");
    EXPECT_EQ(errorDescription(ptr(PlazaAPIError::invalidResponse())), "Quill Plaza returned an unreadable response. Try again.");
    EXPECT_EQ(errorDescription(ptr(PlazaAPIError::server("Nope."))), "Nope.");
    EXPECT_EQ(errorDescription(ptr(PlazaDecodeError())), "Quill Plaza returned an unreadable response. Try again.");
    EXPECT_EQ(errorDescription(ptr(NativeAuthError::keychain())),
              "This computer could not save your sign-in. Check your keyring and try again.");
    EXPECT_EQ(errorDescription(ptr(NativeAuthError::failed("Sign-in expired. Start again."))), "Sign-in expired. Start again.");
    // No banner is ever empty.
    EXPECT_FALSE(errorDescription(ptr(PlazaAPIError::server(""))).isEmpty());
    EXPECT_FALSE(errorDescription(ptr(NativeAuthError::failed(""))).isEmpty());
    // An exception from outside the application and a null pointer must give text too, so a caller
    // needs no check of its own first.
    EXPECT_FALSE(errorDescription(ptr(std::runtime_error("x"))).isEmpty());
    EXPECT_FALSE(errorDescription({}).isEmpty());

    // Two different errors count as cancellation: the client's own, and a network error with Qt's
    // cancelled code. The same network error type with a timeout code does not, so the code
    // decides and not the type alone.
    EXPECT_TRUE(isCancellation(ptr(PlazaCancelled())));
    EXPECT_TRUE(isCancellation(ptr(PlazaNetworkError(QNetworkReply::OperationCanceledError, "x"))));
    EXPECT_FALSE(isCancellation(ptr(PlazaNetworkError(QNetworkReply::TimeoutError, "x"))));
    EXPECT_FALSE(isCancellation(ptr(PlazaAPIError::signedOut())));
    EXPECT_FALSE(isCancellation({}));

    // Only the request routine's lost session goes to a page's signed-out handler.
    EXPECT_TRUE(PlazaAPIError::isSignedOut(ptr(PlazaAPIError::signedOut())));
    // The wording suggests a lost session, but the decision rests on the error's kind and not on
    // its text.
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(PlazaAPIError::server("Sign in again."))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(NativeAuthError::failed("x"))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(PlazaNetworkError(QNetworkReply::TimeoutError, "x"))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut({}));
    EXPECT_EQ(PlazaAPIError::kindOf(ptr(PlazaAPIError::invalidResponse())), PlazaAPIError::Kind::invalidResponse);
    // A decoding error shows the same message as invalidResponse, yet it has no kind, because it
    // is a different exception type.
    EXPECT_EQ(PlazaAPIError::kindOf(ptr(PlazaDecodeError())), std::nullopt);
}

}  // namespace

// A hold after an unclear write is settled only by a read that started after the failure, keeps
// its first stamp when the write fails again, and outlives whatever screen made it.
TEST(WriteHolds, OnlyAReadStartedAfterTheFailureSettlesAHold) {
    PlazaWriteHolds holds;
    QStringList changes;
    QObject::connect(&holds, &PlazaWriteHolds::changed, [&](const QString& key) { changes.append(key); });
    // This stamp is taken before the hold exists, so a read carrying it may have seen the state
    // from before the write.
    const quint64 before = holds.readStarted();
    holds.hold(QStringLiteral("payments.charge/inv-1"),
               {QStringLiteral("Check the history."), QStringLiteral("k-1"), PlazaWriteHolds::fingerprint("{\"cents\":100}")});
    EXPECT_TRUE(holds.isHeld(QStringLiteral("payments.charge/inv-1")));
    EXPECT_FALSE(holds.isHeld(QStringLiteral("payments.charge/inv-2")));
    EXPECT_FALSE(holds.settle(QStringLiteral("payments.charge/inv-1"), before)) << "a read that began before the failure";
    // Taken after the first hold and before the second, this stamp shows which of the two the hold
    // is measured by.
    const quint64 after = holds.readStarted();
    // Failing again before that read lands keeps the first stamp, so the read still settles it.
    holds.hold(QStringLiteral("payments.charge/inv-1"), {QStringLiteral("Still unclear."), {}, {}});
    // The second hold passed an empty key and fingerprint: the notice is replaced, but the key and
    // fingerprint from the first hold remain.
    EXPECT_EQ(holds.held(QStringLiteral("payments.charge/inv-1"))->requestKey, QStringLiteral("k-1"));
    EXPECT_EQ(holds.held(QStringLiteral("payments.charge/inv-1"))->notice, QStringLiteral("Still unclear."));
    EXPECT_EQ(holds.held(QStringLiteral("payments.charge/inv-1"))->sent, PlazaWriteHolds::fingerprint("{\"cents\":100}"));
    holds.hold(QStringLiteral("payments.plan/p-2"), {QStringLiteral("Check the plans."), {}, {}});
    // Keys are matched by prefix, so the plan hold is left out.
    EXPECT_EQ(holds.heldUnder(QStringLiteral("payments.charge/")), QStringList{QStringLiteral("payments.charge/inv-1")});
    // Succeeds although the second hold came after this read began, because the hold still carries
    // its first stamp.
    EXPECT_TRUE(holds.settle(QStringLiteral("payments.charge/inv-1"), after));
    EXPECT_FALSE(holds.isHeld(QStringLiteral("payments.charge/inv-1")));
    EXPECT_FALSE(holds.settle(QStringLiteral("payments.plan/p-2"), after)) << "this hold came after that read began";
    // Releasing drops the hold without any read stamp, unlike settling.
    holds.release(QStringLiteral("payments.plan/p-2"));
    // An empty prefix matches every key, so an empty list here means that nothing is held at all.
    EXPECT_TRUE(holds.heldUnder(QString()).isEmpty());
    // The five changes are the two holds on inv-1, the hold on p-2, the successful settle and the
    // release. The two refused settles change nothing and so are not announced.
    EXPECT_EQ(changes.size(), 5);
    EXPECT_NE(PlazaWriteHolds::fingerprint("a"), PlazaWriteHolds::fingerprint("b"));
}
