// Parsing of message bodies off the UI thread: one background task per thread load, with the
// first-display budgets, or one message with the "entire message" budgets. A parse carries a
// cancel flag: the owner sets it when the result is no longer wanted (the user left the
// thread), and the parse stops soon.
#pragma once

#include "mail/reader/mail_document.h"
#include "records/mail.h"

#include <QFuture>
#include <QHash>
#include <atomic>
#include <memory>

namespace plaza::mailreader {
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag newCancelFlag() { return std::make_shared<std::atomic<bool>>(false); }

// The message's HTML when it has usable HTML (present, not blank, and giving a block; for the
// entire message a block or quoted history), else its plain text, else (blank text) its snippet.
PlazaMailDocument parseBody(const std::optional<QString>& html, const QString& text, bool entire,
                            const QString& snippet = {}, const std::atomic<bool>* cancel = nullptr);
// Documents by message id, built on a worker thread.
QFuture<QHash<QString, PlazaMailDocument>> parseThread(QList<PlazaMailMessage> messages, CancelFlag cancel = {});
QFuture<PlazaMailDocument> parseEntire(PlazaMailMessage message, CancelFlag cancel = {});
// How many parses stopped early because their flag was set (for tests).
int cancelledParses();
}  // namespace plaza::mailreader
