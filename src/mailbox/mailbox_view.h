// The Email screen: the folder rail, the message column with the thread list, the reader with
// its toolbar, message cards, pictures, attachments, agent draft card and ask pill, and the
// composer (a card over the bottom trailing corner, or a larger sheet). It draws the model
// and forwards every user action to it; it keeps no page state of its own.
#pragma once

#include "mailbox/mailbox_model.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace plaza::ui {
class FocusKeeper;
}

class PlazaMailIconButton;
class PlazaMailThreadRow;
class PlazaLabel;
class PlazaSpinner;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class PlazaButton;

class NativeMailView : public QWidget {
    Q_OBJECT
public:
    NativeMailView(PlazaAPI& api, PlazaMailboxModel::Services services, std::function<void()> signedOut,
                   QWidget* parent = nullptr);
    ~NativeMailView() override;

    PlazaMailboxModel& model() { return *m_model; }
    // Whether the list and the reader show side by side at the current width.
    bool isWide() const;
    static int listWidth(int screenWidth);

    // For tests: the parts as they are drawn now.
    QList<PlazaMailThreadRow*> rows() const;
    QWidget* readerContent() const { return m_readerContent; }
    QWidget* composerCard() const { return m_card; }
    QWidget* column() const { return m_column; }
    QWidget* readerPane() const { return m_reader; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRail();
    void buildColumn();
    void updateRail();
    void updateHeader();
    void rebuildList();
    void updateSelection();
    void rebuildReader();
    void rebuildComposer();
    void updateComposerFields();
    void updateAsk();
    void showPendingLink();
    void placePanes();
    void placeCard();
    QWidget* buildMessageCard(const PlazaMailMessage& message, const PlazaMailThread& thread);
    QWidget* buildToolbar(const PlazaMailThread& thread);
    QWidget* buildDraftCard(const PlazaMailReplyDraft& draft, const PlazaMailThread& thread);
    QWidget* buildAskPill(const PlazaMailThread& thread);
    QWidget* buildComposerForm(bool sheet);
    void openSheet();
    void styleSwitch();
    // The page takes the keyboard when shown, unless something on it has it already.
    void focusPage();
    // The selected row, else the list, else the column's first control; false without a list.
    bool focusList();
    void focusNewComposition(QWidget* root);
    // After the composer changed form under the keyboard: Done of the queued panel, else the
    // message; false when neither shows.
    bool focusComposerStep(QWidget* root);

    PlazaMailboxModel* m_model;
    bool m_started = false;

    QWidget* m_rail = nullptr;
    QList<PlazaMailIconButton*> m_folderButtons;
    PlazaMailIconButton* m_gmailButton = nullptr;

    QWidget* m_column = nullptr;
    QToolButton* m_switch = nullptr;
    PlazaSpinner* m_spinner = nullptr;
    PlazaMailIconButton* m_searchToggle = nullptr;
    PlazaMailIconButton* m_newButton = nullptr;
    PlazaMailIconButton* m_refreshButton = nullptr;
    PlazaLabel* m_summary = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QWidget* m_errorHolder = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QList<PlazaMailThreadRow*> m_rows;

    QWidget* m_divider = nullptr;
    QWidget* m_reader = nullptr;
    QVBoxLayout* m_readerLayout = nullptr;
    QWidget* m_readerContent = nullptr;
    QScrollArea* m_readerScroll = nullptr;
    QString m_readerThreadID;
    QWidget* m_askHolder = nullptr;
    // Keeps the keyboard at the ask pill while a question runs (its field is disabled then).
    std::unique_ptr<plaza::ui::FocusKeeper> m_askKeeper;
    bool m_askKeeping = false;

    QWidget* m_card = nullptr;
    QPointer<QDialog> m_sheet;
    QList<QPointer<QWidget>> m_sendButtons;
    QList<QPointer<PlazaLabel>> m_titleLabels;
    QList<QPointer<QLineEdit>> m_recipientFields;
    QList<QPointer<QLineEdit>> m_subjectFields;
    QList<QPointer<QPlainTextEdit>> m_bodyFields;
    bool m_syncing = false;
    QString m_shownListError;
    QPointer<QWidget> m_pageFocusStandIn;
    quint64 m_builtComposition = ~quint64(0);
    bool m_composerDrafts = false;
};
