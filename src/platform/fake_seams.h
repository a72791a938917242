// Fakes of the desktop seams for tests.
#pragma once

#include "platform/desktop_seams.h"

#include <QList>

class FakeFileDialogs : public PlazaFileDialogs {
public:
    QCoro::Task<QStringList> chooseFiles(QWidget*, QString title, QString filter, bool) override {
        asked << title;
        filters << filter;
        co_return QStringList(filesAnswer);  // a copy: the task's promise moves what it returns
    }
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QWidget*, QString title, QString proposedName, QString filter,
                                                           PlazaSaveFolder folder) override {
        asked << title;
        proposed << proposedName;
        filters << filter;
        folders << folder;
        co_return std::optional<QString>(saveAnswer);  // a copy, as above
    }
    QStringList filesAnswer;             // what chooseFiles gives
    std::optional<QString> saveAnswer;   // what chooseSaveLocation gives (none: cancelled)
    QStringList asked;                   // titles of the dialogs shown
    QStringList proposed;                // names proposed to the save dialog
    QStringList filters;                 // the filters offered
    QList<PlazaSaveFolder> folders;      // where the save dialogs opened
};

class FakeClipboard : public PlazaClipboard {
public:
    void setText(const QString& text) override { m_text = text; ++writes; }
    QString text() const override { return m_text; }
    int writes = 0;

private:
    QString m_text;
};

class FakeMediaPlayback : public PlazaMediaPlayback {
public:
    using PlazaMediaPlayback::PlazaMediaPlayback;
    void play(const QUrl& source) override {
        m_source = source;
        set(failWith.isEmpty() ? State::playing : State::failed);
    }
    void pause() override {
        if (m_state == State::playing) set(State::paused);
    }
    void stop() override { set(State::stopped); }
    State state() const override { return m_state; }
    QUrl source() const override { return m_source; }
    QString errorText() const override { return m_state == State::failed ? failWith : QString(); }
    QString failWith;  // when set, play() fails with this text

private:
    void set(State s) {
        if (m_state == s) return;
        m_state = s;
        emit stateChanged();
    }
    State m_state = State::stopped;
    QUrl m_source;
};

class FakeClock : public PlazaClock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)) : current(std::move(start)) {}
    QDateTime now() const override { return current; }
    void advance(qint64 seconds) { current = current.addSecs(seconds); }
    QDateTime current;
};
