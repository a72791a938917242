// The record sheet: a customer record opened over the current screen. It shows the customer
// profile first and can switch to the full client record under a bar with a way back and a
// "Close" button. Changes made in the sheet are reported to whoever opened the record:
// recordChanged(id) here and PlazaNavigation::recordChanged(id) for the opening screen.
#pragma once

#include "screenkit/record_sheet_model.h"

#include <QDialog>
#include <QPointer>
#include <QCoroTask>
#include <functional>
#include <optional>

class PlazaAPI;
class QLabel;
class QStackedWidget;

// The sheet window. The workspace shows one while PlazaNavigation::openRecord is set, and
// dismissing it clears the open record.
class NativeRecordSheet : public QDialog {
    Q_OBJECT
public:
    // The pages the sheet hosts (registered with the screens); a missing one, or a sheet
    // without an API client, shows a placeholder page.
    struct Pages {
        PlazaRecordPageBuilder profile;
        PlazaRecordPageBuilder clientRecord;
        // Desktop seams for the pages (value-initialised to none when not given).
        PlazaFileDialogs* files;
        PlazaClipboard* clipboard;
    };

    NativeRecordSheet(PlazaAPI& api, PlazaOpenRecord record, PlazaNavigation& navigation,
                      std::function<void()> signedOut, Pages pages = {}, QWidget* parent = nullptr);
    // For hosts that supply their own meta fetch (tests, previews).
    NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record, PlazaNavigation& navigation,
                      std::function<void()> signedOut, QWidget* parent = nullptr);

    PlazaRecordSheetModel& model() { return *m_model; }
    // The full record's page: built when a client's full record is opened and kept while that
    // client shows (a meta that arrives later is handed to the page, which keeps its state).
    QWidget* fullRecordPage() const { return m_fullBody; }

signals:
    // Forwarded from the model: the record (or a sibling) changed in the sheet.
    void recordChanged(const QString& id);

protected:
    void done(int result) override;

private:
    NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record, PlazaNavigation& navigation,
                      std::function<void()> signedOut, PlazaAPI* api, Pages pages, QWidget* parent);
    QWidget* buildPage(const PlazaRecordPageBuilder& builder);
    void build();
    void showState();

    PlazaNavigation& m_navigation;
    PlazaAPI* m_api = nullptr;
    Pages m_pages;
    PlazaRecordSheetModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_profilePage = nullptr;
    QWidget* m_fullPage = nullptr;
    QLabel* m_fullName = nullptr;
    QWidget* m_fullBody = nullptr;
    QString m_fullClientID;
    bool m_closing = false;
};
