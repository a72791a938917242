// Small hand-driven stand-ins for the shell's loop tests.
#pragma once

#include "app/refresh_loop.h"

#include <QList>
#include <deque>
#include <variant>

// A wait that passes only when the test says so.
class ManualDelay : public PlazaDelay {
    Q_OBJECT
public:
    using PlazaDelay::PlazaDelay;
    void start(std::chrono::milliseconds interval) override {
        m_interval = interval;
        m_active = true;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    std::chrono::milliseconds interval() const override { return m_interval; }
    // Lets the wait pass now, when one is running.
    bool fire() {
        if (!m_active) return false;
        m_active = false;
        emit timeout();
        return true;
    }
    int starts = 0;

private:
    bool m_active = false;
    std::chrono::milliseconds m_interval{0};
};

class RecordingNotifier : public PlazaNotifier {
public:
    void notify(const Note& note) override { notes.append(note); }
    QList<Note> notes;
};

class RecordingBadge : public PlazaBadge {
public:
    void setLabel(const QString& label) override {
        m_label = label;
        ++sets;
    }
    QString label() const override { return m_label; }
    int sets = 0;

private:
    QString m_label = QStringLiteral("stale");
};
