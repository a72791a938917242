// The calls page's models, each tested without widgets: the page (tab, Show filter, mode),
// the phone pane (call log, settings, search, selection, calling-line save) and the call book
// (team and work books, search, the team video call).
#pragma once

#include "calls/call_book.h"
#include "calls/calls_links.h"
#include "screenkit/screen_load.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

class PlazaAPI;
struct PlazaWriteReading;

// The page: the tab ("Calls", "Texts", "Voicemail"), the calls view ("all" or "missed") and
// the call book mode kept in the preference plaza.calls.mode.
class PlazaCallsPageModel : public QObject {
    Q_OBJECT
public:
    static const QStringList& tabs();
    // `section`: the destination's section; anything but a tab starts on "Calls".
    explicit PlazaCallsPageModel(const QString& section, QObject* parent = nullptr);

    const QString& tab() const { return m_tab; }
    const QString& callsView() const { return m_callsView; }
    PlazaCallMode mode() const { return m_mode; }
    // The conversations pane shows (Texts in work mode).
    bool showsTexts() const { return m_tab == QLatin1String("Texts") && m_mode == PlazaCallMode::work; }
    // The Show menu: its title, its items (tag, title, symbol) and the selected tag.
    QString filterTitle() const;
    struct FilterItem {
        QString tag, title, symbol;
    };
    QList<FilterItem> filterItems() const;
    QString selectedFilter() const;
    // Choosing a Show item ("Calls", "Missed", "Voicemail", "Texts").
    void choose(const QString& tag);
    void setCallsView(const QString& view);
    // Stores the mode; a tab the new mode does not offer goes back to "Calls".
    void setMode(PlazaCallMode mode);

signals:
    // The tab changed (the shell's section follows it).
    void tabChanged(const QString& tab);
    void callsViewChanged();
    void modeChanged();

private:
    void setTab(const QString& tab);
    QString m_tab;
    QString m_callsView = QStringLiteral("all");
    PlazaCallMode m_mode;
};

// Texts of the recents list's empty state.
struct PlazaCallsEmptyText {
    QString title, message, symbol;
};

class PlazaPhonePaneModel : public QObject {
    Q_OBJECT
public:
    PlazaPhonePaneModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);

    // Inputs of the page.
    void setMode(PlazaCallMode mode);
    void setVoicemailOnly(bool on);
    void setView(const QString& view);
    PlazaCallMode mode() const { return m_mode; }
    bool voicemailOnly() const { return m_voicemailOnly; }
    const QString& view() const { return m_view; }

    const QList<PlazaCustomerCall>& calls() const { return m_calls; }
    const std::optional<PlazaCallSettings>& settings() const { return m_settings; }
    bool loaded() const { return m_loaded; }
    // A load is on its way.
    bool loading() const { return m_load.isLoading(); }
    const QString& error() const { return m_error; }
    const QString& query() const { return m_query; }
    const QString& cell() const { return m_cell; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& selected() const { return m_selected; }
    void setQuery(const QString& query);
    void setCell(const QString& cell);
    void select(const QString& callID);

    // Derived from the state on every call.
    QList<PlazaCustomerCall> modeCalls() const;
    QList<PlazaCustomerCall> shown() const;
    std::optional<PlazaCustomerCall> current() const;
    QList<PlazaRecentGroup> recents() const { return PlazaCallBook::recents(shown()); }
    QList<PlazaPhoneContact> favourites() const;
    // Favourites show (not the voicemail pane, empty search, some frequent contacts).
    bool showsFavourites() const;
    std::optional<PlazaCallEmployee> mine() const;
    // Every loaded call with exactly the number text of `call`.
    QList<PlazaCustomerCall> history(const PlazaCustomerCall& call) const;
    QString sectionTitle() const;
    PlazaCallsEmptyText emptyText() const;

    // Reads the calls and the settings together; a newer load replaces an older one. The cell
    // takes the account's line only while the user has not changed it since it was last
    // filled (what is typed stays).
    void load();
    // Saves the trimmed cell as the user's calling line, then loads again; a correction typed
    // while it runs stays.
    void saveCell();

signals:
    void changed();

private:
    void loadStateChanged();
    static QCoro::Task<void> runSave(QPointer<PlazaPhonePaneModel> self, PlazaCallEmployee mine, QString cell);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaLoad m_load;
    PlazaCallMode m_mode = PlazaCallMode::work;
    bool m_voicemailOnly = false;
    QString m_view = QStringLiteral("all");
    QList<PlazaCustomerCall> m_calls;
    std::optional<PlazaCallSettings> m_settings;
    bool m_loaded = false;
    QString m_error;
    QString m_query;
    QString m_cell;
    // What the cell was last filled with (a load, or a save's text): the user changed the
    // cell when it differs (spaces around it aside).
    QString m_cellFilled;
    bool m_busy = false;
    bool m_busyUntilLoaded = false;
    std::optional<QString> m_selected;
};

class PlazaCallBookModel : public QObject {
    Q_OBJECT
public:
    using OpenRecord = std::function<void(const QString& id, const QString& name)>;
    PlazaCallBookModel(PlazaAPI& api, std::function<void()> signedOut, OpenRecord openRecord, NativeCallsLinks links,
                       QObject* parent = nullptr);

    PlazaCallMode mode() const { return m_mode; }
    // Shows the mode (loading its book once); empties the search.
    void setMode(PlazaCallMode mode);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const QList<PlazaCallBookEntry>& book(PlazaCallMode mode) const { return mode == PlazaCallMode::team ? m_team : m_work; }
    bool hasLoaded(PlazaCallMode mode) const { return m_loadedModes.contains(mode); }
    // A book is being fetched.
    bool loading() const { return m_teamLoad.isLoading() || m_workLoad.isLoading(); }
    const QString& error() const { return m_error; }
    const QString& notice() const { return m_notice; }
    const std::optional<QString>& joining() const { return m_joining; }

    QList<PlazaCallBookEntry> shown() const { return PlazaCallBook::search(book(m_mode), m_query); }
    QList<QPair<QString, QList<PlazaCallBookEntry>>> sections() const { return PlazaCallBook::sections(shown()); }
    QString emptyText() const;
    QString loadingTitle() const;
    QString searchPlaceholder() const;

    // Loads the current mode's book unless it has arrived (force: always).
    void load(bool force);
    // Shows the work book of these CRM rows (the won rows, then all rows, as merged) and looks
    // up the phones the rows lack.
    void showWork(QList<PlazaRIR360Row> rows);
    // Row actions.
    void call(const PlazaCallBookEntry& entry) const;
    void addNumber(const PlazaCallBookEntry& entry) const;
    // Starts a video meeting with a teammate: a calendar event with a meeting link, the link
    // opened in the browser and posted to the direct messages with the teammate. The direct room
    // and the link's message are each held after a lost answer until a read shows whether they
    // were made (the room list; the room's messages); while one is held for the teammate a press
    // makes no meeting and reads them instead.
    void video(const PlazaCallBookEntry& entry);
    // Reads what tells the held rooms and links of the team calls (the room list, the rooms'
    // messages); the book's loads do it too.
    void readHeld();
    // A read of the held rooms and links is on its way.
    bool checking() const { return m_checking > 0; }
    // What the book says when a read found the direct room of a call whose answer was lost.
    static QString roomFoundText(const QString& firstName, const QString& link);

    // How long a notice stays (8 s); tests shorten it.
    void setNoticeDuration(int ms) { m_noticeTimer.setInterval(ms); }
    // The time and the meeting's idempotency keys the video call uses; tests fix them.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setMeetingKeys(std::function<QString()> keys) { m_newMeetingKey = std::move(keys); }

signals:
    void changed();

private:
    PlazaLoad& loadOf(PlazaCallMode mode) { return mode == PlazaCallMode::team ? m_teamLoad : m_workLoad; }
    void setNotice(const QString& notice);
    void loadStateChanged(PlazaCallMode mode);
    void lookUpPhones(QList<PlazaRIR360Row> rows);
    static QCoro::Task<void> runVideo(QPointer<PlazaCallBookModel> self, PlazaCallBookEntry entry);
    static QCoro::Task<void> runReadHeld(QPointer<PlazaCallBookModel> self);
    // What a read (this book's or another screen's) told about a team call's room or link.
    void applyReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    OpenRecord m_openRecord;
    NativeCallsLinks m_links;
    PlazaLoad m_teamLoad;
    PlazaLoad m_workLoad;
    PlazaLoad m_lookups;
    PlazaCallMode m_mode;
    QList<PlazaCallBookEntry> m_team;
    QList<PlazaCallBookEntry> m_work;
    QSet<PlazaCallMode> m_loadedModes;
    QString m_query;
    QString m_error;
    QString m_notice;
    std::optional<QString> m_joining;
    // The idempotency key of the meeting event per teammate, kept until its link is posted, so a
    // press after a failed attempt asks for the same event again instead of another one.
    QHash<QString, QString> m_meetKeys;
    // Teammate → the direct room a read showed that a request whose answer was lost had made:
    // the next link goes there without asking for the room again.
    QHash<QString, QString> m_directRooms;
    int m_checking = 0;
    bool m_readHeldAfterLoad = false;
    QTimer m_noticeTimer;
    std::function<QDateTime()> m_now;
    std::function<QString()> m_newMeetingKey;
};

// One loaded recording the platform's audio player plays. Made by the media back end from the
// downloaded bytes.
class NativeAudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isPlaying() const = 0;
    // True when playing began.
    virtual bool play() = 0;
    virtual void pause() = 0;
signals:
    // The audio played to its end.
    void finished();
    // The bytes turned out not to be playable audio.
    void failed();
};
// Makes an output from bytes; null when the bytes are no audio or no back end is available.
using NativeAudioOutputFactory = std::function<NativeAudioOutput*(const QByteArray& bytes, QObject* parent)>;

// The playback state of one recording control.
class NativeAudioPlayback : public QObject {
    Q_OBJECT
public:
    explicit NativeAudioPlayback(QObject* parent = nullptr);
    bool playing() const { return m_playing; }
    bool loading() const { return m_loading; }
    const QString& error() const { return m_error; }
    bool hasPlayer() const { return m_player != nullptr; }

    void setLoading(bool loading);
    void setError(const QString& error);
    // Pauses or resumes the player; nothing without one.
    void toggle();
    // Makes the player from the bytes and starts it.
    void start(const QByteArray& bytes);

    // The back end every playback uses: by default the media library, loaded on first use.
    static void setFactory(NativeAudioOutputFactory factory);
    static NativeAudioOutputFactory defaultFactory();

signals:
    void changed();

private:
    void setPlaying(bool playing);
    void dropPlayer();
    bool m_playing = false;
    bool m_loading = false;
    QString m_error;
    QPointer<NativeAudioOutput> m_player;
};

// The press of a recording control: toggles the loaded audio, else downloads and starts it.
class NativeRecordingController : public QObject {
    Q_OBJECT
public:
    NativeRecordingController(PlazaAPI& api, PlazaCallRecording recording, std::function<void()> signedOut,
                              QObject* parent = nullptr);
    NativeAudioPlayback& playback() { return m_playback; }
    const PlazaCallRecording& recording() const { return m_recording; }
    QString buttonTitle() const;
    QString buttonSymbol() const;
    void toggle();

private:
    static QCoro::Task<void> download(QPointer<NativeRecordingController> self);
    PlazaAPI& m_api;
    PlazaCallRecording m_recording;
    std::function<void()> m_signedOut;
    NativeAudioPlayback m_playback;
};
