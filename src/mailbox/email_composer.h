// The customer e-mail composer: one e-mail to a client through the connected mailbox, in a
// small floating panel the customer profile hosts. One draft per signed-in user and client is
// kept in the preferences (saved 0.7 s after the last change), checked before every send,
// queued by the service under an idempotency key, and can be taken back while it waits.
#pragma once

#include "customer_record/customer_record.h"
#include "mailbox/mailbox_model.h"
#include "mailbox/mail_send_hold.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaFileDialogs;
class PlazaLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class PlazaEmailComposerModel : public QObject {
    Q_OBJECT
public:
    struct Context {
        QString draftKey;  // preferences key: "profile.emailDraft.<user id>.<client key>"
        QList<QString> to;
        QString subject;
        std::optional<QString> association;  // the client's name
    };
    static constexpr int subjectLimit = 400;
    static constexpr int bodyLimit = 200000;
    static constexpr int autosaveMs = 700;

    PlazaEmailComposerModel(PlazaAPI& api, Context context, std::function<void()> signedOut,
                            PlazaFileDialogs* files = nullptr, QObject* parent = nullptr);

    // The preferences key of a user's draft for a client.
    static QString draftKey(const QString& userID, const QString& clientKey);

    const Context& context() const { return m_context; }
    const PlazaCustomerRecord::Draft& draft() const { return m_draft; }
    const QList<PlazaMailAccount>& accounts() const { return m_accounts; }
    bool sendingOn() const { return m_sendingOn; }
    const QList<PlazaMailDraftFile>& files() const { return m_files; }
    bool expanded() const { return m_expanded; }
    bool saved() const { return m_saved; }
    const QString& key() const { return m_key; }
    const std::optional<PlazaMailQueued>& queued() const { return m_queued; }
    const QList<QString>& queuedRecipients() const { return m_queuedRecipients; }
    bool sending() const { return m_sending; }
    bool undoing() const { return m_undoing; }
    bool ready() const { return m_ready; }
    const QString& error() const { return m_error; }

    // Why the draft cannot be sent now; none when it can.
    std::optional<QString> problem() const;
    // The addresses the To field gives (what is sent).
    QList<QString> recipients() const;
    // The mailbox the message goes out from: "name <address>", or "Your Plaza mailbox".
    QString fromLine() const;

    QCoro::Task<void> start();
    void setTo(const QString& text);
    void setSubject(const QString& text);
    void setBody(const QString& text);
    void setExpanded(bool expanded);
    void insertToday(const QDate& today = QDate::currentDate());
    void insertName();
    void insertAssociation();
    void store();
    void discard();
    void pickFiles(QWidget* dialogParent = nullptr);
    void attachPaths(const QStringList& paths);
    void removeFile(const QUuid& id);
    QCoro::Task<void> send();
    QCoro::Task<void> undo(PlazaMailQueued queued);
    // Reads Sent, which tells about this draft's send whose answer was lost (its timer does so
    // once the queue has had its time, and a changed message refused under the hold does so at
    // once); a read begun before a send failed tells nothing of it.
    QCoro::Task<void> checkHold();
    bool checking() const { return m_checking; }
    // How long after an unclear send a read of the mailbox can show that it did not go out
    // (tests shorten it, with a sandbox that sends at once).
    void setSendSettle(int ms) { m_sendSettleMs = ms; }

signals:
    void changed();        // anything but the text fields
    void fieldsChanged();  // the text fields
    void savedChanged();   // whether the draft is stored

private:
    void draftChanged();
    plaza::mailbox::OutgoingMail outgoing() const;
    QString holdKey() const;
    void scheduleCheck(bool again = false);
    // What a read told about this draft's held send.
    void applyReading(const PlazaWriteReading& reading);

    PlazaAPI& m_api;
    Context m_context;
    std::function<void()> m_signedOut;
    PlazaFileDialogs* m_dialogs;
    PlazaCustomerRecord::Draft m_draft;
    QList<PlazaMailAccount> m_accounts;
    std::optional<QString> m_mailbox;  // the status's address
    bool m_sendingOn = false;
    QList<PlazaMailDraftFile> m_files;
    bool m_expanded = false;
    bool m_saved = false;
    QString m_key;
    std::optional<PlazaMailQueued> m_queued;
    QList<QString> m_queuedRecipients;
    bool m_sending = false;
    bool m_undoing = false;
    bool m_ready = false;
    QString m_error;
    QTimer m_autosave;
    QByteArray m_sentWith;  // what the key was last sent with
    std::optional<QStringList> m_sendBefore;  // Sent's threads before anything was sent from here
    QString m_undoUnclear;  // the send id whose last undo had no clear answer
    QTimer m_checkTimer;    // the next read of a held send
    bool m_checking = false;
    int m_sendSettleMs = int(plaza::mailbox::kSendQueueSettleMs);
};

// The panel: header, From/To/Subject rows, body, attachments, the error line and the toolbar,
// or the queued view with "Undo send" and "Done".
class NativeEmailComposer : public QWidget {
    Q_OBJECT
public:
    NativeEmailComposer(PlazaAPI& api, PlazaEmailComposerModel::Context context, std::function<void()> signedOut,
                        std::function<void()> close, PlazaFileDialogs* files = nullptr, QWidget* parent = nullptr);
    PlazaEmailComposerModel& model() { return *m_model; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void updateFields();

    PlazaEmailComposerModel* m_model;
    std::function<void()> m_close;
    bool m_started = false;
    QVBoxLayout* m_layout;
    QWidget* m_send = nullptr;
    QWidget* m_savedBadge = nullptr;
    QWidget* m_discard = nullptr;
    QPointer<QLineEdit> m_to;
    QPointer<QLineEdit> m_subject;
    QPointer<QPlainTextEdit> m_body;
};
