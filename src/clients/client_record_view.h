// The full record of one client: a scrolling column of cards over the model, its sheets and
// its confirmations. The view holds no page state; it draws the model and forwards actions.
#pragma once

#include "clients/client_record_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaFileDialogs;
class PlazaClipboard;
class PlazaFormSheet;
class QVBoxLayout;
class QScrollArea;
class QStackedLayout;
class PlazaLabel;
class PlazaButton;

class NativeClientDetailView : public QWidget {
    Q_OBJECT
public:
    NativeClientDetailView(PlazaAPI& api, PlazaClientRecordModel::Inputs inputs, PlazaFileDialogs* files,
                           PlazaClipboard* clipboard, QWidget* parent = nullptr);

    PlazaClientRecordModel& model() const { return *m_model; }
    // The sheet or confirmation shown, if any (tests).
    QDialog* openDialog() const { return m_dialog; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildTimeline();
    void updateDealControls();
    void presentSheet();
    void presentConfirm();
    void attach();
    void saveFile(const QString& fileID, const QString& name);

    QWidget* header(const PlazaRIR360Profile& p);
    QWidget* actionErrorRow();
    QWidget* unclearRow();
    QWidget* writeNoticeRow();
    // Puts the keyboard back on the control with this key (see rebuild), or on the notice's
    // "I checked" when that control is held back.
    void restoreFocus(const QString& focusKey, const std::function<QString(const QWidget*)>& keyOf);
    QWidget* suggestionsCard(const PlazaRIR360Profile& p);
    QWidget* dealCard(const PlazaRIR360Profile& p);
    QWidget* detailsCard(const PlazaRIR360Profile& p);
    QWidget* customFieldsCard(const PlazaRIR360Profile& p);
    QWidget* contactsCard(const PlazaRIR360Profile& p);
    QWidget* tasksCard(const PlazaRIR360Profile& p);
    QWidget* filesCard(const PlazaRIR360Profile& p);
    QWidget* activityCard(const PlazaRIR360Profile& p);
    QWidget* eventRow(const PlazaRIR360Timeline::Event& event, const PlazaRIR360Profile& p);

    PlazaClientRecordModel* m_model;
    PlazaFileDialogs* m_files;
    PlazaClipboard* m_clipboard;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_stateHost = nullptr;
    QVBoxLayout* m_timelineColumn = nullptr;
    QPointer<QDialog> m_dialog;
    bool m_started = false;
    // What the cards were last built from; a change of the deal form alone only updates the
    // deal card's controls.
    struct Built {
        quint64 revision = 0;
        QString loadError;
        QString actionError;
        bool saving = false;
        bool uncertainTask = false;
        QList<PlazaClientRecordModel::Held> unclear;
        QString writeNotice;
        const PlazaRIR360Meta* meta = nullptr;
        bool operator==(const Built&) const = default;
    };
    std::optional<Built> m_built;
    PlazaLabel* m_dealProblem = nullptr;
    QWidget* m_dealFirstField = nullptr;
    bool m_refocusDeal = false;
    bool m_tookFocus = false;
    bool m_wasSaving = false;
    QString m_focusBeforeSave;
    PlazaButton* m_dealSave = nullptr;
    PlazaButton* m_dealRevert = nullptr;
};
