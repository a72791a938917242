// Fakes of the desktop services for tests: they record what the client asked for and answer
// as the test sets them up.
#pragma once

#include "platform/platform.h"

#include <QList>
#include <QStringList>

class FakeUrlOpener : public PlazaUrlOpener {
public:
    bool open(const QUrl& url) override;
    QList<QUrl> opened;
    bool result = true;  // what open() answers
};

class FakeNotifier : public PlazaNotifier {
public:
    void requestPermission() override { ++permissionRequests; }
    void notify(const Note& note) override { notes.append(note); }
    QList<Note> notes;
    int permissionRequests = 0;
};

class FakeAutostart : public PlazaAutostart {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool value) override;
    QString lastError() const override { return error; }
    bool enabled = false;
    QString failWith;      // when set, setEnabled() fails with this text and changes nothing
    QString error;
    int changes = 0;       // setEnabled() calls
};

class FakeSingleInstance : public PlazaSingleInstance {
    Q_OBJECT
public:
    using PlazaSingleInstance::PlazaSingleInstance;
    bool becomePrimary() override { return primary; }
    bool handOff(const QString& address) override;
    // As if a second launch handed this over (empty: a plain "show yourself").
    void deliver(const QString& address);

    bool primary = true;
    bool handOffResult = true;
    QStringList handedOff;
};
