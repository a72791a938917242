#include "mail/mail_reader_task.h"

#include "mail/reader/mail_html.h"

#include <QtConcurrent/QtConcurrentRun>

PlazaMailDocument plaza::mailreader::parseBody(const std::optional<QString>& html, const QString& text,
                                               bool entire, const QString& snippet) {
    const qsizetype chars = entire ? PlazaMailHTML::entireCharacterLimit : PlazaMailHTML::firstCharacterLimit;
    const qsizetype blocks = entire ? PlazaMailHTML::entireBlockLimit : PlazaMailHTML::firstBlockLimit;
    if (html && !html->trimmed().isEmpty()) {
        PlazaMailDocument document = PlazaMailHTML::parse(*html, chars, blocks);
        if (!document.blocks.empty() || (entire && !document.quoted.empty())) return document;
    }
    return PlazaMailHTML::parsePlainText(text.trimmed().isEmpty() ? snippet : text, chars);
}

QFuture<QHash<QString, PlazaMailDocument>> plaza::mailreader::parseThread(QList<PlazaMailMessage> messages) {
    return QtConcurrent::run([messages = std::move(messages)] {
        QHash<QString, PlazaMailDocument> out;
        for (const PlazaMailMessage& m : messages) out.insert(m.id, parseBody(m.html, m.text, false, m.snippet));
        return out;
    });
}

QFuture<PlazaMailDocument> plaza::mailreader::parseEntire(PlazaMailMessage message) {
    return QtConcurrent::run(
        [message = std::move(message)] { return parseBody(message.html, message.text, true, message.snippet); });
}
