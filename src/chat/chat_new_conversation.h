// The workspace's new-conversation sheet (the header's create menu): a direct message with a
// teammate or one's own notes, or a new channel. A model (team, filter, fields, create) and
// its widget; a successful create remembers the room for the chat page and restarts it there.
#pragma once

#include "records/people.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaNavigation;
class QLineEdit;
class QVBoxLayout;

class PlazaNewConversationModel : public QObject {
    Q_OBJECT
public:
    enum class Mode { dm, channel };
    PlazaNewConversationModel(Mode mode, PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                              std::function<void()> close, QObject* parent = nullptr);

    Mode mode() const { return m_mode; }
    const QList<PlazaTeammate>& team() const { return m_team; }
    bool loaded() const { return m_loaded; }
    const QString& filter() const { return m_filter; }
    const QString& name() const { return m_name; }
    bool privateChannel() const { return m_private; }
    const QSet<QString>& members() const { return m_members; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }

    // Active teammates other than the user, in the team's order.
    QList<PlazaTeammate> teammates() const;
    // The user's own entry first (when listed), then the teammates; filtered by name and
    // e-mail.
    QList<PlazaTeammate> directChoices() const;
    // The channel name rule: 1 to 60 of a–z, 0–9, "_" and "-", starting with a letter or digit.
    bool nameAccepted() const;
    // What the name field keeps of a typed text: lower-cased, runs of white space as "-".
    static QString normalizedName(const QString& typed);

    void setFilter(const QString& text);
    void setName(const QString& typed);
    void setPrivate(bool on);
    void setMember(const QString& id, bool on);

    QCoro::Task<void> loadTeam();
    QCoro::Task<void> create(QString kind, QString person);
    // A channel creation whose outcome is unknown (the answer was lost or unreadable) is held
    // on the client until a room list read after it shows whether it was made; Create then
    // reads the list instead of writing again.
    bool held(const QString& kind, const QString& person) const;
    static QString unclearMessage();
    static QString notMadeMessage();

signals:
    void changed();

private:
    QString me() const;
    void fail(const std::exception_ptr& error);
    // Reads the room list (which tells about a held channel); its ids, none when it failed.
    QCoro::Task<std::optional<QStringList>> readRooms();
    // The room the sheet made (or a lost answer made) is the chat page's to open.
    void opened(const QString& room);

    Mode m_mode;
    PlazaAPI& m_api;
    PlazaNavigation& m_navigation;
    std::function<void()> m_signedOut;
    std::function<void()> m_close;
    QList<PlazaTeammate> m_team;
    bool m_loaded = false;
    QString m_filter;
    QString m_name;
    bool m_private = false;
    QSet<QString> m_members;
    bool m_busy = false;
    bool m_done = false;  // the room is made: the sheet is closing
    QString m_error;
};

class NativeNewConversationSheet : public QWidget {
    Q_OBJECT
public:
    NativeNewConversationSheet(PlazaNewConversationModel::Mode mode, PlazaAPI& api, PlazaNavigation& navigation,
                               std::function<void()> signedOut, std::function<void()> close, QWidget* parent = nullptr);
    PlazaNewConversationModel& model() const { return *m_model; }

private:
    void sync();
    PlazaNewConversationModel* m_model;
    std::function<void()> m_close;
    QWidget* m_banner = nullptr;
    QVBoxLayout* m_list = nullptr;
    QVBoxLayout* m_memberList = nullptr;
    QWidget* m_members = nullptr;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_create = nullptr;
    QWidget* m_cancel = nullptr;
    QString m_listKey;
};
