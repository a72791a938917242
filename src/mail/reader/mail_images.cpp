// Images and tracker blocking: sizes, embedded data images, the tracker rules and the image
// queries of a parsed document.
#include "mail/reader/mail_html.h"

#include <QRegularExpression>
#include <unicode/uchar.h>

namespace {

// Two kinds of rules: `hosts`, `segment` and `imageEnding` work together on listed hosts, while
// `paths` is tried on a web address of any host.
struct TrackerRules {
    // Entries are lower case without a leading dot, because hostMatches compares exactly and adds
    // the subdomain rule itself.
    QStringList hosts{QStringLiteral("sendgrid.net"),     QStringLiteral("mailgun.org"),
                      QStringLiteral("mandrillapp.com"),  QStringLiteral("list-manage.com"),
                      QStringLiteral("mcsv.net"),         QStringLiteral("exct.net"),
                      QStringLiteral("hubspotemail.net"), QStringLiteral("hubspotlinks.com"),
                      QStringLiteral("rs6.net"),          QStringLiteral("createsend1.com"),
                      QStringLiteral("cmail19.com"),      QStringLiteral("cmail20.com"),
                      QStringLiteral("sparkpostmail.com"), QStringLiteral("mailjet.com"),
                      QStringLiteral("sendibt3.com"),     QStringLiteral("klclick.com"),
                      QStringLiteral("mixmax.com"),       QStringLiteral("mailtrack.io"),
                      QStringLiteral("yesware.com"),      QStringLiteral("bananatag.com"),
                      QStringLiteral("getnotify.com"),    QStringLiteral("pstmrk.it")};
    std::vector<QRegularExpression> paths;
    // The closing word boundary keeps short names from matching inside longer ones: "/o/abc" and
    // "/open.gif" match, "/offer" does not.
    QRegularExpression segment{QStringLiteral("/(?:track|trk|wf|open|o|e2t|px|pixel)\\b"),
                               QRegularExpression::CaseInsensitiveOption};
    QRegularExpression imageEnding{QStringLiteral("\\.(?:jpe?g|png|webp|gif|svg)$"),
                                   QRegularExpression::CaseInsensitiveOption};
    TrackerRules() {
        static const char* const patterns[] = {
            "/track/open",
            "/trk/open",
            "/open\\.(?:gif|png|php|aspx?)\\b",
            "/wf/open\\b",
            "/e2t/(?:o|c)/",
            "/(?:o|open)/[A-Za-z0-9_-]{8,}(?:\\.gif)?(?:\\?|$)",
            "/pixel(?:\\.gif|\\.png|/|\\?|$)",
            "/beacon(?:\\.gif|/|\\?|$)",
            "/(?:email|mail)/(?:open|view)(?:/|\\?|$)",
            "[?&](?:utm_medium=email_open|open_id|trackopen)=",
            "/(?:t|tr|track|tracking)\\.gif\\b",
            "/1x1(?:\\.gif|\\.png)?\\b",
            "/spacer\\.gif\\b",
            "/open(?:\\?|$)",
            "/m/o/[A-Za-z0-9_.-]+\\.gif$"};
        for (const char* p : patterns) {
            QRegularExpression re(QString::fromLatin1(p), QRegularExpression::CaseInsensitiveOption);
            if (re.isValid()) {
                re.optimize();
                paths.push_back(std::move(re));
            }
        }
        // Counts the patterns as written, so adding or removing one means changing this number
        // too.
        static_assert(std::size(patterns) == 15);
    }
};

const TrackerRules& rules() {
    static const TrackerRules r;
    return r;
}

// Both arguments must be lower case. The character before the suffix has to be a dot:
// "u1.sendgrid.net" matches "sendgrid.net" (15 - 12 - 1 = 2, the second dot's place),
// "notsendgrid.net" does not.
bool hostMatches(const QString& host, const QString& entry) {
    return host == entry || (host.size() > entry.size() && host.endsWith(entry) &&
                             host[host.size() - entry.size() - 1] == u'.');
}

// Walks depth first, so pictures come out in document order, duplicates included. Table cells hold
// only runs, so there is nothing to descend into there.
void collect(const PlazaMailBlocks& blocks, QList<PlazaMailImage>& out) {
    for (const PlazaMailBlock& b : blocks) {
        switch (b.kind) {
        case PlazaMailBlock::image: out.append(b.imageData); break;
        case PlazaMailBlock::list:
            for (const PlazaMailBlocks& item : b.items) collect(item, out);
            break;
        case PlazaMailBlock::quote:
        case PlazaMailBlock::signature: collect(b.blocks, out); break;
        default: break;
        }
    }
}

}  // namespace

const QStringList& PlazaMailHTML::trackerHosts() { return rules().hosts; }

bool PlazaMailHTML::isTrackerURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    const QString path = url.path(QUrl::FullyEncoded);
    // The path rules see the query as well, since some look for "?" or for parameters such as
    // "trackopen=". `segment` and `imageEnding` get the bare path, where "$" means the end of the
    // file name.
    const QString target = url.hasQuery() ? path + u'?' + url.query(QUrl::FullyEncoded) : path;
    const TrackerRules& r = rules();
    if (host.startsWith(u"click.") && path.contains(u"/o/")) return true;
    for (const QString& entry : r.hosts) {
        if (!hostMatches(host, entry)) continue;
        if (r.segment.match(path).hasMatch()) return true;
        // On a listed host an address counts as a tracker unless it looks like an ordinary
        // picture: "/images/logo.png" gets past this step, "/images/logo" does not.
        if (!r.imageEnding.match(path).hasMatch()) return true;
        if (target.toLower().contains(u"open")) return true;
        // One matching entry settles the host part; the picture still has to pass the general
        // patterns below.
        break;
    }
    for (const QRegularExpression& re : r.paths)
        if (re.match(target).hasMatch()) return true;
    return false;
}

QList<PlazaMailImage> PlazaMailHTML::images(const PlazaMailBlocks& blocks) {
    QList<PlazaMailImage> out;
    collect(blocks, out);
    return out;
}

// Three separate passes, strongest match first, so a full name match late in the list wins over a
// weaker one early in it. "<Logo.png@01D>" becomes the key "logo.png@01d", and its local part
// "logo.png" finds an attachment named "Logo.png". Among equals the first pair wins, and the id is
// returned in its own case.
std::optional<QString> PlazaMailHTML::attachmentID(const QString& cid,
                                                   const QList<QPair<QString, QString>>& attachments) {
    QStringView k(cid);
    while (!k.isEmpty() && (k.front() == u'<' || k.front() == u'>' || k.front() == u' ')) k = k.mid(1);
    while (!k.isEmpty() && (k.back() == u'<' || k.back() == u'>' || k.back() == u' ')) k.chop(1);
    const QString key = k.toString().toLower();
    // An empty key would otherwise match an attachment without a name.
    if (key.isEmpty()) return std::nullopt;
    const QString local = key.section(u'@', 0, 0);
    for (const auto& a : attachments)
        if (a.second.toLower() == key) return a.first;
    for (const auto& a : attachments)
        if (a.second.toLower() == local) return a.first;
    for (const auto& a : attachments)
        if (a.first.toLower() == key) return a.first;
    return std::nullopt;
}

// Reads the leading digits and ignores the rest: "120px" gives 120, "12.5" gives 12, "auto" and
// "50%" give none.
std::optional<int> plaza::mailimage::dimension(const QString* value) {
    if (!value) return std::nullopt;
    const QString t = value->trimmed();
    if (t.contains(u'%')) return std::nullopt;
    qsizetype k = 0;
    while (k < t.size() && t[k].isDigit()) ++k;
    if (k == 0) return std::nullopt;
    qint64 v = 0;
    for (qsizetype i = 0; i < k; ++i) {
        const char16_t c = t[i].unicode();
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value.
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is.
        if (v > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return int(v);
}

// `property` must be lower case and without spaces, like the style text it is compared with. The
// first declaration in px or as a bare integer decides; other units are passed over, so "width:
// 50%; width: 120px" gives 120.
std::optional<int> plaza::mailimage::styleDimension(const QString* style, QStringView property) {
    if (!style) return std::nullopt;
    QString v = style->toLower();
    v.remove(u' ');
    for (QStringView decl : QStringView(v).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = decl.indexOf(u':');
        if (colon <= 0 || colon == decl.size() - 1) continue;
        // Whole names are compared, so "max-width" is not taken for "width".
        if (decl.left(colon) != property) continue;
        const QStringView value = decl.mid(colon + 1);
        bool bareInteger = !value.isEmpty();
        for (const QChar c : value)
            if (c < u'0' || c > u'9') bareInteger = false;
        if (value.endsWith(u"px") || bareInteger) {
            const QString text = value.toString();
            return dimension(&text);
        }
    }
    return std::nullopt;
}

// Expects `src` to start with "data:image/", whose 11 characters are skipped unchecked. In
// "data:image/png;base64,..." the comma is at 21, so the header is the 10 characters "png;base64".
std::optional<QByteArray> plaza::mailimage::decodeDataImage(const QString& src) {
    const qsizetype comma = src.indexOf(u',');
    if (comma < 0 || comma < 11) return std::nullopt;
    const QString header = src.mid(11, comma - 11).toLower();
    if (!header.endsWith(u";base64")) return std::nullopt;
    const QString type = header.split(u';', Qt::SkipEmptyParts).value(0);
    static const QStringList types{QStringLiteral("png"),  QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                   QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),
                                   QStringLiteral("bmp"),  QStringLiteral("tiff")};
    if (!types.contains(type)) return std::nullopt;
    // Count before copying: a payload over the limit is refused without allocating for it.
    qsizetype kept = 0;
    for (qsizetype i = comma + 1; i < src.size(); ++i)
        if (!src[i].isSpace() && ++kept > maxDataImageBase64) return std::nullopt;
    QByteArray payload;
    // An upper bound: the count includes characters that the filter below drops.
    payload.reserve(kept);
    for (qsizetype i = comma + 1; i < src.size(); ++i) {
        const QChar c = src[i];
        if (c.isSpace()) continue;
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' ||
            u == '=')
            payload.append(char(u));
    }
    const auto decoded = QByteArray::fromBase64Encoding(payload);
    // An empty result counts as a failure, so a returned value holds at least one byte.
    if (!decoded || (*decoded).isEmpty()) return std::nullopt;
    return *decoded;
}

// True for characters drawn as a picture by default, such as U+1F600; U+2764, which needs a
// variation selector for that, gives false.
bool plaza::mailimage::isEmojiPresentation(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION);
}
