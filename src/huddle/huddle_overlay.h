// The huddle's user interface around every page of the main window: the invitation shown when
// another room's huddle rings for the user, the in-call bar at the bottom of the main column
// (room, head count, state, notice, controls, video tiles) with the screen-sharing confirmation.
#pragma once

#include "records/huddle.h"

#include <QImage>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class NativeHuddle;
class PlazaButton;
class PlazaLabel;
class PlazaSpinner;
class QHBoxLayout;
class QScrollArea;

// The huddle whose invitation is shown: the first of `visible` that rings, is not joined, is not
// the joined room's and was not dismissed.
std::optional<PlazaHuddleState> huddleRinging(const QList<PlazaHuddleState>& visible, const std::optional<QString>& roomID,
                                              const QSet<QString>& dismissed);

// One video tile: a picture (or "Connecting video…" until the first frame) with a name label.
class NativeHuddleTile : public QWidget {
    Q_OBJECT
public:
    explicit NativeHuddleTile(const QString& name, QWidget* parent = nullptr);
    void setName(const QString& name);
    QString name() const { return m_name; }
    void setFrame(const QImage& frame);
    bool showsVideo() const { return !m_frame.isNull(); }
    QSize sizeHint() const override { return {280, 176}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QImage m_frame;
    PlazaSpinner* m_spinner;
};

// The invitation banner.
class NativeHuddleInvitation : public QWidget {
    Q_OBJECT
public:
    // `join(roomID)` joins and opens the chat screen.
    NativeHuddleInvitation(NativeHuddle& engine, std::function<void(QString roomID)> join, QWidget* parent = nullptr);
    const std::optional<PlazaHuddleState>& ringing() const { return m_ringing; }
    const QSet<QString>& dismissed() const { return m_dismissed; }
    PlazaButton* notNowButton() const { return m_notNow; }
    PlazaButton* joinButton() const { return m_join; }

private:
    void refresh();
    NativeHuddle& m_engine;
    std::function<void(QString)> m_joinRoom;
    std::optional<PlazaHuddleState> m_ringing;
    QSet<QString> m_dismissed;
    PlazaLabel* m_room;
    PlazaButton* m_notNow;
    PlazaButton* m_join;
};

// The in-call bar, shown while a huddle is joined.
class NativeHuddleBar : public QWidget {
    Q_OBJECT
public:
    // `ownID()` is the signed-in user's id (empty when none).
    NativeHuddleBar(NativeHuddle& engine, std::function<QString()> ownID, QWidget* parent = nullptr);

    PlazaButton* muteButton() const { return m_mute; }
    PlazaButton* cameraButton() const { return m_camera; }
    PlazaButton* screenButton() const { return m_screen; }
    PlazaButton* leaveButton() const { return m_leave; }
    QString summary() const;
    QList<NativeHuddleTile*> tiles() const;
    bool tilesShown() const;
    // The confirmation's text before sharing starts (the whole display on X11).
    QString shareConfirmationText() const;
    // Test seam: answers the confirmation instead of showing it.
    void setConfirmation(std::function<bool()> confirm) { m_confirm = std::move(confirm); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshTiles();
    void refreshFrames();
    void shareScreen();
    void startSharing();

    NativeHuddle& m_engine;
    std::function<QString()> m_ownID;
    std::function<bool()> m_confirm;
    PlazaLabel* m_room;
    PlazaLabel* m_count;
    PlazaLabel* m_notice;
    PlazaButton* m_mute;
    PlazaButton* m_camera;
    PlazaButton* m_screen;
    PlazaButton* m_leave;
    QScrollArea* m_tileArea;
    QWidget* m_tileRow;
    QHBoxLayout* m_tileLayout;
    PlazaLabel* m_sharing;
    // Tile keys ("you", "<user>|camera", "<user>|screen") in order.
    QList<QPair<QString, NativeHuddleTile*>> m_tiles;
};
