// Writes whose result is unclear, held for as long as the client runs.
//
// When a create, send, charge or post fails in a way that leaves open whether the service did it
// (plazaMayHaveHappened), the screen holds that action under a key that names what was written
// ("payments.charge/inv-12", "mail.reply/thread-7"). While the hold stands, the screen refuses the
// action and shows the hold's notice. Only a read that started after the failure can settle it:
// the screen takes a stamp when a read starts (readStarted()) and, when that read lands, calls
// settle() with what the read shows. A read that started before the failure settles nothing.
//
// The holds live with the API client, not with a sheet or a desk, so closing and reopening a
// composer or a sheet never lifts them; a held write also keeps what was sent (its request key
// and a fingerprint of its body), so a changed message is a new write only once a read has
// shown that the first did not happen.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class PlazaWriteHolds : public QObject {
    Q_OBJECT
public:
    struct Hold {
        QString notice;      // what the screen shows while the hold stands (what to check)
        QString requestKey;  // the idempotency key the write carried, if any
        QByteArray sent;     // what was sent (a fingerprint of the body), to tell a changed write
        quint64 at = 0;      // the stamp of the failure
        QJsonObject detail;  // what a later read needs to recognise the write (the screen's own)
    };

    explicit PlazaWriteHolds(QObject* parent = nullptr) : QObject(parent) {}

    // Holds `key` after an unclear failure. A hold already standing keeps its stamp (a read
    // must start after the first failure); its notice and what was sent are replaced only
    // when `hold` gives them.
    void hold(const QString& key, Hold hold);
    bool isHeld(const QString& key) const { return m_holds.contains(key); }
    std::optional<Hold> held(const QString& key) const;
    // The keys held under `prefix` ("payments.charge/").
    QStringList heldUnder(const QString& prefix) const;
    // The notices of the holds under `prefix`, in the order of their keys.
    QStringList noticesUnder(const QString& prefix) const;

    // A stamp for a read about to start; give it back to settle() when the read lands.
    quint64 readStarted() { return ++m_clock; }
    // Whether a read that started at `readStamp` can tell about the hold on `key` (it started
    // after the failure). False when nothing is held.
    bool canSettle(const QString& key, quint64 readStamp) const;
    // A read that started at `readStamp` has shown whether the held write happened: the hold is
    // lifted and true returned, unless the read started before the failure (then nothing
    // changes and false is returned).
    bool settle(const QString& key, quint64 readStamp);
    // Lifts a hold without a read (the service answered the retried write itself, e.g. with
    // the first write's record under the same request key).
    void release(const QString& key);

    // A fingerprint of a body for Hold::sent.
    static QByteArray fingerprint(const QByteArray& body);

signals:
    void changed(const QString& key);

private:
    QHash<QString, Hold> m_holds;
    quint64 m_clock = 0;
};
