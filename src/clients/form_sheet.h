// The frame of every edit sheet of the client record: a title and subtitle, the sheet's fields,
// the failure of the last save, Cancel and the save button. It runs the save: busy while it
// runs, closes on success, closes and signs out on a lost session, otherwise keeps the sheet
// open with the failure's text. While the write its last save sent is held (its answer lost),
// Save waits and the sheet shows what to check.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <functional>

class PlazaButton;
class PlazaErrorBanner;
class PlazaLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class PlazaFormSheet : public QDialog {
    Q_OBJECT
public:
    PlazaFormSheet(const QString& title, const QString& subtitle, const QString& saveTitle, QWidget* parent = nullptr);

    // Whether the input may be saved; asked again on every change of a field made here.
    void setCanSave(std::function<bool()> canSave);
    void setSave(std::function<QCoro::Task<void>()> save);
    void setSignedOut(std::function<void()> signedOut);
    // What this sheet's last save may already have done while its answer was lost (the hold's
    // notice; empty when nothing is held): Save waits, and the notice shows in the banner.
    void setHeld(std::function<QString()> held);

    // Field builders: a caption, then the field; each edit re-checks the save rule.
    PlazaLabel* addLabel(const QString& text);
    QLineEdit* addLineEdit(const QString& label, const QString& text, const QString& placeholder);
    QPlainTextEdit* addTextEdit(const QString& label, const QString& text, int height);
    void addWidget(QWidget* widget);
    // The problem line under the fields (warning colour); empty hides it.
    void setProblem(const QString& problem);
    QVBoxLayout* fieldLayout() const { return m_fields; }

    bool busy() const { return m_busy; }
    // The banner's text: the held write's notice, else the last save's failure.
    QString error() const;
    PlazaButton* saveButton() const { return m_saveButton; }
    // Re-checks the save rule (the sheets call it after their own edits).
    void refresh();
    // Runs the save as the save button does.
    QCoro::Task<void> run();
    // Escape and Cancel do nothing while a save runs.
    void reject() override;

signals:
    void edited();

private:
    QVBoxLayout* m_fields = nullptr;
    PlazaLabel* m_problem = nullptr;
    PlazaErrorBanner* m_banner = nullptr;
    PlazaButton* m_cancel = nullptr;
    PlazaButton* m_saveButton = nullptr;
    QString m_saveTitle;
    std::function<bool()> m_canSave;
    std::function<QCoro::Task<void>()> m_save;
    std::function<void()> m_signedOut;
    std::function<QString()> m_held;
    bool m_busy = false;
    QString m_error;
    QString m_bannerText;
};
