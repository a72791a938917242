/*
 * Turns the status and body of a Google signature reply into a connect step, a ready document or
 * nothing, accepting a link only when its scheme, host and path all match. It also compiles the
 * decoders of the records listed at the end.
 */
#include "records/documents.h"

namespace {

// Only the ends are trimmed and line breaks stay; text of blanks alone becomes empty, since the
// second loop stops at begin.
QString trimBlanksAndTabs(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && (s[begin] == u' ' || s[begin] == u'\t')) ++begin;
    while (end > begin && (s[end - 1] == u' ' || s[end - 1] == u'\t')) --end;
    return s.mid(begin, end - begin);
}

std::optional<QUrl> parsedHttpsURL(const QString& text, const QString& host) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    if (url.scheme() != QLatin1String("https")) return std::nullopt;
    // An empty expected host must fail here, or a URL without a host would match it.
    if (host.isEmpty() || url.host() != host) return std::nullopt;
    return url;
}

}  // namespace

QString PlazaGoogleSignatureResult::googleDocsHost() { return QStringLiteral("docs.google.com"); }

std::optional<PlazaGoogleSignatureResult> PlazaGoogleSignatureResult::decode(int status, const QByteArray& data,
                                                                             const QString& serviceHost,
                                                                             const QString& docsHost) {
    Body body;
    try {
        // The body is decoded before the status is looked at, so an unreadable one gives an empty
        // result whatever the status.
        body = plaza::decode::fromBytes<Body>(data);
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
    if (status == 409) {
        if (body.needs_google != true || !body.connect_url) return std::nullopt;
        const auto url = parsedHttpsURL(*body.connect_url, serviceHost);
        if (!url || url->path(QUrl::FullyEncoded) != QLatin1String("/api/native/google/start")) return std::nullopt;
        return needsGoogle(*url);
    }
    if (status == 200) {
        if (!body.url) return std::nullopt;
        const auto url = parsedHttpsURL(*body.url, docsHost);
        // A prefix is enough here, unlike the exact path above, because the document's id follows:
        // "/document/d/abc/edit" passes.
        if (!url || !url->path(QUrl::FullyEncoded).startsWith(QLatin1String("/document/d/"))) return std::nullopt;
        return ready(*url, trimBlanksAndTabs(body.signer_email.value_or(QString())));
    }
    return std::nullopt;
}

PLAZA_DECODERS(PlazaDocumentSummary, PlazaDocumentTemplate, PlazaDocumentsHub, PlazaEnvelopeDetail, PlazaLegacyDocument, PlazaGoogleSignatureResult::Body)
