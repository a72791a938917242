/*
 * Turns a name, an hour and the board's groups into the welcome's texts and keeps no state;
 * greeting relies on firstName for the part after the comma.
 */
#include "agent/agent_welcome.h"

namespace PlazaAgentWelcome {

QString firstName(const QString& name) {
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "Ann Lee" gives "Ann", "J Smith" gives "J" and "J R" gives "JR". A blank name gives an empty
    // string, and greeting then drops the comma.
    for (const QString& p : pieces)
        if (p.size() > 1) return pieces.first();
    return pieces.join(QString());
}

QString greeting(const QString& name, int hour) {
    const QString base = hour < 12 ? QStringLiteral("Good morning")
                         : hour <= 16 ? QStringLiteral("Good afternoon")
                                      : QStringLiteral("Good evening");
    const QString first = firstName(name);
    return first.isEmpty() ? base : base + QStringLiteral(", ") + first;
}

QList<Suggestion> suggestions(const QList<PlazaBoardGroup>& board, const PlazaBoardGroup& group) {
    QList<Suggestion> out;
    if (group.key != QLatin1String("chat")) {
        for (const QString& prompt : group.prompts.mid(0, 4)) out.push_back({group.label, group.symbol, prompt});
        return out;
    }
    int taken = 0;
    for (const PlazaBoardGroup& g : board) {
        if (g.key == QLatin1String("chat")) continue;
        // A topic is counted before its prompts are looked at, so one without prompts still uses
        // up a place: if the second of five has none, three cards come out.
        if (taken++ == 4) break;
        if (!g.prompts.isEmpty()) out.push_back({g.label, g.symbol, g.prompts.first()});
    }
    return out;
}

QString question(const PlazaBoardGroup& group) {
    if (group.key == QLatin1String("chat")) return QStringLiteral("What needs your attention today?");
    return QStringLiteral("What do you need for ") + group.label + QLatin1Char('?');
}

}  // namespace PlazaAgentWelcome
