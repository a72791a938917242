// The customer profile sheet: header, tab bar, error banner and the four tabs (overview with
// its action bar, activity form, timeline and details column; updates; files; quotes and
// payments), with the e-mail composer laid over its corner. Draws PlazaCustomerProfileModel.
#pragma once

#include "profile/profile_model.h"

#include <QPointer>
#include <QWidget>

class PlazaClipboard;
class PlazaFileDialogs;
class PlazaUrlOpener;
class NativeEmailComposer;
class ProfileScheduleSheet;
class QBoxLayout;
class QVBoxLayout;

class NativeCustomerProfileView : public QWidget {
    Q_OBJECT
public:
    NativeCustomerProfileView(PlazaAPI& api, PlazaCustomerProfileModel::Inputs inputs, PlazaFileDialogs* files,
                              PlazaClipboard* clipboard, std::function<void()> close, QWidget* parent = nullptr);

    PlazaCustomerProfileModel& model() { return *m_model; }
    QSize sizeHint() const override { return {1140, 800}; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The keyboard on the profile's first control in Tab order.
    void focusFirstControl();
    void placeComposer();
    void presentSchedule();
    QWidget* taskCard(const PlazaSupportTask& task);
    QWidget* header();
    QWidget* tabBar();
    QWidget* overview();
    QWidget* detailsColumn();
    QWidget* activityForm();
    QWidget* timeline();
    QWidget* updates();
    QWidget* files();
    QWidget* quotes();
    void addFile();
    void addChosenFile(const QString& path);
    void saveFile(const PlazaRIR360Profile::File& file);
    void rename();

    PlazaCustomerProfileModel* m_model;
    PlazaFileDialogs* m_files;
    PlazaClipboard* m_clipboard;
    std::function<void()> m_close;
    bool m_started = false;
    bool m_editingName = false;
    QString m_nameDraft;
    QVBoxLayout* m_column;
    QPointer<NativeEmailComposer> m_composer;
    QString m_composerKey;
    QPointer<ProfileScheduleSheet> m_schedule;
};
