// Large synthetic data sets for benchmarks (plaza-sandbox --generate N). Deterministic: the
// same count and seed give the same rows on every machine and every run, so timings compare.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// splitmix64: small, fast and fully specified (unlike the standard library's distributions).
class PlazaSandboxRandom {
public:
    explicit PlazaSandboxRandom(quint64 seed) : m_state(seed) {}
    quint64 next();
    // Uniform in [0, bound); bound > 0.
    quint32 below(quint32 bound);
    template <class List> const auto& pick(const List& list) { return list.at(qsizetype(below(quint32(list.size())))); }

private:
    quint64 m_state;
};

namespace PlazaSandboxGenerate {
// `n` CRM list rows (the shape of GET /api/rir360/clients rows), ids "g-1" ... "g-<n>".
QJsonArray crmRows(int n, quint64 seed = 1);
// `n` chat messages of one room, oldest first, seq 1 ... n, one minute apart from a fixed
// start, ids "<roomId>-m<seq>".
QJsonArray messages(int n, const QString& roomId, quint64 seed = 1);
// `n` reviewed calls (the shape of GET /api/team-plan/calls rows, with "user_id"), ids
// "gc-1" ... "gc-<n>", newest first, most with one to three coach notes.
QJsonArray calls(int n, quint64 seed = 1);
// `n` work plan entries (reminders, callbacks and tasks) stored relative to today ("due_days",
// "due_time"), ids "g-rem-<i>", "g-cb-<i>", "task:g<i>", spread from two weeks back to a month ahead.
QJsonArray planEntries(int n, quint64 seed = 1);
// `n` Books journal entry summaries (the shape of the overview's `entries`), ids "ge-1" ...,
// over the 184 days from 2026-07-01; every fifth posts a payment of payments() below.
QJsonArray booksEntries(int n, quint64 seed = 1);
// `n` payments (the shape of GET /api/payments rows), ids "gp-1" ..., paid over the same days;
// mostly "Paid", some "Pending", "Refunded" and "refund-" lines, half settling a document.
QJsonArray payments(int n, quint64 seed = 1);
// `n` support board tasks (the shape of GET /api/support/board tasks), ids "g-1" ... "g-<n>",
// spread over `clients` (the board's client objects) and due from 30 days before `today` to 60
// after, one in ten without a due day.
QJsonArray supportTasks(int n, const QJsonArray& clients, const QString& today, quint64 seed = 1);
// A documents hub of `n` documents of every kind and status (ids "g-1" ... "g-<n>", two years of
// update times), with `base`'s followups and templates.
QJsonObject documentsHub(const QJsonObject& base, int n, quint64 seed = 7);
}  // namespace PlazaSandboxGenerate
