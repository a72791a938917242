// The mail reader's entry points and rules: HTML and plain-text bodies to the client's own
// document, link safety, images and trackers. Network-free, pure, safe to call from any thread
// (the constant tables and expressions are made once and only read).
#pragma once

#include "mail/reader/mail_document.h"

#include <QPair>
#include <QStringList>
#include <atomic>

class QRegularExpression;

struct PlazaMailHTML {
    // Budgets of a first display and of "entire message".
    static constexpr qsizetype firstCharacterLimit = 150000;
    static constexpr qsizetype firstBlockLimit = 4000;
    static constexpr qsizetype entireCharacterLimit = 2000000;
    static constexpr qsizetype entireBlockLimit = 50000;

    // HTML body to document; never fails. A cut body is flagged `truncated`. The budgets bound
    // the work as well as the result: a body is read only as far as they can use. A set cancel
    // flag stops the parse soon (the result is then cut short; the caller drops it).
    static PlazaMailDocument parse(const QString& html, qsizetype characterLimit, qsizetype blockLimit,
                                   const std::atomic<bool>* cancel = nullptr);

    // Plain-text body to document: paragraphs, "> " quotes, the "-- " signature, bare web
    // addresses as links, quoted history of a reply or forward set aside.
    static PlazaMailDocument parsePlainText(const QString& text, qsizetype characterLimit);
    struct Split {
        QString main;
        QString quoted;
    };
    static Split splitQuoted(const QString& text);
    static PlazaMailBlocks plainBlocks(const QStringList& lines);
    static PlazaMailRuns linkified(const QString& text);

    static QString decodeEntities(const QString& text);

    // Links. Only http(s) with a host and no user information, and mailto with an address, pass.
    static std::optional<QUrl> safeLink(const QString& href);
    struct LinkDecision {
        enum Kind { open, confirm, block };
        Kind kind = block;
        QUrl url;
        bool operator==(const LinkDecision&) const = default;
    };
    // What a click on a link inside a mail document does; run for every click.
    static LinkDecision linkDecision(const QUrl& url);
    // The in-app confirmation link for a target; none when it cannot be formed.
    static std::optional<QUrl> confirmationURL(const QUrl& target);
    static bool isDeceptive(const QString& text, const QUrl& url);
    // The target each run of a paragraph is drawn with: its link, or the confirmation link when
    // the text deceives (none when that cannot be formed). Neighbouring runs that share one link
    // are judged as one text, and links side by side, also across plain text drawn in the same
    // word (no full-width space between), on the word they show together with the plain text
    // drawn against them.
    static QList<std::optional<QUrl>> linkTargets(const PlazaMailRuns& runs);
    // The tooltip listing where a paragraph's links go, or none without links.
    static std::optional<QString> linkSummary(const PlazaMailRuns& runs);
    static constexpr const char* confirmScheme = "quill-mail-confirm";

    // Images and trackers.
    static bool isTrackerURL(const QUrl& url);
    static QList<PlazaMailImage> images(const PlazaMailBlocks& blocks);
    // The attachment id an inline reference names, from (id, name) pairs.
    static std::optional<QString> attachmentID(const QString& cid, const QList<QPair<QString, QString>>& attachments);
    static const QStringList& trackerHosts();

    static QString plainText(const PlazaMailBlock& block) { return plaza::mailtext::plainText(block); }
    static QString plainText(const PlazaMailBlocks& blocks) { return plaza::mailtext::plainText(blocks); }
};

// Pieces of the HTML reader that the tests reach directly.
namespace plaza::mailimage {
std::optional<int> dimension(const QString* value);
std::optional<int> styleDimension(const QString* style, QStringView property);
std::optional<QByteArray> decodeDataImage(const QString& src);
inline constexpr qsizetype maxDataImageBase64 = 3000000;
bool isEmojiPresentation(char32_t c);
}  // namespace plaza::mailimage
