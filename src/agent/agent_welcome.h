// The agent page's welcome: a greeting by time of day and first name, and up to four
// suggestion cards taken from the work board.
#pragma once

#include "screenkit/shell_tables.h"

#include <QList>
#include <QString>

namespace PlazaAgentWelcome {

struct Suggestion {
    QString label;
    QString symbol;
    QString prompt;
    QString identity() const { return label + QLatin1Char('|') + prompt; }
    bool operator==(const Suggestion&) const = default;
};

// "Good morning" (before 12), "Good afternoon" (12 to 16), "Good evening", then ", " and the
// first name when there is one.
QString greeting(const QString& name, int hour);
// The first word when any word is longer than one letter; otherwise the letters run together
// (spaced initials).
QString firstName(const QString& name);
// A topic's first four prompts; on the general chat, the first prompt of each of the next
// four topics that has one.
QList<Suggestion> suggestions(const QList<PlazaBoardGroup>& board, const PlazaBoardGroup& group);
// "What needs your attention today?" or "What do you need for <label>?".
QString question(const PlazaBoardGroup& group);

}  // namespace PlazaAgentWelcome
