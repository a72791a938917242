// NativeScheduleView: the calendar page (the Google connection card, the next seven days with
// Join links, the two shortcuts) and NativeBookingLinks, the editor of the three booking links
// kept in the desktop user's settings.
#pragma once

#include "work_plan/schedule_model.h"

#include <QWidget>

class PlazaClipboard;
class PlazaUrlOpener;
class PlazaPlanList;
class PlazaLabel;
class PlazaButton;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

class NativeBookingLinks : public QWidget {
    Q_OBJECT
public:
    NativeBookingLinks(PlazaClipboard* clipboard, std::function<void(const QUrl&)> open, QWidget* parent = nullptr);

    QString stored() const;
    const std::optional<QString>& editing() const { return m_editing; }
    const QString& linkError() const { return m_linkError; }
    // Starts editing a row (the pencil, or "Add link" with an empty draft).
    void edit(const QString& key);
    void setDraft(const QString& text) { m_draft = text; }
    // Saves the draft for the row; false (and the message) when refused.
    bool save(const QString& key);
    void copy(const QString& key);

private:
    void rebuild();
    PlazaClipboard* m_clipboard;
    std::function<void(const QUrl&)> m_open;
    std::optional<QString> m_editing;
    QString m_draft;
    QString m_linkError;
    QVBoxLayout* m_layout = nullptr;
};

class NativeScheduleView : public QWidget {
    Q_OBJECT
public:
    NativeScheduleView(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, PlazaScheduleModel::Clock clock,
                       PlazaClipboard* clipboard, PlazaUrlOpener* urlOpener, QWidget* parent = nullptr);

    PlazaScheduleModel& model() { return m_model; }
    PlazaPlanList* eventList() const { return m_events; }
    NativeBookingLinks* bookingLinks() const { return m_links; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void openLink(const QUrl& url);

    PlazaScheduleModel m_model;
    PlazaUrlOpener* m_urlOpener;
    bool m_appeared = false;
    QVBoxLayout* m_banner = nullptr;
    QString m_shownError;
    PlazaLabel* m_detail = nullptr;
    QHBoxLayout* m_trailing = nullptr;
    QString m_trailingKey;
    PlazaButton* m_refresh = nullptr;
    QWidget* m_upcoming = nullptr;
    PlazaLabel* m_emptyLine = nullptr;
    PlazaPlanList* m_events = nullptr;
    NativeBookingLinks* m_links = nullptr;
};
