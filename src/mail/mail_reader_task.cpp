/*
 * Picks the best source of a message body and parses it, for one message or for a whole thread.
 * Both background functions run parseBody on the shared background pool and pass it the flag their
 * caller holds. They also share one process-wide counter, which goes up once per task that finds
 * its flag set.
 */
#include "mail/mail_reader_task.h"

#include "mail/reader/mail_html.h"
#include "platform/background_pool.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {
std::atomic<int> cancelled{0};

bool isSet(const plaza::mailreader::CancelFlag& flag) { return flag && flag->load(std::memory_order_relaxed); }
}  // namespace

int plaza::mailreader::cancelledParses() { return cancelled.load(); }

PlazaMailDocument plaza::mailreader::parseBody(const std::optional<QString>& html, const QString& text,
                                               bool entire, const QString& snippet, const std::atomic<bool>* cancel) {
    const qsizetype chars = entire ? PlazaMailHTML::entireCharacterLimit : PlazaMailHTML::firstCharacterLimit;
    const qsizetype blocks = entire ? PlazaMailHTML::entireBlockLimit : PlazaMailHTML::firstBlockLimit;
    if (html && !html->trimmed().isEmpty()) {
        PlazaMailDocument document = PlazaMailHTML::parse(*html, chars, blocks, cancel);
        if (!document.blocks.empty() || (entire && !document.quoted.empty())) return document;
    }
    // A cancelled HTML parse can come back without blocks, so without this second look it would go
    // on to parse the plain text.
    if (cancel && cancel->load(std::memory_order_relaxed)) return {};
    return PlazaMailHTML::parsePlainText(text.trimmed().isEmpty() ? snippet : text, chars);
}

QFuture<QHash<QString, PlazaMailDocument>> plaza::mailreader::parseThread(QList<PlazaMailMessage> messages, CancelFlag cancel) {
    return QtConcurrent::run(plazaBackgroundPool(), [messages = std::move(messages), cancel = std::move(cancel)] {
        QHash<QString, PlazaMailDocument> out;
        for (const PlazaMailMessage& m : messages) {
            out.insert(m.id, parseBody(m.html, m.text, false, m.snippet, cancel.get()));
            if (isSet(cancel)) {
                // Counts the task, not its messages, and drops what was already parsed, so the
                // caller gets either the whole thread or an empty hash.
                ++cancelled;
                return QHash<QString, PlazaMailDocument>();
            }
        }
        return out;
    });
}

QFuture<PlazaMailDocument> plaza::mailreader::parseEntire(PlazaMailMessage message, CancelFlag cancel) {
    return QtConcurrent::run(plazaBackgroundPool(), [message = std::move(message), cancel = std::move(cancel)] {
        PlazaMailDocument document = parseBody(message.html, message.text, true, message.snippet, cancel.get());
        if (isSet(cancel)) ++cancelled;
        return document;
    });
}
