// The owner's Books and Payroll desk: tab bar, header, error banner and the open tab's content
// (the Books page, or the Payroll pane handed in), with one presenter for the desk's sheets and
// one for its confirmations. It reads its model and forwards actions; it holds no page state.
// Usable as a page or inside a sheet.
#pragma once

#include "books/owner_desk_model.h"

#include <QPointer>
#include <QWidget>

class NativeBooksList;
class NativeOwnerPage;
class PlazaButton;
class PlazaErrorBanner;
class PlazaFileDialogs;
class PlazaIconTab;
class PlazaInlineProgress;
class PlazaLabel;
class PlazaPendingState;
class QDialog;
class QStackedWidget;

class NativeOwnerView : public QWidget {
    Q_OBJECT
public:
    // Takes the model (reparented to the view). `payroll` builds the Payroll tab's content
    // (none: an empty state); `files` chooses the bank statement file.
    NativeOwnerView(NativeOwnerModel* model, NativeOwnerPayrollPane payroll, PlazaFileDialogs* files,
                    QWidget* parent = nullptr);
    ~NativeOwnerView() override;

    NativeOwnerModel* model() const { return m_model; }
    // The open sheet and confirmation (for tests), or none.
    QDialog* sheet() const;
    QDialog* confirmation() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void present();
    void chooseBankFile();

    NativeOwnerModel* m_model;
    NativeOwnerPayrollPane m_payrollPane;
    PlazaFileDialogs* m_files;
    PlazaIconTab* m_booksTab;
    PlazaIconTab* m_payrollTab;
    PlazaLabel* m_title;
    PlazaInlineProgress* m_progress;
    PlazaButton* m_setName;
    PlazaButton* m_newBill;
    PlazaButton* m_newInvoice;
    PlazaButton* m_refresh;
    PlazaErrorBanner* m_error;
    QStackedWidget* m_content;
    PlazaPendingState* m_pending;
    NativeOwnerPage* m_books;
    QWidget* m_payroll = nullptr;
    QWidget* m_noAccess;
    QPointer<QDialog> m_sheet;
    QString m_sheetKey;
    QPointer<QDialog> m_confirmation;
    QString m_confirmationKey;
    bool m_presenting = false;
    QString m_shownTab;  // the tab chosen at the last refresh
};
