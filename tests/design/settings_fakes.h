// Fakes for the Settings window's services: navigation, session, and appearance saves
// that wait until the test answers them.
#pragma once

#include "api/errors.h"
#include "design/settings_services.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoreApplication>
#include <QList>
#include <memory>
#include <variant>

class FakeSettingsNavigation : public PlazaSettingsNavigation {
    Q_OBJECT
public:
    PlazaBackground background() const override { return m_background; }
    // Counts and signals even when the value is unchanged, so a test can tell how often the
    // background was set.
    void setBackground(PlazaBackground b) override {
        ++backgroundSets;
        m_background = b;
        emit backgroundChanged();
    }
    bool quillPanelOpen() const override { return m_quill; }
    void setQuillPanelOpen(bool open) override {
        m_quill = open;
        emit quillPanelOpenChanged();
    }
    bool sidebarCollapsed() const override { return m_collapsed; }
    void setSidebarCollapsed(bool collapsed) override {
        m_collapsed = collapsed;
        emit sidebarCollapsedChanged();
    }
    void openInWorkspace(const QString& screen, const std::optional<QString>& section) override {
        opened.append({screen, section});
    }

    int backgroundSets = 0;
    QList<std::pair<QString, std::optional<QString>>> opened;

private:
    PlazaBackground m_background = PlazaBackground::automatic;
    bool m_quill = false;
    bool m_collapsed = false;
};

class FakeSessionSource : public PlazaSessionSource {
    Q_OBJECT
public:
    std::optional<PlazaSession> session() const override { return current; }
    // Replaces the session and tells listeners. A test that assigns current directly changes it
    // silently, which suits a session set before any window exists.
    void publish(std::optional<PlazaSession> s) {
        current = std::move(s);
        emit sessionChanged();
    }
    std::optional<PlazaSession> current;
};

// One save the test answers later.
class PendingSave : public QObject {
    Q_OBJECT
public:
    QString what;  // "background:night", "accent:green", "textSize:large"
    // Null means success; otherwise the waiting coroutine rethrows it.
    std::exception_ptr failure;
    bool answered = false;
    // Each answer lets the waiting coroutines run to their next wait.
    void succeed() {
        // Marked before the signal, so code resumed by it no longer gets this save from find() and
        // can wait on a new one of the same name.
        answered = true;
        emit released();
        settle();
    }
    void fail(std::exception_ptr error) {
        failure = std::move(error);
        answered = true;
        emit released();
        settle();
    }
    static void settle() {
        // One resumed step may post further events, so several passes are run. The count is fixed,
        // so longer chains need another call.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
signals:
    void released();
};

// Appearance saves that wait for the test.
class GatedSaver {
public:
    // The three functions hold this object's address, so it must outlive their use. Each returns
    // the value it was given once the test lets the save succeed.
    PlazaAppearanceSaver saver() {
        PlazaAppearanceSaver s;
        s.saveBackground = [this](PlazaBackground b) -> QCoro::Task<PlazaBackground> {
            co_await wait(QStringLiteral("background:") + plaza::appearance::rawValue(b));
            co_return b;
        };
        s.saveAccent = [this](PlazaAccentColor a) -> QCoro::Task<std::optional<PlazaAccentColor>> {
            co_await wait(QStringLiteral("accent:") + plaza::appearance::rawValue(a));
            co_return a;
        };
        s.saveTextSize = [this](PlazaTextSize t) -> QCoro::Task<PlazaTextSize> {
            co_await wait(QStringLiteral("textSize:") + plaza::appearance::rawValue(t));
            co_return t;
        };
        return s;
    }

    // Lists answered saves as well, in the order they were asked for.
    QStringList sent() const {
        QStringList all;
        for (const auto& p : pending) all << p->what;
        return all;
    }
    // Skips answered saves, so asking for the same value twice finds the second save once the
    // first is answered. Gives null when none is waiting.
    PendingSave* find(const QString& what) const {
        for (const auto& p : pending)
            if (p->what == what && !p->answered) return p.get();
        return nullptr;
    }

    QList<std::shared_ptr<PendingSave>> pending;

private:
    // A QCoro task runs at once up to its first wait, so the save is in pending as soon as the
    // saver function is called. The coroutine keeps its own shared pointer, so the save survives
    // even if pending is emptied.
    QCoro::Task<> wait(QString what) {
        auto save = std::make_shared<PendingSave>();
        save->what = std::move(what);
        pending.append(save);
        co_await qCoro(save.get(), &PendingSave::released);
        // Thrown here, the error passes through the saver function's co_await, so its co_return is
        // not reached and the caller sees the failure.
        if (save->failure) std::rethrow_exception(save->failure);
    }
};

inline std::exception_ptr serverError(const QString& text) {
    return std::make_exception_ptr(PlazaAPIError::server(text));
}
inline std::exception_ptr signedOutError() { return std::make_exception_ptr(PlazaAPIError::signedOut()); }
inline std::exception_ptr offlineError() {
    return std::make_exception_ptr(PlazaNetworkError(QNetworkReply::HostNotFoundError, QStringLiteral("The server could not be found.")));
}
