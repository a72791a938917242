/*
 * Draws one client's record as a scrolling column of cards and turns presses into calls on the
 * record model, which does the loading and saving. Data comes back through the model's signals: a
 * general change redraws the cards, an activity change refills the activity list alone, and a
 * sheet or confirmation set on the model opens as a dialog. The cards are thrown away and rebuilt
 * from the model, so what must outlast a redraw (typed deal values, open sheet, focus, scroll
 * offset) is kept in the model or carried over by the rebuild. The first load starts when the page
 * is first shown.
 */
#include "clients/client_record_view.h"

#include "api/plaza_api.h"
#include "clients/client_sheets.h"
#include "clients/client_widgets.h"
#include "clients/form_sheet.h"
#include "customer_record/customer_record.h"
#include "clients/proposals/proposal_builder_view.h"
#include "design/components.h"
#include "design/dialogs.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"
#include "design/time_text.h"
#include "platform/desktop_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PlazaClientRecord;
using plaza::clients::callout;
using plaza::clients::caption;
using plaza::clients::text;

namespace {

// The one place the small size is set; callers choose just the variant, and with no argument they
// get the outline one.
PlazaButtonStyle small(PlazaButtonStyle::Variant v = PlazaButtonStyle::Variant::outline) {
    return PlazaButtonStyle{v, PlazaButtonStyle::Size::small};
}

// Auto-default is switched off because in a dialog Qt lets Return press an auto-default push
// button; Return typed in a deal field must not set off some card's button.
PlazaButton* smallButton(const QString& title, QWidget* parent,
                         PlazaButtonStyle::Variant v = PlazaButtonStyle::Variant::outline) {
    auto* b = new PlazaButton(title, small(v), parent);
    b->setAutoDefault(false);
    return b;
}

// The layout is made without a parent: it gets its owner when it is added to another layout or
// handed to wrap(). One that ends up in neither must be deleted by its maker, as eventRow() does.
// The margins are zeroed since a layout set on a widget would otherwise take the style's own.
QHBoxLayout* row(int spacing = 8) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

// A menu button in the small outline style.
QToolButton* menuButton(const QString& title, const QString& accessibleName, QWidget* parent) {
    // InstantPopup makes a plain click open the menu, so the button has no click action of its
    // own. The menu is the button's child and goes away with it on a redraw; callers fill it
    // through menu().
    auto* b = new QToolButton(parent);
    b->setText(title);
    b->setAccessibleName(accessibleName);
    b->setToolTip(plaza::ui::plainToolTip(accessibleName));
    b->setPopupMode(QToolButton::InstantPopup);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setMenu(new QMenu(b));
    plaza::clients::styleField(b);
    return b;
}

// Gives a bare layout a widget to live in, for rows that go into the column as a widget. The
// widget takes ownership of the layout.
QWidget* wrap(QLayout* layout, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

}  // namespace

// The model is the view's child, so it lives as long as the view and the view's own slots may use
// m_model without a check. The file dialogs and the clipboard are borrowed pointers; attach() and
// saveFile() test for a null file dialog pointer before use.
NativeClientDetailView::NativeClientDetailView(PlazaAPI& api, PlazaClientRecordModel::Inputs inputs,
                                               PlazaFileDialogs* files, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_model(new PlazaClientRecordModel(api, std::move(inputs), this)), m_files(files),
      m_clipboard(clipboard) {
    setObjectName(QStringLiteral("NativeClientDetailView"));
    setAccessibleName(QStringLiteral("Client record"));
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    // The stack shows one of two pages: m_stateHost while there is no profile (loading or failed),
    // m_scroll once there is one. rebuild() picks between them.
    m_stack = new QStackedLayout(this);

    m_stateHost = new QWidget(this);
    // This layout isn't kept in a member; rebuild() gets it back from m_stateHost->layout() and
    // casts it to QVBoxLayout, so the type here and the cast there must stay the same.
    new QVBoxLayout(m_stateHost);
    m_stack->addWidget(m_stateHost);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(m_scroll);
    auto* content = new QWidget(m_scroll);
    PlazaShellPaint::fillBackground(content, PlazaTokens::background);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* columnHost = new QWidget(content);
    // The column fills a narrow window but stops growing at 820, so text lines stay readable on a
    // wide one. The cards are added to m_column, the layout inside this host.
    columnHost->setMaximumWidth(820);
    m_column = new QVBoxLayout(columnHost);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    // Aligned to the top so that a short record isn't centred in a tall window.
    outer->addWidget(columnHost, 1, Qt::AlignTop);
    outer->addStretch(0);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll);

    // The signals are connected before the first rebuild() and before any load, so no change of
    // the model goes unseen. Several changes in a row are cheap: rebuild() compares what it drew
    // last and does nothing costly when that is unchanged.
    connect(m_model, &PlazaClientRecordModel::changed, this, &NativeClientDetailView::rebuild);
    connect(m_model, &PlazaClientRecordModel::timelineChanged, this, &NativeClientDetailView::rebuildTimeline);
    connect(m_model, &PlazaClientRecordModel::sheetChanged, this, &NativeClientDetailView::presentSheet);
    connect(m_model, &PlazaClientRecordModel::confirmChanged, this, &NativeClientDetailView::presentConfirm);
    // A held-back write pressed again: its notice comes into view, with the keyboard on its "I
    // checked" (or its "Check again").
    connect(m_model, &PlazaClientRecordModel::unclearRefused, this, [this](const QString& key) {
        // unclearRow() puts the same holdKey property on the message and on its button. The loop
        // tells them apart by type: a QAbstractButton is the button to focus, anything else is the
        // message. With no notice drawn for the key both stay null and nothing moves.
        QWidget* notice = nullptr;
        QWidget* checked = nullptr;
        for (QWidget* w : m_scroll->widget()->findChildren<QWidget*>())
            if (w->property("holdKey").toString() == key) (qobject_cast<QAbstractButton*>(w) ? checked : notice) = w;
        if (QWidget* shown = checked ? checked : notice) m_scroll->ensureWidgetVisible(shown);
        // "Check again" is drawn disabled during a save; a disabled widget can't take the
        // keyboard, so in that case the notice is just scrolled into view.
        if (checked && checked->isEnabled()) checked->setFocus(Qt::OtherFocusReason);
    });
    // The model has neither profile nor error yet, so this first call draws the loading state that
    // stays until the load answers.
    rebuild();
}

// Qt sends a show event each time the page is shown again, so m_started limits the automatic load
// to the first one. Later loads come from Refresh, Retry or "Check again".
void NativeClientDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    PlazaClientRecordModel::start(m_model->load());
}

// Redraws the whole page from the model, or just refreshes the deal buttons when nothing drawn has
// changed. A full redraw destroys every control, so it first notes the focused control and the
// scroll offset, builds the cards, and then puts both back from the event loop.
void NativeClientDetailView::rebuild() {
    // This snapshot decides whether to redraw: page state that a card reads outside the profile
    // has to be in it, or the card goes stale. The revision stands in for the whole profile. The
    // deal form is left out on purpose: typing changes it at each key, and a redraw would destroy
    // the field being typed in.
    const Built now{m_model->revision(), m_model->loadError(), m_model->actionError(), m_model->saving(),
                    m_model->uncertainTask(), m_model->held(), m_model->writeNotice(), m_model->meta()};
    // A keystroke in the deal card ends here: the snapshot is equal, the fields stay as they are,
    // and Save, Revert and the problem text follow the new form.
    if (m_built && *m_built == now) {
        updateDealControls();
        return;
    }
    // Stored before the early return below, so the loading and error states are also drawn once
    // per change and not on each signal.
    m_built = now;
    const auto& profile = m_model->profile();
    if (!profile) {
        auto* col = static_cast<QVBoxLayout*>(m_stateHost->layout());
        plaza::clients::clear(col);
        if (!m_model->loadError().isEmpty()) {
            col->addStretch(1);
            // Shared by the banner and the empty state. The model is held through a QPointer
            // because the callback is kept by widgets and may be called at a later time; a model
            // that is gone makes it do nothing.
            auto retry = [m = QPointer<PlazaClientRecordModel>(m_model)] {
                if (m) PlazaClientRecordModel::start(m->load());
            };
            col->addWidget(new PlazaErrorBanner(m_model->loadError(), retry, m_stateHost));
            auto* empty = new PlazaEmptyState(QStringLiteral("This client could not be loaded"), QStringLiteral("building.2"),
                                              QStringLiteral("Check your connection or your access to this record, then retry."),
                                              QStringLiteral("Retry"), retry, m_stateHost);
            col->addWidget(empty);
            col->addStretch(1);
        } else {
            col->addWidget(new PlazaLoadingState(QStringLiteral("Loading client…"), m_stateHost));
        }
        m_stack->setCurrentWidget(m_stateHost);
        return;
    }
    // Keep the reading position and the keyboard focus across a redraw.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // Names a control by what survives a redraw, as the widget itself does not: class, object
    // name, accessible name and button text. The Remove button of a file gives "Remove
    // contract.pdf" as accessible name and "Remove" as text, which tells it from the other Remove
    // buttons. The separator 0x1F is a control character, so neighbouring parts can't run together
    // into the same key.
    auto keyOf = [](const QWidget* w) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        return QStringList{QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->accessibleName(),
                           button ? button->text() : QString()}
            .join(QChar(0x1F));
    };
    // Stays empty when the keyboard is outside the page, for example in another part of the
    // window; restoreFocus() then leaves the focus where it is.
    QString focusKey;
    if (QWidget* focused = window()->focusWidget(); focused && m_scroll->isAncestorOf(focused)) focusKey = keyOf(focused);
    // A write disables the page's controls, and the focused one hands the keyboard to whatever
    // comes next outside the page; when the write ends the keyboard comes back to it.
    const bool saving = m_model->saving();
    // This is the redraw that begins a save. The old controls are still there and enabled, so
    // focusKey still names the one that was pressed; after this redraw it can no longer be found
    // out.
    if (saving && !m_wasSaving) m_focusBeforeSave = focusKey;
    if (!saving && m_wasSaving) {
        // Focus that is on the page by now wins, since the user may have moved there during the
        // save. The remembered control is used only when the page has no focus at all.
        if (focusKey.isEmpty() && !m_focusBeforeSave.isEmpty()) focusKey = m_focusBeforeSave;
        m_focusBeforeSave.clear();
    }
    m_wasSaving = saving;
    // From here until activityCard() runs there is no activity column. The pointer is cleared at
    // once so that rebuildTimeline() sees null and returns, and never touches the layout that went
    // with the old cards.
    plaza::clients::clear(m_column);
    m_timelineColumn = nullptr;
    QWidget* host = m_column->parentWidget();
    const auto& p = *profile;
    // The order of these calls is the order on the page, and also the order in which the Tab key
    // walks through the controls.
    m_column->addWidget(header(p));
    if (!m_model->held().isEmpty()) m_column->addWidget(unclearRow());
    if (!m_model->writeNotice().isEmpty()) m_column->addWidget(writeNoticeRow());
    if (!m_model->actionError().isEmpty()) m_column->addWidget(actionErrorRow());
    // The deal under the header, its Save in sight at the launch size; the suggestions after it.
    m_column->addWidget(dealCard(p));
    // suggestionsCard() dereferences p.suggestions without a check, so this test is its
    // precondition. Viewers who can't edit don't get the card.
    if (p.suggestions && !p.suggestions->isEmpty() && p.record.can_edit) m_column->addWidget(suggestionsCard(p));
    m_column->addWidget(detailsCard(p));
    m_column->addWidget(customFieldsCard(p));
    m_column->addWidget(contactsCard(p));
    m_column->addWidget(tasksCard(p));
    m_column->addWidget(filesCard(p));
    m_column->addWidget(activityCard(p));
    m_column->addStretch(1);
    Q_UNUSED(host);
    m_stack->setCurrentWidget(m_scroll);
    // dealCard() makes its buttons without setting their enabled state or the problem text; this
    // call does it for the new widgets.
    updateDealControls();
    // Done once in the life of the page, and not while it is hidden. If a control on the page
    // already has the keyboard, the flag is still set but the focus isn't moved.
    if (!m_tookFocus && isVisible()) {
        // The page takes the keyboard on its first control once the record shows.
        m_tookFocus = true;
        if (focusKey.isEmpty()) {
            QWidget* content = m_scroll->widget();
            // Qt's focus chain is a ring through the whole window, so the walk ends at content at
            // the latest. Widgets outside the page are skipped by isAncestorOf, and isVisibleTo is
            // used in place of isVisible because the new cards are not on screen yet.
            for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
                if (content->isAncestorOf(w) && w->isVisibleTo(content) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
    // Placed once the new controls are shown (they show from the event loop).
    QMetaObject::invokeMethod(this, [this, focusKey, keyOf] { restoreFocus(focusKey, keyOf); }, Qt::QueuedConnection);
    // Queued as well: until the new cards are laid out the scroll bar's maximum can be too small,
    // and setValue() would cut the old offset down to it. Both calls have the view as context
    // object, so they are dropped if it is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); }, Qt::QueuedConnection);
}

// Finds the control of the new page whose key equals the one noted before the redraw. An empty key
// means there is nothing to restore, and no focus is moved.
void NativeClientDetailView::restoreFocus(const QString& focusKey, const std::function<QString(const QWidget*)>& keyOf) {
    if (!focusKey.isEmpty()) {
        QWidget* content = m_scroll->widget();
        bool placed = false;
        for (QWidget* w : content->findChildren<QWidget*>())
            if (w->isVisibleTo(content) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && keyOf(w) == focusKey) {
                // The first match wins and ends the search, so controls with equal keys are not
                // told apart. A control that is disabled after the redraw doesn't count as a match
                // and leads to the fallback below.
                w->setFocus(Qt::OtherFocusReason);
                placed = true;
                break;
            }
        // The control is held back now (a write that may have happened): the keyboard goes to
        // the notice's "I checked" (or its "Check again" where a read tells).
        QWidget* focusedNow = window()->focusWidget();
        // The fallback applies just when the page has lost the keyboard altogether; a user who has
        // since gone to another control on the page is not pulled away.
        if (!placed && !(focusedNow && m_scroll->isAncestorOf(focusedNow))) {
            // findChild gives the first widget with the name. A hold the user can lift is
            // preferred, then one that waits for a read; without any notice both are null and the
            // focus stays where it is.
            QWidget* checked = content->findChild<QWidget*>(QStringLiteral("unclearChecked"));
            if (!checked) checked = content->findChild<QWidget*>(QStringLiteral("unclearRecheck"));
            if (checked && checked->isEnabled()) checked->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Builds the top card: name, stage menu, action menu, status pills and key facts. The profile
// belongs to the model and is replaced by later loads, so the menu handlers capture copies of the
// values they need and never the reference p.
QWidget* NativeClientDetailView::header(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 12, &col);
    card->setObjectName(QStringLiteral("clientHeader"));
    const auto& c = p.client;
    const bool saving = m_model->saving();

    auto* titleRow = row(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    // The name in the details block goes before the one of the client row; the latter is used when
    // the profile came without details.
    auto* title = text(p.details ? p.details->name : c.name, PlazaTokens::Typeface::pageTitle(), PlazaTokens::foreground,
                       card, true);
    title->setHeading(true);
    names->addWidget(title);
    names->addWidget(text(joinParts({c.board.value_or(QString()), c.group.value_or(QString()), c.city.value_or(QString())}),
                          callout(), PlazaTokens::mutedForeground, card));
    titleRow->addLayout(names, 1);

    QPointer<PlazaClientRecordModel> m(m_model);
    if (p.record.can_edit) {
        auto* stage = menuButton(QStringLiteral("Move stage"), QStringLiteral("Move stage"), card);
        stage->setObjectName(QStringLiteral("moveStage"));
        const bool stageRefused = m_model->refused(PlazaClientRecordModel::Write::stage);
        // Moving the stage needs three things: no save running, no earlier stage change still
        // unclear, and at least one option to move to.
        stage->setEnabled(!saving && !stageRefused && !p.deal.stage_options.isEmpty());
        if (stageRefused) stage->setToolTip(QStringLiteral("Check the stage first: the last change may have been saved."));
        for (const auto& option : p.deal.stage_options) {
            // The action sends option.label to changeStage(); stage_label is shown beside it for
            // the reader but isn't sent.
            const QString label = option.label;
            connect(stage->menu()->addAction(plaza::ui::literalText(option.label + QStringLiteral(" · ") + option.stage_label)), &QAction::triggered,
                    this, [m, label] {
                        if (m) PlazaClientRecordModel::start(m->changeStage(label));
                    });
        }
        titleRow->addWidget(stage, 0, Qt::AlignTop);
    }
    auto* more = menuButton(QStringLiteral("•••"), QStringLiteral("More actions"), card);
    more->setObjectName(QStringLiteral("moreActions"));
    // The whole button is disabled during a save, so the entries of its menu need no saving test
    // of their own.
    more->setEnabled(!saving);
    QMenu* menu = more->menu();
    if (p.record.can_edit) {
        QAction* details = menu->addAction(QStringLiteral("Edit record details…"));
        details->setEnabled(p.details.has_value());
        // The details are copied as they are at this redraw, and the sheet opens with them. The
        // entry is disabled without details, and the handler checks again before it uses them.
        const auto d = p.details;
        connect(details, &QAction::triggered, this, [m, d] {
            if (!m || !d) return;
            // No dialog is opened here. Setting the sheet on the model makes it signal
            // sheetChanged, and presentSheet() then builds the dialog. Every sheet of the page
            // goes this way, so the model knows which one is open.
            ClientSheet s;
            s.kind = ClientSheet::Kind::details;
            s.details = d;
            m->setSheet(s);
        });
        // Unlike the entries beside it, this one doesn't set a sheet itself: openFollowUp() is a
        // coroutine of the model and has to be started.
        connect(menu->addAction(QStringLiteral("Set follow-up date…")), &QAction::triggered, this, [m] {
            if (m) PlazaClientRecordModel::start(m->openFollowUp());
        });
        connect(menu->addAction(QStringLiteral("Add a reminder…")), &QAction::triggered, this, [m] {
            if (!m) return;
            ClientSheet s;
            s.kind = ClientSheet::Kind::reminder;
            m->setSheet(s);
        });
        menu->addSeparator();
    }
    // Offered to viewers too, as it changes nothing on the record. The callback is optional, and
    // calling an empty std::function throws, hence the test.
    connect(menu->addAction(QStringLiteral("Open Work Plan dialer")), &QAction::triggered, this, [m] {
        if (m && m->inputs().openWorkPlan) m->inputs().openWorkPlan();
    });
    // There may be no session at all, and the proposal entry appears only when its apps include
    // Docs.
    const auto& session = m_model->api().session();
    if (session && session->apps.contains(QStringLiteral("Docs"))) {
        QAction* build = menu->addAction(QStringLiteral("Build proposal…"));
        build->setObjectName(QStringLiteral("buildProposal"));
        // The prefill is made from the profile at this redraw and copied into the handler, then
        // into the sheet. Values that change later reach it through the next redraw, which makes a
        // new menu.
        const PlazaProposalPrefill prefill(p);
        connect(build, &QAction::triggered, this, [m, prefill] {
            if (!m) return;
            ClientSheet s;
            s.kind = ClientSheet::Kind::proposal;
            s.prefill = prefill;
            m->setSheet(s);
        });
    }
    connect(menu->addAction(QStringLiteral("Refresh")), &QAction::triggered, this, [m] {
        if (m) PlazaClientRecordModel::start(m->load());
    });
    // Archiving needs the record's version, so a record without one has no such entry. The test
    // also makes the dereference below valid.
    if (p.record.can_edit && p.record.version) {
        menu->addSeparator();
        const qint64 version = *p.record.version;
        QAction* archive = menu->addAction(QStringLiteral("Archive client…"));
        archive->setEnabled(!m_model->refused(PlazaClientRecordModel::Write::archive));
        connect(archive, &QAction::triggered, this, [m, version] {
            if (!m) return;
            ClientConfirm c;
            // The confirmation carries the version that was on the page when the menu was drawn,
            // not one looked up after the user agrees.
            c.kind = ClientConfirm::Kind::archive;
            c.version = version;
            m->setConfirm(c);
        });
    }
    titleRow->addWidget(more, 0, Qt::AlignTop);
    col->addLayout(titleRow);

    auto* pills = row(6);
    // The stage pill is always there; health, temperature and tags add theirs only when the record
    // has them, so the row has no empty pills.
    pills->addWidget(new PlazaStatusPill(p.deal.stage_label, stageTone(p.deal.stage), card));
    if (c.health && !c.health->isEmpty()) {
        auto* pill = new PlazaStatusPill(healthLabel(*c.health, m_model->meta()), healthTone(*c.health), card);
        pill->setToolTip(plaza::ui::plainToolTip(c.health_reason.value_or(QString())));
        pills->addWidget(pill);
    }
    if (c.temperature && !c.temperature->isEmpty())
        pills->addWidget(new PlazaStatusPill(temperatureLabel(c), temperatureTone(*c.temperature), card));
    if (c.tags)
        for (const QString& tag : *c.tags) pills->addWidget(new PlazaStatusPill(tag, PlazaPillTone::neutral, card));
    pills->addStretch(1);
    col->addLayout(pills);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    // An absent owner and an empty owner text are treated alike and both read "Unassigned".
    rows->addWidget(new PlazaDetailRow(QStringLiteral("Owner"),
                                       c.owner && !c.owner->isEmpty() ? *c.owner : QStringLiteral("Unassigned"), card));
    rows->addWidget(new PlazaDetailRow(QStringLiteral("Last contact"), lastContactText(c), card));
    // The pipeline row is an optional input of the page; without it the source, call attempts and
    // next follow-up are simply not listed.
    if (const auto& pipeline = m_model->inputs().pipelineRow) {
        rows->addWidget(new PlazaDetailRow(QStringLiteral("Source"), pipeline->source_name, card));
        rows->addWidget(new PlazaDetailRow(QStringLiteral("Call attempts"), QString::number(pipeline->attempts), card));
        // Only the first 16 characters are shown. In a text of the form YYYY-MM-DDTHH:MM:SS that
        // keeps the day, hours and minutes and drops the seconds; a shorter text is shown whole.
        if (pipeline->next_follow_up)
            rows->addWidget(new PlazaDetailRow(QStringLiteral("Next follow-up"), pipeline->next_follow_up->left(16), card));
    }
    if (p.deal.won_at) rows->addWidget(new PlazaDetailRow(QStringLiteral("Won"), PlazaCustomerRecord::dayLabel(*p.deal.won_at), card));
    col->addLayout(rows);
    if (!p.record.can_edit) {
        auto* lock = row(6);
        lock->addWidget(new PlazaSymbolView(QStringLiteral("lock"), 12, PlazaTokens::mutedForeground, card));
        lock->addWidget(text(QStringLiteral("You can view this client but not change it."), caption(),
                             PlazaTokens::mutedForeground, card), 1);
        col->addLayout(lock);
    }
    return card;
}

// rebuild() adds this card just when something is held, so it has at least one row. The holdKey
// properties and the two button names set here are what the unclearRefused handler and
// restoreFocus() search for; renaming them breaks both.
QWidget* NativeClientDetailView::unclearRow() {
    // Each write that may have happened: what to check, and "I checked" where no read can tell
    // (it lifts that hold alone); the others wait for the read of the record that tells.
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 8, &col);
    card->setObjectName(QStringLiteral("unclearNotice"));
    // The card is read out with all notices together, while each message below has its own text as
    // its accessible name.
    card->setAccessibleName(m_model->unclearNotice());
    QPointer<PlazaClientRecordModel> m(m_model);
    for (const PlazaClientRecordModel::Held& h : m_model->held()) {
        auto* r = row(8);
        r->addWidget(new PlazaSymbolView(QStringLiteral("exclamationmark.triangle"), 13, PlazaTokens::warning, card), 0,
                     Qt::AlignTop);
        auto* message = text(h.notice, callout(), PlazaTokens::warning, card);
        plaza::clients::makeAlert(message);
        message->setAccessibleName(h.notice);
        message->setProperty("holdKey", h.key);
        r->addWidget(message, 1);
        if (h.liftable) {
            auto* checked = smallButton(QStringLiteral("I checked"), card);
            // Every liftable row uses this same object name. That suits restoreFocus(), which
            // wants the first one; to find the row of a given hold, use holdKey.
            checked->setObjectName(QStringLiteral("unclearChecked"));
            checked->setProperty("holdKey", h.key);
            checked->setAccessibleDescription(h.notice);
            // The key is copied because h refers into a list that held() returned for this loop
            // alone.
            const QString key = h.key;
            connect(checked, &QPushButton::clicked, this, [m, key] {
                if (m) m->liftHeld(key);
            });
            r->addWidget(checked, 0, Qt::AlignTop);
        } else {
            // A read of the record tells: the user may ask for it now.
            auto* again = smallButton(QStringLiteral("Check again"), card);
            again->setObjectName(QStringLiteral("unclearRecheck"));
            again->setProperty("holdKey", h.key);
            again->setAccessibleDescription(h.notice);
            again->setEnabled(!m_model->saving());
            connect(again, &QPushButton::clicked, this, [m] {
                if (m) PlazaClientRecordModel::start(m->load());
            });
            r->addWidget(again, 0, Qt::AlignTop);
        }
        col->addLayout(r);
    }
    return card;
}

QWidget* NativeClientDetailView::writeNoticeRow() {
    // What a read found of a write whose answer was lost ("The note was saved.").
    auto* r = row(0);
    // Parented to the view at first; wrap() then sets the layout on its own widget, which makes
    // the banner that widget's child and lets it go with the column on the next redraw.
    auto* banner = new PlazaNoticeBanner(m_model->writeNotice(), QStringLiteral("info.circle"), PlazaPillTone::info, this);
    banner->setObjectName(QStringLiteral("writeNotice"));
    r->addWidget(banner, 1);
    auto* dismiss = new PlazaButton(QStringLiteral("Dismiss"), QStringLiteral("xmark"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall},
                                    this);
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss the notice"));
    // Connected straight to the model, so no QPointer is needed: Qt drops the connection when
    // either end is destroyed. The notice is part of the redraw snapshot, so once it is emptied
    // the next rebuild() leaves the row out.
    connect(dismiss, &QPushButton::clicked, m_model, &PlazaClientRecordModel::dismissWriteNotice);
    r->addWidget(dismiss, 0, Qt::AlignTop);
    return wrap(r, this);
}

QWidget* NativeClientDetailView::actionErrorRow() {
    auto* r = row(0);
    // The banner gets an empty callback in place of a retry: the page doesn't keep the action that
    // failed, and the user presses its own control again.
    auto* banner = new PlazaErrorBanner(m_model->actionError(), {}, this);
    banner->setObjectName(QStringLiteral("actionError"));
    r->addWidget(banner, 1);
    auto* dismiss = new PlazaButton(QStringLiteral("Dismiss"), QStringLiteral("xmark"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall},
                                    this);
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    connect(dismiss, &QPushButton::clicked, m_model, &PlazaClientRecordModel::dismissActionError);
    r->addWidget(dismiss, 0, Qt::AlignTop);
    return wrap(r, this);
}

// Precondition: p.suggestions is set, which rebuild() tests before it calls this.
QWidget* NativeClientDetailView::suggestionsCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("suggestionsCard"));
    col->addWidget(new PlazaSectionHeader(QStringLiteral("Next best actions"), QStringLiteral("Drafts only · nothing is sent"), card));
    QPointer<PlazaClientRecordModel> m(m_model);
    for (const auto& s : *p.suggestions) {
        auto* r = row(10);
        // The tone is optional; only the exact text "urgent" gives the warning symbol, and
        // everything else, a missing tone included, gets the ordinary one.
        const bool urgent = s.tone && *s.tone == u"urgent";
        auto* symbol = new PlazaSymbolView(urgent ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("sparkles"),
                                           14, urgent ? PlazaTokens::warning : PlazaTokens::primary, card);
        plaza::ui::setAccessibleHidden(symbol);
        r->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(s.title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card));
        if (s.reason && !s.reason->isEmpty()) texts->addWidget(text(*s.reason, caption(), PlazaTokens::mutedForeground, card));
        r->addLayout(texts, 1);
        // Suggestions the page has no action for are still listed with their title and reason, but
        // without a button.
        if (suggestionUse(s) != SuggestionUse::none) {
            auto* use = smallButton(QStringLiteral("Use"), card);
            use->setAccessibleName(QStringLiteral("Use: ") + s.title);
            use->setEnabled(!m_model->saving());
            // The whole suggestion is captured by value, since the list it comes from is replaced
            // with the profile.
            connect(use, &QPushButton::clicked, this, [m, s] {
                if (m) PlazaClientRecordModel::start(m->useSuggestion(s));
            });
            r->addWidget(use, 0, Qt::AlignTop);
        }
        col->addLayout(r);
    }
    return card;
}

// Editors get a form, viewers get plain rows; proposals and stage history follow for both. The
// form's fields write to the model's DealForm at each change, and saveDeal() works from that form,
// so the widgets never have to be read back.
QWidget* NativeClientDetailView::dealCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 12, &col);
    card->setObjectName(QStringLiteral("dealCard"));
    col->addWidget(new PlazaSectionHeader(QStringLiteral("Deal"), p.deal.status.value_or(QString()), card));
    // The old widgets went with the previous column. For a viewer these stay null, which
    // updateDealControls() takes as "no form"; m_dealFirstField must also start null, because the
    // first field made below claims it.
    m_dealProblem = nullptr;
    m_dealFirstField = nullptr;
    m_dealSave = nullptr;
    m_dealRevert = nullptr;
    QPointer<PlazaClientRecordModel> m(m_model);
    if (p.record.can_edit) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        // The fields start from the model's form and not from the profile, so text that was typed
        // but not saved survives a redraw.
        const DealForm form = m_model->dealForm();
        int line = 0;
        // Places the caption in the current grid line without moving on; edit and pick advance the
        // line once the control beside it is placed. Calling label alone would let the next
        // caption land in the same cell.
        auto label = [&](const QString& t) {
            auto* l = text(t, caption(), PlazaTokens::mutedForeground, card);
            l->setFixedWidth(120);
            grid->addWidget(l, line, 0, Qt::AlignVCenter);
            return l;
        };
        // The member pointer says which text of DealForm this field edits, so one lambda serves
        // them all. The start value is given to the constructor, before textChanged is connected,
        // and filling the field therefore doesn't count as an edit.
        auto edit = [&](const QString& t, const QString& value, const QString& placeholder, QString DealForm::*member) {
            auto* l = label(t);
            auto* field = new QLineEdit(value, card);
            // The first line edit, here "Value", is where the keyboard goes after a save that
            // leaves the Save button disabled.
            if (!m_dealFirstField) m_dealFirstField = field;
            field->setPlaceholderText(placeholder);
            field->setAccessibleName(t);
            l->setBuddy(field);
            plaza::clients::styleField(field);
            connect(field, &QLineEdit::textChanged, this, [m, member](const QString& v) {
                if (!m) return;
                // The form is fetched afresh, one member is changed and the whole is set again. A
                // copy kept from when the card was built would undo what was typed in the other
                // fields since.
                DealForm f = m->dealForm();
                f.*member = v;
                m->setDealForm(f);
            });
            grid->addWidget(field, line++, 1);
        };
        // Each option is a pair of shown title and stored value; the value goes in the item's
        // data, and only that reaches the form. An empty stored value is a real choice, matched by
        // the entry whose data is empty.
        auto pick = [&](const QString& t, const QList<QPair<QString, QString>>& options, const QString& value,
                        QString DealForm::*member, bool enabled, const QString& outsideTitle = QString()) {
            auto* l = label(t);
            auto* box = new QComboBox(card);
            box->setAccessibleName(t);
            l->setBuddy(box);
            for (const auto& [title, v] : options) box->addItem(title, v);
            // findData() gives -1 for a value not in the list. A temperature of "mild" would, for
            // example, be added as a fourth-plus-one entry at the end and selected; without that
            // the box would show its first entry and hide what is stored.
            const int at = box->findData(value);
            if (at >= 0) box->setCurrentIndex(at);
            else if (!value.isEmpty()) {
                // A stored value outside the list keeps its own title.
                box->addItem(outsideTitle.isEmpty() ? capitalizedWords(value) : outsideTitle, value);
                box->setCurrentIndex(box->count() - 1);
            }
            box->setEnabled(enabled);
            plaza::clients::styleField(box);
            // Connected after the index is set, so choosing the stored value while building
            // doesn't write to the form.
            connect(box, &QComboBox::currentIndexChanged, this, [m, box, member] {
                if (!m) return;
                DealForm f = m->dealForm();
                f.*member = box->currentData().toString();
                m->setDealForm(f);
            });
            grid->addWidget(box, line++, 1);
        };
        edit(QStringLiteral("Value"), form.dealValue, QStringLiteral("Deal value in dollars"), &DealForm::dealValue);
        // An empty temperature means that it is estimated from the activity, so that entry stands
        // first with empty data.
        pick(QStringLiteral("Temperature"),
             {{QStringLiteral("Estimate from activity"), QString()}, {QStringLiteral("Hot"), QStringLiteral("hot")},
              {QStringLiteral("Warm"), QStringLiteral("warm")}, {QStringLiteral("Cold"), QStringLiteral("cold")}},
             form.temperature, &DealForm::temperature, true);
        // Without the meta there are no users to list. A stored owner is then outside the list and
        // is shown by the name on the client row, and the box is disabled. When the meta arrives
        // the snapshot in rebuild() differs, and the card is redrawn with the full list.
        QList<QPair<QString, QString>> owners{{QStringLiteral("Unassigned"), QString()}};
        if (m_model->meta())
            for (const auto& u : m_model->meta()->users) owners.append({u.name, u.id});
        pick(QStringLiteral("Owner"), owners, form.ownerID, &DealForm::ownerID, m_model->meta() != nullptr,
             p.client.owner.value_or(QString()));
        edit(QStringLiteral("Next action"), form.nextAction, QStringLiteral("What happens next"), &DealForm::nextAction);
        edit(QStringLiteral("Next action date"), form.nextActionDate, QStringLiteral("YYYY-MM-DD"), &DealForm::nextActionDate);
        edit(QStringLiteral("Expected close"), form.closeDate, QStringLiteral("YYYY-MM-DD"), &DealForm::closeDate);
        edit(QStringLiteral("Tags"), form.tagsInput, QStringLiteral("Comma separated"), &DealForm::tagsInput);
        col->addLayout(grid);

        auto* actions = row(8);
        // Made empty; updateDealControls() fills it and empties it again as the form changes,
        // without a redraw.
        m_dealProblem = text(QString(), caption(), PlazaTokens::warning, card);
        m_dealProblem->setObjectName(QStringLiteral("dealProblem"));
        plaza::clients::makeAlert(m_dealProblem);
        actions->addWidget(m_dealProblem);
        actions->addStretch(1);
        m_dealRevert = smallButton(QStringLiteral("Revert"), card);
        m_dealRevert->setObjectName(QStringLiteral("dealRevert"));
        // applyForm() resets the form from the loaded profile, but a change of the form alone
        // takes the short way in rebuild() and would leave the typed text in the fields. Dropping
        // the snapshot first forces the full redraw, so the two lines must stay in this order.
        connect(m_dealRevert, &QPushButton::clicked, this, [this] {
            if (m_model->profile()) {
                m_built.reset();  // the fields show the stored values again
                m_model->applyForm(*m_model->profile());
            }
        });
        m_dealSave = smallButton(QStringLiteral("Save deal"), card, PlazaButtonStyle::Variant::primary);
        m_dealSave->setObjectName(QStringLiteral("dealSave"));
        connect(m_dealSave, &QPushButton::clicked, this, [this, m] {
            if (!m) return;
            // Set before the save starts; updateDealControls() acts on it the first time it runs
            // with no save in progress.
            m_refocusDeal = true;
            PlazaClientRecordModel::start(m->saveDeal());
        });
        actions->addWidget(m_dealRevert);
        actions->addWidget(m_dealSave);
        col->addLayout(actions);
    } else {
        // What a viewer sees in place of the form. Missing values become empty texts, so the rows
        // are there whether or not the record has them.
        col->addWidget(new PlazaDetailRow(QStringLiteral("Value"), p.deal.value ? dollars(*p.deal.value) : QString(), card));
        col->addWidget(new PlazaDetailRow(QStringLiteral("Next action"), p.client.next_action.value_or(QString()), card));
        col->addWidget(new PlazaDetailRow(QStringLiteral("Next action date"), p.client.next_action_at.value_or(QString()), card));
        col->addWidget(new PlazaDetailRow(QStringLiteral("Expected close"), p.client.close_date.value_or(QString()), card));
    }
    if (p.deal.proposals && !p.deal.proposals->isEmpty()) {
        col->addWidget(text(QStringLiteral("Proposals and quotes"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card));
        for (const auto& proposal : *p.deal.proposals) {
            auto* r = row(8);
            auto* icon = new PlazaSymbolView(QStringLiteral("doc.text"), 13, PlazaTokens::mutedForeground, card);
            plaza::ui::setAccessibleHidden(icon);
            r->addWidget(icon);
            r->addWidget(text(proposal.title, callout(), PlazaTokens::foreground, card), 1);
            if (proposal.amount) r->addWidget(text(dollars(*proposal.amount), caption(), PlazaTokens::foreground, card));
            // Matches the exact texts "Signed" and "Sent"; any other status is shown as it is, in
            // the neutral tone.
            const PlazaPillTone tone = proposal.status == u"Signed" ? PlazaPillTone::good
                                       : proposal.status == u"Sent" ? PlazaPillTone::info
                                                                    : PlazaPillTone::neutral;
            r->addWidget(new PlazaStatusPill(proposal.status, tone, card));
            col->addLayout(r);
        }
        auto* open = smallButton(QStringLiteral("Open Documents"), card);
        connect(open, &QPushButton::clicked, this, [m] {
            if (m && m->inputs().openDocuments) m->inputs().openDocuments();
        });
        col->addWidget(open, 0, Qt::AlignLeft);
    }
    if (p.deal.history && !p.deal.history->isEmpty()) {
        col->addWidget(text(QStringLiteral("Stage history"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card));
        // At most the first six entries, in the order they came; mid() returns fewer when the
        // history is shorter.
        for (const auto& h : p.deal.history->mid(0, 6))
            col->addWidget(text(joinParts({h.text, h.actor.value_or(QString()), PlazaCustomerRecord::dayLabel(h.at.value_or(QString()))}), caption(),
                                PlazaTokens::mutedForeground, card));
    }
    return card;
}

// Brings the problem text and the two buttons in line with the form without rebuilding the card.
// It runs on every call of rebuild() that has a profile, which includes each key typed in a deal
// field.
void NativeClientDetailView::updateDealControls() {
    // Null when the card was drawn for a viewer; the other deal pointers are then null as well, so
    // this one test covers them.
    if (!m_dealSave) return;
    const auto problem = m_model->dealProblem();
    const bool changed = !m_model->dealChanges().isEmpty();
    plaza::clients::showAlert(m_dealProblem, problem.value_or(QString()));
    m_dealSave->setText(m_model->saving() ? QStringLiteral("Saving…") : QStringLiteral("Save deal"));
    // Save needs a changed form without a problem; Revert needs only a change. With an invalid
    // date typed, for instance, Save is off but Revert still works, which is the way back to the
    // stored values.
    m_dealSave->setEnabled(!m_model->saving() && !problem && changed);
    m_dealRevert->setEnabled(!m_model->saving() && changed);
    // After "Save deal" the keyboard stays in the deal card: on the button while it can save
    // again, else on the first deal field (the disabled button gave its focus away meanwhile).
    if (m_refocusDeal && !m_model->saving()) {
        // Cleared before the focus moves, so that later redraws don't pull the keyboard back to
        // the deal card again.
        m_refocusDeal = false;
        QWidget* target = m_dealSave->isEnabled() ? static_cast<QWidget*>(m_dealSave) : m_dealFirstField;
        if (target) target->setFocus(Qt::OtherFocusReason);
    }
}

// Lists whatever detailRows() yields for the profile. The Edit button opens the same sheet as the
// header's "Edit record details…" and likewise needs both the right to edit and a details block.
QWidget* NativeClientDetailView::detailsCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("detailsCard"));
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Record details"), QString(), card), 1);
    QPointer<PlazaClientRecordModel> m(m_model);
    if (p.record.can_edit && p.details) {
        auto* edit = smallButton(QStringLiteral("Edit"), card);
        edit->setAccessibleName(QStringLiteral("Edit record details"));
        edit->setEnabled(!m_model->saving());
        // Copied into the handler so that the sheet gets the details that are on the page.
        const auto d = p.details;
        connect(edit, &QPushButton::clicked, this, [m, d] {
            if (!m) return;
            ClientSheet s;
            s.kind = ClientSheet::Kind::details;
            s.details = d;
            m->setSheet(s);
        });
        head->addWidget(edit);
    }
    col->addLayout(head);
    const auto rows = detailRows(p);
    if (rows.isEmpty())
        col->addWidget(text(QStringLiteral("No details on this record yet."), callout(), PlazaTokens::mutedForeground, card));
    for (const auto& f : rows) col->addWidget(new PlazaDetailRow(f.title, f.value, card));
    return card;
}

QWidget* NativeClientDetailView::customFieldsCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("customFieldsCard"));
    // A record without custom fields and one with an empty map are treated the same from here on.
    const QMap<QString, QString> custom = p.client.custom.value_or(QMap<QString, QString>());
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Custom fields"),
                                           custom.isEmpty() ? QString() : QStringLiteral("%1 of 30").arg(custom.size()), card),
                    1);
    QPointer<PlazaClientRecordModel> m(m_model);
    const bool saving = m_model->saving();
    if (p.record.can_edit) {
        auto* add = smallButton(QStringLiteral("Add field"), card);
        add->setObjectName(QStringLiteral("addCustomField"));
        // Adding stops at kMaxCustomFields. Editing and removing stay possible at the limit, and
        // removing one field enables the button again on the next redraw.
        add->setEnabled(!saving && custom.size() < kMaxCustomFields);
        connect(add, &QPushButton::clicked, this, [m] {
            if (!m) return;
            ClientSheet s;
            // customKey is left unset, and that is what tells a new field from an edit; the edit
            // button further down sets it to the name the field has now.
            s.kind = ClientSheet::Kind::customField;
            m->setSheet(s);
        });
        head->addWidget(add);
    }
    col->addLayout(head);
    if (custom.isEmpty())
        col->addWidget(text(QStringLiteral("Track anything specific to this client, like fleet size or contract term."),
                            callout(), PlazaTokens::mutedForeground, card));
    for (const QString& name : sortedFieldNames(custom)) {
        auto* r = row(6);
        r->addWidget(new PlazaDetailRow(name, custom.value(name), card), 1);
        if (p.record.can_edit) {
            // Name and value are captured as copies, because the map they come from is local to
            // this call.
            const QString value = custom.value(name);
            auto* edit = new PlazaButton(QStringLiteral("Edit ") + name, QStringLiteral("pencil"),
                                         PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, card);
            edit->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Edit ") + name));
            edit->setEnabled(!saving);
            connect(edit, &QPushButton::clicked, this, [m, name, value] {
                if (!m) return;
                ClientSheet s;
                s.kind = ClientSheet::Kind::customField;
                s.customKey = name;
                s.customValue = value;
                m->setSheet(s);
            });
            auto* remove = new PlazaButton(QStringLiteral("Remove ") + name, QStringLiteral("xmark"),
                                           PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, card);
            remove->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Remove ") + name));
            remove->setEnabled(!saving);
            connect(remove, &QPushButton::clicked, this, [m, name] {
                if (!m) return;
                // Removing isn't started here. The confirmation goes to the model,
                // presentConfirm() asks, and only an agreed question reaches runConfirmed().
                ClientConfirm c;
                c.kind = ClientConfirm::Kind::removeCustom;
                c.name = name;
                m->setConfirm(c);
            });
            r->addWidget(edit);
            r->addWidget(remove);
        }
        col->addLayout(r);
    }
    return card;
}

// Lists the contacts, with buttons to edit and remove them where the record can be changed. Adding
// and editing share one sheet, which tells them apart by whether a contact was set on it.
QWidget* NativeClientDetailView::contactsCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("contactsCard"));
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Contacts"), QString::number(p.contacts.size()), card), 1);
    QPointer<PlazaClientRecordModel> m(m_model);
    const bool saving = m_model->saving();
    if (p.record.can_edit) {
        auto* add = smallButton(QStringLiteral("Add contact"), card);
        add->setObjectName(QStringLiteral("addContact"));
        add->setEnabled(!saving);
        connect(add, &QPushButton::clicked, this, [m] {
            if (!m) return;
            ClientSheet s;
            s.kind = ClientSheet::Kind::contact;
            m->setSheet(s);
        });
        head->addWidget(add);
    }
    col->addLayout(head);
    if (p.contacts.isEmpty())
        col->addWidget(text(QStringLiteral("No contacts on this record."), callout(), PlazaTokens::mutedForeground, card));
    for (const auto& contact : p.contacts) {
        auto* r = row(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* nameRow = row(6);
        nameRow->addWidget(text(contact.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card));
        if (contact.isPrimary()) nameRow->addWidget(new PlazaStatusPill(QStringLiteral("Primary"), PlazaPillTone::info, card));
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        texts->addWidget(text(joinParts({contact.title.value_or(QString()), contact.email.value_or(QString()),
                                         plaza::ui::phoneText(contact.phone.value_or(QString()))}),
                              caption(), PlazaTokens::mutedForeground, card, true));
        r->addLayout(texts, 1);
        // Changing a contact needs its id, so one that has none is shown without buttons even to
        // an editor.
        if (p.record.can_edit && contact.id) {
            auto* edit = smallButton(QStringLiteral("Edit"), card);
            edit->setAccessibleName(QStringLiteral("Edit ") + contact.name);
            edit->setEnabled(!saving);
            connect(edit, &QPushButton::clicked, this, [m, contact] {
                if (!m) return;
                ClientSheet s;
                s.kind = ClientSheet::Kind::contact;
                // The full contact travels with the sheet, and likewise with the removal question
                // below, so neither has to look it up in a profile that may have been replaced.
                s.contact = contact;
                m->setSheet(s);
            });
            auto* remove = smallButton(QStringLiteral("Remove"), card);
            remove->setAccessibleName(QStringLiteral("Remove ") + contact.name);
            remove->setEnabled(!saving);
            connect(remove, &QPushButton::clicked, this, [m, contact] {
                if (!m) return;
                ClientConfirm c;
                c.kind = ClientConfirm::Kind::removeContact;
                c.contact = contact;
                m->setConfirm(c);
            });
            r->addWidget(edit, 0, Qt::AlignTop);
            r->addWidget(remove, 0, Qt::AlignTop);
        }
        col->addLayout(r);
    }
    return card;
}

// Lists the tasks with a status menu for those that may be changed. That menu also holds editing
// and deleting, so a task has a single control.
QWidget* NativeClientDetailView::tasksCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("tasksCard"));
    const QList<PlazaRIR360Profile::Task> tasks = p.tasks.value_or(QList<PlazaRIR360Profile::Task>());
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Tasks"), QStringLiteral("%1 open").arg(openTaskCount(tasks)), card), 1);
    QPointer<PlazaClientRecordModel> m(m_model);
    const bool saving = m_model->saving();
    if (p.record.can_edit) {
        auto* add = smallButton(QStringLiteral("Add task"), card);
        add->setObjectName(QStringLiteral("addTask"));
        // Also disabled while an earlier task create is unclear: that task may already exist, and
        // a second press could make it twice.
        add->setEnabled(!saving && !m_model->uncertainTask());
        connect(add, &QPushButton::clicked, this, [m] {
            if (!m) return;
            ClientSheet s;
            s.kind = ClientSheet::Kind::task;
            m->setSheet(s);
        });
        head->addWidget(add);
    }
    col->addLayout(head);
    if (m_model->uncertainTask()) {
        auto* warn = row(6);
        warn->addWidget(new PlazaSymbolView(QStringLiteral("exclamationmark.triangle"), 12, PlazaTokens::warning, card));
        warn->addWidget(text(QStringLiteral("The last task result is unclear. Check the list below before adding another."),
                             caption(), PlazaTokens::warning, card), 1);
        // "I checked" only where no read can tell: the hold's own, in the notice above.
        col->addLayout(warn);
    }
    if (tasks.isEmpty())
        col->addWidget(text(QStringLiteral("No tasks. Add the next step so nothing slips."), callout(), PlazaTokens::mutedForeground, card));
    for (const auto& task : tasks) {
        auto* r = row(10);
        const bool done = task.isDone();
        auto* mark = new PlazaSymbolView(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14,
                                         done ? PlazaTokens::success : PlazaTokens::mutedForeground, card);
        plaza::ui::setAccessibleHidden(mark);
        r->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = text(task.name, PlazaTokens::Typeface::bodyStrong(), done ? PlazaTokens::mutedForeground : PlazaTokens::foreground, card);
        if (done) {
            QFont f = name->font();
            // Done tasks are struck through as well as greyed, so the difference doesn't rest on
            // colour alone.
            f.setStrikeOut(true);
            name->setFont(f);
        }
        texts->addWidget(name);
        texts->addWidget(text(taskDetailLine(task), caption(), task.overdue ? PlazaTokens::warning : PlazaTokens::mutedForeground, card));
        r->addLayout(texts, 1);
        // A task without the readonly flag counts as changeable; only an explicit true takes its
        // menu away.
        if (p.record.can_edit && !task.readonly.value_or(false)) {
            auto* status = menuButton(plaza::ui::literalText(task.status), QStringLiteral("Status of ") + task.name, card);
            status->setEnabled(!saving);
            for (const QString& option : kTaskStatuses) {
                QAction* a = status->menu()->addAction(option);
                // The status the task has now stays in the list but can't be chosen, so no write
                // is sent that changes nothing.
                a->setEnabled(option != task.status);
                connect(a, &QAction::triggered, this, [m, task, option] {
                    if (m) PlazaClientRecordModel::start(m->setTaskStatus(task, option));
                });
            }
            status->menu()->addSeparator();
            connect(status->menu()->addAction(QStringLiteral("Edit task…")), &QAction::triggered, this, [m, task] {
                if (!m) return;
                ClientSheet s;
                s.kind = ClientSheet::Kind::task;
                s.task = task;
                m->setSheet(s);
            });
            // Deleting needs both the parent's id and a version; a task that lacks either can
            // still be edited but has no delete entry.
            if (task.parent_id && task.version) {
                connect(status->menu()->addAction(QStringLiteral("Delete task…")), &QAction::triggered, this, [m, task] {
                    if (!m) return;
                    ClientConfirm c;
                    c.kind = ClientConfirm::Kind::deleteTask;
                    c.task = task;
                    m->setConfirm(c);
                });
            }
            r->addWidget(status, 0, Qt::AlignTop);
        }
        col->addLayout(r);
    }
    return card;
}

// Lists the files. Saving one to disk is offered to viewers too, since it doesn't alter the
// record; attaching and removing need the right to edit.
QWidget* NativeClientDetailView::filesCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 10, &col);
    card->setObjectName(QStringLiteral("filesCard"));
    const QList<PlazaRIR360Profile::File> files = p.files.value_or(QList<PlazaRIR360Profile::File>());
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Files"), files.isEmpty() ? QString() : QString::number(files.size()), card), 1);
    const bool saving = m_model->saving();
    QPointer<PlazaClientRecordModel> m(m_model);
    if (p.record.can_edit) {
        auto* attach = smallButton(QStringLiteral("Attach file…"), card);
        attach->setObjectName(QStringLiteral("attachFile"));
        attach->setEnabled(!saving);
        connect(attach, &QPushButton::clicked, this, &NativeClientDetailView::attach);
        head->addWidget(attach);
    }
    col->addLayout(head);
    if (files.isEmpty())
        col->addWidget(text(QStringLiteral("No files. Contracts, logos and briefs live here (up to 5 MB each)."), callout(),
                            PlazaTokens::mutedForeground, card));
    for (const auto& file : files) {
        auto* r = row(10);
        auto* icon = new PlazaSymbolView(QStringLiteral("doc"), 14, PlazaTokens::mutedForeground, card);
        plaza::ui::setAccessibleHidden(icon);
        r->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(file.name, callout(), PlazaTokens::foreground, card));
        texts->addWidget(text(fileDetailLine(file), caption(), PlazaTokens::mutedForeground, card));
        r->addLayout(texts, 1);
        auto* save = smallButton(QStringLiteral("Save…"), card);
        save->setAccessibleName(QStringLiteral("Save ") + file.name);
        save->setEnabled(!saving);
        // Id and name are copied, as file refers into a list that ends with this call, while the
        // button is pressed long after.
        const QString id = file.id;
        const QString name = file.name;
        connect(save, &QPushButton::clicked, this, [this, id, name] { saveFile(id, name); });
        r->addWidget(save);
        if (p.record.can_edit) {
            auto* remove = smallButton(QStringLiteral("Remove"), card);
            remove->setAccessibleName(QStringLiteral("Remove ") + file.name);
            remove->setEnabled(!saving);
            connect(remove, &QPushButton::clicked, this, [m, file] {
                if (!m) return;
                ClientConfirm c;
                c.kind = ClientConfirm::Kind::deleteFile;
                c.file = file;
                m->setConfirm(c);
            });
            r->addWidget(remove);
        }
        col->addLayout(r);
    }
    return card;
}

void NativeClientDetailView::attach() {
    // The dialogs are an optional service of the page; without them there is nothing to choose a
    // file with, and the press has no effect.
    if (!m_files) return;
    PlazaFileDialogs::chooseFilesThen(*m_files, this, QStringLiteral("Attach a file"), QString(), false,
                                      [this](const QStringList& chosen) {
                                          // One file is attached per press: just the first of the
                                          // chosen paths is handed on. The model checks and reads
                                          // the file; the view passes the path alone.
                                          PlazaClientRecordModel::start(m_model->attachFile(chosen.first()));
                                      });
}

// Two steps run one after the other: the model fetches the bytes, then calls back here to ask for
// a place and write them. The view can be closed during either wait, so the callback holds it
// through a QPointer.
void NativeClientDetailView::saveFile(const QString& fileID, const QString& name) {
    QPointer<NativeClientDetailView> self(this);
    PlazaFileDialogs* files = m_files;
    // The proposed name comes from the service: one safe path component, never a path.
    const QString proposed = PlazaFileDialogs::safeFileName(name);
    // The lambda is a coroutine, and its captures live in the function object, not in the
    // coroutine's own frame. Whoever calls it must keep that object until the returned task has
    // ended; the model's saveFile() takes it by value, so it stays with that coroutine.
    PlazaClientRecordModel::start(m_model->saveFile(fileID, [self, files, proposed](QByteArray bytes) -> QCoro::Task<QString> {
        if (!self || !files) co_return QString();
        const auto where = co_await files->chooseSaveLocation(self, QStringLiteral("Save file"), proposed);
        // Tested again because the view may have been destroyed while the dialog was open. An
        // empty place means that the user cancelled, which counts as no failure and gives an empty
        // text.
        if (!self || !where) co_return QString();
        co_return PlazaFileDialogs::writeFile(*where, bytes);
    }));
}

// Builds the frame of the activity list: filter, refresh and, for editors, the compose buttons.
// The entries go into a column of their own, so that new activity can be drawn without touching
// the other cards.
QWidget* NativeClientDetailView::activityCard(const PlazaRIR360Profile& p) {
    QVBoxLayout* col = nullptr;
    auto* card = plaza::clients::card(this, 12, &col);
    card->setObjectName(QStringLiteral("activityCard"));
    auto* head = row(8);
    head->addWidget(new PlazaSectionHeader(QStringLiteral("Activity"), QString(), card), 1);
    auto* filter = new QComboBox(card);
    filter->setObjectName(QStringLiteral("activityFilter"));
    filter->setAccessibleName(QStringLiteral("Show"));
    for (const auto& k : timelineKinds()) filter->addItem(k.label, k.value);
    // A kind that is not in the list gives -1 and is raised to 0, the first entry. The index is
    // set before the signal is connected, so a redraw doesn't start a load.
    filter->setCurrentIndex(std::max(0, filter->findData(m_model->timelineKind())));
    plaza::clients::styleField(filter);
    QPointer<PlazaClientRecordModel> m(m_model);
    connect(filter, &QComboBox::currentIndexChanged, this, [m, filter] {
        if (m) m->setTimelineKind(filter->currentData().toString());
    });
    head->addWidget(filter);
    auto* refresh = new PlazaButton(QStringLiteral("Refresh activity"), QStringLiteral("arrow.clockwise"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, card);
    refresh->setToolTip(QStringLiteral("Refresh activity"));
    connect(refresh, &QPushButton::clicked, this, [m] {
        if (m) PlazaClientRecordModel::start(m->loadTimeline());
    });
    head->addWidget(refresh);
    col->addLayout(head);
    if (p.record.can_edit) {
        auto* compose = row(6);
        struct Button {
            const char* title;
            const char* symbol;
            ComposeKind kind;
        };
        const Button buttons[] = {{"Note", "note.text", ComposeKind::note},
                                  {"Log call", "phone", ComposeKind::call},
                                  {"Meeting", "calendar", ComposeKind::meeting},
                                  {"Email draft", "envelope", ComposeKind::email},
                                  {"Text draft", "message", ComposeKind::text}};
        for (const Button& b : buttons) {
            auto* button = new PlazaButton(QString::fromUtf8(b.title), QString::fromUtf8(b.symbol), small(), card);
            // The name is made from the kind and differs for each button, which also keeps their
            // keys apart when rebuild() puts the focus back.
            button->setObjectName(QStringLiteral("compose-") + name(b.kind));
            button->setAutoDefault(false);
            button->setEnabled(!m_model->saving());
            // Copied out of the loop because b refers to an array that is gone once this method
            // returns.
            const ComposeKind kind = b.kind;
            connect(button, &QPushButton::clicked, this, [m, kind] {
                if (m) m->setSheet(ClientSheet::compose(kind));
            });
            compose->addWidget(button);
        }
        compose->addStretch(1);
        col->addLayout(compose);
    }
    auto* timelineHost = new QWidget(card);
    // rebuildTimeline() finds the list through this pointer. It has to be set before the call
    // below, which fills the column with what the model has already loaded.
    m_timelineColumn = new QVBoxLayout(timelineHost);
    m_timelineColumn->setContentsMargins(0, 0, 0, 0);
    m_timelineColumn->setSpacing(4);
    col->addWidget(timelineHost);
    rebuildTimeline();
    return card;
}

// Refills the activity list alone, on the model's timelineChanged and at the end of
// activityCard(). An error is shown above the entries loaded earlier and doesn't hide them. With
// nothing loaded there is either the error or the loading text, never both.
void NativeClientDetailView::rebuildTimeline() {
    // Before the first profile there is no activity card, and the rows need the profile to know
    // what the user may do.
    if (!m_timelineColumn || !m_model->profile()) return;
    plaza::clients::clear(m_timelineColumn);
    QWidget* host = m_timelineColumn->parentWidget();
    QPointer<PlazaClientRecordModel> m(m_model);
    if (!m_model->timelineError().isEmpty())
        m_timelineColumn->addWidget(new PlazaErrorBanner(m_model->timelineError(), [m] {
            if (m) PlazaClientRecordModel::start(m->loadTimeline());
        }, host));
    const auto& timeline = m_model->timeline();
    if (!timeline) {
        if (m_model->timelineError().isEmpty()) {
            auto* loading = new PlazaLoadingState(QStringLiteral("Loading activity…"), host);
            loading->setMinimumHeight(140);
            m_timelineColumn->addWidget(loading);
        }
        return;
    }
    if (timeline->events.isEmpty()) {
        auto* empty = new PlazaEmptyState(
            QStringLiteral("No activity yet"), QStringLiteral("clock"),
            m_model->timelineKind().isEmpty() ? QStringLiteral("Notes, calls, emails, tasks and documents for this client show up here.")
                                              : QStringLiteral("Nothing of this kind yet."),
            std::nullopt, {}, host);
        empty->setMinimumHeight(200);
        m_timelineColumn->addWidget(empty);
        return;
    }
    for (const auto& event : timeline->events) m_timelineColumn->addWidget(eventRow(event, *m_model->profile()));
    // The model says whether there is more to fetch; when there isn't, the list ends without a
    // button.
    if (timeline->more) {
        auto* earlier = smallButton(QStringLiteral("Load earlier activity"), host);
        earlier->setObjectName(QStringLiteral("loadEarlier"));
        connect(earlier, &QPushButton::clicked, this, [m] {
            if (m) PlazaClientRecordModel::start(m->loadEarlierTimeline());
        });
        m_timelineColumn->addWidget(earlier, 0, Qt::AlignLeft);
    }
}

// Draws one activity entry with the actions that fit it. The three action blocks are independent
// of each other, so an entry may have several of them, or none.
QWidget* NativeClientDetailView::eventRow(const PlazaRIR360Timeline::Event& event, const PlazaRIR360Profile& p) {
    auto* w = new QWidget(m_timelineColumn->parentWidget());
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 4, 0, 4);
    r->setSpacing(10);
    const bool draft = event.draft.value_or(false);
    auto* icon = new PlazaSymbolView(eventSymbol(event.kind), 14, draft ? PlazaTokens::warning : PlazaTokens::primary, w);
    // A fixed box keeps the titles of all entries on one left edge, whatever symbol each of them
    // has.
    icon->setFixedSize(26, 26);
    plaza::ui::setAccessibleHidden(icon);
    r->addWidget(icon, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* titleRow = row(6);
    titleRow->addWidget(text(event.title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, w), 1);
    if (event.upcoming.value_or(false)) titleRow->addWidget(new PlazaStatusPill(QStringLiteral("Upcoming"), PlazaPillTone::info, w));
    if (event.missed.value_or(false)) titleRow->addWidget(new PlazaStatusPill(QStringLiteral("Missed"), PlazaPillTone::warn, w));
    auto* when = text(eventTimeText(event.at), caption(), PlazaTokens::mutedForeground, w);
    when->setWordWrap(false);  // a day and a time read on one line
    titleRow->addWidget(when, 0, Qt::AlignTop);
    col->addLayout(titleRow);
    const QString captionText = eventCaption(event);
    if (!captionText.isEmpty()) col->addWidget(text(captionText, caption(), PlazaTokens::mutedForeground, w));
    if (!event.body.isEmpty()) {
        auto* body = text(event.body, callout(), PlazaTokens::foreground, w, true);
        // Long texts are capped at about six lines: with a line spacing of 18 that is 18 * 6 + 4 =
        // 112 pixels. A shorter text takes only the height it needs.
        body->setMaximumHeight(QFontMetrics(callout()).lineSpacing() * 6 + 4);
        col->addWidget(body);
    }
    auto* actions = row(8);
    bool any = false;
    QPointer<PlazaClientRecordModel> m(m_model);
    const bool saving = m_model->saving();
    if (draft && event.message_id) {
        // A missing permission block or a missing send flag counts as "may not send"; the draft
        // then says that it waits for an admin.
        const bool canSend = p.can && p.can->send.value_or(false);
        if (canSend) {
            auto* send = smallButton(QStringLiteral("Review & send…"), w, PlazaButtonStyle::Variant::primary);
            send->setEnabled(!saving);
            connect(send, &QPushButton::clicked, this, [m, event] {
                if (!m) return;
                ClientConfirm c;
                c.kind = ClientConfirm::Kind::sendDraft;
                // The confirmation takes the message id, kind and recipient from the entry on the
                // page, so the question names the draft that was pressed even if the activity is
                // read again meanwhile.
                c.messageID = *event.message_id;
                c.draftKind = event.kind;
                c.recipient = event.recipient.value_or(QString());
                m->setConfirm(c);
            });
            actions->addWidget(send);
        } else {
            actions->addWidget(text(QStringLiteral("Waiting for an admin to review and send"), caption(), PlazaTokens::mutedForeground, w));
        }
        auto* discard = smallButton(QStringLiteral("Discard draft"), w);
        discard->setEnabled(!saving);
        connect(discard, &QPushButton::clicked, this, [m, event] {
            if (!m) return;
            ClientConfirm c;
            c.kind = ClientConfirm::Kind::discardDraft;
            c.messageID = *event.message_id;
            m->setConfirm(c);
        });
        actions->addWidget(discard);
        any = true;
    }
    if (event.replyable.value_or(false) && p.record.can_edit) {
        auto* reply = smallButton(QStringLiteral("Reply"), w);
        reply->setEnabled(!saving);
        connect(reply, &QPushButton::clicked, this, [m, event] {
            if (m) m->setSheet(replySheet(event));
        });
        actions->addWidget(reply);
        any = true;
    }
    if (event.file_id) {
        auto* save = smallButton(QStringLiteral("Save file…"), w);
        save->setEnabled(!saving);
        const QString id = *event.file_id;
        // For an entry with a file the title doubles as the proposed file name; saveFile() passes
        // it through safeFileName() before the dialog sees it.
        const QString name = event.title;
        connect(save, &QPushButton::clicked, this, [this, id, name] { saveFile(id, name); });
        actions->addWidget(save);
        any = true;
    }
    if (any) {
        actions->addStretch(1);
        col->addLayout(actions);
    } else {
        // With no action the row was never added to a layout, so nothing owns it and it must be
        // freed here.
        delete actions;
    }
    r->addLayout(col, 1);
    return w;
}

// Makes the open dialog match the model's sheet: closes one that no longer fits, opens one that is
// missing, and leaves a matching one alone. It may therefore be called at any time and is also
// called by the changes it makes itself.
void NativeClientDetailView::presentSheet() {
    const auto& sheet = m_model->sheet();
    // Dialogs are compared by the sheet's id. A confirmation has no sheetID, so its empty property
    // differs from a sheet's id, and setting a sheet closes it.
    if (m_dialog && (!sheet || m_dialog->property("sheetID").toString() != sheet->id())) {
        QDialog* old = m_dialog;
        // The pointer is cleared and the signals are cut before closing. Otherwise the old
        // dialog's finished handler would set the model's sheet to none and wipe out the new sheet
        // that is about to open.
        m_dialog = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!sheet || m_dialog) return;
    QDialog* dialog = nullptr;
    QPointer<PlazaClientRecordModel> m(m_model);
    if (sheet->kind == ClientSheet::Kind::proposal) {
        auto* builder = new NativeProposalBuilderView(
            m_model->api(), sheet->prefill,
            [m](const QString&) {
                if (!m) return;
                // The sheet is cleared first, which closes the builder; then the record is read
                // again and the documents open, if the page was given a way to open them. The
                // captured pointer is to the model, which outlives the builder.
                m->setSheet(std::nullopt);
                PlazaClientRecordModel::start(m->reload());
                if (m->inputs().openDocuments) m->inputs().openDocuments();
            },
            [m] {
                if (m) m->setSheet(std::nullopt);
            },
            m_model->inputs().signedOut, this);
        dialog = builder;
    } else {
        dialog = plazaBuildClientSheet(*sheet, *m_model, this);
    }
    if (!dialog) {
        // No dialog could be made for this sheet, so the model must not go on believing that it is
        // open. The signal this sends leads back here, finds no sheet and returns.
        m_model->setSheet(std::nullopt);
        return;
    }
    // Read by the comparison at the top the next time the sheet changes; without it the same sheet
    // would look different and be closed and built again.
    dialog->setProperty("sheetID", sheet->id());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // The handler acts only for the dialog that is current. The pointer is cleared before the
        // model is told, so the presentSheet() call that follows finds nothing left to close.
        if (m_dialog != dialog) return;
        m_dialog = nullptr;
        m_model->setSheet(std::nullopt);
    });
    // open() shows the dialog modal to its window and returns at once, so saves and loads go on in
    // the same event loop.
    dialog->open();
}

// Asks the question the model holds and runs it when agreed. Sheets and confirmations share
// m_dialog, so one of them is open at a time and a confirmation doesn't replace an open sheet.
void NativeClientDetailView::presentConfirm() {
    const auto& confirm = m_model->confirm();
    if (!confirm || m_dialog) return;
    // A copy, because closing the dialog clears the model's confirmation while the agreed action
    // still needs its contents. It is then of no matter which of the two happens first.
    const ClientConfirm c = *confirm;
    // What removes or archives is drawn destructive; a draft sent to the customer cannot be
    // called back. Neither is what Return presses from the dialog: Cancel has the keyboard.
    using Kind = PlazaConfirmation::Kind;
    const PlazaConfirmation question{c.title(), c.message(), c.actionTitle(),
                                     c.destructive() ? Kind::destructive : Kind::irreversible};
    QPointer<PlazaClientRecordModel> m(m_model);
    PlazaDialog* dialog = PlazaDialog::confirm(this, question, [m, c] {
        if (m) PlazaClientRecordModel::start(m->runConfirmed(c));
    });
    dialog->setObjectName(QStringLiteral("clientConfirm"));
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog == dialog) m_dialog = nullptr;
        // Runs for agreement and cancel alike, so that the same question can be asked again later.
        // The signal this sends comes back to presentConfirm(), which finds no confirmation and
        // returns.
        if (m_model->confirm()) m_model->setConfirm(std::nullopt);
    });
}
