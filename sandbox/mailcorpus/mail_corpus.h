// A generated corpus of realistic mail bodies: newsletters with nested layout tables, long
// quoted threads in several quoting styles, office exports with namespace-prefixed tags,
// broken and truncated markup, plain text with quoted history, tracking pixels, inline (cid)
// and embedded images, deceptive links. Deterministic for a seed. It feeds the mail reader's
// tests, its fuzz seeds and benchmark, and the sandbox mailbox.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace plaza::mailcorpus {

struct Mail {
    QString name;  // kind and number, e.g. "newsletter-03"
    QString kind;
    QString subject;
    std::optional<QString> html;
    QString text;  // the plain-text part
};

// `perKind` mails of each kind.
QList<Mail> generate(int perKind = 6, quint32 seed = 20261217);
QStringList kinds();

}  // namespace plaza::mailcorpus
