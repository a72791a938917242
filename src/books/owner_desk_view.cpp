/*
 * Draws the desk from its model and passes clicks back to it. Each changed signal runs refresh at
 * once, which sets visibility, enabled state and the current page of the stack, and queues present
 * for the next event-loop turn, which opens and closes dialogs to match the model's presenting
 * fields. Focus is held when a write begins and given back after it ends, once the widgets are
 * redrawn. One dialog at a time is tracked, and a new one opens only while the view is visible and
 * no other is tracked.
 */
#include "books/owner_desk_view.h"

#include "books/owner_desk_page.h"
#include "books/owner_desk_sheets.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/headers.h"
#include "design/painted_parts.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "platform/desktop_seams.h"

#include <utility>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace plaza::ui;


NativeOwnerView::NativeOwnerView(NativeOwnerModel* model, NativeOwnerPayrollPane payroll, PlazaFileDialogs* files,
                                 QWidget* parent)
    : QWidget(parent), m_model(model), m_payrollPane(std::move(payroll)), m_files(files), m_focus(this) {
    // As a child of the view, the model is deleted by the QObject base after the destructor body
    // has run, so the dialogs deleted in that body go while the model still exists.
    m_model->setParent(this);
    setAccessibleName(QStringLiteral("Books and Payroll"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* tabs = new PlazaHeaderRow(this, PlazaTokens::background);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(24, 10, 24, 10);
    tabRow->setSpacing(7);
    m_booksTab = new PlazaIconTab(QStringLiteral("Books"), QStringLiteral("books.vertical"), false, tabs);
    m_payrollTab = new PlazaIconTab(QStringLiteral("Payroll"), QStringLiteral("wallet.pass"), false, tabs);
    connect(m_booksTab, &QAbstractButton::clicked, this, [this] { m_model->setTab(QStringLiteral("Books")); });
    connect(m_payrollTab, &QAbstractButton::clicked, this, [this] { m_model->setTab(QStringLiteral("Payroll")); });
    tabRow->addWidget(m_booksTab);
    tabRow->addWidget(m_payrollTab);
    tabRow->addStretch(1);
    root->addWidget(tabs);

    auto* header = new PlazaHeaderRow(this, PlazaTokens::card);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 14, 24, 14);
    headerRow->setSpacing(10);
    m_title = new PlazaLabel(QString(), PlazaTokens::Typeface::pageTitle(), PlazaTokens::foreground, header);
    m_title->setHeading(true);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    m_progress = new PlazaInlineProgress(QStringLiteral("Working\u2026"), header);
    headerRow->addWidget(m_progress);
    const PlazaButtonStyle action{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard};
    m_setName = new PlazaButton(QStringLiteral("Set legal business name"), action, header);
    m_newBill = new PlazaButton(QStringLiteral("New bill"), action, header);
    m_newInvoice = new PlazaButton(QStringLiteral("New invoice"), action, header);
    m_refresh = new PlazaButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                                {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon}, header);
    connect(m_setName, &QPushButton::clicked, this, [this] { m_model->prepareBook(NativeOwnerModel::BookForm::company); });
    connect(m_newBill, &QPushButton::clicked, this, [this] {
        if (m_model->canPrepareDocument()) m_model->prepareBook(NativeOwnerModel::BookForm::bill);
    });
    connect(m_newInvoice, &QPushButton::clicked, this, [this] {
        if (m_model->canPrepareDocument()) m_model->prepareBook(NativeOwnerModel::BookForm::invoice);
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model->reload(); });
    for (auto* b : {m_setName, m_newBill, m_newInvoice, m_refresh}) headerRow->addWidget(b);
    root->addWidget(header);

    // "Try again": a refused statement file asks for a file again; anything else reloads.
    m_error = new PlazaErrorBanner(QString(), [this] {
        // The cause is recognised by comparing texts: a refused file stores the same message in
        // error and bankFileRefusal, so once another failure replaces error the button reloads
        // instead. The empty test keeps two blank strings from counting as a refused file.
        if (!m_model->error.isEmpty() && m_model->error == m_model->bankFileRefusal) chooseBankFile();
        else m_model->reload();
    }, this);
    root->addWidget(m_error);

    m_content = new QStackedWidget(this);
    m_pending = new PlazaPendingState(QStringLiteral("Loading Books\u2026"), QString(),
                                      QStringLiteral("Check your connection, then retry."), [this] { m_model->reload(); },
                                      m_content);
    m_books = new NativeOwnerPage(*m_model, m_content);
    connect(m_books, &NativeOwnerPage::chooseBankFileRequested, this, &NativeOwnerView::chooseBankFile);
    m_noAccess = new PlazaEmptyState(QStringLiteral("Owner access required"), QStringLiteral("lock.shield"),
                                     QStringLiteral("Books and Payroll open only for the business owner."), std::nullopt, {}, m_content);
    m_content->addWidget(m_pending);
    m_content->addWidget(m_books);
    m_content->addWidget(m_noAccess);
    root->addWidget(m_content, 1);

    setTabOrder(m_booksTab, m_payrollTab);
    // The filter sees the arrow keys before the tabs do, so eventFilter can turn them into a
    // choice of tab.
    for (PlazaIconTab* t : {m_booksTab, m_payrollTab}) t->installEventFilter(this);
    // The keyboard handed to the desk as it opens (or as the page before it goes) lands on the
    // chosen tab, never on the one not shown, which would then wear the focus frame. Moving
    // along the tab row from the chosen tab, or a click, still reaches the other.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // focusChanged reports focus moves across the whole application. Past this test `now` is
        // one of the two tabs, which is what the static cast relies on.
        if (now != m_booksTab && now != m_payrollTab) return;
        auto* tab = static_cast<PlazaIconTab*>(now);
        PlazaIconTab* chosen = tab == m_booksTab ? m_payrollTab : m_booksTab;
        // Focus stays where it landed if this tab is the chosen one, if it came from the chosen
        // tab (a move along the row), or if the chosen tab is unselected or hidden and so can't
        // take it.
        if (tab->isSelected() || old == chosen || !chosen->isSelected() || !chosen->isVisible()) return;
        // A mouse button still down means a click brought the focus, and that click is about to
        // choose this tab.
        if (QApplication::mouseButtons() != Qt::NoButton) return;
        // Queued, so the focus moves after Qt has finished the change being reported. Either tab
        // may be gone or the choice may have changed by then, hence the guarded pointers and the
        // second round of tests.
        QMetaObject::invokeMethod(this, [tab = QPointer<PlazaIconTab>(tab), chosen = QPointer<PlazaIconTab>(chosen)] {
            if (tab && chosen && tab->hasFocus() && !tab->isSelected() && chosen->isSelected() && chosen->isVisible())
                chosen->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    });
    connect(m_model, &NativeOwnerModel::changed, this, [this] {
        refresh();
        // Presenting from a change signal may be inside a dialog's own button handler.
        QTimer::singleShot(0, this, &NativeOwnerView::present);
    });
    // The first drawing needs its own call because no change signal has arrived yet. Dialogs wait
    // for a signal, as only that path queues present.
    refresh();
}

// The sheet is opened on the surrounding window rather than on this view, so it would outlive the
// view if it weren't deleted here. The guarded pointers are null for a dialog already destroyed,
// which prevents a second delete.
NativeOwnerView::~NativeOwnerView() {
    if (m_sheet) delete m_sheet.data();
    if (m_confirmation) delete m_confirmation.data();
}

bool NativeOwnerView::eventFilter(QObject* watched, QEvent* event) {
    // Left and Right on a tab choose the other one.
    if ((watched == m_booksTab || watched == m_payrollTab) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With two tabs, both arrows mean "the other one". The key is consumed even when that tab
        // is hidden, so it doesn't go on to the button's own arrow handling.
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            PlazaIconTab* other = watched == m_booksTab ? m_payrollTab : m_booksTab;
            if (other->isVisible()) {
                m_model->setTab(other == m_booksTab ? QStringLiteral("Books") : QStringLiteral("Payroll"));
                other->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QDialog* NativeOwnerView::sheet() const { return m_sheet; }
QDialog* NativeOwnerView::confirmation() const { return m_confirmation; }

// A widget can be shown many times, and start is called on each of them, not just the first.
void NativeOwnerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->start();
}

void NativeOwnerView::refresh() {
    NativeOwnerModel& m = *m_model;
    // The keyboard stays where the owner worked across a write (a button the write greys, a
    // list it rebuilds): held when the write starts, given back once the desk is redrawn.
    if (m.writing() != m_wasWriting) {
        // Only a change of the writing state acts. Several change signals during one write
        // therefore hold the focus once, and later ones don't overwrite the held place with
        // wherever focus has drifted.
        m_wasWriting = m.writing();
        if (m_wasWriting) {
            m_focus.hold();
        } else {
            // The rest of this refresh must run first: it enables buttons and redraws the page,
            // and a widget that is still disabled can't take the focus.
            QTimer::singleShot(0, this, [this] {
                // Another write may have begun before this timer fired. Its own end brings the
                // focus back.
                if (m_model->writing()) return;
                // The calls below go from general to specific, and the later one wins: the held
                // place first, then where the page wants the keyboard, then the row just posted.
                // The exchange empties lastPosted, so a row is given the focus once.
                m_focus.restore(m_content->currentWidget());
                m_books->placeKeyboard();  // where the write's outcome moved it (rows imported)
                // A document posted from a form: its new row has the keyboard.
                if (const auto posted = std::exchange(m_model->lastPosted, std::nullopt))
                    m_books->focusRow(posted->form == NativeOwnerModel::BookForm::bill ? QStringLiteral("Open bills")
                                                                                       : QStringLiteral("Customer invoices"),
                                      posted->id);
            });
        }
    }
    // Both stay false when the current tab isn't open to this user, which leads to the no-access
    // page at the end, even if the other tab could be opened.
    const bool books = m.tab == QLatin1String("Books") && m.canOpenBooks();
    const bool payroll = m.tab == QLatin1String("Payroll") && m.canOpenPayroll();
    m_booksTab->setVisible(m.canOpenBooks());
    m_payrollTab->setVisible(m.canOpenPayroll());
    m_booksTab->setSelected(m.tab == QLatin1String("Books"));
    m_payrollTab->setSelected(m.tab == QLatin1String("Payroll"));
    // Only the chosen tab is a Tab stop (the arrows move between the two): a tab that lost the
    // choice never keeps the focus frame.
    for (PlazaIconTab* t : {m_booksTab, m_payrollTab}) {
        const bool chosen = t->isSelected();
        t->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
        // Changing the focus policy doesn't take focus away from a widget that already has it, so
        // it is moved by hand.
        if (!chosen && t->hasFocus()) {
            PlazaIconTab* other = t == m_booksTab ? m_payrollTab : m_booksTab;
            if (other->isVisible()) other->setFocus(Qt::OtherFocusReason);
        }
    }
    m_title->setText(m.tab);
    m_progress->setVisible(m.busy());
    // Before the first load there is no company to test, so the desk counts as named: the bill and
    // invoice buttons are visible and canPrepareDocument decides whether they are enabled.
    const bool unnamed = m.books && m.books->company.isEmpty();
    m_setName->setVisible(books && unnamed);
    m_newBill->setVisible(books && !unnamed);
    m_newInvoice->setVisible(books && !unnamed);
    m_newBill->setEnabled(m.canPrepareDocument());
    m_newInvoice->setEnabled(m.canPrepareDocument());
    m_refresh->setEnabled(!m.busy());
    // Qt can render a tool tip as rich text, so markup characters are escaped. The accessible name
    // is plain text and goes out as it is.
    m_refresh->setToolTip((QStringLiteral("Refresh ") + m.tab).toHtmlEscaped());
    m_refresh->setAccessibleName(QStringLiteral("Refresh ") + m.tab);
    m_error->setVisible(!m.error.isEmpty());
    m_error->setMessage(m.error);
    if (books) {
        if (m.books) {
            m_content->setCurrentWidget(m_books);
            m_books->refresh();
        } else {
            // During a load the message is blanked, so a retry doesn't show the previous failure
            // while it runs.
            m_pending->setError(m.loading() ? QString() : m.error);
            m_content->setCurrentWidget(m_pending);
        }
    } else if (payroll) {
        if (!m_payroll) {
            // The pane is built the first time Payroll is displayed and then kept, so later visits
            // find it as it was left. A missing factory and one that returns null both end in the
            // empty state.
            m_payroll = m_payrollPane ? m_payrollPane(m, m_content) : nullptr;
            if (!m_payroll)
                m_payroll = new PlazaEmptyState(QStringLiteral("Payroll"), QStringLiteral("wallet.pass"),
                                                QStringLiteral("Payroll is not available in this build."), std::nullopt, {}, m_content);
            m_content->addWidget(m_payroll);
        }
        m_content->setCurrentWidget(m_payroll);
    } else {
        m_content->setCurrentWidget(m_noAccess);
    }
}

// Closing comes before opening, so a change that clears one field and sets another swaps the
// dialogs in a single pass.
void NativeOwnerView::present() {
    if (m_presenting) return;
    m_presenting = true;
    NativeOwnerModel& m = *m_model;
    // A sheet or confirmation whose field cleared closes.
    if (m_sheet && !NativeOwnerSheets::stillPresented(m, m_sheetKey)) {
        // The pointer is cleared before hiding because the finished handler compares it with its
        // own sheet; a sheet closed here then dismisses nothing. Deletion is deferred since the
        // dialog may still have a handler on the stack.
        QDialog* d = m_sheet;
        m_sheet = nullptr;
        d->hide();
        d->deleteLater();
    }
    // A load that replaced the record the open confirmation names: it closes, says so and acts
    // on nothing.
    if (m_confirmation && NativeOwnerSheets::confirmationPending(m, m_confirmationKey)) {
        const QString stale = NativeOwnerSheets::staleConfirmation(m, m_confirmationKey);
        if (!stale.isEmpty()) {
            // The pending field is cleared before the message is set and announced, so the block
            // below closes the dialog in this same pass.
            NativeOwnerSheets::dismissConfirmation(m, m_confirmationKey);
            m.error = stale;
            m.notify();
        }
    }
    if (m_confirmation && !NativeOwnerSheets::confirmationPending(m, m_confirmationKey)) {
        QDialog* d = m_confirmation;
        m_confirmation = nullptr;
        d->hide();
        d->deleteLater();
    }
    // A hidden view opens nothing and leaves the fields set for a later call. Confirmations are
    // tried before sheets, so if both kinds of field are set the sheet waits.
    if (!m_sheet && !m_confirmation && isVisible()) {
        QString key;
        if (QDialog* d = NativeOwnerSheets::confirm(m, this, &key)) {
            // The dialog's own handlers clear the pending field (and start the write).
            m_confirmation = d;
            m_confirmationKey = key;
        } else if (QDialog* s = NativeOwnerSheets::open(m, window(), &key)) {
            m_sheet = s;
            m_sheetKey = key;
            // finished arrives however the sheet ends. If an action has already cleared the field
            // there is nothing to dismiss; if it is still set, the user closed the sheet, and
            // clearing it keeps the next pass from opening it again.
            connect(s, &QDialog::finished, this, [this, s] {
                if (m_sheet == s && NativeOwnerSheets::stillPresented(*m_model, m_sheetKey))
                    NativeOwnerSheets::dismiss(*m_model, m_sheetKey);
            });
            s->open();
        }
    }
    m_presenting = false;
}

void NativeOwnerView::chooseBankFile() {
    // Without a file chooser the request does nothing.
    if (!m_files) return;
    // Cancelled: nothing changes.
    PlazaFileDialogs::chooseFilesThen(*m_files, this, QStringLiteral("Choose bank statement"),
                                      QStringLiteral("CSV or text (*.csv *.txt)"), false,
                                      [this](const QStringList& chosen) { m_model->run(m_model->chooseBankFile(chosen.first())); });
}
