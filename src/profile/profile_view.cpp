/*
 * Draws the customer profile sheet from its model and turns the user's clicks and typing into
 * calls on that model. Control runs in a circle: a control calls the model, the model signals a
 * change, and rebuild throws the header, banners and current tab away and builds them anew from
 * the model's state. What must outlive a rebuild is therefore kept outside those widgets: drafts
 * in the model, the rename text in the view, and the e-mail composer and schedule dialog as
 * windows beside the layout. The first show starts the load, so the sheet first appears in its
 * loading state. Model operations that take time are coroutines started without waiting, and their
 * results come back through the same change signal.
 */
#include "profile/profile_view.h"

#include "design/plain_text.h"
#include "profile/profile_widgets.h"
#include "profile/schedule_sheet.h"

#include "crm/dialer.h"
#include "design/avatars.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/shell_paint.h"
#include "design/time_text.h"
#include "design/widgets.h"
#include "mailbox/email_composer.h"
#include "platform/app_opener.h"
#include "platform/desktop_seams.h"
#include "plan/schedule_text.h"
#include "platform/url_opener.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTimeZone>
#include <QToolButton>
#include <algorithm>

namespace {

using ProfileModel = PlazaCustomerProfileModel;
using namespace plaza::profile;

// The opener is made on first use and lives until the program ends, so click handlers can use the
// reference long after the widgets that made them are gone.
PlazaUrlOpener& desktopUrls() {
    static PlazaDesktopUrlOpener opener;
    return opener;
}
PlazaAppOpener& desktopApps() {
    static PlazaDesktopAppOpener opener;
    return opener;
}

// Builds the grey line under a file name. The size is in it in any case; author and day join only
// when they hold text, so a file without them shows its size with no stray separator.
QString fileDetail(const PlazaRIR360Profile::File& f) {
    QStringList parts{plaza::ui::fileSizeText(f.size)};
    if (f.author && !f.author->isEmpty()) parts << *f.author;
    if (f.created_at && !f.created_at->isEmpty()) parts << PlazaCustomerRecord::dayLabel(*f.created_at);
    return parts.join(QStringLiteral(" · "));
}

// The timeline row's symbol and colour of an activity filter.
std::pair<QString, PlazaColor> activityStyle(PlazaCustomerRecord::Filter filter) {
    using F = PlazaCustomerRecord::Filter;
    // There is no default case, so a compiler with switch warnings on points here when a filter is
    // added. The return after the switch covers a value outside the enum and gives it the look of
    // a record.
    switch (filter) {
    case F::emails: return {QStringLiteral("envelope.fill"), PlazaTokens::info};
    case F::calls: return {QStringLiteral("phone.fill"), PlazaTokens::success};
    case F::notes: return {QStringLiteral("note.text"), PlazaTokens::warning};
    case F::meetings: return {QStringLiteral("calendar"), PlazaTokens::purple};
    case F::texts: return {QStringLiteral("message.fill"), PlazaTokens::info};
    case F::updates: return {QStringLiteral("arrow.triangle.2.circlepath"), PlazaTokens::mutedForeground};
    case F::records: return {QStringLiteral("doc.fill"), PlazaTokens::brand};
    }
    return {QStringLiteral("doc.fill"), PlazaTokens::brand};
}

// A note's time as the activity grouping writes it; the raw text when the grouping does not
// read it as a note.
QString noteTime(const PlazaRIR360Timeline::Event& note) {
    // Sending this one note through the timeline's grouping, with an empty search and the notes
    // filter, gives it the same time text on the Updates tab as in the timeline, in the system's
    // time zone.
    const auto months = PlazaCustomerRecord::months({note}, {PlazaCustomerRecord::Filter::notes}, QString(),
                                                    QTimeZone::systemTimeZone());
    if (!months.isEmpty() && !months.first().entries.isEmpty()) return months.first().entries.first().when;
    return note.at;
}

}  // namespace

// The model is a child of the view and dies with it. The file dialogs, the clipboard and the close
// callback may be absent; the controls that need them check for that or are disabled. The first
// rebuild runs here, before anything is loaded, so the code that draws must cope with a missing
// profile, meta and timeline.
NativeCustomerProfileView::NativeCustomerProfileView(PlazaAPI& api, PlazaCustomerProfileModel::Inputs inputs,
                                                     PlazaFileDialogs* files, PlazaClipboard* clipboard,
                                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_model(new PlazaCustomerProfileModel(api, std::move(inputs), this)), m_files(files),
      m_clipboard(clipboard), m_close(std::move(close)) {
    setObjectName(QStringLiteral("NativeCustomerProfileView"));
    setAccessibleName(QStringLiteral("Customer profile"));
    setMinimumSize(1040, 700);
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_model, &ProfileModel::changed, this, &NativeCustomerProfileView::rebuild);
    // Stepping to another client ends the renaming. Otherwise the name typed for one client would
    // stay open in the field and could be saved to the next.
    connect(m_model, &ProfileModel::clientChanged, this, [this] { m_editingName = false; });
    if (m_close) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        // This context makes Escape work while the focus is in the sheet or its child widgets. A
        // separate window such as the schedule dialog is outside it, so Escape there ends that
        // dialog and leaves the profile open.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this] {
            if (m_close) m_close();
        });
    }
    rebuild();
}

// The load starts at the first show, not in the constructor. A widget can be hidden and shown
// again many times; m_started keeps those later shows from loading anew.
void NativeCustomerProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    ProfileModel::start(m_model->load());
}

// The composer floats over the sheet and is in no layout, so it has to be moved by hand whenever
// the size changes.
void NativeCustomerProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeComposer();
}

// Replaces the whole content of the sheet with widgets made from the model's present state.
// Handlers reach the model through the connected signal or call this directly, so it must be fit
// to run at any time, including from a click on a control it is about to remove. Nothing that
// matters may live in the widgets alone, because their text and selection are lost here.
void NativeCustomerProfileView::rebuild() {
    // Keep the keyboard focus on the control it was on when the sheet is drawn again.
    const QWidget* focused = window()->focusWidget();
    // Focus elsewhere in the window is not the sheet's to restore. In that case the name stays
    // empty and the search by name below is skipped.
    const bool hadFocus = focused && isAncestorOf(focused);
    const QString focusName = hadFocus ? focused->accessibleName() : QString();

    // takeAt hands over the layout item, which is why it is deleted here, while its widget is a
    // separate object. The widget goes through deleteLater because the rebuild may be running
    // inside one of its own signals; deleting it at once would destroy the sender during its
    // click. Hiding it first takes it off the screen now and keeps its controls out of the
    // visibility checks further down.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_column->addWidget(header());
    m_column->addWidget(tabBar());
    m_column->addWidget(divider(this));
    // The retry on the error banner loads the sheet again; it does not repeat the action that
    // failed. A failed save is thus not sent a second time from here.
    if (!m_model->error().isEmpty()) {
        auto* host = new QWidget(this);
        auto* pad = new QVBoxLayout(host);
        pad->setContentsMargins(12, 12, 12, 12);
        QPointer<ProfileModel> model(m_model);
        pad->addWidget(new PlazaErrorBanner(m_model->error(), [model] {
            if (model) ProfileModel::start(model->load());
        }, host));
        m_column->addWidget(host);
    }
    if (const QList<ProfileModel::Held> held = m_model->held(); !held.isEmpty()) {
        // Each write that may have happened: the same write stays refused until a read tells;
        // where no read can, "I checked" lifts that hold alone once the user has looked.
        auto* host = new QWidget(this);
        host->setObjectName(QStringLiteral("unclearNotice"));
        // The host carries the joined message of the held writes as its accessible name, while the
        // rows below show the notices one by one.
        host->setAccessibleName(m_model->unclearNotice());
        auto* rows = new QVBoxLayout(host);
        rows->setContentsMargins(12, 12, 12, 0);
        rows->setSpacing(8);
        QPointer<ProfileModel> model(m_model);
        for (const ProfileModel::Held& h : held) {
            auto* pad = new QHBoxLayout;
            pad->addWidget(new PlazaNoticeBanner(h.notice, QStringLiteral("exclamationmark.triangle"), PlazaPillTone::warn, host), 1);
            // The key is copied because the list of held writes is local to this block, and the
            // click comes long after it is gone.
            const QString key = h.key;
            if (h.liftable) {
                auto* checked = button(QStringLiteral("I checked"), QString(), PlazaButtonStyle::Variant::secondary, host,
                                       QStringLiteral("I checked"));
                // Several rows can show the same button text. The description carries the notice,
                // so a screen reader user can tell which write a button belongs to.
                checked->setAccessibleDescription(h.notice);
                connect(checked, &QPushButton::clicked, this, [model, key] {
                    if (model) model->liftHeld(key);
                });
                pad->addWidget(checked);
            } else {
                // A read of the record tells: the user may ask for it now.
                auto* again = button(QStringLiteral("Check again"), QString(), PlazaButtonStyle::Variant::secondary, host,
                                     QStringLiteral("Check again"));
                again->setAccessibleDescription(h.notice);
                // A check is a full load of the sheet, so the button waits while a load or a write
                // is already running.
                again->setEnabled(!m_model->busy() && !m_model->loading());
                connect(again, &QPushButton::clicked, this, [model] {
                    if (model) ProfileModel::start(model->load());
                });
                pad->addWidget(again);
            }
            rows->addLayout(pad);
        }
        m_column->addWidget(host);
    }
    // The confirmation stands apart from the error and the held writes, so all three can show at
    // once. Dismissing it clears the notice in the model, not just the banner.
    if (!m_model->notice().isEmpty()) {
        auto* host = new QWidget(this);
        auto* pad = new QHBoxLayout(host);
        pad->setContentsMargins(12, 12, 12, 0);
        pad->addWidget(new PlazaNoticeBanner(m_model->notice(), QStringLiteral("checkmark.circle"), PlazaPillTone::good, host), 1);
        auto* ok = button(QStringLiteral("Dismiss"), QString(), PlazaButtonStyle::Variant::ghost, host,
                          QStringLiteral("Dismiss notice"));
        connect(ok, &QPushButton::clicked, m_model, &ProfileModel::dismissNotice);
        pad->addWidget(ok);
        m_column->addWidget(host);
    }
    QWidget* content = nullptr;
    switch (m_model->tab()) {
    case ProfileModel::Tab::overview: content = overview(); break;
    case ProfileModel::Tab::updates: content = updates(); break;
    case ProfileModel::Tab::files: content = files(); break;
    case ProfileModel::Tab::quotes: content = quotes(); break;
    }
    // The stretch gives the tab's content the height left over by the header, tabs and banners, so
    // a banner that appears makes the content shorter and does not push it out of the window.
    m_column->addWidget(content, 1);

    // The composer: one per client; closed with the sheet's state.
    if (m_model->composing()) {
        // The composer is kept across rebuilds as long as the client is the same, so a message
        // being written survives a load or a saved field. A different key means that the sheet has
        // stepped on: the old composer goes and a new one is made with the draft key and address
        // of the client now shown.
        if (!m_composer || m_composerKey != m_model->client().key) {
            if (m_composer) m_composer->deleteLater();
            PlazaEmailComposerModel::Context context;
            context.draftKey = m_model->draftKey();
            const auto reach = m_model->reach();
            // The first reachable address is filled in as the recipient. With none known the list
            // stays empty and the user enters one.
            if (!reach.emails.isEmpty()) context.to = {reach.emails.first()};
            context.association = m_model->client().name;
            QPointer<ProfileModel> model(m_model);
            m_composer = new NativeEmailComposer(m_model->api(), context, m_model->inputs().signedOut, [model] {
                if (model) model->setComposing(false);
            }, m_files, this);
            m_composerKey = m_model->client().key;
            m_composer->show();
        }
        // The widgets made by this rebuild are newer children and would lie above the composer, so
        // it is lifted to the top again and put back in its corner.
        m_composer->raise();
        placeComposer();
    } else if (m_composer) {
        // The model's flag is what closes the composer: its close callback sets composing to
        // false, and a rebuild with the flag off removes it here. Clearing the pointer lets the
        // next request make a new one.
        m_composer->deleteLater();
        m_composer = nullptr;
    }

    presentSchedule();

    bool restored = false;
    // The old control no longer exists in the layout, so its accessible name serves as its
    // identity. The first visible, focusable match wins, which means that two controls with one
    // name are not told apart. Changing a control's accessible name between two rebuilds loses the
    // focus in the same way as removing the control.
    if (!focusName.isEmpty()) {
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->accessibleName() == focusName && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus &&
                !w->property("plazaStale").toBool()) {
                w->setFocus(Qt::OtherFocusReason);
                restored = true;
                break;
            }
        }
    }
    // The control it was on is gone, or the sheet's window has the keyboard nowhere (the profile
    // was drawn anew under a freshly opened sheet): the profile's first control takes it.
    // Its new controls are shown from the event loop: the keyboard goes there once they are.
    if (!restored)
        QTimer::singleShot(0, this, [this, hadFocus] {
            // The state is read again when the timer fires, because the focus may have moved
            // meanwhile. If the sheet had the keyboard, it takes it back unless one of its
            // controls already has it. If it did not, it takes the keyboard only when the window
            // has it nowhere or on itself, so a field in use elsewhere in the window keeps it.
            QWidget* now = window()->focusWidget();
            if (hadFocus ? !(now && isAncestorOf(now)) : (!now || now == window())) focusFirstControl();
        });
}

// Qt's focus chain is a ring through the whole window, so the walk starts behind the view, passes
// over widgets that are not inside it and stops when it comes round to the view again. Hidden,
// disabled and click-only controls are skipped; if nothing is left, the focus stays where it was.
void NativeCustomerProfileView::focusFirstControl() {
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w)) continue;
        if (w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->property("plazaStale").toBool()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Brings the dialog into line with the model's schedule flag. It runs at the end of each rebuild,
// so it must do nothing when flag and dialog already agree: an open dialog is left alone and keeps
// what has been entered in it.
void NativeCustomerProfileView::presentSchedule() {
    if (!m_model->schedule()) {
        if (m_schedule) m_schedule->close();
        return;
    }
    if (m_schedule) return;
    // The name, key and guests are taken once, when the dialog opens. Later changes in the profile
    // do not reach a dialog that is already on screen.
    PlazaProfileScheduleModel::Inputs inputs;
    inputs.clientName = m_model->client().name;
    inputs.clientKey = m_model->client().key;
    inputs.guests = m_model->reach().emails;
    inputs.signedOut = m_model->inputs().signedOut;
    auto* sheet = new ProfileScheduleSheet(m_model->api(), std::move(inputs), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // However the dialog ends, the flag has to go back to false. If it stayed on, the next rebuild
    // would find the flag set without a dialog and open it again.
    connect(sheet, &QDialog::finished, m_model, [m = m_model] { m->setSchedule(false); });
    m_schedule = sheet;
    // open() returns at once and blocks the parent window only, so the rebuild that called it can
    // finish. exec() would hold it in a nested event loop until the dialog closed.
    sheet->open();
}

// Puts the composer 16 pixels from the right and bottom edges and limits it to the sheet less 32
// pixels each way. In a sheet of 1040 by 700, a wish for 600 by 500 is granted and lands at 424,
// 184; a wish for 1200 by 900 is cut to 1008 by 668 at 16, 16.
void NativeCustomerProfileView::placeComposer() {
    if (!m_composer) return;
    const QSize size = m_composer->sizeHint().boundedTo(QSize(width() - 32, height() - 32));
    m_composer->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
}

// Header ------------------------------------------------------------------------------------

QWidget* NativeCustomerProfileView::header() {
    auto* bar = new QWidget(this);
    PlazaShellPaint::fillBackground(bar, PlazaTokens::card);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 8);
    row->setSpacing(12);
    const auto& client = m_model->client();
    row->addWidget(new MessagesAvatar(client.name, client.key, QUrl(), 40, bar));

    // The draft lives in the view, so a rebuild in the middle of typing, for instance when a load
    // ends, brings the field back with the text typed so far. Return saves it; Cancel leaves the
    // mode without touching the model.
    if (m_editingName) {
        auto* field = new QLineEdit(m_nameDraft, bar);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setAccessibleName(QStringLiteral("Name"));
        field->setMaximumWidth(420);
        field->setFont(PlazaTokens::Typeface::system(18, QFont::DemiBold));
        styleControl(field);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& t) { m_nameDraft = t; });
        connect(field, &QLineEdit::returnPressed, this, &NativeCustomerProfileView::rename);
        row->addWidget(field, 1);
        auto* cancel = button(QStringLiteral("Cancel"), QString(), PlazaButtonStyle::Variant::ghost, bar,
                              QStringLiteral("Cancel rename"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            m_editingName = false;
            rebuild();
        });
        row->addWidget(cancel);
        // Queued so that the field takes the keyboard after the running rebuild is done. Set at
        // once, the focus could be moved away again by the restoring step at the end of rebuild.
        QMetaObject::invokeMethod(field, [field = QPointer<QLineEdit>(field)] {
            if (field) field->setFocus();
        }, Qt::QueuedConnection);
    } else {
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = text(m_model->displayName(), PlazaTokens::Typeface::system(24, QFont::Bold), PlazaTokens::foreground, bar, true);
        name->setWordWrap(false);
        name->setSingleLine();
        name->setHeading(true);
        names->addWidget(name);
        auto* subtitle = text(m_model->subtitle(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, bar);
        subtitle->setWordWrap(false);
        subtitle->setSingleLine();
        names->addWidget(subtitle);
        row->addLayout(names, 1);
    }
    if (const auto status = m_model->statusLabel())
        row->addWidget(new PlazaStatusBadge(*status, PlazaTone::brand, false, bar));
    row->addSpacing(12);
    auto* spinner = new PlazaSpinner(16, bar);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    // One spinner stands for both kinds of work, reading the sheet and writing to the record.
    spinner->setVisible(m_model->loading() || m_model->busy());
    row->addWidget(spinner);

    // The arrows need at least two records to step between. At either end the arrow with no
    // neighbour is disabled. The target key is asked for again on the click, so the step starts
    // from the client shown then.
    if (m_model->inputs().siblings.size() >= 2) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(2);
        auto* prev = iconButton(QStringLiteral("chevron.up"), QStringLiteral("Previous record"), bar);
        prev->setEnabled(m_model->previousKey().has_value());
        connect(prev, &QPushButton::clicked, m_model, [m = m_model] { m->go(m->previousKey()); });
        auto* next = iconButton(QStringLiteral("chevron.down"), QStringLiteral("Next record"), bar);
        next->setEnabled(m_model->nextKey().has_value());
        connect(next, &QPushButton::clicked, m_model, [m = m_model] { m->go(m->nextKey()); });
        pair->addWidget(prev);
        pair->addWidget(next);
        row->addLayout(pair);
    }
    auto* renameButton = iconButton(QStringLiteral("pencil"),
                                    m_model->editable() ? QStringLiteral("Rename") : QStringLiteral("You can't edit this record"), bar);
    // Renaming is a change of the record, so it is also closed while an earlier record change has
    // an unclear result. Sending a second one then could write over something the service has
    // already stored.
    renameButton->setEnabled(m_model->canRename() && !m_editingName && !m_model->refused(ProfileModel::Write::record));
    connect(renameButton, &QPushButton::clicked, this, [this] {
        // The draft starts from the name on display, and the mode is set before the rebuild,
        // because header() reads both when it builds the field.
        m_nameDraft = m_model->displayName();
        m_editingName = true;
        rebuild();
    });
    row->addWidget(renameButton);

    auto* more = menuButton(QStringLiteral("⋯"), QStringLiteral("More"), bar);
    more->setToolTip(QStringLiteral("More"));
    QMenu* menu = more->menu();
    // The helper is captured by value in the menu actions, since they run after header() has
    // returned. The clipboard may be absent, in which case copying does nothing.
    const auto copy = [this](const QString& value) {
        if (m_clipboard) m_clipboard->setText(value);
    };
    // client refers to the model's own state, which changes when the sheet steps on. The copy ties
    // the action to the name that was shown when the menu was made.
    const QString clientName = client.name;
    menu->addAction(QStringLiteral("Copy name"), this, [copy, clientName] { copy(clientName); });
    const auto reach = m_model->reach();
    if (!reach.emails.isEmpty()) {
        const QString email = reach.emails.first();
        menu->addAction(QStringLiteral("Copy email"), this, [copy, email] { copy(email); });
    }
    if (!reach.phones.isEmpty()) {
        const QString phone = reach.phones.first();
        menu->addAction(QStringLiteral("Copy phone"), this, [copy, phone] { copy(phone); });
    }
    if (const auto account = m_model->portal()) {
        // A portal domain that gives no usable address adds no menu entry, so the action never has
        // to deal with an empty one.
        if (const auto url = PlazaScheduleText::websiteURL(account->domain))
            menu->addAction(QStringLiteral("Open website"), this, [url = *url] { desktopUrls().open(url); });
    }
    // The entry needs both a way to open the record and a client linked to one; without the link
    // there is no record to show.
    if (m_model->inputs().openFullRecord && client.item_id) {
        menu->addSeparator();
        QAction* full = menu->addAction(QStringLiteral("Open full CRM record"), this, [this] {
            // Both the client and the callback are copied before the call. Opening the full record
            // takes the place of this sheet, so the view and model they come from may go away
            // while the callback is still running.
            const auto c = m_model->client();
            const auto open = m_model->inputs().openFullRecord;
            open(c);
        });
        full->setObjectName(QStringLiteral("openFullRecord"));
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Refresh"), m_model, [m = m_model] { ProfileModel::start(m->load()); });
    row->addWidget(more);

    auto* close = iconButton(QStringLiteral("xmark"), QStringLiteral("Close"), bar);
    // Without a close callback the button stays visible but disabled, in step with the Escape
    // shortcut, which is not installed then.
    close->setEnabled(bool(m_close));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_close) m_close();
    });
    row->addWidget(close);
    return bar;
}

// The mode is switched off before the save starts, because the save may signal a change at once
// and the rebuild that follows would otherwise draw the field again. The rebuild at the end covers
// the opposite case: an unchanged name makes the model do nothing, and without it the field would
// stay open.
void NativeCustomerProfileView::rename() {
    m_editingName = false;
    const QString draft = m_nameDraft;
    ProfileModel::start(m_model->saveDetails(draft, {}));
    rebuild();
}

QWidget* NativeCustomerProfileView::tabBar() {
    auto* bar = new QWidget(this);
    PlazaShellPaint::fillBackground(bar, PlazaTokens::card);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 4, 24, 0);
    row->setSpacing(24);
    for (auto tab : {ProfileModel::Tab::overview, ProfileModel::Tab::updates, ProfileModel::Tab::files, ProfileModel::Tab::quotes}) {
        const bool selected = m_model->tab() == tab;
        auto* item = new QWidget(bar);
        auto* col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(5);
        QString caption = ProfileModel::title(tab);
        const auto count = m_model->count(tab);
        auto* b = new PlazaButton(caption, QString(),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, item);
        b->setFont(PlazaTokens::Typeface::system(13, selected ? QFont::DemiBold : QFont::Normal));
        b->setFocusPolicy(Qt::StrongFocus);
        // A count of one or more becomes part of the name: the caption \"Files\" with 3 is read as
        // \"Files, 3\", while zero or no count leaves the plain caption. The number label beside
        // the button is hidden from screen readers so that it is not read twice.
        b->setAccessibleName(count && *count >= 1 ? caption + QStringLiteral(", ") + QString::number(*count) : caption);
        plaza::ui::setAccessibleRole(b, QAccessible::PageTab);
        plaza::ui::setAccessibleSelected(b, selected);
        connect(b, &QPushButton::clicked, m_model, [m = m_model, tab] { m->setTab(tab); });
        titleRow->addWidget(b);
        if (count && *count >= 1) {
            auto* n = new PlazaLabel(QString::number(*count), PlazaTokens::Typeface::system(11), PlazaTokens::faint, item);
            plaza::ui::setAccessibleHidden(n);
            // Beside the title, on its line (not raised above it).
            n->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            titleRow->addWidget(n, 0, Qt::AlignVCenter);
        }
        col->addLayout(titleRow);
        auto* underline = new QWidget(item);
        underline->setFixedHeight(2);
        // The line under an unselected tab is there too, only transparent, so the row keeps its
        // height when the selection moves.
        PlazaShellPaint::fillBackground(underline, selected ? PlazaTokens::primary : PlazaColor::clear());
        col->addWidget(underline);
        row->addWidget(item);
    }
    row->addStretch(1);
    return bar;
}

// Overview ----------------------------------------------------------------------------------

QWidget* NativeCustomerProfileView::overview() {
    // The page has two columns that scroll apart from each other: actions, form, task and timeline
    // on the left, and the record's details at a fixed width on the right.
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget;
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    // Action bar.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* email = button(QStringLiteral("New email"), QStringLiteral("envelope"), PlazaButtonStyle::Variant::primary, left);
    connect(email, &QPushButton::clicked, m_model, [m = m_model] { m->setComposing(true); });
    actions->addWidget(email);
    const auto reach = m_model->reach();
    // Several numbers turn the button into a menu. In both forms the text is made readable for
    // display, while the dialer gets the number as it is stored.
    if (reach.phones.size() > 1) {
        auto* call = menuButton(QStringLiteral("Call"), QStringLiteral("Call"), left);
        for (const QString& phone : reach.phones)
            call->menu()->addAction(plaza::ui::literalText(plaza::ui::phoneText(phone)), this, [phone] { NativeDialer::call(phone, desktopUrls(), desktopApps()); });
        actions->addWidget(call);
    } else {
        auto* call = button(QStringLiteral("Call"), QStringLiteral("phone"), PlazaButtonStyle::Variant::secondary, left);
        // value(0) gives an empty string on an empty list where first() would not be allowed. The
        // empty string then disables the button and picks the tooltip that tells why.
        const QString phone = reach.phones.value(0);
        call->setEnabled(!phone.isEmpty());
        call->setToolTip(plaza::ui::plainToolTip(phone.isEmpty() ? QStringLiteral("No phone number on this client") : plaza::ui::phoneText(phone)));
        connect(call, &QPushButton::clicked, this, [phone] { NativeDialer::call(phone, desktopUrls(), desktopApps()); });
        actions->addWidget(call);
    }
    auto* add = menuButton(QStringLiteral("Add activity"), QStringLiteral("Add activity"), left);
    // Disabling the button closes its whole menu, the scheduling entry included. The Details
    // column has its own Schedule button, which does not depend on editing rights.
    add->setEnabled(m_model->editable());
    add->setToolTip(m_model->editable() ? QStringLiteral("Add a note, call or meeting")
                                        : QStringLiteral("Activity needs a client record you can edit"));
    add->menu()->addAction(QStringLiteral("Note"), m_model, [m = m_model] { m->startActivity(ProfileModel::Activity::note); });
    add->menu()->addAction(QStringLiteral("Log a call"), m_model, [m = m_model] { m->startActivity(ProfileModel::Activity::call); });
    add->menu()->addAction(QStringLiteral("Log a meeting"), m_model, [m = m_model] { m->startActivity(ProfileModel::Activity::meeting); });
    add->menu()->addSeparator();
    QAction* meeting = add->menu()->addAction(QStringLiteral("Schedule a meeting…"), m_model, [m = m_model] { m->setSchedule(true); });
    meeting->setObjectName(QStringLiteral("scheduleMeeting"));
    actions->addWidget(add);
    actions->addStretch(1);

    // The number shows when the timeline is narrowed. With all filters on the button reads
    // \"Filters\"; with two of them on it reads \"Filters · 2\", and with none \"Filters · 0\".
    const int on = int(m_model->filters().size());
    const int all = int(PlazaCustomerRecord::allFilters().size());
    auto* filters = menuButton(on == all ? QStringLiteral("Filters") : QStringLiteral("Filters · %1").arg(on),
                               QStringLiteral("Filters"), left);
    for (auto f : PlazaCustomerRecord::allFilters()) {
        QAction* a = filters->menu()->addAction(plaza::ui::literalText(PlazaCustomerRecord::label(f)));
        a->setCheckable(true);
        // The check mark is set before the signal is connected. In the other order, building the
        // menu would call setFilter for the filters that are on, and so change the model from
        // inside the rebuild.
        a->setChecked(m_model->filters().contains(f));
        connect(a, &QAction::toggled, m_model, [m = m_model, f](bool checked) { m->setFilter(f, checked); });
    }
    filters->menu()->addSeparator();
    filters->menu()->addAction(QStringLiteral("Show everything"), m_model, &ProfileModel::showEverything);
    actions->addWidget(filters);
    auto* search = new QLineEdit(m_model->search(), left);
    search->setPlaceholderText(QStringLiteral("Search activity"));
    search->setAccessibleName(QStringLiteral("Search activity"));
    search->setFixedWidth(190);
    styleControl(search);
    // textEdited reports the user's typing and not text set by code. The search lives in the
    // model, so the box made by the next rebuild starts with what was typed.
    connect(search, &QLineEdit::textEdited, m_model, &ProfileModel::setSearch);
    actions->addWidget(search);
    col->addLayout(actions);

    if (m_model->activity()) col->addWidget(activityForm());
    if (const auto task = m_model->focusCard()) col->addWidget(taskCard(*task));
    col->addWidget(timeline());
    // The composer covers the lower part of the page. The extra room at the end lets the user
    // scroll the last timeline entries out from under it.
    if (m_model->composing()) col->addSpacing(420);
    col->addStretch(1);
    row->addWidget(scroller(left, page, PlazaTokens::background), 1);
    row->addWidget(divider(page, true));
    auto* right = scroller(detailsColumn(), page, PlazaTokens::card);
    right->setFixedWidth(330);
    row->addWidget(right);
    return page;
}

// The card of the board task the sheet was opened from: its title, a status picker that hands
// a new status to the boards, its due day, priority and assignees.
QWidget* NativeCustomerProfileView::taskCard(const PlazaSupportTask& task) {
    // The board is read once and used for the whole card, so its columns, day, people and saving
    // state belong to one moment.
    const auto board = m_model->board();
    const bool saving = board.saving.contains(task.id);
    const auto due = PlazaProductBoards::due(task, board.today);
    QVBoxLayout* col = nullptr;
    auto* surface = card(this, &col);
    surface->setObjectName(QStringLiteral("focusTaskCard"));
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    col->addWidget(new PlazaSectionHeader(QStringLiteral("Task"), due ? QStringLiteral("Due ") + due->label : QString(), surface));
    auto* title = text(task.title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, surface, true);
    col->addWidget(title);

    QStringList labels;
    // A task whose status matches none of the board's columns leaves this empty, and the picker is
    // built without a selection that would be wrong.
    QString selected;
    for (const auto& c : board.columns) {
        labels << c.label;
        if (c.status == task.status) selected = c.label;
    }
    // The picker reports an index, which has meaning only for the list the labels were made from.
    // The handler keeps its own copy of that list, so a click still finds the right status if the
    // board's columns have changed in the meantime.
    const auto columns = board.columns;
    auto* picker = segmentedPicker(labels, selected, QStringLiteral("Status"), surface, [m = m_model, columns](int index) {
        m->moveFocusTask(columns.value(index).status);
    });
    picker->setObjectName(QStringLiteral("taskStatus"));
    // While a move is being saved the picker is closed, so a second status cannot be chosen on top
    // of the first.
    picker->setEnabled(!saving);
    col->addWidget(picker);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(12);
    const auto fact = [&](const QString& symbol, const QString& value, const PlazaColor& colour) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(new PlazaSymbolView(symbol, 12, colour, surface));
        pair->addWidget(text(value, PlazaTokens::Typeface::small(), colour, surface));
        facts->addLayout(pair);
    };
    // A task without a due day gets no entry here. Priority and assignees are shown in any case,
    // with words that say they are not set.
    if (due) fact(QStringLiteral("calendar"), due->label, due->late ? PlazaTokens::destructive : PlazaTokens::mutedForeground);
    fact(QStringLiteral("flag"), task.priority.isEmpty() ? QStringLiteral("No priority") : task.priority, PlazaTokens::mutedForeground);
    const auto names = PlazaProductBoards::assigneeNames(task, board.users);
    fact(QStringLiteral("person"), names.isEmpty() ? QStringLiteral("No one") : names.join(QStringLiteral(", ")),
         PlazaTokens::mutedForeground);
    facts->addStretch(1);
    if (saving) {
        auto* spinner = new PlazaSpinner(12, surface);
        spinner->setAccessibleName(QStringLiteral("Saving status"));
        facts->addWidget(spinner);
    }
    col->addLayout(facts);
    return surface;
}

QWidget* NativeCustomerProfileView::activityForm() {
    // The activity must be set: the optional is read without a check. Both places that build this
    // form test it first, and a new caller has to do the same.
    const auto kind = *m_model->activity();
    QVBoxLayout* col = nullptr;
    auto* surface = card(this, &col);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    const QString heading = kind == ProfileModel::Activity::note ? QStringLiteral("New note")
                                                          : QStringLiteral("Log a ") + ProfileModel::title(kind).toLower();
    auto* h = text(heading, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, surface);
    h->setHeading(true);
    col->addWidget(h);
    auto* save = button(m_model->busy() ? QStringLiteral("Saving…") : QStringLiteral("Save"), QString(),
                        PlazaButtonStyle::Variant::primary, surface, QStringLiteral("Save ") + ProfileModel::title(kind).toLower());
    // Decides whether Save can be used, from the model and not from the widgets. A note needs its
    // text, a call or meeting its title; spaces alone count as empty. The kind of write is also
    // checked against those with an unclear result, so a note that may already be stored is not
    // logged twice, while a call can still be logged.
    const auto enableSave = [m = m_model, save = QPointer<PlazaButton>(save), kind] {
        if (!save) return;
        const QString need = kind == ProfileModel::Activity::note ? m->activityBody() : m->activityTitle();
        const bool refused = m->refused(ProfileModel::writeOf(kind));
        save->setEnabled(!m->busy() && !refused && !need.trimmed().isEmpty());
        save->setToolTip(refused ? QStringLiteral("Check the activity above first: the last one may have been saved.") : QString());
    };
    if (kind != ProfileModel::Activity::note) {
        auto* title = new QLineEdit(m_model->activityTitle(), surface);
        title->setPlaceholderText(QStringLiteral("Title"));
        title->setAccessibleName(QStringLiteral("Title"));
        styleControl(title);
        connect(title, &QLineEdit::textEdited, m_model, &ProfileModel::setActivityTitle);
        col->addWidget(title);
    }
    auto* body = new QPlainTextEdit(surface);
    // The text is put in before textChanged is connected, because that signal also fires for text
    // set by code. Connected first, it would report the model's own text back to it during the
    // rebuild.
    body->setPlainText(m_model->activityBody());
    // Tab leaves the text box for the next control; without this it would write a tab character
    // and hold keyboard users in the box.
    body->setTabChangesFocus(true);
    body->setPlaceholderText(kind == ProfileModel::Activity::note ? QStringLiteral("Write a note about ") + m_model->client().name
                                                           : QStringLiteral("What happened"));
    body->setAccessibleName(kind == ProfileModel::Activity::note ? QStringLiteral("Note") : QStringLiteral("What happened"));
    body->setMinimumHeight(72);
    body->setMaximumHeight(160);
    styleControl(body);
    connect(body, &QPlainTextEdit::textChanged, m_model, [m = m_model, body] { m->setActivityBody(body->toPlainText()); });
    col->addWidget(body);
    // Typing is reported by a signal of its own, so it updates the button without a rebuild, which
    // would replace the box under the cursor. The button is the receiver, so the connection ends
    // when the button is deleted. The call that follows sets the first state, as no signal has
    // come yet.
    connect(m_model, &ProfileModel::fieldsChanged, save, enableSave);
    enableSave();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), QString(), PlazaButtonStyle::Variant::ghost, surface,
                          QStringLiteral("Cancel ") + ProfileModel::title(kind).toLower());
    connect(cancel, &QPushButton::clicked, m_model, &ProfileModel::cancelActivity);
    buttons->addWidget(cancel);
    connect(save, &QPushButton::clicked, m_model, [m = m_model] { ProfileModel::start(m->saveActivity()); });
    buttons->addWidget(save);
    col->addLayout(buttons);
    return surface;
}

QWidget* NativeCustomerProfileView::timeline() {
    auto* host = new QWidget(this);
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // The model decides between the empty note and the list, so the reasons for an empty timeline,
    // such as a search without matches, stay in one place.
    if (const auto note = m_model->timelineEmptyNote()) {
        col->addWidget(emptyNote(*note, host));
    } else {
        for (const auto& month : m_model->months()) {
            auto* head = new QHBoxLayout;
            head->setSpacing(6);
            auto* label = text(month.label, PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, host);
            label->setHeading(true);
            label->setWordWrap(false);
            head->addWidget(label);
            auto* count = text(QString::number(month.entries.size()), PlazaTokens::Typeface::system(12), PlazaTokens::faint, host);
            count->setObjectName(QStringLiteral("monthCount"));
            count->setAccessibleName(month.entries.size() == 1 ? QStringLiteral("1 entry")
                                                               : QStringLiteral("%1 entries").arg(month.entries.size()));
            head->addWidget(count);
            head->addStretch(1);
            col->addLayout(head);
            QVBoxLayout* rows = nullptr;
            auto* surface = card(host, &rows);
            for (qsizetype i = 0; i < month.entries.size(); ++i) {
                const auto& e = month.entries.at(i);
                if (i) rows->addWidget(divider(surface));
                auto* line = new QWidget(surface);
                auto* lr = new QHBoxLayout(line);
                lr->setContentsMargins(0, 8, 0, 8);
                lr->setSpacing(12);
                const auto [symbol, colour] = activityStyle(e.filter);
                lr->addWidget(activitySymbol(symbol, colour, line), 0, Qt::AlignTop);
                auto* lines = new QVBoxLayout;
                lines->setSpacing(3);
                auto* top = new QHBoxLayout;
                top->setSpacing(8);
                top->addWidget(text(e.title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, line), 1);
                if (e.upcoming) top->addWidget(new PlazaStatusBadge(QStringLiteral("Upcoming"), PlazaTone::info, false, line));
                top->addWidget(text(e.when, PlazaTokens::Typeface::small(), PlazaTokens::faint, line));
                lines->addLayout(top);
                if (!e.detail.isEmpty()) {
                    auto* d = text(e.detail, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, line, true);
                    // Room for four lines of text plus 4 pixels: at a line spacing of 16 that is
                    // 68 pixels. A longer text is cut off, which keeps one long message from
                    // filling the timeline.
                    d->setMaximumHeight(QFontMetrics(d->font()).lineSpacing() * 4 + 4);
                    lines->addWidget(d);
                }
                // The actor gets a line of its own unless the title already ends with it. \"Note
                // from Support\" with the actor \"Support\" shows no second line.
                if (!e.actor.isEmpty() && !e.title.endsWith(e.actor))
                    lines->addWidget(text(e.actor, PlazaTokens::Typeface::small(), PlazaTokens::faint, line));
                lr->addLayout(lines, 1);
                // The row is offered to screen readers as one item, so symbol, title, time and
                // text are not separate stops.
                plaza::ui::setAccessibleCombined(line);
                rows->addWidget(line);
            }
            col->addWidget(surface);
        }
    }
    // This stands outside the branch above on purpose of use: when the filters or the search hide
    // all loaded entries, the user can still fetch older ones that may match.
    if (m_model->timeline() && m_model->timeline()->more) {
        auto* earlier = button(QStringLiteral("Show earlier activity"), QString(), PlazaButtonStyle::Variant::outline, host);
        connect(earlier, &QPushButton::clicked, m_model, [m = m_model] { ProfileModel::start(m->loadEarlier()); });
        col->addWidget(earlier, 0, Qt::AlignLeft);
    }
    return host;
}

QWidget* NativeCustomerProfileView::detailsColumn() {
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    const auto& profile = m_model->profile();
    const bool canEdit = m_model->editable();
    auto* title = text(QStringLiteral("Details"), sectionTitle(), PlazaTokens::foreground, host);
    title->setHeading(true);
    col->addWidget(title);
    // The helpers here capture by reference and are meant for use while this function runs. A
    // handler connected to a signal runs later and must capture copies, as those below do.
    const auto fieldRow = [&](const QString& label, QWidget* content) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(text(label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, host));
        box->addWidget(content);
        col->addLayout(box);
    };
    const auto value = [&](const QString& t, bool faint = false) {
        return text(t, PlazaTokens::Typeface::body(), faint ? PlazaTokens::faint : PlazaTokens::foreground, host, true);
    };
    // Until the profile has loaded, the name the sheet was opened with is shown.
    fieldRow(QStringLiteral("Name"), value(profile ? profile->client.name : m_model->client().name));

    // Status.
    if (profile && canEdit && !profile->deal.stage_options.isEmpty()) {
        auto* picker = new QComboBox(host);
        picker->setAccessibleName(QStringLiteral("Status"));
        styleControl(picker);
        const QString current = profile->client.status.value_or(QString());
        // A stored status that is not among the options is put first in the list. With \"Paused\"
        // stored and the options \"New\" and \"Won\", the picker holds Paused, New, Won and shows
        // Paused. Without this step it would show the first option as if it were the client's
        // status. A client without a status gets the entry \"None\" in the same way.
        bool listed = false;
        for (const auto& o : profile->deal.stage_options) listed = listed || o.label == current;
        if (!listed) picker->addItem(current.isEmpty() ? QStringLiteral("None") : current, current);
        for (const auto& o : profile->deal.stage_options) picker->addItem(o.label, o.label);
        picker->setCurrentIndex(std::max(0, picker->findData(current)));
        picker->setEnabled(!m_model->busy() && !m_model->refused(ProfileModel::Write::record));
        // activated fires when the user picks an entry and not when code sets the index, so
        // building the picker saves nothing. Picking the current entry again also arrives here;
        // the model drops it because nothing changed.
        connect(picker, &QComboBox::activated, m_model, [m = m_model, picker](int i) {
            ProfileModel::start(m->changeStatus(picker->itemData(i).toString()));
        });
        fieldRow(QStringLiteral("Status"), picker);
    } else {
        const auto s = m_model->statusLabel();
        fieldRow(QStringLiteral("Status"), value(s.value_or(QStringLiteral("None"))));
    }
    // Owner.
    if (profile && canEdit && m_model->meta() && !m_model->meta()->users.isEmpty()) {
        auto* picker = new QComboBox(host);
        picker->setAccessibleName(QStringLiteral("Owner"));
        styleControl(picker);
        // The empty id stands for no owner. It is the first entry, so a client without an owner
        // finds it, and choosing it sends an empty owner_id.
        picker->addItem(QStringLiteral("Unassigned"), QString());
        for (const auto& u : m_model->meta()->users) picker->addItem(u.name, u.id);
        picker->setCurrentIndex(std::max(0, picker->findData(profile->client.owner_id.value_or(QString()))));
        picker->setEnabled(!m_model->busy() && !m_model->refused(ProfileModel::Write::record));
        connect(picker, &QComboBox::activated, m_model, [m = m_model, picker](int i) {
            ProfileModel::start(m->update(QJsonObject{{QStringLiteral("owner_id"), picker->itemData(i).toString()}}));
        });
        fieldRow(QStringLiteral("Owner"), picker);
    } else {
        const QString owner = profile ? profile->client.owner.value_or(QString()) : QString();
        fieldRow(QStringLiteral("Owner"), value(owner.isEmpty() ? QStringLiteral("Unassigned") : owner));
    }
    // Appointment.
    {
        // The appointment can come from the record's fields or from the client's row on the board.
        // Either may be missing, before the profile has loaded or when the client has no row, and
        // both missing gives \"Not set\".
        const auto row = m_model->row();
        const auto appointment = PlazaCustomerRecord::appointment(profile ? profile->fields : std::nullopt,
                                                                  row ? row->appointment : std::nullopt);
        auto* line = new QWidget(host);
        auto* lr = new QHBoxLayout(line);
        lr->setContentsMargins(0, 0, 0, 0);
        auto* shown = value(appointment.value_or(QStringLiteral("Not set")), !appointment.has_value());
        shown->setWordWrap(false);
        lr->addWidget(shown, 1, Qt::AlignVCenter);
        auto* schedule = new PlazaButton(QStringLiteral("Schedule"), QString(),
                                         PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::xsmall}, line);
        schedule->setAccessibleName(QStringLiteral("Schedule a meeting"));
        schedule->setFocusPolicy(Qt::StrongFocus);
        schedule->setObjectName(QStringLiteral("scheduleAppointment"));
        connect(schedule, &QPushButton::clicked, m_model, [m = m_model] { m->setSchedule(true); });
        lr->addWidget(schedule, 0, Qt::AlignVCenter);
        fieldRow(QStringLiteral("Demo / appointment"), line);
    }
    // Phone and e-mail: editors for a record the viewer may edit, else contact lines.
    const auto reachLine = [&](const QString& label, const std::optional<QString>& shown, std::function<void(QString)> act) {
        auto* line = new QWidget(host);
        auto* lr = new QHBoxLayout(line);
        lr->setContentsMargins(0, 0, 0, 0);
        // The label text decides here whether the value is formatted as a phone number, so a
        // caller that changes the caption \"Phone\" also changes how the value is shown.
        const bool phone = label == QLatin1String("Phone");
        const QString display = shown ? (phone ? plaza::ui::phoneText(*shown) : *shown) : QStringLiteral("None");
        lr->addWidget(value(display, !shown.has_value()), 1);
        if (shown) {
            auto* open = iconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open ") + display, line);
            // The action receives the stored value, not the formatted one. The e-mail line ignores
            // it and opens the composer, which picks the client's first address itself.
            const QString t = *shown;
            connect(open, &QPushButton::clicked, this, [act, t] { act(t); });
            lr->addWidget(open);
        }
        fieldRow(label, line);
    };
    const auto editor = [&](const QString& label, const PlazaRIR360Profile::Field& field) {
        // An unsaved draft goes before the stored value, so text typed but not yet saved is still
        // there after a rebuild.
        auto* edit = new QLineEdit(m_model->fieldDrafts().value(field.id, field.value), host);
        edit->setPlaceholderText(field.title);
        edit->setAccessibleName(label);
        edit->setEnabled(!m_model->busy() && !m_model->refused(ProfileModel::Write::record));
        styleControl(edit);
        const QString id = field.id;
        // Typing changes just the draft; Return sends it. The field is copied into the handler
        // because the optional it comes from ends with the statement that built this editor, and
        // commit needs its stored value to see whether the draft differs.
        connect(edit, &QLineEdit::textEdited, m_model, [m = m_model, id](const QString& t) { m->setFieldDraft(id, t); });
        connect(edit, &QLineEdit::returnPressed, m_model, [m = m_model, field] { m->commit(field); });
        fieldRow(label, edit);
    };
    const auto reach = m_model->reach();
    // The editor needs both the right to edit and a field in the record to write to. If either is
    // missing, the line shows the first known number with a button that dials it.
    if (const auto phone = m_model->phoneField(); canEdit && phone) editor(QStringLiteral("Phone"), *phone);
    else
        reachLine(QStringLiteral("Phone"), reach.phones.isEmpty() ? std::nullopt : std::optional(reach.phones.first()),
                  [](QString p) { NativeDialer::call(p, desktopUrls(), desktopApps()); });
    if (const auto mail = m_model->emailField(); canEdit && mail) editor(QStringLiteral("Email"), *mail);
    else
        reachLine(QStringLiteral("Email"), reach.emails.isEmpty() ? std::nullopt : std::optional(reach.emails.first()),
                  [m = m_model](QString) { m->setComposing(true); });
    for (const auto& f : m_model->otherFields()) {
        auto* v = value(f.value);
        // Three lines of text at most, by the same reckoning as in the timeline; the rest is cut
        // off.
        v->setMaximumHeight(QFontMetrics(v->font()).lineSpacing() * 3 + 4);
        fieldRow(f.title, v);
    }

    // Client health (with a board row), portal reports (with a portal account), contacts.
    if (const auto row = m_model->row()) {
        col->addWidget(divider(host));
        // The health can be worked out from the board row alone. The portal's part is added once
        // the portal detail has loaded, so the badge may change shortly after the sheet opens.
        const auto detail = m_model->portalDetail();
        const auto health = PlazaCustomerProfile::health(*row, detail ? detail->health : std::nullopt);
        auto* head = new QHBoxLayout;
        head->addWidget(text(QStringLiteral("Client health"), sectionTitle(), PlazaTokens::foreground, host), 1);
        head->addWidget(new PlazaStatusBadge(health.label, health.tone, true, host));
        col->addLayout(head);
        for (const auto& item : health.items) {
            auto* line = new QHBoxLayout;
            line->addWidget(text(item.label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, host), 1);
            line->addWidget(text(item.value, PlazaTokens::Typeface::small(),
                                 item.tone == PlazaTone::neutral ? PlazaTokens::foreground : plaza::tone::foreground(item.tone), host));
            col->addLayout(line);
        }
        for (const auto& reason : health.reasons) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(new PlazaSymbolView(QStringLiteral("exclamationmark.circle"), 12, PlazaTokens::warning, host), 0, Qt::AlignTop);
            line->addWidget(text(reason, PlazaTokens::Typeface::small(), PlazaTokens::warning, host), 1);
            col->addLayout(line);
        }
    }
    if (m_model->portal()) {
        col->addWidget(divider(host));
        col->addWidget(text(QStringLiteral("Portal reports"), sectionTitle(), PlazaTokens::foreground, host));
        // Missing detail and a detail without reports both give an empty list here. The text below
        // tells them apart: it says the reports are loading only while there is no detail and a
        // load is running.
        const auto detail = m_model->portalDetail();
        const auto reports = PlazaCustomerProfile::reports(detail && detail->reports ? *detail->reports
                                                                                     : QList<PlazaPortalReportSummary>());
        if (reports.isEmpty())
            col->addWidget(text(!detail && m_model->loading() ? QStringLiteral("Loading reports…") : QStringLiteral("No monthly reports yet."),
                                PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, host));
        // The four newest; older reports are not listed.
        for (const auto& r : reports.mid(0, 4)) {
            auto* line = new QHBoxLayout;
            line->addWidget(text(r.label, PlazaTokens::Typeface::body(), PlazaTokens::foreground, host), 1);
            line->addWidget(new PlazaStatusBadge(r.published ? QStringLiteral("Published") : QStringLiteral("Draft"),
                                                 r.published ? PlazaTone::success : PlazaTone::neutral, false, host));
            col->addLayout(line);
        }
    }
    if (profile && profile->contacts.size() >= 2) {
        col->addWidget(divider(host));
        col->addWidget(text(QStringLiteral("Contacts"), sectionTitle(), PlazaTokens::foreground, host));
        for (const auto& c : profile->contacts) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(new PlazaInitials(c.name, PlazaTone::neutral, 22, host));
            auto* lines = new QVBoxLayout;
            lines->setSpacing(1);
            auto* name = text(c.name, PlazaTokens::Typeface::system(12, QFont::Medium),
                              PlazaTokens::foreground, host, true);
            lines->addWidget(name);
            // This list belongs to the one contact and hides the client's own reach from further
            // up. Empty address or phone strings are left out, so no separator stands alone.
            QStringList reach;
            if (c.email && !c.email->isEmpty()) reach << *c.email;
            if (c.phone && !c.phone->isEmpty()) reach << *c.phone;
            auto* detail = text(reach.join(QStringLiteral(" · ")), PlazaTokens::Typeface::system(11), PlazaTokens::mutedForeground, host, true);
            detail->setWordWrap(false);
            detail->setSingleLine();
            lines->addWidget(detail);
            line->addLayout(lines, 1);
            if (c.phone && !c.phone->isEmpty()) {
                auto* call = iconButton(QStringLiteral("phone"), QStringLiteral("Call ") + c.name, host);
                const QString phone = *c.phone;
                connect(call, &QPushButton::clicked, this, [phone] { NativeDialer::call(phone, desktopUrls(), desktopApps()); });
                line->addWidget(call);
            }
            col->addLayout(line);
        }
    }
    col->addStretch(1);
    return host;
}

// Updates, files, quotes --------------------------------------------------------------------

QWidget* NativeCustomerProfileView::updates() {
    // A column at most 760 wide, centred: the note form (for a record the user may edit), then
    // the client's notes, each with its author and time.
    auto* host = new QWidget;
    // The column has the stretch and a largest width, the spacers on both sides have none. Up to
    // 760 pixels the column takes all the room; in a wider window the remainder goes to the two
    // sides and keeps it centred.
    auto* outer = new QHBoxLayout(host);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
    auto* column = new QWidget(host);
    column->setObjectName(QStringLiteral("updatesColumn"));
    column->setMaximumWidth(760);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    outer->addStretch(0);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    // The form is the same one as on the Overview tab and reads the same state. An activity begun
    // there is open here too, with the text typed so far.
    if (m_model->editable() && m_model->activity()) col->addWidget(activityForm());
    if (m_model->notes().isEmpty()) {
        // The missing link is tested first: without a client record there are no notes to wait
        // for, so neither of the other two texts would fit.
        QString empty;
        if (!m_model->client().item_id) empty = QStringLiteral("Updates need a linked client record.");
        else if (m_model->loading()) empty = QStringLiteral("Loading updates…");
        else empty = QStringLiteral("No updates yet.");
        col->addWidget(emptyNote(empty, column));
    }
    for (const auto& n : m_model->notes()) {
        QVBoxLayout* c = nullptr;
        auto* surface = card(column, &c);
        surface->setObjectName(QStringLiteral("noteCard"));
        c->setContentsMargins(16, 16, 16, 16);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new PlazaInitials(n.actor.isEmpty() ? QStringLiteral("?") : n.actor, PlazaTone::neutral, 28, surface), 0,
                        Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* head = new QHBoxLayout;
        auto* author = text(n.actor.isEmpty() ? QStringLiteral("Someone") : n.actor, PlazaTokens::Typeface::bodyStrong(),
                            PlazaTokens::foreground, surface);
        author->setWordWrap(false);
        head->addWidget(author, 1);
        auto* when = text(noteTime(n), PlazaTokens::Typeface::small(), PlazaTokens::faint, surface);
        when->setWordWrap(false);
        head->addWidget(when);
        texts->addLayout(head);
        // A note without a body shows its title, so the card is not left blank.
        texts->addWidget(text(n.body.isEmpty() ? n.title : n.body, PlazaTokens::Typeface::body(), PlazaTokens::foreground,
                              surface, true));
        line->addLayout(texts, 1);
        c->addLayout(line);
        plaza::ui::setAccessibleCombined(surface);
        col->addWidget(surface);
    }
    col->addStretch(1);
    return scroller(host, this, PlazaTokens::background);
}

QWidget* NativeCustomerProfileView::files() {
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* t = text(QStringLiteral("Files"), PlazaTokens::Typeface::system(15, QFont::DemiBold), PlazaTokens::foreground, host);
    t->setHeading(true);
    t->setWordWrap(false);
    head->addWidget(t, 1, Qt::AlignVCenter);
    auto* add = button(QStringLiteral("Add file"), QStringLiteral("plus"), PlazaButtonStyle::Variant::secondary, host);
    const bool uploadRefused = m_model->refused(ProfileModel::Write::upload);
    // An upload needs a record the user may edit, no other write in progress, no earlier upload
    // with an unclear result, and file dialogs to choose with. The last case shows a tooltip of
    // its own only for the unclear upload, since the user can settle that one.
    add->setEnabled(m_model->editable() && !m_model->busy() && !uploadRefused && m_files);
    if (uploadRefused) add->setToolTip(QStringLiteral("Check the files first: the last upload may have gone through."));
    connect(add, &QPushButton::clicked, this, &NativeCustomerProfileView::addFile);
    head->addWidget(add);
    col->addLayout(head);
    const auto& profile = m_model->profile();
    // A profile that has not loaded and one without a file list both become an empty list, so the
    // code below has a single empty case.
    const QList<PlazaRIR360Profile::File> list = profile && profile->files ? *profile->files : QList<PlazaRIR360Profile::File>();
    if (list.isEmpty()) {
        col->addWidget(emptyNote(m_model->client().item_id ? QStringLiteral("No files yet.")
                                                             : QStringLiteral("Files need a linked client record."), host));
    } else {
        QVBoxLayout* rows = nullptr;
        auto* surface = card(host, &rows);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto& f = list.at(i);
            if (i) rows->addWidget(divider(surface));
            auto* line = new QWidget(surface);
            auto* lr = new QHBoxLayout(line);
            lr->setContentsMargins(0, 8, 0, 8);
            lr->setSpacing(12);
            lr->addWidget(new PlazaSymbolView(QStringLiteral("doc"), 16, PlazaTokens::mutedForeground, line));
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(text(f.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, line));
            names->addWidget(text(fileDetail(f), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, line));
            lr->addLayout(names, 1);
            auto* save = button(QStringLiteral("Save…"), QString(), PlazaButtonStyle::Variant::ghost, line,
                                QStringLiteral("Save ") + f.name);
            // The file is copied into the handler, because the list it comes from is local and is
            // gone by the time of the click.
            connect(save, &QPushButton::clicked, this, [this, f] { saveFile(f); });
            lr->addWidget(save);
            rows->addWidget(line);
        }
        col->addWidget(surface);
    }
    col->addStretch(1);
    return scroller(host, this, PlazaTokens::background);
}

void NativeCustomerProfileView::addFile() {
    // The conditions are tested again here, since the state may have changed after the button was
    // drawn and no rebuild has disabled it yet.
    if (!m_files || !m_model->client().item_id || m_model->busy() || m_model->refused(ProfileModel::Write::upload)) return;
    PlazaFileDialogs::chooseFilesThen(*m_files, this, QStringLiteral("Add file"), QString(), false,
                                      [this](const QStringList& chosen) { addChosenFile(chosen.first()); });
}

void NativeCustomerProfileView::addChosenFile(const QString& path) {
    // The dialog may have been open for a while, and another write may have begun behind it, so
    // the busy state is looked at once more before the file is read.
    if (m_model->busy()) return;
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        // The failure is handed to the model so that it shows in the sheet's error banner like a
        // failed request.
        ProfileModel::start(m_model->failWrite(QStringLiteral("The file could not be read.")));
        return;
    }
    // Read at most one byte past the limit: the upload refuses anything larger.
    const QByteArray data = file.read(5242880 + 1);
    // The extra byte lets the upload tell a file at the limit from one above it: the first arrives
    // with 5242880 bytes, anything larger with 5242881, however big it is. The bytes are in memory
    // by now, so the upload does not depend on the file staying open.
    ProfileModel::start(m_model->addFile(name, data));
}

void NativeCustomerProfileView::saveFile(const PlazaRIR360Profile::File& file) {
    if (m_model->busy()) return;
    // The sheet can be closed while the download or the dialog is under way. The guarded pointer
    // turns null then, which the coroutine checks after each wait before it touches the view
    // again.
    QPointer<NativeCustomerProfileView> self(this);
    PlazaFileDialogs* dialogs = m_files;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's own frame, whereas captures would live in the lambda object, which is
    // gone once saveFile returns and the coroutine is still waiting.
    auto task = [](QPointer<NativeCustomerProfileView> self, PlazaFileDialogs* dialogs, PlazaRIR360Profile::File file)
        -> QCoro::Task<void> {
        auto download = self->m_model->downloadFile(file.id);
        // The file is downloaded before the user is asked for a place, so a failed download ends
        // here without a dialog. The model has already put its error on show; nothing more is to
        // be reported.
        const auto bytes = co_await std::move(download);
        if (!self || !bytes || !dialogs) co_return;
        const auto where =
            co_await dialogs->chooseSaveLocation(self, QStringLiteral("Save file"), PlazaFileDialogs::safeFileName(file.name));
        // No location means that the user cancelled, which is not an error, and the downloaded
        // bytes are simply dropped.
        if (!self || !where) co_return;
        // An empty text means the file was written. Any other text is the reason it was not, and
        // goes to the error banner through the model.
        const QString problem = PlazaFileDialogs::writeFile(*where, *bytes);
        if (!problem.isEmpty() && self) {
            auto failed = self->m_model->failWrite(problem);
            co_await std::move(failed);
        }
    };
    ProfileModel::start(task(self, dialogs, file));
}

QWidget* NativeCustomerProfileView::quotes() {
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    const auto& profile = m_model->profile();
    // Lays out one line of either list on this tab. A missing amount leaves the figure out and
    // does not show a zero, which would read as a real sum.
    const auto moneyRow = [&](QVBoxLayout* rows, QWidget* parent, const QString& symbol, const QString& title,
                              const QString& detail, std::optional<double> amount, const QString& badge) {
        auto* line = new QWidget(parent);
        auto* lr = new QHBoxLayout(line);
        lr->setContentsMargins(0, 8, 0, 8);
        lr->setSpacing(12);
        lr->addWidget(new PlazaSymbolView(symbol, 16, PlazaTokens::mutedForeground, line));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(text(title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, line));
        if (!detail.isEmpty()) names->addWidget(text(detail, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, line));
        lr->addLayout(names, 1);
        if (amount) lr->addWidget(text(money(*amount), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, line));
        // The match is exact, including capitals: \"Paid\" gets the success colour, \"paid\" the
        // neutral one. A status not named here is neutral as well.
        const bool good = badge == QLatin1String("Paid") || badge == QLatin1String("Signed") || badge == QLatin1String("Accepted");
        lr->addWidget(new PlazaStatusBadge(badge, good ? PlazaTone::success : PlazaTone::neutral, false, line));
        plaza::ui::setAccessibleCombined(line);
        rows->addWidget(line);
    };
    auto* t = text(QStringLiteral("Quotes and proposals"), PlazaTokens::Typeface::system(15, QFont::DemiBold), PlazaTokens::foreground, host);
    t->setHeading(true);
    col->addWidget(t);
    const auto proposals = profile && profile->deal.proposals ? *profile->deal.proposals : QList<PlazaRIR360Profile::Proposal>();
    if (proposals.isEmpty()) {
        col->addWidget(emptyNote(QStringLiteral("No quotes or proposals yet."), host));
    } else {
        QVBoxLayout* rows = nullptr;
        auto* surface = card(host, &rows);
        for (const auto& p : proposals)
            moneyRow(rows, surface, QStringLiteral("doc.text"), p.title, capitalized(p.kind.value_or(QString())), p.amount, p.status);
        col->addWidget(surface);
    }
    // This block appears when the profile carries money data at all. Present but empty data shows
    // the heading, the paid total and an empty note, while missing data shows nothing.
    if (profile && profile->money) {
        const auto& m = *profile->money;
        auto* head = new QHBoxLayout;
        auto* h = text(QStringLiteral("Invoices and payments"), PlazaTokens::Typeface::system(15, QFont::DemiBold),
                       PlazaTokens::foreground, host);
        h->setHeading(true);
        head->addWidget(h, 1);
        head->addWidget(text(QStringLiteral("Paid ") + money(m.paid_total), PlazaTokens::Typeface::small(),
                             PlazaTokens::mutedForeground, host));
        col->addSpacing(12);
        col->addLayout(head);
        if (m.payments.isEmpty() && m.schedules.isEmpty()) {
            col->addWidget(emptyNote(QStringLiteral("No invoices or payments yet."), host));
        } else {
            QVBoxLayout* rows = nullptr;
            auto* surface = card(host, &rows);
            // Payment amounts are whole numbers in hundredths, so they are divided by 100: 12345
            // is shown as 123.45. Proposal amounts and the paid total go to money() as they are,
            // so the division must not be moved into the shared row helper.
            for (const auto& p : m.payments)
                moneyRow(rows, surface, QStringLiteral("creditcard"), QStringLiteral("Payment"), PlazaCustomerRecord::dayLabel(p.paid_on.value_or(QString())),
                         double(p.amount) / 100.0, p.status);
            for (const auto& s : m.schedules) {
                // Cadence and next date are joined when present. A schedule with the cadence
                // \"monthly\" and no next date reads \"monthly\"; with neither, the row helper
                // leaves the detail line out. No amount is passed for a schedule.
                QStringList parts;
                if (s.cadence && !s.cadence->isEmpty()) parts << *s.cadence;
                if (s.next_date && !s.next_date->isEmpty()) parts << QStringLiteral("next ") + *s.next_date;
                moneyRow(rows, surface, QStringLiteral("repeat"), s.title, parts.join(QStringLiteral(" · ")), std::nullopt,
                         QStringLiteral("Recurring"));
            }
            col->addWidget(surface);
        }
    }
    col->addStretch(1);
    return scroller(host, this, PlazaTokens::background);
}
