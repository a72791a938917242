// The state of the Brevane screen: the page the web view shows and the note that says why the
// user has to sign in by hand. Testable without a web engine.
#pragma once

#include "brevane/brevane_policy.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class BrevaneWorkspaceModel : public QObject {
    Q_OBJECT
public:
    // Asks the service for a one-time handoff code (brevaneHandoffCode in the app).
    using Handoff = std::function<QCoro::Task<QString>()>;

    BrevaneWorkspaceModel(Handoff handoff, BrevaneAddresses addresses, QObject* parent = nullptr);

    // The page the web view shows; empty while an opening runs (the screen shows its indicator).
    const QUrl& url() const { return m_url; }
    // Why the user signs in by hand; empty when there is nothing to say.
    const QString& note() const { return m_note; }
    const BrevaneAddresses& addresses() const { return m_addresses; }

    // Runs the opening: empties the page, asks for a code, then shows the signed-in workspace,
    // or the home page with a note. A run replaced by a newer one, or whose model is gone,
    // changes nothing when its reply arrives.
    void open();
    // "Try again": starts a new opening; the run in flight is dropped.
    void tryAgain() { open(); }

signals:
    void urlChanged();
    void noteChanged();

private:
    QCoro::Task<> run(quint64 generation);
    void setUrl(const QUrl& url);
    void setNote(const QString& note);

    Handoff m_handoff;
    BrevaneAddresses m_addresses;
    QUrl m_url;
    QString m_note;
    quint64 m_generation = 0;
};
