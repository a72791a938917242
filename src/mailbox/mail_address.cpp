/*
 * Decides whether a recipient can be sent to and, if not, builds the sentence that names it and
 * says why. addressProblem runs its checks from the most telling reason to the most general one
 * and returns at the first failure, so their order decides what the user reads. Text is examined
 * as whole code points, which lets letters outside the basic plane pass as one character. Nothing
 * is kept between calls.
 */
#include "mailbox/mail_address.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace plaza::mailbox {

namespace {

// The address as the reason names it: in quotes, a very long one cut at a character boundary.
QString quoted(const QString& address) {
    constexpr int kShown = 60;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, address);
    int count = 0;
    qsizetype cut = -1;
    // Counts characters as a reader sees them: 60 are shown whole, while a 61st makes the text end
    // after the 60th with "…".
    while (graphemes.toNextBoundary() != -1) {
        if (++count == kShown) cut = graphemes.position();
        if (count > kShown) break;
    }
    const QString shown = count > kShown ? address.left(cut) + QStringLiteral("…") : address;
    return QStringLiteral("“") + shown + QStringLiteral("”");
}

QString notAnAddress(const QString& address, const QString& why) {
    return quoted(address) + QStringLiteral(" is not an e-mail address: ") + why;
}

bool asciiLetterOrDigit(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A letter, digit or mark of another script (an international name or domain).
bool otherScript(char32_t c) { return c > 0x7F && (QChar::isLetterOrNumber(c) || QChar::isMark(c)); }

bool nameCharacter(char32_t c) {
    static const QString specials = QStringLiteral("!#$%&'*+/=?^_`{|}~-");
    // The c < 0x80 test must come before the cast to 16 bits, which would turn U+10021 into 0x21,
    // the allowed "!".
    return asciiLetterOrDigit(c) || otherScript(c) || (c < 0x80 && specials.contains(QChar(char16_t(c))));
}

bool domainIsOne(const QString& domain) {
    const QList<QString> labels = domain.split(u'.');
    if (labels.size() < 2) return false;
    for (const QString& label : labels) {
        const QList<uint> cs = label.toUcs4();
        // An empty label comes from "a..com" or a trailing dot. The limit of 63 counts code
        // points, not encoded bytes.
        if (cs.isEmpty() || cs.size() > 63 || cs.front() == '-' || cs.back() == '-') return false;
        for (const uint c : cs)
            if (!asciiLetterOrDigit(c) && !otherScript(c) && c != '-') return false;
    }
    const QList<uint> last = labels.back().toUcs4();
    const bool digitsOnly = std::all_of(last.begin(), last.end(), [](uint c) { return c >= '0' && c <= '9'; });
    return last.size() >= 2 && !digitsOnly;
}

}  // namespace

std::optional<QString> addressProblem(const QString& address) {
    const QList<uint> cs = address.toUcs4();
    for (const uint c : cs) {
        if (QChar::isSpace(c)) return notAnAddress(address, QStringLiteral("it holds a space. Separate addresses with commas."));
        const QChar::Category kind = QChar::category(c);
        if (kind == QChar::Other_Control || kind == QChar::Other_Format || kind == QChar::Other_NotAssigned ||
            kind == QChar::Other_Surrogate || kind == QChar::Other_PrivateUse)
            return notAnAddress(address, QStringLiteral("it holds an invisible character."));
    }
    const qsizetype ats = address.count(u'@');
    if (ats == 0) return notAnAddress(address, QStringLiteral("it has no @."));
    if (ats > 1) return notAnAddress(address, QStringLiteral("it has more than one @."));
    const qsizetype at = address.indexOf(u'@');
    const QString name = address.left(at);
    const QString domain = address.mid(at + 1);
    if (name.isEmpty()) return notAnAddress(address, QStringLiteral("nothing comes before the @."));
    const QString domainHint = QStringLiteral("a domain such as example.com comes after the @.");
    if (domain.isEmpty()) return notAnAddress(address, domainHint);
    for (const uint u : name.toUcs4()) {
        const char32_t c = u;
        // The dot is let through here because its place is checked after the loop.
        if (c != '.' && !nameCharacter(c))
            return notAnAddress(address, QStringLiteral("“") + QString::fromUcs4(&c, 1) + QStringLiteral("” cannot stand before the @."));
    }
    if (name.startsWith(u'.') || name.endsWith(u'.') || name.contains(QStringLiteral("..")))
        return notAnAddress(address, QStringLiteral("a dot before the @ stands only between other characters."));
    if (!domainIsOne(domain)) return notAnAddress(address, domainHint);
    return std::nullopt;
}

// An empty list gives no problem, so a caller that needs a recipient must check for that itself.
std::optional<QString> recipientsProblem(const QList<QString>& recipients) {
    for (const QString& r : recipients)
        if (const std::optional<QString> problem = addressProblem(r)) return problem;
    return std::nullopt;
}

}  // namespace plaza::mailbox
