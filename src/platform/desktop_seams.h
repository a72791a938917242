// Desktop seams the feature screens share, each an interface with a Linux implementation and
// a fake (platform/fake_seams.h): file dialogs and saving, the clipboard, audio/video
// playback, and the clock.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// Where a save dialog opens.
enum class PlazaSaveFolder { downloads, documents };

// Choosing files to open and places to save, and writing a file safely. The dialogs run
// window-modal over `parent`'s window without a nested event loop: the caller awaits the
// answer, and a parent that goes away meanwhile (sign-out, navigation) takes the dialog with it
// and answers "cancelled".
class PlazaFileDialogs {
public:
    virtual ~PlazaFileDialogs() = default;
    // The files the user chose (empty when cancelled). `filter` as QFileDialog takes it.
    virtual QCoro::Task<QStringList> chooseFiles(QWidget* parent, QString title, QString filter, bool multiple) = 0;
    // Where to save, proposing `proposedName` (already a safe name) in `folder`, offering
    // `filter` ("CSV files (*.csv)"; empty: any file); none when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QWidget* parent, QString title, QString proposedName,
                                                                   QString filter = {},
                                                                   PlazaSaveFolder folder = PlazaSaveFolder::downloads) = 0;

    // The same for callers that are not coroutines: `then` gets the answer only when the user
    // chose something and `parent` still exists.
    static void chooseFilesThen(PlazaFileDialogs& dialogs, QWidget* parent, const QString& title, const QString& filter,
                                bool multiple, std::function<void(QStringList)> then);
    static void chooseSaveLocationThen(PlazaFileDialogs& dialogs, QWidget* parent, const QString& title,
                                       const QString& proposedName, const QString& filter, PlazaSaveFolder folder,
                                       std::function<void(QString)> then);

    // A file name from the service reduced to one safe path component: no directories, no
    // "." or "..", no control characters or separators, not hidden, at most 200 characters;
    // `fallback` when nothing is left.
    static QString safeFileName(const QString& proposed, const QString& fallback = QStringLiteral("download"));
    // Writes all of `bytes` to `path`: the file appears whole or not at all, readable by this user
    // only (mode 0600: attachments and exports hold other people's data). A link at `path`, or
    // at any folder on the way to it, is followed only when this user made it; another user's is
    // refused, and one put there while the file is written is replaced, never followed
    // (plazaSaveFile()). The error text for the user when it fails; empty on success.
    static QString writeFile(const QString& path, const QByteArray& bytes);
};

class PlazaQtFileDialogs : public PlazaFileDialogs {
public:
    QCoro::Task<QStringList> chooseFiles(QWidget* parent, QString title, QString filter, bool multiple) override;
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QWidget* parent, QString title, QString proposedName,
                                                           QString filter, PlazaSaveFolder folder) override;
};

// Text on the clipboard.
class PlazaClipboard {
public:
    virtual ~PlazaClipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class PlazaSystemClipboard : public PlazaClipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// Plays one audio or video source at a time (voicemail, recordings, attachments). The media
// framework is loaded on first use, never at start-up.
class PlazaMediaPlayback : public QObject {
    Q_OBJECT
public:
    enum class State { stopped, playing, paused, failed };
    Q_ENUM(State)
    using QObject::QObject;

    virtual void play(const QUrl& source) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual QUrl source() const = 0;
    // Why the last play failed, for the user; empty otherwise.
    virtual QString errorText() const = 0;

signals:
    void stateChanged();
};

// The time now. Screens read it through this so tests can set it.
class PlazaClock {
public:
    virtual ~PlazaClock() = default;
    virtual QDateTime now() const = 0;
};

class PlazaSystemClock : public PlazaClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
