// urlPiece, attachmentMIME and the error helpers.
#include "api/plaza_api.h"
#include "api_test_util.h"
#include "records/decode.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_FALSE(errorDescription(ptr(std::runtime_error("x"))).isEmpty());
    EXPECT_FALSE(errorDescription({}).isEmpty());

    EXPECT_TRUE(isCancellation(ptr(PlazaCancelled())));
    EXPECT_TRUE(isCancellation(ptr(PlazaNetworkError(QNetworkReply::OperationCanceledError, "x"))));
    EXPECT_FALSE(isCancellation(ptr(PlazaNetworkError(QNetworkReply::TimeoutError, "x"))));
    EXPECT_FALSE(isCancellation(ptr(PlazaAPIError::signedOut())));
    EXPECT_FALSE(isCancellation({}));

    // Only the request routine's lost session goes to a page's signed-out handler.
    EXPECT_TRUE(PlazaAPIError::isSignedOut(ptr(PlazaAPIError::signedOut())));
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(PlazaAPIError::server("Sign in again."))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(NativeAuthError::failed("x"))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut(ptr(PlazaNetworkError(QNetworkReply::TimeoutError, "x"))));
    EXPECT_FALSE(PlazaAPIError::isSignedOut({}));
    EXPECT_EQ(PlazaAPIError::kindOf(ptr(PlazaAPIError::invalidResponse())), PlazaAPIError::Kind::invalidResponse);
    EXPECT_EQ(PlazaAPIError::kindOf(ptr(PlazaDecodeError())), std::nullopt);
}

}  // namespace
