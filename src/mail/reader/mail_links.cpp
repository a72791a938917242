// Link safety: which targets a mail document may hold, deceptive links, the in-app
// confirmation link and the click decision.
#include "records/text_rules.h"
#include "mail/reader/mail_html.h"
#include "mail/reader/mail_tree.h"
#include "platform/mail_link.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

namespace {

bool isBlankOrNewlineCodePoint(char32_t c) { return QChar::isSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029; }

QString withoutOneWWW(const QString& s) { return s.startsWith(u"www.") ? s.mid(4) : s; }

// A host name as a reader sees it, in any script.
const QRegularExpression& unicodeDomainPattern() {
    static const QRegularExpression re(
        QStringLiteral("^(?:https?://)?((?:[\\p{L}\\p{M}\\p{N}-]+\\.)+[\\p{L}\\p{M}]{2,})(?::[0-9]+)?(?:[/?#]\\S*)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The ASCII character a reader takes a look-alike for: punctuation and symbols drawn as a
// slash, a full stop or a colon ("bank.example\u2215signin" reads as a path of bank.example).
// Letters and digits that resemble them are left alone, so host names in other scripts keep
// their own characters. Compatibility forms (fullwidth, small) are folded before this.
char16_t lookAlike(char16_t u) {
    switch (u) {
    case 0x2215:  // division slash
    case 0x2044:  // fraction slash
    case 0x29F8:  // big solidus
    case 0x2571:  // box drawings light diagonal upper right to lower left
    case 0x27CB:  // mathematical rising diagonal
    case 0x1735:  // Philippine single punctuation
    case 0x3033:  // vertical kana repeat mark upper half
    case 0x29F5:  // reverse solidus operator
    case 0x29F9:  // big reverse solidus
    case 0x2216:  // set minus
    case 0x2572:  // box drawings light diagonal upper left to lower right
    case 0x27CD:  // mathematical falling diagonal
    case u'\\':  // browsers read a backslash in an address as a slash
        return u'/';
    case 0x3002:  // ideographic full stop
    case 0x0701:  // Syriac supralinear full stop
    case 0x0702:  // Syriac sublinear full stop
    case 0x06D4:  // Arabic full stop
    case 0x1362:  // Ethiopic full stop
    case 0xA60E:  // Vai full stop
    case 0x2E31:  // word separator middle dot
    case 0x2E33:  // raised dot
    case 0x2219:  // bullet operator
    case 0x22C5:  // dot operator
    case 0x2027:  // hyphenation point
    case 0x16EB:  // runic single punctuation
        return u'.';
    case 0x2236:  // ratio
    case 0xA789:  // modifier letter colon
    case 0x02D0:  // modifier letter triangular colon
    case 0x0589:  // Armenian full stop, drawn as a colon
    case 0x05C3:  // Hebrew punctuation sof pasuq
    case 0x16EC:  // runic multiple punctuation
    case 0x2982:  // Z notation type colon
        return u':';
    default: return 0;
    }
}

USpoofChecker* spoofChecker() {
    static USpoofChecker* const checker = [] {
        UErrorCode e = U_ZERO_ERROR;
        USpoofChecker* sc = uspoof_open(&e);
        if (U_SUCCESS(e)) uspoof_setChecks(sc, USPOOF_CONFUSABLE, &e);
        return U_SUCCESS(e) ? sc : nullptr;
    }();
    return checker;
}

// ICU's skeleton of a text: what it looks like, each character as the one it is taken for.
QString skeletonOf(QStringView text) {
    USpoofChecker* checker = spoofChecker();
    if (!checker || text.isEmpty()) return text.toString();
    QString out(text.size() * 2 + 8, Qt::Uninitialized);
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = uspoof_getSkeleton(checker, 0, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                   reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(n);
        e = U_ZERO_ERROR;
        n = uspoof_getSkeleton(checker, 0, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                               reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &e);
    }
    if (U_FAILURE(e)) return text.toString();
    out.truncate(n);
    return out;
}

QString ofOne(char32_t c) { return QString::fromUcs4(&c, 1); }

// What ICU's confusable data reads a punctuation mark or symbol as, when that is a slash, a
// full stop or a colon (U+2041 CARET INSERTION POINT reads as "/"); 0 otherwise. Letters and
// digits are left to the script rules, so host names in other scripts keep their characters.
char16_t confusableAs(char32_t c) {
    const int8_t type = u_charType(UChar32(c));
    const bool punctuationOrSymbol = (type >= U_DASH_PUNCTUATION && type <= U_OTHER_SYMBOL) ||
                                     type == U_INITIAL_PUNCTUATION || type == U_FINAL_PUNCTUATION ||
                                     type == U_CONNECTOR_PUNCTUATION || type == U_OTHER_NUMBER;
    if (!punctuationOrSymbol || c < 0x80) return 0;
    const QString skeleton = skeletonOf(ofOne(c));
    if (skeleton.isEmpty()) return 0;
    const QChar first = skeleton[0];
    return first == u'/' || first == u'.' || first == u':' ? first.unicode() : 0;
}

// A letter that is drawn as a full stop or a middle dot (U+A4F8 LISU LETTER TONE MYA TI, U+1427
// CANADIAN SYLLABICS FINAL MIDDLE DOT): its skeleton is nothing but that dot.
bool isLetterDrawnAsStop(char32_t c) {
    if (c < 0x80 || !u_isalpha(UChar32(c))) return false;
    const QString skeleton = skeletonOf(ofOne(c));
    return skeleton == u"." || skeleton == u"\u00B7";
}

UScriptCode scriptOf(char32_t c) {
    UErrorCode e = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(UChar32(c), &e);
    return U_SUCCESS(e) ? s : USCRIPT_INVALID_CODE;
}

// Characters drawn as nothing: every default-ignorable code point (format controls, variation
// selectors, tags, fillers), which a reader never sees between or inside the letters of a name.
bool isDrawnAsNothing(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || QChar::category(c) == QChar::Other_Format;
}

// Spaces narrower than a normal one: inside a word they read as no space at all.
bool isNarrowSpace(char32_t c) {
    switch (c) {
    case 0x2006:  // six-per-em space
    case 0x2008:  // punctuation space
    case 0x2009:  // thin space
    case 0x200A:  // hair space
    case 0x202F:  // narrow no-break space
    case 0x205F:  // medium mathematical space
        return true;
    default: return false;
    }
}

// A character that sets text right to left: a right-to-left letter or mark (U+200F, U+061C),
// or an embedding, override or isolate of that direction.
bool isRightToLeft(char32_t c) {
    switch (u_charDirection(UChar32(c))) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE: return true;
    default: return false;
    }
}

struct Shown {
    QString text;
    // The text asked to be drawn right to left over its letters (an override or embedding).
    bool overridden = false;
    // The text holds a right-to-left letter or mark.
    bool rightToLeft = false;
};

// What a link's text shows: compatibility forms folded (fullwidth letters and dots), the
// characters drawn as nothing and narrow spaces inside a word taken out, look-alike slashes,
// full stops and colons read as what they show, letters drawn as a full stop among letters of
// another script read as one.
Shown shownText(const QString& text) {
    Shown out;
    // Spacing accents (U+02D9 DOT ABOVE) fold to a space and a combining mark: they stay as drawn.
    QString folded;
    for (const uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        const QString kc = one.normalized(QString::NormalizationForm_KC);
        // Narrow spaces stay themselves here: they fold to a normal space, which reads as one.
        folded += (kc.startsWith(u' ') && kc.size() > 1 && !one.startsWith(u' ')) || isNarrowSpace(c) ? one : kc;
    }
    QList<char32_t> seen;
    seen.reserve(folded.size());
    for (const char32_t c : folded.toUcs4()) {
        if (c == 0x202E || c == 0x202D || c == 0x2067 || c == 0x202B) out.overridden = true;
        if (isRightToLeft(c)) out.rightToLeft = true;
        if (isDrawnAsNothing(c)) continue;
        seen.append(c);
    }
    // For each letter drawn as a stop, the scripts of the nearest other letters of its word on
    // either side (USCRIPT_INVALID_CODE: none).
    const qsizetype n = seen.size();
    QList<bool> stop(n);
    for (qsizetype i = 0; i < n; ++i) stop[i] = isLetterDrawnAsStop(seen[i]);
    QList<UScriptCode> before(n, USCRIPT_INVALID_CODE), after(n, USCRIPT_INVALID_CODE);
    for (qsizetype i = 0, last = -1; i < n; ++i) {
        if (QChar::isSpace(seen[i])) last = -1;
        else if (stop[i]) before[i] = last < 0 ? USCRIPT_INVALID_CODE : scriptOf(seen[last]);
        else if (u_isalpha(UChar32(seen[i]))) last = i;
    }
    for (qsizetype i = n - 1, last = -1; i >= 0; --i) {
        if (QChar::isSpace(seen[i])) last = -1;
        else if (stop[i]) after[i] = last < 0 ? USCRIPT_INVALID_CODE : scriptOf(seen[last]);
        else if (u_isalpha(UChar32(seen[i]))) last = i;
    }
    QString shown;
    shown.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = seen[i];
        if (isNarrowSpace(c)) {
            qsizetype end = i;
            while (end < n && isNarrowSpace(seen[end])) ++end;
            const bool insideAWord = i > 0 && end < n && !QChar::isSpace(seen[i - 1]) && !QChar::isSpace(seen[end]);
            if (!insideAWord)
                for (qsizetype k = i; k < end; ++k) shown.append(ofOne(seen[k]));
            i = end - 1;
            continue;
        }
        if (stop[i]) {
            // Only letters of its own script on both sides make it one of theirs.
            const UScriptCode own = scriptOf(c);
            if ((before[i] != USCRIPT_INVALID_CODE && before[i] != own) || (after[i] != USCRIPT_INVALID_CODE && after[i] != own)) {
                shown.append(u'.');
                continue;
            }
        }
        const char16_t look = c <= 0xFFFF ? lookAlike(char16_t(c)) : 0;
        if (const char16_t as = look ? look : confusableAs(c)) shown.append(QChar(as));
        else shown.append(ofOne(c));
    }
    out.text = shown.trimmed().toLower();
    return out;
}

qsizetype afterSchemeLength(QStringView s) {
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")})
        if (s.startsWith(scheme)) return scheme.size();
    return 0;
}

// The text a reader takes for a host among punctuation: without the quotes and brackets around
// it, a possessive "'s" after it, or a colon and what follows ("paypal.com:", "paypal.com:login",
// "\u2018paypal.com\u2019", "paypal.com's"); the text itself otherwise.
QString withoutSurroundingPunctuation(QString s) {
    const auto around = [](QChar c) {
        const QChar::Category k = c.category();
        return k == QChar::Punctuation_Open || k == QChar::Punctuation_Close || k == QChar::Punctuation_InitialQuote ||
               k == QChar::Punctuation_FinalQuote || c == u'\'' || c == u'"' || c == u'`';
    };
    qsizetype from = 0;
    while (from < s.size() && around(s[from])) ++from;
    s.remove(0, from);
    const auto trimEnd = [&] {
        while (!s.isEmpty() && around(s.back())) s.chop(1);
    };
    trimEnd();
    if (s.endsWith(u"'s") || s.endsWith(u"\u2019s")) {
        s.chop(2);
        trimEnd();
    }
    const qsizetype authority = afterSchemeLength(s);
    const qsizetype colon = s.indexOf(u':', authority);
    if (colon > authority && !unicodeDomainPattern().match(s).hasMatch()) {
        s.truncate(colon);
        trimEnd();
    }
    return s;
}

// Whether a label in another script than Latin is, as a whole, a look-alike of a plain name
// ("\u0430\u0440\u0440\u04CF\u0435" drawn as "apple"): its skeleton is plain letters and digits, and
// ICU finds the two confusable as whole scripts.
bool isWholeScriptLookAlike(QStringView label) {
    if (std::all_of(label.begin(), label.end(), [](QChar c) { return c.unicode() < 0x80; })) return false;
    const QString skeleton = skeletonOf(label);
    if (skeleton.isEmpty() || !std::all_of(skeleton.begin(), skeleton.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
        }))
        return false;
    USpoofChecker* checker = spoofChecker();
    if (!checker) return false;
    UErrorCode e = U_ZERO_ERROR;
    const int32_t result = uspoof_areConfusable(checker, reinterpret_cast<const UChar*>(label.utf16()), int32_t(label.size()),
                                                reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size()), &e);
    return U_SUCCESS(e) && (result & USPOOF_WHOLE_SCRIPT_CONFUSABLE);
}

bool hasWholeScriptLookAlike(const QString& host) {
    const QStringList labels = host.split(u'.');
    return std::any_of(labels.begin(), labels.end(), [](const QString& l) { return isWholeScriptLookAlike(l); });
}

// Scripts that are written together in one word count as one.
QChar::Script scriptFamily(QChar::Script s) {
    switch (s) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo: return QChar::Script_Han;
    default: return s;
    }
}

// Whether one label of the host mixes letters of two scripts ("pаypal" with a Cyrillic а).
bool mixesScripts(const QString& host) {
    for (const QString& label : host.split(u'.')) {
        std::optional<QChar::Script> seen;
        for (const char32_t c : label.toUcs4()) {
            const QChar::Script s = QChar::script(c);
            if (s == QChar::Script_Common || s == QChar::Script_Inherited || s == QChar::Script_Unknown) continue;
            if (seen && *seen != scriptFamily(s)) return true;
            seen = scriptFamily(s);
        }
    }
    return false;
}

// The text after a leading "http://" or "https://".
QStringView afterScheme(QStringView shown) {
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")})
        if (shown.startsWith(scheme)) return shown.mid(scheme.size());
    return shown;
}

// Whether `host` is the named host or one of its subdomains (both in the name system's form).
bool isOrUnder(const QString& host, const QString& named) {
    return !named.isEmpty() && (named == host || host.endsWith(u'.' + named));
}

QString aceOf(const QString& name) { return withoutOneWWW(QString::fromLatin1(QUrl::toAce(name)).toLower()); }

// A single word shaped like a host name, with a character inside it that no host name holds
// (a middle dot, a look-alike slash, a digit of another script than its letters): the names it
// may be read as, each such character read as a full stop and, where what comes before the first
// of them is a name already, that name; none for anything else. Apostrophes are left alone
// ("don't"), and so are runs of one letter on either end.
std::optional<QStringList> hostWithOddCharacters(QStringView shown) {
    if (shown.isEmpty() || std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isSpace(); })) return std::nullopt;
    QStringView rest = afterScheme(shown);
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/?#:@").contains(rest[end])) ++end;
    const QList<uint> host = QStringView(rest.left(end)).toUcs4();
    // The script of the host's letters.
    std::optional<UScriptCode> letters;
    for (const uint c : host) {
        if (!u_isalpha(UChar32(c))) continue;
        UErrorCode e = U_ZERO_ERROR;
        const UScriptCode s = uscript_getScript(UChar32(c), &e);
        if (U_SUCCESS(e) && s != USCRIPT_COMMON && s != USCRIPT_INHERITED) {
            letters = s;
            break;
        }
    }
    bool odd = false;
    QString named;
    QString beforeOdd;
    QList<qsizetype> runs;  // the length of each run of letters and digits
    qsizetype run = 0;
    for (const uint u : host) {
        const char32_t c = u;
        const int8_t type = u_charType(UChar32(c));
        const bool letterOrMark = u_isalpha(UChar32(c)) || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
                                  type == U_ENCLOSING_MARK;
        bool digit = c >= u'0' && c <= u'9';
        if (!digit && type == U_DECIMAL_DIGIT_NUMBER) {
            UErrorCode e = U_ZERO_ERROR;
            const UScriptCode s = uscript_getScript(UChar32(c), &e);
            digit = U_SUCCESS(e) && letters && s == *letters;
        }
        if (letterOrMark || digit || c == u'-') {
            named += QString::fromUcs4(&c, 1);
            ++run;
            continue;
        }
        if (run) runs.append(run);
        run = 0;
        if (c == u'\'' || c == 0x2019) return std::nullopt;
        if (c != u'.' && !odd) {
            odd = true;
            beforeOdd = named;
        }
        named += u'.';
    }
    if (run) runs.append(run);
    if (!odd || runs.size() < 2 || runs.first() < 2 || runs.last() < 2) return std::nullopt;
    QStringList names{named};
    if (beforeOdd.contains(u'.')) names << beforeOdd;
    return names;
}

// The host a text names before an "@" in its authority ("https://bank.example@secure-login/"
// names bank.example to a reader, while the address goes to secure-login).
std::optional<QString> hostBeforeAt(QStringView shown) {
    QStringView rest = afterScheme(shown);
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/?#").contains(rest[end])) ++end;
    const QStringView authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at <= 0) return std::nullopt;
    const QString user = authority.left(at).toString().section(u':', 0, 0);
    const QRegularExpressionMatch m = unicodeDomainPattern().match(user);
    if (!m.hasMatch()) return std::nullopt;
    return withoutOneWWW(m.captured(1));
}

}  // namespace

std::optional<QUrl> PlazaMailHTML::safeLink(const QString& href) {
    const QString decoded = decodeEntities(href);
    QString cleaned;
    cleaned.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded[i];
        char32_t sc = c.unicode();
        if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded[i + 1].isLowSurrogate()) {
            cleaned.append(c);
            cleaned.append(decoded[++i]);
            continue;
        }
        if (sc != u' ' && isBlankOrNewlineCodePoint(sc)) continue;
        // Control characters hide schemes as well as white space does ("java\x01script:").
        if (sc < 0x20 || sc == 0x7F) continue;
        cleaned.append(c);
    }
    const QString trimmed = cleaned.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        const QByteArray encoded = QUrl::toPercentEncoding(trimmed, QByteArrayLiteral("!$&'()*+,;=:@/?#%"));
        url = QUrl(QString::fromLatin1(encoded), QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) return std::nullopt;
    if (scheme == u"http" || scheme == u"https") {
        if (url.host().isEmpty() || url.authority().contains(u'@')) return std::nullopt;
    } else if (scheme == u"mailto") {
        const QString address = trimmed.mid(7).section(u'?', 0, 0);
        if (!address.contains(u'@')) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return plazaWithoutMailAttachments(url);
}

PlazaMailHTML::LinkDecision PlazaMailHTML::linkDecision(const QUrl& url) {
    if (url.scheme().toLower() == QLatin1String(confirmScheme)) {
        const QUrlQuery query(url);
        for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
            if (item.first != u"u") continue;
            if (item.second.isEmpty()) return {};
            if (const auto link = safeLink(item.second)) return {LinkDecision::confirm, *link};
            return {};
        }
        return {};
    }
    if (const auto link = safeLink(url.toString(QUrl::FullyEncoded))) return {LinkDecision::open, *link};
    return {};
}

std::optional<QUrl> PlazaMailHTML::confirmationURL(const QUrl& target) {
    const QString absolute = target.toString(QUrl::FullyEncoded);
    if (absolute.isEmpty() || !target.isValid()) return std::nullopt;
    QUrl url;
    url.setScheme(QLatin1String(confirmScheme));
    url.setHost(QStringLiteral("open"));
    url.setQuery(QStringLiteral("u=") + QString::fromLatin1(QUrl::toPercentEncoding(absolute)), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool PlazaMailHTML::isDeceptive(const QString& text, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    // The length as drawn: characters drawn as nothing do not make a text too long to judge.
    QString drawn;
    drawn.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (!isDrawnAsNothing(c)) drawn += ofOne(c);
    if (plazaGraphemeCount(drawn.trimmed()) > 300) return false;
    const Shown seen = shownText(text);
    const QString& shown = seen.text;
    // Quotes, brackets, a possessive or a colon around a host leave it the host a reader sees.
    const QString bare = withoutSurroundingPunctuation(shown);
    QRegularExpressionMatch m = unicodeDomainPattern().match(shown);
    if (!m.hasMatch()) m = unicodeDomainPattern().match(bare);
    if (m.hasMatch()) {
        // Text drawn backwards over a host name cannot be judged by its letters, nor can a host
        // of left-to-right letters among right-to-left marks or letters, which turn its parts
        // around ("com.paypal.support" drawn as support.paypal.com).
        if (seen.overridden) return true;
        const QList<uint> namedHost = m.captured(1).toUcs4();
        if (seen.rightToLeft && std::none_of(namedHost.begin(), namedHost.end(), [](uint c) { return isRightToLeft(c); }))
            return true;
    }
    const QString hostAce = aceOf(host);
    // A host named before an "@" is the one a reader sees.
    if (const std::optional<QString> before = hostBeforeAt(shown)) return mixesScripts(*before) || !isOrUnder(hostAce, aceOf(*before));
    if (!m.hasMatch()) {
        // A text whose skeleton, letters included, is a host name draws as that name (Lisu
        // letters, their full stop a letter too, drawn as PAYPAL.COM): it opens unasked only
        // into the plain host it draws as.
        const QList<uint> letters = bare.toUcs4();
        if (std::any_of(letters.begin(), letters.end(), [](uint c) { return isLetterDrawnAsStop(c); })) {
            const QRegularExpressionMatch drawnAs = unicodeDomainPattern().match(skeletonOf(skeletonOf(bare).toLower()));
            if (drawnAs.hasMatch()) return !isOrUnder(skeletonOf(hostAce), withoutOneWWW(drawnAs.captured(1)));
        }
        // A word shaped like a host with characters no host holds names that host all the same.
        if (const std::optional<QStringList> names = hostWithOddCharacters(bare))
            return std::none_of(names->begin(), names->end(), [&](const QString& n) { return isOrUnder(hostAce, aceOf(n)); });
        return false;
    }
    const QString namedText = withoutOneWWW(m.captured(1));
    if (mixesScripts(namedText)) return true;
    // A name that is as a whole a look-alike of a plain one ("\u0430\u0440\u0440\u04CF\u0435.com"
    // drawn as apple.com) deceives over its own host too.
    if (hasWholeScriptLookAlike(namedText)) return true;
    // Both sides in the form the name system uses, so a look-alike never equals the real name.
    const QString named = QString::fromLatin1(QUrl::toAce(namedText)).toLower();
    if (named.isEmpty()) return true;
    host = withoutOneWWW(QString::fromLatin1(QUrl::toAce(host)).toLower());
    if (named == host) return false;
    return !host.endsWith(u'.' + named);
}

QList<std::optional<QUrl>> PlazaMailHTML::linkTargets(const PlazaMailRuns& runs) {
    QList<std::optional<QUrl>> out(runs.size());
    // A space of full width ends a word as drawn, and so does a symbol no name holds (an emoji);
    // characters drawn as nothing and narrow spaces do not.
    const auto endsWord = [](uint c) {
        return (QChar::isSpace(c) && !isNarrowSpace(c)) || u_charType(UChar32(c)) == U_OTHER_SYMBOL;
    };
    const auto glued = [&](const PlazaMailRun& r) {
        const QList<uint> cs = r.text.toUcs4();
        return !r.link && std::none_of(cs.begin(), cs.end(), endsWord);
    };
    qsizetype i = 0;
    while (i < runs.size()) {
        if (!runs[i].link) {
            ++i;
            continue;
        }
        // Links side by side read as one text ("paypal" and ".com" under two links read as
        // paypal.com), also across plain text drawn in the same word: each is judged on its own
        // text and on the word they are drawn in together.
        qsizetype end = i + 1;
        for (qsizetype k = i + 1; k < runs.size() && (runs[k].link || glued(runs[k])); ++k)
            if (runs[k].link) end = k + 1;
        QString together;
        // Plain text drawn against the first link or after the last one belongs to the word too
        // (a link "paypal" followed by a plain ".com" draws paypal.com).
        QString before;
        for (qsizetype k = i - 1; k >= 0 && !runs[k].link; --k) {
            const QList<uint> cs = runs[k].text.toUcs4();
            qsizetype from = cs.size();
            while (from > 0 && !endsWord(cs[from - 1])) --from;
            before.prepend(QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.constData()) + from, cs.size() - from));
            if (from > 0) break;
        }
        QString after;
        for (qsizetype k = end; k < runs.size() && !runs[k].link; ++k) {
            const QList<uint> cs = runs[k].text.toUcs4();
            qsizetype to = 0;
            while (to < cs.size() && !endsWord(cs[to])) ++to;
            after += QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.constData()), to);
            if (to < cs.size()) break;
        }
        together += before;
        for (qsizetype k = i; k < end; ++k) together += runs[k].text;
        together += after;
        const bool several = !before.isEmpty() || !after.isEmpty() ||
                             std::any_of(runs.begin() + i, runs.begin() + end,
                                         [&](const PlazaMailRun& r) { return r.link && *r.link != *runs[i].link; }) ||
                             std::any_of(runs.begin() + i, runs.begin() + end, [](const PlazaMailRun& r) { return !r.link; });
        qsizetype j = i;
        while (j < end) {
            if (!runs[j].link) {
                ++j;
                continue;
            }
            qsizetype k = j;
            QString text;
            while (k < end && runs[k].link == runs[j].link) text += runs[k++].text;
            const QUrl& link = *runs[j].link;
            const bool deceptive = isDeceptive(text, link) || (several && isDeceptive(together, link));
            std::optional<QUrl> target = runs[j].link;
            if (deceptive) target = confirmationURL(link);
            for (qsizetype r = j; r < k; ++r) out[r] = target;
            j = k;
        }
        i = end;
    }
    return out;
}

std::optional<QString> PlazaMailHTML::linkSummary(const PlazaMailRuns& runs) {
    QList<QUrl> links;
    for (const PlazaMailRun& r : runs)
        if (r.link && !links.contains(*r.link)) links.append(*r.link);
    if (links.isEmpty()) return std::nullopt;
    QStringList lines;
    for (qsizetype i = 0; i < links.size() && i < 6; ++i) {
        const QString absolute = links[i].toString(QUrl::FullyEncoded);
        lines.append(links[i].scheme().toLower() == u"mailto" ? absolute : QStringLiteral("Opens ") + absolute);
    }
    return lines.join(u'\n');
}

QString PlazaMailHTML::decodeEntities(const QString& text) { return plaza::mailtree::decodeEntities(text); }
