// Parsing of message bodies off the UI thread: one background task per thread load, with the
// first-display budgets, or one message with the "entire message" budgets.
#pragma once

#include "mail/reader/mail_document.h"
#include "records/mail.h"

#include <QFuture>
#include <QHash>

namespace plaza::mailreader {
// The message's HTML when it has usable HTML (present, not blank, and giving a block; for the
// entire message a block or quoted history), else its plain text, else (blank text) its snippet.
PlazaMailDocument parseBody(const std::optional<QString>& html, const QString& text, bool entire,
                            const QString& snippet = {});
// Documents by message id, built on a worker thread.
QFuture<QHash<QString, PlazaMailDocument>> parseThread(QList<PlazaMailMessage> messages);
QFuture<PlazaMailDocument> parseEntire(PlazaMailMessage message);
}  // namespace plaza::mailreader
