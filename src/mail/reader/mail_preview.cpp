/*
 * Reduces a snippet to a single line through a fixed chain of passes. clean() replaces markup with
 * spaces, decodes character references through decodeEntities(), strips what is left of style
 * sheets, and then drops invisible characters and folds white space. decodeEntities() tries the
 * name table first and numeric() second, and leaves what neither knows as it was. The patterns and
 * the table are built on first use and only read afterwards.
 */
#include "mail/reader/mail_preview.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The names are lower case because decodeEntities() lower-cases what it looks up. Those mapped to
// an empty string vanish from the text.
struct PreviewTables {
    QHash<QString, QString> named{
        {QStringLiteral("nbsp"), QStringLiteral(" ")},        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},          {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},       {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("#39"), QStringLiteral("'")},         {QStringLiteral("zwnj"), QString()},
        {QStringLiteral("zwj"), QString()},                   {QStringLiteral("shy"), QString()},
        {QStringLiteral("hellip"), QStringLiteral("\u2026")}, {QStringLiteral("mdash"), QStringLiteral("\u2014")},
        {QStringLiteral("ndash"), QStringLiteral("\u2013")},  {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
        {QStringLiteral("lsquo"), QStringLiteral("\u2018")},  {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
        {QStringLiteral("ldquo"), QStringLiteral("\u201C")},  {QStringLiteral("copy"), QStringLiteral("\u00A9")},
        {QStringLiteral("reg"), QStringLiteral("\u00AE")},    {QStringLiteral("trade"), QStringLiteral("\u2122")},
        {QStringLiteral("bull"), QStringLiteral("\u2022")}};
    // The end tag must repeat the name of the start tag. Where a snippet was cut before it, the
    // match runs to the end, so half a style sheet does not show as text.
    QRegularExpression elements{QStringLiteral("(?is)<(style|script|head|title)\\b[^>]*>.*?(</\\1\\s*>|$)")};
    QRegularExpression comments{QStringLiteral("(?s)<!--.*?(-->|$)")};
    QRegularExpression tags{QStringLiteral("<[^>]*>?")};
    // The body may hold no braces, so a match is an innermost block; clean() repeats the pass to
    // get at the outer ones.
    QRegularExpression rules{
        QStringLiteral("(@[a-zA-Z-]+[^{};]*|[#.a-zA-Z0-9_\\-\\[\\]=\\\"':,>~+*()\\s]*)\\{[^{}]*\\}")};
    QRegularExpression atRules{QStringLiteral("@(media|font-face|import|supports|keyframes|charset)\\b[^{}]*\\{?")};
    // Wants two declarations in a row, so a lone "Note: see below;" in ordinary prose is left
    // alone.
    QRegularExpression declarations{QStringLiteral("(?:[a-zA-Z-]+\\s*:\\s*[^;{}]+;\\s*){2,}\\}?")};
    QRegularExpression braces{QStringLiteral("[{}]")};
    PreviewTables() {
        for (auto* re : {&elements, &comments, &tags, &rules, &atRules, &declarations, &braces}) re->optimize();
    }
};

const PreviewTables& previewTables() {
    static const PreviewTables t;
    return t;
}

// Gives no value for anything but a complete, valid number, and the caller then keeps the "&". For
// "#x2019" the value grows 2, 32, 513, 8217, which is U+2019.
std::optional<QString> numeric(QStringView name) {
    if (!name.startsWith(u'#')) return std::nullopt;
    QStringView digits = name.mid(1);
    int base = 10;
    if (digits.startsWith(u'x') || digits.startsWith(u'X')) {
        base = 16;
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) return std::nullopt;
    quint64 v = 0;
    for (const QChar c : digits) {
        const int d = c >= u'0' && c <= u'9'                 ? c.unicode() - u'0'
                      : base == 16 && c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                      : base == 16 && c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                                             : -1;
        if (d < 0) return std::nullopt;
        v = v * quint64(base) + quint64(d);
        // Checked after each digit, so the next multiplication cannot overflow 64 bits.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    const char32_t c = char32_t(v);
    return QString::fromUcs4(&c, 1);
}

bool isInvisible(char16_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x034F || c == 0x00AD || c == 0xFEFF || c == 0x2060;
}

}  // namespace

// One pass, and decoded output is not read again: "&amp;lt;" becomes "&lt;" and not "<".
QString PlazaMailPreview::decodeEntities(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, amp - i);
        // The ";" is looked for only among the next 10 characters: a search to the end of the
        // text for every "&" would make a snippet full of ampersands cost its length squared.
        const qsizetype semi = QStringView(text).mid(amp + 1, 10).indexOf(u';');
        if (semi < 0) {
            out += u'&';
            i = amp + 1;
            continue;
        }
        // semi counts from the character after the "&", hence the two added ones when i moves past
        // the reference.
        const QStringView name = QStringView(text).mid(amp + 1, semi);
        const auto& named = previewTables().named;
        if (auto it = named.constFind(name.toString().toLower()); it != named.constEnd()) {
            out += *it;
            i = amp + 1 + semi + 1;
        } else if (const auto c = numeric(name)) {
            out += *c;
            i = amp + 1 + semi + 1;
        } else {
            // Only the "&" is consumed, so a reference further on is still found: "&a&amp;" gives
            // "&a&".
            out += u'&';
            i = amp + 1;
        }
    }
    return out;
}

QString PlazaMailPreview::clean(const QString& snippet) {
    const PreviewTables& t = previewTables();
    const QString space = QStringLiteral(" ");
    QString s = snippet;
    if (s.contains(u'<')) {
        // Whole elements go before single tags; otherwise their tags would be gone and the style
        // or script text would remain. Each match leaves a space so that the words around it do
        // not join.
        s.replace(t.elements, space);
        s.replace(t.comments, space);
        s.replace(t.tags, space);
    }
    // Decoding follows tag removal, so an escaped "&lt;b&gt;" stays as readable text.
    s = decodeEntities(s);
    if (s.contains(u'{')) {
        // Each pass peels one level of nesting. "@media x{a{b:c}}" loses the inner rule first, the
        // outer one on the second pass, and the third finds no change and stops.
        for (int pass = 0; pass < 6; ++pass) {
            const QString before = s;
            s.replace(t.rules, space);
            if (s == before) break;
        }
    }
    if (s.contains(u'@')) s.replace(t.atRules, space);
    if (s.contains(u':')) s.replace(t.declarations, space);
    s.replace(t.braces, space);
    QString out;
    out.reserve(s.size());
    // A space is written only when a visible character follows and something stands before it, so
    // runs fold to one and neither end has any.
    bool pendingSpace = false;
    for (const QChar c : std::as_const(s)) {
        if (isInvisible(c.unicode())) continue;
        if (c.isSpace()) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}
