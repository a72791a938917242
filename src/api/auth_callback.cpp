/*
 * Turns a callback address into a small result: a sign-in code or a confirmation, or else a
 * sentence to show. Both readers check in the same order, first scheme and host, then an error,
 * then the item they want, so an address with both an error and a code counts as an error. They
 * keep no state, and acting on the result is left to the caller.
 */
#include "api/auth_callback.h"

#include "records/text_rules.h"

#include <QList>
#include <optional>

namespace {

constexpr auto kScheme = "quill-plaza";

// One query item as written: an item without "=" has no value.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};

QList<QueryItem> queryItems(const QUrl& url) {
    QList<QueryItem> items;
    if (!url.hasQuery()) return items;
    // Split while still percent-encoded, so an encoded separator does not cut a value: `a=x%26y`
    // gives one item with the value `x&y`.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty()) continue;
        // Only the first = separates: `a=b=c` has the value `b=c`, `a=` an empty value and `a`
        // none.
        const int eq = part.indexOf('=');
        QueryItem item;
        item.name = QUrl::fromPercentEncoding(eq < 0 ? part : part.left(eq));
        if (eq >= 0) item.value = QUrl::fromPercentEncoding(part.mid(eq + 1));
        items.append(item);
    }
    return items;
}

// The result points into `items`, so the list must outlive it; of duplicate names the first wins.
const QueryItem* firstItem(const QList<QueryItem>& items, const QString& name) {
    for (const QueryItem& i : items)
        if (i.name == name) return &i;
    return nullptr;
}

// A code as the service issues it: printable ASCII without spaces, of a sane length.
bool isWellFormedCode(const std::optional<QString>& code) {
    if (!code || code->isEmpty() || code->size() > 2048) return false;
    for (const QChar c : *code)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return true;
}

bool isCallback(const QUrl& url, const char* host) {
    return url.isValid() && url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(host);
}

// The error the address carries, as shown; none when it has no "error" with a value.
std::optional<QString> errorText(const QList<QueryItem>& items, const QString& fallback) {
    const QueryItem* error = firstItem(items, QStringLiteral("error"));
    // `error=` still counts as an error and shows the fallback, while a bare `error` does not.
    if (!error || !error->value) return std::nullopt;
    const QString text = plazaCallbackText(*error->value);
    return text.isEmpty() ? fallback : text;
}

}  // namespace

QString plazaCallbackText(const QString& text) {
    constexpr int kMaxCharacters = 200;
    QString line;
    line.reserve(std::min<qsizetype>(text.size(), kMaxCharacters * 2));
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        // A space instead of nothing keeps words on either side of a line break apart;
        // simplified() then trims and collapses the runs.
        line.append(control ? QChar(u' ') : c);
    }
    line = line.simplified();
    // A text of exactly 200 graphemes passes whole; a longer one keeps 200 and gains the ellipsis.
    if (plazaGraphemeCount(line, kMaxCharacters + 1) > kMaxCharacters) return plazaFirstGraphemes(line, kMaxCharacters) + QChar(0x2026);
    return line;
}

PlazaSignInCallback plazaReadSignInCallback(const QUrl& url) {
    if (!isCallback(url, "auth")) return {{}, QStringLiteral("Sign-in returned an unexpected address.")};
    const QList<QueryItem> items = queryItems(url);
    if (auto text = errorText(items, QStringLiteral("Google sign-in did not finish. Try again."))) return {{}, *text};
    const QueryItem* code = firstItem(items, QStringLiteral("code"));
    if (!code || !isWellFormedCode(code->value)) return {{}, QStringLiteral("Sign-in expired. Start again.")};
    return {*code->value, {}};
}

PlazaGoogleCallback plazaReadGoogleCallback(const QUrl& url, const QString& service) {
    if (!isCallback(url, "google-connected")) return {false, QStringLiteral("Google returned an unexpected address.")};
    const QList<QueryItem> items = queryItems(url);
    if (auto text = errorText(items, QStringLiteral("Google connection did not finish. Try again."))) return {false, *text};
    const QueryItem* confirmed = firstItem(items, QStringLiteral("service"));
    // An item without a value is refused before the comparison, whatever service was asked for.
    if (!confirmed || !confirmed->value || *confirmed->value != service)
        return {false, QStringLiteral("Google connection was not confirmed. Try again.")};
    return {true, {}};
}
