// Parsing of message bodies off the UI thread: one background task per thread load, with the
// first-display budgets, or one message with the "entire message" budgets.
#pragma once

#include "mail/reader/mail_document.h"
#include "records/mail.h"

#include <QFuture>
#include <QHash>

namespace plaza::mailreader {
// The message's HTML when it has usable HTML (present and not blank), else its plain text.
PlazaMailDocument parseBody(const std::optional<QString>& html, const QString& text, bool entire);
// Documents by message id, built on a worker thread.
QFuture<QHash<QString, PlazaMailDocument>> parseThread(QList<PlazaMailMessage> messages);
QFuture<PlazaMailDocument> parseEntire(PlazaMailMessage message);
}  // namespace plaza::mailreader
