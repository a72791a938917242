/*
 * Draws the customer conversations: a pane with filters, alerts and a list beside the open
 * conversation, which has a header, a history and a composer. Controls call the models; the models
 * emit `changed`, and the larger redraws compare what is shown with what the model holds and
 * rebuild the parts that differ. Showing the pane or a conversation starts its model's refresh
 * loop and hiding it stops the loop. Rebuilt rows and buttons are new widgets, so focus travels by
 * object name: read the name, park focus on the holder, clear, rebuild, restore. Questions and
 * sheets open without a nested event loop, so the view or the sheet may be gone when an answer
 * arrives, and such callbacks hold guarded pointers.
 */
#include "conversations/conversations_view.h"

#include "agent/quill_time.h"
#include "conversations/inbox_rules.h"
#include "crm/dialer.h"
#include "design/avatars.h"
#include "design/banners.h"
#include "design/components.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "platform/platform.h"
#include "platform/url_opener.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const PlazaButtonStyle kGhostXS{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::xsmall};
const PlazaButtonStyle kOutlineSmall{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small};
const PlazaButtonStyle kPrimarySmall{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small};

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    return new PlazaLabel(text, font, color, parent);
}

// A filled box with an optional corner radius and a border one pixel wide. It keeps the colour
// tokens and asks them for current() at each paint, so a repaint after a theme change shows the
// new colours without building the widget again.
class Ground : public QWidget {
public:
    Ground(const PlazaColor& color, QWidget* parent, qreal radius = 0, std::optional<PlazaColor> stroke = std::nullopt)
        : QWidget(parent), m_color(color), m_radius(radius), m_stroke(stroke) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), m_radius, m_color.current(),
                                   m_stroke ? m_stroke->current() : QColor(Qt::transparent), m_stroke ? 1 : 0);
    }

private:
    PlazaColor m_color;
    qreal m_radius;
    std::optional<PlazaColor> m_stroke;
};

QScrollArea* scrollArea(QWidget* parent) { return plaza::ui::clearScrollArea(parent); }

QWidget* clearContent(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(false);
    return w;
}

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaTokens::primary.current());
        p.drawEllipse(QRectF(0, 0, 8, 8));
    }
};


// Fields and choice boxes drawn from the design's tokens, following the theme as it changes
// (the toolkit's own combo box stays light in dark).
template <class W> W* themed(W* field) {
    plaza::ui::onThemeChange(field, [field] { field->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    // Handing back the type it was given lets a call wrap the new expression: themed(new
    // QLineEdit(this)) is still a QLineEdit* and can go straight into a member or a layout.
    return field;
}

// Rebuilt parts keep the keyboard user's place: the focused widget's name (rows and buttons are
// named by key) before, the new widget of that name after.
QString focusedKey(QWidget* holder) {
    QWidget* focused = QApplication::focusWidget();
    // Climbs from the focused widget to the nearest named one, so focus on an unnamed part of a
    // row is reported as the row. The loop ends at the holder and leaves its name out: an empty
    // result means focus is outside, on the holder itself, or on something without a name.
    for (QWidget* w = focused; w && w != holder && holder->isAncestorOf(w); w = w->parentWidget())
        if (!w->objectName().isEmpty()) return w->objectName();
    return {};
}

// Before the old widgets go: focus waits on their holder, so hiding them does not send it on
// along the window's chain (to the filters).
void parkFocus(QWidget* holder, const QString& key) {
    // With an empty key there is nothing to bring back later, so focus is left alone; taking it
    // here would steal it from a control elsewhere in the window.
    if (!key.isEmpty()) holder->setFocus(Qt::OtherFocusReason);
}

// A widget the rebuild hid on its way out, or inside one (new ones are not shown yet, but not
// hidden by hand).
bool leaving(QWidget* w, QWidget* root) {
    // Walks up to `root` because a widget inside a hidden card carries no mark of its own. Both
    // attributes are needed: a new widget also counts as hidden until it is first shown, but only
    // an explicit show or hide sets ExplicitShowHide.
    for (; w && w != root; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden)) return true;
    return false;
}

// After the rebuild: the new widget of the same name under `root` (shown now, so it can take
// focus), else the first control of the rebuilt part. False when the named widget is there but
// cannot take focus yet (disabled while an action runs): focus then waits on its holder.
bool restoreFocus(QWidget* root, const QString& key) {
    // An empty key means no focus was taken away, and a null root means nothing was built. Both
    // count as done, so the caller keeps no name for a later try.
    if (key.isEmpty() || !root) return true;
    root->show();
    QWidget* target = nullptr;
    // Old widgets waiting for deletion can still be found under the same name. Skipping those on
    // their way out and keeping the last match picks the newly built one.
    for (QWidget* w : root->findChildren<QWidget*>(key))
        if (!leaving(w, root)) target = w;
    // This return comes before the fallback below: a button that is only greyed while an action
    // runs must not lose its focus to a neighbour. The caller keeps the name and tries again at
    // the next rebuild.
    if (target && !target->isEnabled()) return false;
    // The named widget no longer exists, as when a draft and its buttons have gone. The first
    // enabled Tab stop that findChildren() lists in the rebuilt part takes its place.
    if (!target)
        for (QWidget* w : root->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !leaving(w, root)) {
                target = w;
                break;
            }
    if (!target) return true;
    // A widget that is not visible cannot take focus at once, and new children stay unshown until
    // the event loop runs. So the target and its parents up to `root` are shown first.
    for (QWidget* w = target; w && w != root; w = w->parentWidget())
        if (!w->isVisible()) w->show();
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

PlazaUrlOpener& openerOr(PlazaUrlOpener* urls) {
    // Made on the first call that gets here and kept until the program ends, so the reference
    // handed back stays valid when the pane was given no opener of its own.
    static PlazaDesktopUrlOpener desktop;
    return urls ? *urls : desktop;
}

}  // namespace

// ---- picker ------------------------------------------------------------------------------

NativeClientPicker::NativeClientPicker(PlazaClientPickerModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    // Builds both faces of the field at once: the chosen customer with Clear, and the search box
    // with its hits. redraw() shows one or the other. The model is only referenced, not owned, so
    // whoever creates the picker must keep the model alive as long as the picker is used.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(label(QStringLiteral("Customer"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, this));
    m_chosen = new QWidget(this);
    auto* chosenRow = new QHBoxLayout(m_chosen);
    chosenRow->setContentsMargins(0, 0, 0, 0);
    m_chosenText = label(QString(), PlazaTokens::Typeface::body(), PlazaTokens::foreground, m_chosen);
    chosenRow->addWidget(m_chosenText, 1);
    auto* clear = new PlazaButton(QStringLiteral("Clear"), kGhostXS, m_chosen);
    chosenRow->addWidget(clear);
    col->addWidget(m_chosen);
    m_field = themed(new QLineEdit(this));
    m_field->setPlaceholderText(QStringLiteral("Search customers"));
    m_field->setAccessibleName(QStringLiteral("Search customers"));
    col->addWidget(m_field);
    m_hits = new QVBoxLayout;
    m_hits->setSpacing(0);
    col->addLayout(m_hits);
    // textEdited fires for the user's typing and not for setText(), so when redraw() writes the
    // model's query back into the field, that does not start another search.
    connect(m_field, &QLineEdit::textEdited, &m_model, &PlazaClientPickerModel::setQuery);
    connect(clear, &QPushButton::clicked, &m_model, &PlazaClientPickerModel::clearSelection);
    connect(&m_model, &PlazaClientPickerModel::changed, this, &NativeClientPicker::redraw);
    redraw();
}

void NativeClientPicker::redraw() {
    const bool chosen = m_model.selection().has_value();
    m_chosen->setVisible(chosen);
    m_field->setVisible(!chosen);
    if (chosen) m_chosenText->setText(m_model.selection()->name + QStringLiteral(" \u00B7 ") + m_model.selection()->board);
    // Written only when the two differ. setText() moves the cursor to the end, so writing the same
    // text after each answer would throw out a user who is typing in the middle of the query.
    if (m_field->text() != m_model.query()) m_field->setText(m_model.query());
    plaza::ui::clearLayout(m_hits);
    if (chosen) return;
    for (const PlazaClientSearchHit& hit : m_model.hits()) {
        // The row keeps the model pointer and a copy of the hit, not the loop's reference: the
        // click comes after the loop has ended, and a newer search may have replaced the model's
        // list by then.
        PlazaClientPickerModel* model = &m_model;
        auto* row = new PlazaActionRow([model, hit] { model->choose(hit); }, 8, true, this);
        row->setAccessibleName(hit.name + QStringLiteral(", ") + hit.board);
        plaza::ui::setAccessibleRole(row, QAccessible::Button);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 5, 8, 5);
        h->setSpacing(8);
        h->addWidget(new PlazaSymbolView(QStringLiteral("person"), 13, PlazaTokens::mutedForeground, row));
        PlazaLabel* name = label(hit.name, PlazaTokens::Typeface::body(), PlazaTokens::foreground, row);
        name->setSingleLine();
        h->addWidget(name, 1);
        h->addWidget(label(hit.board, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, row));
        m_hits->addWidget(row);
    }
}

// ---- new conversation sheet --------------------------------------------------------------

NativeNewTextSheet::NativeNewTextSheet(PlazaAPI& api, std::function<void()> signedOut, std::function<void(QString)> created,
                                       std::function<void()> unclear, QWidget* parent)
    : QDialog(parent), m_model(new PlazaNewTextModel(api, std::move(signedOut), std::move(created), std::move(unclear), this)) {
    // The model is a child of this dialog and goes with it. The callbacks are moved into the
    // model, so the pane hears of a new conversation, an unclear answer or a lost session through
    // them and not through the dialog's result code.
    setWindowTitle(QStringLiteral("New customer conversation"));
    setFixedWidth(460);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    PlazaLabel* title = label(QStringLiteral("New customer conversation"), PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, this);
    title->setHeading(true);
    title->setSingleLine();  // one line: a wrapping title reserves a second, empty one
    col->addWidget(title);
    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), {}, QStringLiteral("Try again"), this);
    col->addWidget(m_banner);
    col->addWidget(new NativeClientPicker(m_model->picker(), this));
    auto* numberBox = new QVBoxLayout;
    numberBox->setSpacing(4);
    numberBox->addWidget(label(QStringLiteral("Customer international phone number"), PlazaTokens::Typeface::bodyStrong(),
                               PlazaTokens::foreground, this));
    m_number = themed(new QLineEdit(this));
    m_number->setPlaceholderText(QStringLiteral("+14105550134"));
    m_number->setAccessibleName(QStringLiteral("Customer international phone number"));
    numberBox->addWidget(m_number);
    col->addLayout(numberBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, this);
    m_create = new PlazaButton(QStringLiteral("Create conversation"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would press one. With this off for both, neither creating nor cancelling happens by a stray
    // Enter.
    m_create->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    col->addLayout(buttons);
    // The number goes one way, from the field to the model. redraw() never writes this field, so
    // the cursor and the half-typed number stay as they are when the model changes.
    connect(m_number, &QLineEdit::textEdited, m_model, &PlazaNewTextModel::setNumber);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, m_model, &PlazaNewTextModel::create);
    connect(m_model, &PlazaNewTextModel::changed, this, &NativeNewTextSheet::redraw);
    plaza::ui::onThemeChange(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, PlazaTokens::popover.current());
        setPalette(p);
    });
    redraw();
}

void NativeNewTextSheet::redraw() {
    static_cast<PlazaBanner*>(m_banner)->setMessage(m_model->error());
    const bool banner = !m_model->error().isEmpty();
    // isVisibleTo(this) tells whether the banner would show once the sheet does. isVisible() would
    // be false in the constructor's first redraw, before the sheet is on screen: it would already
    // match "no error", the banner would not be hidden, and the sheet would open with an empty
    // one.
    if (banner != m_banner->isVisibleTo(this)) {
        m_banner->setVisible(banner);
        adjustSize();  // the sheet grows and shrinks with its banner
    }
    m_create->setText(m_model->busy() ? QStringLiteral("Creating\u2026") : QStringLiteral("Create conversation"));
    m_create->setEnabled(m_model->canCreate());
}

// ---- one conversation --------------------------------------------------------------------

namespace {

// Builds one history card from plain values and keeps no link to the model, so a change means a
// new card. `busy` and `maySend` are fixed at build time, which is why rebuildTimeline() compares
// both. The object names (deliver-, edit- and discard- plus the entry's id) are the keys by which
// focus finds its button again, so they must stay the same from one rebuild to the next.
QWidget* entryCard(const PlazaInboxEntry& entry, const PlazaInboxThread& thread, bool busy, bool maySend,
                   std::function<void()> deliver, std::function<void()> edit, std::function<void()> discard, QWidget* parent) {
    // Two directions are told apart by name. An entry with another value gets the plain card
    // colour and, being not outbound, no badge and no buttons.
    const bool note = entry.direction == QLatin1String("note");
    const bool outbound = entry.direction == QLatin1String("outbound");
    auto* card = new Ground(note ? PlazaTokens::warningSoft : outbound ? PlazaTokens::brandTint : PlazaTokens::card, parent, 10,
                            PlazaTokens::border);
    card->setObjectName(QStringLiteral("entry-") + entry.id);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(label(entry.heading(plazaAddressText(thread.customer_address)), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card), 1);
    heading->addWidget(label(NativeQuillTime::label(entry.created_at), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, card));
    col->addLayout(heading);
    PlazaLabel* body = label(entry.body, PlazaTokens::Typeface::body(), PlazaTokens::foreground, card);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(body);
    for (const PlazaInboxAttachment& a : entry.attachments)
        col->addWidget(label(a.name + QStringLiteral(" \u00B7 ") + a.status, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, card));
    if (!entry.mentions.isEmpty()) {
        QStringList names;
        for (const QString& id : entry.mentions) {
            // The fallback stays when the id is not among the assignees, so each mention is still
            // counted. With two ids of which only the first is known, as Ana, the line reads
            // "Mentioned: Ana, Teammate".
            QString name = QStringLiteral("Teammate");
            for (const PlazaInboxPerson& p : thread.assignees)
                if (p.id == id) {
                    name = p.name;
                    break;
                }
            names << name;
        }
        col->addWidget(label(QStringLiteral("Mentioned: ") + names.join(QStringLiteral(", ")), PlazaTokens::Typeface::small(),
                             PlazaTokens::mutedForeground, card));
    }
    if (outbound) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(8);
        const QString status = entry.status.value_or(QString());
        // Tried in this order: a status from the entry is shown as it is; without one, a
        // provider_key makes the entry "Imported"; with neither, it is shown as "Draft removed".
        const QString badge = !status.isEmpty() ? status : entry.provider_key ? QStringLiteral("Imported") : QStringLiteral("Draft removed");
        row->addWidget(new PlazaStatusBadge(badge, entry.isDraft() ? PlazaTone::warning : PlazaTone::neutral, false, card));
        // Without a message_id the card offers neither sending nor checking. Edit and Discard
        // further down do not depend on it: they follow can_discard alone.
        if (entry.message_id) {
            if (entry.isDraft()) {
                auto* send = new PlazaButton(QStringLiteral("Review and send"),
                                             PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::xsmall}, card);
                send->setObjectName(QStringLiteral("deliver-") + entry.id);
                // All three must hold: no action is running, the conversation can send, and no
                // earlier send of this draft is still unsettled. The tooltips below explain the
                // last two, can_send first. A button greyed by `busy` gets no tooltip.
                send->setEnabled(!busy && thread.can_send && maySend);
                if (!thread.can_send)
                    send->setToolTip(thread.isEmail() ? QStringLiteral("Connect your Gmail in Company \u203A Connections to send from Plaza.")
                                                      : QStringLiteral("Sending from your business number isn't switched on yet."));
                else if (!maySend)
                    send->setToolTip(QStringLiteral("Checking whether the last send went out\u2026"));
                // The button is its own context object, so the connection ends with the card.
                // "Check delivery" below is given the same callback: which of the two is meant is
                // decided from the entry when it runs, not by the button.
                QObject::connect(send, &QPushButton::clicked, send, deliver);
                row->addWidget(send);
            } else {
                auto* check = new PlazaButton(QStringLiteral("Check delivery"),
                                              PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::xsmall}, card);
                check->setObjectName(QStringLiteral("deliver-") + entry.id);  // the same place once the draft is sent
                // Only a running action blocks a check. Neither can_send nor maySend is asked, so
                // the delivery of an earlier message can be looked up even where sending is not
                // switched on.
                check->setEnabled(!busy);
                QObject::connect(check, &QPushButton::clicked, check, deliver);
                row->addWidget(check);
            }
        }
        if (entry.can_discard) {
            auto* editButton = new PlazaButton(QStringLiteral("Edit"), QStringLiteral("pencil"), kGhostXS, card);
            editButton->setObjectName(QStringLiteral("edit-") + entry.id);
            editButton->setToolTip(QStringLiteral("Move this draft back into the reply box to change it"));
            editButton->setEnabled(!busy);
            QObject::connect(editButton, &QPushButton::clicked, editButton, edit);
            row->addWidget(editButton);
            auto* discardButton = new PlazaButton(QStringLiteral("Discard"), QStringLiteral("trash"),
                                                  PlazaButtonStyle{PlazaButtonStyle::Variant::destructive, PlazaButtonStyle::Size::xsmall}, card);
            discardButton->setObjectName(QStringLiteral("discard-") + entry.id);
            discardButton->setEnabled(!busy);
            QObject::connect(discardButton, &QPushButton::clicked, discardButton, discard);
            row->addWidget(discardButton);
        }
        row->addStretch(1);
        col->addLayout(row);
    }
    return card;
}

}  // namespace

// Both models are children of this view and go with it. `signedOut` is copied into the two of
// them, `back` stays here for the header's button, and `changed` goes to the conversation's model;
// the pane uses it to reload its list. The fixed parts are made once here, while the header,
// history, mentions and errors get empty holders that the redraw fills.
NativeInboxThreadView::NativeInboxThreadView(PlazaAPI& api, const QString& threadID, std::function<void()> signedOut,
                                             std::function<void()> back, std::function<void()> changed, PlazaUrlOpener* urls,
                                             QWidget* parent)
    : QWidget(parent), m_api(api), m_back(std::move(back)),
      m_model(new PlazaInboxThreadModel(api, threadID, signedOut, std::move(changed), this)),
      m_linkPicker(new PlazaClientPickerModel(api, signedOut, this)), m_keeper(std::make_unique<plaza::ui::FocusKeeper>(this)) {
    Q_UNUSED(urls);
    setAccessibleName(QStringLiteral("Customer conversation"));
    // This outer layout shows one of two things: the page, or a loading or failure state in its
    // place while nothing has been read. redrawPage() swaps them.
    m_stateLayout = new QVBoxLayout(this);
    m_stateLayout->setContentsMargins(0, 0, 0, 0);
    m_stateLayout->setSpacing(0);
    m_content = new QWidget(this);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_header = new QWidget(m_content);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(12, 10, 12, 8);
    m_headerLayout->setSpacing(6);
    col->addWidget(m_header);

    m_linkPanel = new Ground(PlazaTokens::muted, m_content);
    auto* link = new QVBoxLayout(m_linkPanel);
    link->setContentsMargins(12, 12, 12, 12);
    link->setSpacing(8);
    link->addWidget(label(QStringLiteral("This number is not linked to a customer."), PlazaTokens::Typeface::body(), PlazaTokens::foreground, m_linkPanel));
    link->addWidget(new NativeClientPicker(*m_linkPicker, m_linkPanel));
    auto* linkButtons = new QHBoxLayout;
    m_linkButton = new PlazaButton(QStringLiteral("Link customer"), kOutlineSmall, m_linkPanel);
    m_createCustomer = new PlazaButton(QStringLiteral("Create customer"), kOutlineSmall, m_linkPanel);
    linkButtons->addWidget(m_linkButton);
    linkButtons->addWidget(m_createCustomer);
    linkButtons->addStretch(1);
    link->addLayout(linkButtons);
    col->addWidget(m_linkPanel);

    QScrollArea* timeline = scrollArea(m_content);
    timeline->setAccessibleName(QStringLiteral("Customer message history"));
    m_timelineHolder = clearContent(timeline);
    m_timelineLayout = new QVBoxLayout(m_timelineHolder);
    m_timelineLayout->setContentsMargins(12, 12, 12, 12);
    m_timelineLayout->setSpacing(8);
    timeline->setWidget(m_timelineHolder);
    col->addWidget(timeline, 1);
    // The height of rebuilt cards is known only after the layout has run, when rebuildTimeline()
    // has long returned, so both scroll wishes wait here for the range to change. Each is cleared
    // once it is met; otherwise a later resize would move the reader again.
    connect(timeline->verticalScrollBar(), &QScrollBar::rangeChanged, timeline, [this, timeline](int, int max) {
        // Keep the newest entry in view when entries are added.
        if (property("scrollToEnd").toBool()) {
            timeline->verticalScrollBar()->setValue(max);
            setProperty("scrollToEnd", false);
        } else if (m_keptScroll >= 0 && max >= m_keptScroll) {
            // A rebuild in place: back where the user was reading once the entries are laid out
            // again (the range shrinks while the old cards go and grows as the new ones come).
            timeline->verticalScrollBar()->setValue(m_keptScroll);
            m_keptScroll = -1;
        }
    });

    // Composer.
    auto* composer = new QWidget(m_content);
    auto* c = new QVBoxLayout(composer);
    c->setContentsMargins(12, 10, 12, 12);
    c->setSpacing(8);
    auto* modes = new Ground(PlazaTokens::muted, composer, 10);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(3, 3, 3, 3);
    modeRow->setSpacing(2);
    auto* reply = new PlazaSegment(QStringLiteral("Customer reply"), QString(), true, std::nullopt, modes);
    auto* note = new PlazaSegment(QStringLiteral("Internal note"), QString(), false, std::nullopt, modes);
    m_replyMode = reply;
    m_noteMode = note;
    modeRow->addWidget(reply);
    modeRow->addWidget(note);
    auto* modeLine = new QHBoxLayout;
    modeLine->addWidget(modes);
    modeLine->addStretch(1);
    c->addLayout(modeLine);
    QFont captionFont = PlazaTokens::Typeface::small();
    captionFont.setWeight(QFont::Medium);
    m_caption = label(QStringLiteral("Reply draft"), captionFont, PlazaTokens::mutedForeground, composer);
    c->addWidget(m_caption);
    m_editor = themed(new QPlainTextEdit(composer));
    m_editor->setFixedHeight(84);
    // Without this, Tab would type a tab character into the draft, and a keyboard user could not
    // move on from the editor to the buttons below it.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(QStringLiteral("Reply draft"));
    m_editor->setFont(PlazaTokens::Typeface::body());
    c->addWidget(m_editor);
    m_mentionBox = new QWidget(composer);
    auto* mentions = new QVBoxLayout(m_mentionBox);
    mentions->setContentsMargins(0, 0, 0, 0);
    mentions->setSpacing(4);
    mentions->addWidget(label(QStringLiteral("Let teammates know (optional)"), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_mentionBox));
    // One row that scrolls sideways (no scroll bars), so a long team keeps whole names.
    // (The composer's ground shows through; the palette stays, so the check boxes keep theirs.)
    auto* strip = new QScrollArea(m_mentionBox);
    strip->setObjectName(QStringLiteral("mention-strip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setAutoFillBackground(false);
    strip->viewport()->setAutoFillBackground(false);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFocusPolicy(Qt::NoFocus);
    QWidget* row = clearContent(strip);
    m_mentionRow = new QHBoxLayout(row);
    m_mentionRow->setContentsMargins(0, 0, 0, 0);
    m_mentionRow->setSpacing(12);
    strip->setWidget(row);
    // A check box made only to be measured gives the row's height in the current style, and 2
    // pixels are added. The strip has no vertical scroll bar, so what does not fit in this height
    // could not be seen.
    strip->setFixedHeight(QCheckBox(QStringLiteral("@")).sizeHint().height() + 2);
    mentions->addWidget(strip);
    c->addWidget(m_mentionBox);
    m_sendingNote = label(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, composer);
    m_sendingNote->setWordWrap(true);
    c->addWidget(m_sendingNote);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_assist = new PlazaButton(QStringLiteral("Ask Quill"), QStringLiteral("sparkles"), kOutlineSmall, composer);
    m_save = new PlazaButton(QStringLiteral("Save reply draft"), kPrimarySmall, composer);
    actions->addWidget(m_assist);
    actions->addWidget(m_save);
    c->addLayout(actions);
    // The banners have a holder of their own, so they can be cleared, hidden as one and scrolled
    // to without touching the composer's other fields.
    m_errorHolder = new QWidget(composer);
    m_errorLayout = new QVBoxLayout(m_errorHolder);
    m_errorLayout->setContentsMargins(0, 0, 0, 0);
    c->addWidget(m_errorHolder);
    m_notice = label(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, composer);
    m_notice->setWordWrap(true);
    c->addWidget(m_notice);
    col->addWidget(composer);
    // A short window: the whole conversation scrolls, so the composer is never squeezed over
    // the history; a tall one gives the history all the room that is left.
    m_page = scrollArea(this);
    m_page->setObjectName(QStringLiteral("conversation-page"));
    m_page->setFocusPolicy(Qt::NoFocus);
    // This minimum is what makes a short window scroll as a whole: once the header, the composer
    // and 140 pixels of history no longer fit, the outer page scrolls instead of squeezing the
    // history further.
    timeline->setMinimumHeight(140);
    m_page->setWidget(m_content);
    m_stateLayout->addWidget(m_page);

    // The click only sets the mode in the model. currentText() is looked up by mode, so the redraw
    // that follows puts that mode's own text in the editor, and the reply and the note never share
    // one text.
    connect(reply, &QAbstractButton::clicked, m_model, [this] { m_model->setMode(QStringLiteral("reply")); });
    connect(note, &QAbstractButton::clicked, m_model, [this] { m_model->setMode(QStringLiteral("note")); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        const QString capped = plazaComposerLimit(text);
        if (capped != text) {
            // setPlainText() fires textChanged again. That inner call finds the text equal to its
            // capped form and stores it, so this outer one returns without storing. It relies on
            // plazaComposerLimit() leaving an already capped text alone; otherwise the two would
            // call each other without end.
            m_editor->setPlainText(capped);
            // setPlainText() puts the cursor at the start. Moving it to the end lets the user go
            // on typing where the text was cut.
            m_editor->moveCursor(QTextCursor::End);
            return;
        }
        m_model->setCurrentText(text);
    });
    connect(m_save, &QPushButton::clicked, m_model, &PlazaInboxThreadModel::save);
    connect(m_assist, &QPushButton::clicked, m_model, &PlazaInboxThreadModel::assist);
    // The picker and the conversation have separate models. The choice is copied across here,
    // because "Link customer" is enabled by the conversation's own linkClient() and not by the
    // picker's selection.
    connect(m_linkPicker, &PlazaClientPickerModel::selectionChanged, this, [this] { m_model->setLinkClient(m_linkPicker->selection()); });
    connect(m_linkButton, &QPushButton::clicked, m_model, &PlazaInboxThreadModel::link);
    connect(m_createCustomer, &QPushButton::clicked, this, [this] {
        // The boards are read first and the sheet opens when they have arrived. The user may have
        // left this conversation by then, so the callback holds a guarded pointer and does nothing
        // if the view is gone.
        QPointer<NativeInboxThreadView> self = this;
        m_model->openCreateCustomer([self] {
            if (self) self->openCustomerSheet();
        });
    });
    connect(m_model, &PlazaInboxThreadModel::changed, this, &NativeInboxThreadView::redraw);
    redraw();
}

void NativeInboxThreadView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // redraw() skips changes that come while the view is hidden, so the view is brought up to date
    // here before the loop starts again.
    redraw();
    m_model->start();
}

void NativeInboxThreadView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->stop();
}

// Defaulted in this file, where FocusKeeper is a complete type, as the unique_ptr in m_keeper
// needs in order to delete it.
NativeInboxThreadView::~NativeInboxThreadView() = default;

void NativeInboxThreadView::redraw() {
    if (!isVisible()) return;
    // A write starts: where the keyboard is now, before its button is disabled, is where it
    // comes back to (else the composer) once the write has ended and the view is redrawn.
    if (m_model->busy() && !m_keeping) {
        // The flag lets hold() run once for each write. Polls may redraw while the write is still
        // on its way, and a second hold() would record the place where focus was left after its
        // button had been disabled.
        m_keeping = true;
        m_keeper->hold();
    }
    redrawPage();
    // This comes after redrawPage(), which enables the buttons again: before it, the remembered
    // control would still be disabled and could not take focus.
    if (!m_model->busy() && m_keeping) {
        m_keeping = false;
        m_keeper->restore(m_editor);
    }
    // Called on each redraw, but it acts only when a closed question has left a name in
    // m_returnTo. While a write runs it leaves the name in place for a later redraw.
    returnFocusToEntry();
}

void NativeInboxThreadView::redrawPage() {
    const std::optional<PlazaInboxThread>& thread = m_model->thread();
    // Loading or failure state while nothing is loaded.
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("thread-state"), Qt::FindDirectChildrenOnly)) {
        // Taken out of the layout now but deleted later: this may run inside the click of the
        // state's own "Try again" button, which must still exist when its click handler returns.
        m_stateLayout->removeWidget(w);
        w->deleteLater();
    }
    if (!thread) {
        m_page->hide();
        QWidget* state;
        // Nothing has been read yet, so an empty error means the first read is still on its way,
        // and any text means that it failed. Once a conversation is there, errors go to the
        // banners under the composer and the page stays.
        if (m_model->error().isEmpty()) {
            state = new PlazaLoadingState(QStringLiteral("Loading thread\u2026"), this);
        } else {
            QPointer<PlazaInboxThreadModel> model = m_model;
            state = new PlazaEmptyState(QStringLiteral("This conversation didn't load"), QStringLiteral("message"), m_model->error(),
                                        QStringLiteral("Try again"), [model] { if (model) model->load(); }, this);
        }
        state->setObjectName(QStringLiteral("thread-state"));
        m_stateLayout->addWidget(state);
        return;
    }
    m_page->show();
    rebuildHeader();
    const bool busy = m_model->busy();
    const bool editable = thread->can_edit;
    m_linkPanel->setVisible(!thread->client_id);
    // A disabled parent disables its children whatever is set on them. So can_edit is handled here
    // once for the whole panel, and the next lines add only each button's own condition.
    m_linkPanel->setEnabled(editable);
    m_linkButton->setEnabled(!busy && m_model->linkClient().has_value());
    m_createCustomer->setEnabled(m_model->mayCreateCustomer());
    rebuildTimeline();

    const QString mode = m_model->mode();
    const bool noteMode = mode == QLatin1String("note");
    static_cast<PlazaSegment*>(m_replyMode)->setSelected(mode == QLatin1String("reply"));
    static_cast<PlazaSegment*>(m_noteMode)->setSelected(noteMode);
    m_replyMode->setEnabled(editable);
    m_noteMode->setEnabled(editable);
    const QString caption = noteMode ? QStringLiteral("Internal note (teammates only)") : QStringLiteral("Reply draft");
    m_caption->setText(caption);
    m_editor->setAccessibleName(caption);
    m_editor->setEnabled(editable);
    // Only a text that differs is written, as after a change of mode. Writing it on each poll
    // would lose the cursor and the undo history while the user types. The signal blocker keeps
    // this write from coming back to the model as if it had been typed.
    if (m_editor->toPlainText() != m_model->currentText()) {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(m_model->currentText());
        m_editor->moveCursor(QTextCursor::End);
    }
    QStringList targets;
    // The separator keeps different pairs apart: id "a" with name "bc" and id "ab" with name "c"
    // would otherwise both read "abc", and the change would go unseen.
    for (const PlazaInboxPerson& p : thread->mention_targets) targets << p.id + u'\x1f' + p.name;
    // The check boxes are built again only when the people to mention change. Otherwise each poll
    // would take the focus off the box the user is on and scroll the strip back.
    if (targets != m_shownTargets) {
        m_shownTargets = targets;
        plaza::ui::clearLayout(m_mentionRow);
        for (const PlazaInboxPerson& p : thread->mention_targets) {
            auto* box = new QCheckBox(QStringLiteral("@") + plaza::ui::literalText(p.name), m_mentionBox);
            box->setAccessibleName(QStringLiteral("@") + p.name);
            box->setObjectName(QStringLiteral("mention-") + p.id);
            const QString id = p.id;
            connect(box, &QCheckBox::toggled, m_model, [this, id](bool on) { m_model->setMentioned(id, on); });
            m_mentionRow->addWidget(box);
        }
        m_mentionRow->addStretch(1);
    }
    for (QCheckBox* box : m_mentionBox->findChildren<QCheckBox*>()) {
        // The model holds the truth about who is mentioned, so the boxes are set from it at each
        // redraw. Without the blocker, setChecked() would fire `toggled` and report the model's
        // own state back to it as a click.
        const QSignalBlocker block(box);
        // mid(8) cuts off "mention-", which is 8 characters long: "mention-42" gives "42", the id
        // the model's set holds. Change the prefix here and where the box is named together.
        box->setChecked(m_model->mentions().contains(box->objectName().mid(8)));
        box->setEnabled(editable);
    }
    m_mentionBox->setVisible(noteMode && !thread->mention_targets.isEmpty());
    const bool showSendingNote = mode == QLatin1String("reply") && !thread->can_send;
    m_sendingNote->setVisible(showSendingNote);
    if (showSendingNote)
        m_sendingNote->setText((thread->isEmail() ? QStringLiteral("To send from Plaza, connect your Gmail in Company \u203A Connections.")
                                                  : QStringLiteral("Sending from your business number isn't switched on yet.")) +
                               QStringLiteral(" You can still save a draft here; a teammate who can send will see it."));
    m_assist->setVisible(mode == QLatin1String("reply"));
    m_assist->setEnabled(editable && !busy && thread->ai_configured);
    m_save->setText(busy ? QStringLiteral("Saving\u2026") : noteMode ? QStringLiteral("Save internal note") : QStringLiteral("Save reply draft"));
    // maySave() covers a running action, blank text and an unsettled earlier save. Whether the
    // user may edit the conversation at all is not part of it and is added here.
    m_save->setEnabled(editable && m_model->maySave());
    // Writes of this conversation whose answer was lost and that no read has told about yet:
    // each with its notice and "I checked". Built again only when they or the error change, so
    // a poll never takes the keyboard off "I checked".
    QStringList held;
    // A flat list of pairs, key then notice: two held writes give four strings, which the loop
    // below walks in steps of 2. With the error added at the end, one comparison tells whether the
    // banners need to be built again.
    for (const QString& key : m_model->heldKeys()) held << key << m_model->heldNotice(key);
    const QStringList shown = held + QStringList{m_model->error()};
    if (shown != m_shownErrors) {
        m_shownErrors = shown;
        plaza::ui::clearLayout(m_errorLayout);
        bool errorShown = false;
        for (qsizetype i = 0; i + 1 < held.size(); i += 2) {
            const QString key = held[i];
            QPointer<PlazaInboxThreadModel> model = m_model;
            m_errorLayout->addWidget(new PlazaHeldBanner(held[i + 1], [model, key] { if (model) model->liftHold(key); }, m_errorHolder));
            // When a held notice has the same words as the error, the plain error banner is left
            // out, so the user does not read the same message twice.
            errorShown = errorShown || held[i + 1] == m_model->error();
        }
        if (!m_model->error().isEmpty() && !errorShown)
            m_errorLayout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_model->error(), QString(), {}, QStringLiteral("Try again"), m_errorHolder));
        // Inside the comparison, so a failure is scrolled into view when it appears or changes,
        // and not at each poll while it stays on screen.
        if (!m_model->error().isEmpty() || !held.isEmpty()) showFailure();
    }
    m_errorHolder->setVisible(!m_model->error().isEmpty() || !held.isEmpty());
    m_notice->setText(m_model->notice());
    m_notice->setVisible(!m_model->notice().isEmpty());
}

// Tab follows the page from top to bottom: the header and its toolbar, the customer link, the
// history with the buttons of its entries, then the composer (the header and the history are
// rebuilt after the composer was made, so the window's own order would put them last).
bool NativeInboxThreadView::focusNextPrevChild(bool next) {
    // A scroll area puts its widget inside a viewport, so the history's scroll area is two steps
    // up from the holder. rebuildTimeline() climbs the same way.
    QWidget* history = m_timelineHolder->parentWidget() ? m_timelineHolder->parentWidget()->parentWidget() : nullptr;
    // The editor's parent is the composer, which makes the list complete from top to bottom. When
    // no move is made among the four parts, Qt's own order takes over, and Tab can leave the
    // conversation.
    if (plaza::ui::moveFocusInReadingOrder(nullptr, {m_header, m_linkPanel, history, m_editor->parentWidget()}, next)) return true;
    return QWidget::focusNextPrevChild(next);
}

void NativeInboxThreadView::rebuildHeader() {
    // redrawPage() calls this after it has checked that a conversation is loaded, so the optional
    // is read without another test. A new caller has to make the same check.
    const PlazaInboxThread& t = *m_model->thread();
    const bool busy = m_model->busy();
    // What should bring a new header goes into this key. With the same key a poll leaves the
    // toolbar, its focus and an open menu alone. "\x01" stands for no value, so a missing owner
    // differs from an empty one. A control added to the header that shows some other value needs
    // that value in the key as well.
    const QString key = t.client_name + t.kind + t.customer_address + t.fromAddress() + t.owner_id.value_or("\x01") +
                        t.snoozed_until.value_or("\x01") + QString::number(t.assignees.size()) + (busy ? "b" : "") + (t.can_edit ? "e" : "");
    if (key == m_shownHeaderKey) return;
    m_shownHeaderKey = key;
    QString focus = focusedKey(m_header);
    // Focus on the header itself means that an earlier rebuild found the control disabled and left
    // focus waiting here. Its name is still in m_headerFocus, so this rebuild, perhaps with the
    // control enabled again, can hand focus back to it.
    if (focus.isEmpty() && QApplication::focusWidget() == m_header) focus = m_headerFocus;
    parkFocus(m_header, focus);
    plaza::ui::clearLayout(m_headerLayout);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* back = new PlazaButton(QStringLiteral("Back to conversations"), QStringLiteral("chevron.left"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, m_header);
    back->setObjectName(QStringLiteral("conversation-back"));
    connect(back, &QPushButton::clicked, this, [this] { if (m_back) m_back(); });
    top->addWidget(back, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    PlazaLabel* name = label(t.client_name, PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, m_header);
    name->setHeading(true);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(name);
    names->addWidget(label(t.kind + QStringLiteral(" \u00B7 ") + plazaAddressText(t.customer_address), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_header));
    names->addWidget(label((t.kind == QLatin1String("Text") ? QStringLiteral("Business number") : QStringLiteral("Employee email")) +
                               QStringLiteral(": ") + plazaAddressText(t.fromAddress()),
                           PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_header));
    top->addLayout(names, 1);
    m_headerLayout->addLayout(top);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    auto* assignee = themed(new QComboBox(m_header));
    assignee->setObjectName(QStringLiteral("assignee"));
    assignee->setAccessibleName(QStringLiteral("Assigned employee"));
    assignee->setToolTip(QStringLiteral("Assigned employee"));
    assignee->setMaximumWidth(280);
    // A long name shortens with "…" before the toolbar runs out of room.
    assignee->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    assignee->setMinimumContentsLength(10);
    assignee->setFixedHeight(kOutlineSmall.height());  // one height along the toolbar
    assignee->addItem(QStringLiteral("Unassigned"), QString());
    for (const PlazaInboxPerson& p : t.assignees) assignee->addItem(p.name, p.id);
    // "Unassigned" carries an empty string as its data, and a missing owner is looked up as an
    // empty string, so the two meet at index 0. An owner who is not among the assignees gives -1,
    // and the box then shows no choice.
    assignee->setCurrentIndex(assignee->findData(t.owner_id.value_or(QString())));
    assignee->setEnabled(t.can_edit && !busy);
    // `activated` comes from the user's choice and not from setCurrentIndex(), so filling the box
    // above assigns nobody. Choosing "Unassigned" calls assign() with an empty id.
    connect(assignee, &QComboBox::activated, this, [this, assignee](int index) { m_model->assign(assignee->itemData(index).toString()); });
    tools->addWidget(assignee);
    auto* clearButton = new PlazaButton(QStringLiteral("No reply needed"), kOutlineSmall, m_header);
    clearButton->setObjectName(QStringLiteral("no-reply-needed"));
    clearButton->setEnabled(t.can_edit && !busy);
    connect(clearButton, &QPushButton::clicked, m_model, &PlazaInboxThreadModel::clear);
    tools->addWidget(clearButton);
    // A button of the toolbar's own style that opens the menu (a tool button's arrow would
    // crowd its title).
    auto* snooze = new PlazaButton(QStringLiteral("Snooze"), QStringLiteral("clock"), kOutlineSmall, m_header);
    snooze->setObjectName(QStringLiteral("snooze-menu"));
    snooze->setAccessibleName(QStringLiteral("Snooze"));
    snooze->setEnabled(t.can_edit && !busy);
    auto* menu = new QMenu(snooze);
    // Filled each time it opens, because the choices and their labels depend on the time now, and
    // a header whose key does not change can stand for hours. The old actions are cleared first,
    // or they would pile up.
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        menu->clear();
        for (const PlazaSnoozeChoice& choice : PlazaSnooze::choices(QDateTime::currentDateTime())) {
            const QDateTime date = choice.date;
            menu->addAction(choice.label + QStringLiteral(" \u00B7 ") + PlazaSnooze::timeLabel(date), m_model, [this, date] { m_model->snooze(date); });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Pick a time\u2026"), this, [this] {
            // Waits one turn of the event loop, so the menu has finished handling the click and
            // closed before a modal sheet opens. With this view as the context, the call is
            // dropped if the view goes away first.
            QTimer::singleShot(0, this, &NativeInboxThreadView::openSnoozeSheet);
        });
    });
    // A popup, never a nested event loop: a menu open while the conversation's view goes away
    // (a sign-out, another conversation) goes with its button.
    connect(snooze, &QAbstractButton::clicked, menu, [snooze, menu] {
        if (!menu->isVisible()) menu->popup(snooze->mapToGlobal(QPoint(0, snooze->height())));
    });
    tools->addWidget(snooze);
    tools->addStretch(1);
    m_headerLayout->addLayout(tools);
    if (t.snoozed_until)
        m_headerLayout->addWidget(label(QStringLiteral("Snoozed until ") + NativeQuillTime::label(*t.snoozed_until) +
                                            QStringLiteral(". A new customer message ends snooze immediately."),
                                        PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_header));
    // False means the control exists but is disabled for now, so its name is kept for the next
    // rebuild. In the other cases nothing is pending, and the name is cleared.
    m_headerFocus = restoreFocus(m_header, focus) ? QString() : focus;
    // Opened from the keyboard (focus waits on the pane's conversation column): Back takes it.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || focused == parentWidget())) {
        back->show();
        back->setFocus(Qt::OtherFocusReason);
    }
}

void NativeInboxThreadView::rebuildTimeline() {
    const PlazaInboxThread& t = *m_model->thread();
    // Asked for each entry before the comparison, because a send can become held or settle while
    // the entries themselves stay equal. The ids are then part of what is compared, so the buttons
    // follow.
    QSet<QString> maySend;
    for (const PlazaInboxEntry& e : t.entries)
        if (m_model->maySend(e)) maySend.insert(e.id);
    if (t.entries == m_shownEntries && m_model->busy() == m_shownBusy && t.can_send == m_shownCanSend && maySend == m_shownMaySend) return;
    // The test is for a different number, not just a larger one: the first fill from empty counts,
    // and so does an entry that went away. In these cases the history goes to its end; with an
    // equal number it stays where the user was reading.
    const bool grew = t.entries.size() != m_shownEntries.size();
    m_shownEntries = t.entries;
    m_shownBusy = m_model->busy();
    m_shownCanSend = t.can_send;
    m_shownMaySend = maySend;
    QString focus = focusedKey(m_timelineHolder);
    if (focus.isEmpty() && QApplication::focusWidget() == m_timelineHolder) focus = m_timelineFocus;
    auto* area = qobject_cast<QScrollArea*>(m_timelineHolder->parentWidget() ? m_timelineHolder->parentWidget()->parentWidget() : nullptr);
    // Read before the old cards are cleared, since the bar's value shrinks along with its range
    // once they are gone.
    const int kept = area ? area->verticalScrollBar()->value() : 0;
    parkFocus(m_timelineHolder, focus);
    plaza::ui::clearLayout(m_timelineLayout);
    for (const PlazaInboxEntry& e : t.entries) {
        // Each callback holds a guarded pointer to the view and its own copy of the entry. The
        // card and the list it came from can both be replaced by a later read while a question
        // about the entry is still open.
        QPointer<NativeInboxThreadView> self = this;
        // sendOrCheck() is asked first. True means a draft that still needs the user's yes; false
        // means that a delivery check was started, or that there was nothing to do, so no question
        // opens.
        m_timelineLayout->addWidget(entryCard(
            e, t, m_model->busy(), maySend.contains(e.id), [self, e] { if (self && self->m_model->sendOrCheck(e)) self->confirmSend(e); },
            [self, e] { if (self) self->requestEdit(e); }, [self, e] { if (self) self->confirmDiscard(e); }, m_timelineHolder));
    }
    m_timelineLayout->addStretch(1);
    if (grew) setProperty("scrollToEnd", true);
    // A button disabled while an action runs gets focus back when the action ends.
    m_timelineFocus = restoreFocus(m_timelineHolder, focus) ? QString() : focus;
    // A rebuild in place (a status changed) keeps the history where the user was reading it,
    // with the focused entry in view, once the new entries are laid out.
    m_keptScroll = -1;
    if (!grew && area) {
        // Two ways lead back to the kept place: the scroll bar's range change, set up in the
        // constructor, and the timer below for new cards that come out as tall as the old ones,
        // when no range change is signalled. The first to succeed sets m_keptScroll to -1.
        m_keptScroll = kept;
        QPointer<NativeInboxThreadView> self = this;
        QTimer::singleShot(0, area, [self, area, kept] {
            // The timer gives up when the place was already restored, or when a later rebuild has
            // stored another one.
            if (!self || self->m_keptScroll != kept) return;
            if (area->verticalScrollBar()->maximum() >= kept) {
                area->verticalScrollBar()->setValue(kept);
                self->m_keptScroll = -1;
            }
            QWidget* focused = QApplication::focusWidget();
            if (focused && self->m_timelineHolder->isAncestorOf(focused)) area->ensureWidgetVisible(focused, 0, 24);
        });
    }
}

// Shared by the send, discard and replace questions. `draft` says whether the entry must still be
// a draft for the question to stand, and it also picks the button focus falls back to. `refused`
// is what the user reads if the entry changed in the meantime, and `act` runs on the model once
// the user agrees.
void NativeInboxThreadView::confirmEntry(const PlazaInboxEntry& entry, const PlazaConfirmation& confirmation, bool draft,
                                         const QString& refused, std::function<void(PlazaInboxThreadModel&)> act) {
    // Window-modal, without a nested event loop, a child of this conversation's view; it acts
    // on the entry it names, and closes (saying so) when a read shows that entry gone or changed.
    QPointer<PlazaInboxThreadModel> model = m_model;
    // The control the question is about: the focused one of the entry, else the entry's own
    // button for this question.
    QString opener = focusedKey(m_timelineHolder);
    // With no named control focused in the history, entry 42 gives "deliver-42" for the send and
    // discard questions and "edit-42" for the replace question.
    if (opener.isEmpty()) opener = (draft ? QStringLiteral("deliver-") : QStringLiteral("edit-")) + entry.id;
    PlazaDialog* dialog = PlazaDialog::confirm(this, confirmation, [model, act] {
        if (model) act(*model);
    });
    // On a real display the window gets the keyboard back only when the desktop activates it
    // again, after the question has gone and its write has greyed the entry's buttons: by then
    // Qt has moved the window's focus on to the next control (the alerts above, the sidebar).
    QPointer<NativeInboxThreadView> self = this;
    // (Looked at once the answer's write has begun: `finished` comes before `accepted`.)
    connect(dialog, &QDialog::finished, this, [self, opener] {
        if (!self) return;
        self->m_returnTo = opener;
        // One turn later the write has had its chance to begin. If the model is busy by then,
        // returnFocusToEntry() keeps the name, and redraw() calls it again when the write has
        // ended. After a cancelled question focus goes back right here.
        QTimer::singleShot(0, self, [self] {
            if (self) self->returnFocusToEntry();
        });
    });
    connect(m_model, &PlazaInboxThreadModel::changed, dialog, [dialog, model, entry, draft, refused] {
        // An answered dialog can still exist for a moment and hear the changes made by its own
        // write. The visibility test keeps those from being reported as a draft that changed under
        // the question.
        if (!model || model->stillShown(entry, draft) || !dialog->isVisible()) return;
        // Closed before refuse() is called: if that emits `changed` again, this handler finds the
        // dialog no longer visible and stops there.
        dialog->reject();
        model->refuse(refused);
    });
}

void NativeInboxThreadView::returnFocusToEntry() {
    // Returns without clearing the name, so a redraw after the write has ended, or once the view
    // shows again, can still bring the focus back.
    if (m_returnTo.isEmpty() || !isVisible() || m_model->busy()) return;
    // The window's own focus (it may not have the keyboard yet): the user's choice inside this
    // conversation stays where it is.
    QWidget* now = window()->focusWidget();
    // Focus counts as lost when no widget has it, when it waits on the history's holder, when its
    // widget is disabled or hidden, or when it has gone outside this conversation. Another control
    // in here that the user has moved to is none of these.
    const bool lost = !now || now == m_timelineHolder || !now->isEnabled() || !now->isVisible() ||
                      (now != this && !isAncestorOf(now));
    const QString key = m_returnTo;
    // The name is used up whether or not focus turns out to be lost. If it stayed, a later redraw
    // could pull the user away from a control chosen since.
    m_returnTo.clear();
    if (!lost) return;
    // The entry's control of that name as rebuilt (new widgets show once the loop runs again).
    QWidget* target = nullptr;
    for (QWidget* w : m_timelineHolder->findChildren<QWidget*>(key))
        if (!leaving(w, m_timelineHolder) && w->isEnabled()) target = w;
    if (target)
        for (QWidget* w = target; w && w != m_timelineHolder; w = w->parentWidget())
            if (!w->isVisible()) w->show();
    // The button may have gone with its draft or still be disabled. The composer is the next best
    // place, and if it cannot be used either, focus stays where it is.
    if (!target) target = m_editor->isEnabled() ? m_editor : nullptr;
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> guard = target;
    QPointer<NativeInboxThreadView> self = this;
    // Scrolling waits a turn, so the rebuilt cards have their positions. The control lies in two
    // nested scroll areas, so both are moved: the page first, then the history inside it. The
    // guard covers a card replaced in between.
    QTimer::singleShot(0, this, [self, guard] {
        if (!self || !guard) return;
        self->m_page->ensureWidgetVisible(guard, 0, 12);
        if (self->m_timelineHolder->isAncestorOf(guard))
            if (auto* area = qobject_cast<QScrollArea*>(self->m_timelineHolder->parentWidget()->parentWidget()))
                area->ensureWidgetVisible(guard, 0, 24);
    });
}

void NativeInboxThreadView::showFailure() {
    QPointer<NativeInboxThreadView> self = this;
    // Waits a turn because redrawPage() calls this before it makes the holder visible and before
    // the new banner has a size. The test inside then skips a failure that has already been
    // cleared.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_errorHolder->isVisible()) return;
        // The banner in view; then the pressed control (the draft's), which lies above it.
        self->m_page->ensureWidgetVisible(self->m_errorHolder, 0, 0);
        QWidget* focused = self->window()->focusWidget();
        if (focused && self->m_timelineHolder->isAncestorOf(focused))
            if (auto* area = qobject_cast<QScrollArea*>(self->m_timelineHolder->parentWidget()->parentWidget()))
                area->ensureWidgetVisible(focused, 0, 24);
    });
}

// rebuildTimeline() calls this only after sendOrCheck() has said that the entry may be sent now.
// The title and message come from the model, and nothing is delivered unless the user presses
// Send.
void NativeInboxThreadView::confirmSend(const PlazaInboxEntry& entry) {
    confirmEntry(entry,
                 PlazaConfirmation{m_model->sendTitle(), m_model->sendMessage(entry), QStringLiteral("Send"),
                                   PlazaConfirmation::Kind::irreversible},
                 true, QStringLiteral("The draft changed while the question was open: nothing was sent. Review it again."),
                 [entry](PlazaInboxThreadModel& m) { m.deliver(entry, true); });
}

void NativeInboxThreadView::confirmDiscard(const PlazaInboxEntry& entry) {
    confirmEntry(entry,
                 PlazaConfirmation{QStringLiteral("Discard this unsent draft? It will not be sent."), QString(),
                                   QStringLiteral("Discard draft"), PlazaConfirmation::Kind::destructive},
                 true, QStringLiteral("The draft changed while the question was open: nothing was discarded."),
                 [entry](PlazaInboxThreadModel& m) { m.discard(entry); });
}

void NativeInboxThreadView::requestEdit(const PlazaInboxEntry& entry) {
    // With nothing in the reply box to lose, the draft is taken over without a question. Otherwise
    // the question is asked with `draft` false: it stands as long as the entry's text is the same,
    // without asking that it still be a draft.
    if (!m_model->editNeedsConfirmation()) {
        m_model->edit(entry);
        return;
    }
    confirmEntry(entry,
                 PlazaConfirmation{QStringLiteral("Replace what's in the reply box with this draft?"), QString(),
                                   QStringLiteral("Replace"), PlazaConfirmation::Kind::destructive},
                 false, QStringLiteral("The draft changed while the question was open: the reply box is unchanged."),
                 [entry](PlazaInboxThreadModel& m) { m.edit(entry); });
}

void NativeInboxThreadView::openSnoozeSheet() {
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Snooze conversation"));
    sheet->setFixedWidth(420);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(label(QStringLiteral("Snooze conversation"), PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, sheet));
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("Snooze until"), PlazaTokens::Typeface::body(), PlazaTokens::foreground, sheet));
    const QDateTime now = QDateTime::currentDateTime();
    // Starts one hour ahead, with the moment of opening as the earliest choice: opened at 14:20,
    // the field shows 15:20 and accepts nothing before 14:20.
    auto* when = themed(new QDateTimeEdit(now.addSecs(3600), sheet));
    when->setMinimumDateTime(now);
    when->setCalendarPopup(true);
    when->setAccessibleName(QStringLiteral("Snooze until"));
    row->addWidget(when, 1);
    col->addLayout(row);
    col->addWidget(label(QStringLiteral("It comes back to Unreplied then, or sooner if the customer writes again."),
                         PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, sheet));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), kOutlineSmall, sheet);
    auto* go = new PlazaButton(QStringLiteral("Snooze"), kPrimarySmall, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    // The sheet deletes itself on closing, and the user may cancel while the snooze is still on
    // its way. The guard turns the late callback into nothing instead of a call on a deleted
    // dialog.
    QPointer<QDialog> guard = sheet;
    connect(go, &QPushButton::clicked, sheet, [this, when, guard] {
        // The sheet is not closed by the click. It closes when the model reports success, so after
        // a failure it is still there with the chosen time, ready for another try.
        m_model->snooze(when->dateTime(), true, [guard] { if (guard) guard->accept(); });
    });
    auto busy = [this, go] { go->setEnabled(!m_model->busy()); };
    connect(m_model, &PlazaInboxThreadModel::changed, go, busy);
    busy();
    sheet->open();
}

void NativeInboxThreadView::openCustomerSheet() {
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setObjectName(QStringLiteral("create-customer-sheet"));
    sheet->setWindowTitle(QStringLiteral("Create customer from conversation"));
    sheet->setFixedWidth(440);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(label(QStringLiteral("Create customer from conversation"), PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, sheet));
    auto* name = themed(new QLineEdit(sheet));
    name->setPlaceholderText(QStringLiteral("Customer name"));
    name->setAccessibleName(QStringLiteral("Customer name"));
    col->addWidget(name);
    auto* board = themed(new QComboBox(sheet));
    board->setAccessibleName(QStringLiteral("Customer board"));
    // openCreateCustomer() has read the boards before this sheet opens. They are copied into the
    // box once, so the choice does not move under the user while the sheet is up.
    for (const PlazaBoardSummary& b : m_model->boards()) board->addItem(b.name, b.id);
    col->addWidget(board);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), kOutlineSmall, sheet);
    auto* go = new PlazaButton(QStringLiteral("Create customer and link"), kPrimarySmall, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    col->addLayout(buttons);
    // Runs on each change of the name and of the model. A name of three spaces trims to nothing
    // and keeps the button off, and so does a board list that is empty or whose chosen board has
    // no id.
    auto refresh = [this, go, name, board] {
        go->setEnabled(m_model->mayCreateCustomer() && board->count() > 0 && !board->currentData().toString().isEmpty() &&
                       !name->text().trimmed().isEmpty());
    };
    connect(name, &QLineEdit::textChanged, go, refresh);
    connect(m_model, &PlazaInboxThreadModel::changed, go, refresh);
    refresh();
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QPointer<QDialog> guard = sheet;
    connect(go, &QPushButton::clicked, sheet, [this, name, board, guard] {
        // The name is sent trimmed, in the same form the button's test looked at. The model may
        // settle the creation after the user has closed the sheet, hence the guard around
        // accept().
        m_model->createCustomer(board->currentData().toString(), name->text().trimmed(), [guard] { if (guard) guard->accept(); });
    });
    sheet->open();
}

// ---- pane --------------------------------------------------------------------------------

NativeTextsPane::NativeTextsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urls, QWidget* parent)
    : QWidget(parent), m_api(api), m_signedOut(signedOut), m_urls(urls), m_model(new PlazaTextsPaneModel(api, signedOut, this)) {
    // Builds the frame once: filters, alerts, and one card that holds the list and the open
    // conversation. The scope box and the New conversation button are made here but put in no row
    // yet; arrange() decides which row they belong to.
    setAccessibleName(QStringLiteral("Customer conversations"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 0, 12, 12);
    col->setSpacing(10);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    auto* segments = new Ground(PlazaTokens::muted, this, 8);
    auto* segRow = new QHBoxLayout(segments);
    segRow->setContentsMargins(3, 3, 3, 3);
    segRow->setSpacing(2);
    for (const auto& [value, title] : PlazaTextsPaneModel::views()) {
        auto* seg = new PlazaSegment(title, QString(), false, std::nullopt, segments);
        const QString v = value;
        connect(seg, &QAbstractButton::clicked, m_model, [this, v] { m_model->setView(v); });
        segRow->addWidget(seg);
        // Kept in the order of views(), since redraw() pairs the two by index to mark the selected
        // segment.
        m_segments.append(seg);
    }
    filters->addWidget(segments);
    m_segmentBar = segments;
    m_filters = filters;
    m_filters2 = new QHBoxLayout;
    m_filters2->setSpacing(8);
    m_scope = themed(new QComboBox(this));
    m_scope->setAccessibleName(QStringLiteral("Conversation ownership"));
    m_scope->setToolTip(QStringLiteral("Ownership"));
    m_scope->setFixedWidth(210);
    for (const auto& [value, title] : PlazaTextsPaneModel::scopes()) m_scope->addItem(title, value);
    // `activated` is the user's choice alone, so redraw() can set the box from the model without
    // starting a new change of scope.
    connect(m_scope, &QComboBox::activated, this, [this](int i) { m_model->setScope(m_scope->itemData(i).toString()); });
    m_new = new PlazaButton(QStringLiteral("New conversation"), QStringLiteral("plus"), kPrimarySmall, this);
    connect(m_new, &QPushButton::clicked, this, &NativeTextsPane::openNewConversation);
    col->addLayout(filters);
    col->addLayout(m_filters2);
    m_alerts = new QWidget(this);
    m_alertsLayout = new QVBoxLayout(m_alerts);
    m_alertsLayout->setContentsMargins(0, 0, 0, 0);
    m_alertsLayout->setSpacing(4);
    col->addWidget(m_alerts);
    auto* split = new PlazaCardSurface(14, this);
    auto* splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(0);
    m_listHolder = new QWidget(split);
    m_listHolder->setMinimumWidth(280);
    m_listHolder->setMaximumWidth(420);
    m_listHolder->setAccessibleName(QStringLiteral("Customer conversation list"));
    m_listLayout = new QVBoxLayout(m_listHolder);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    // With the stretch of 600 below, spare width is shared at about 35 to 65 in favour of the
    // conversation, until the list reaches its maximum of 420.
    splitRow->addWidget(m_listHolder, 330);
    auto* divider = new Ground(PlazaTokens::border, split);
    divider->setFixedWidth(1);
    splitRow->addWidget(divider);
    m_divider = divider;
    m_detail = new QWidget(split);
    m_detail->setMinimumWidth(420);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    splitRow->addWidget(m_detail, 600);
    col->addWidget(split, 1);
    connect(m_model, &PlazaTextsPaneModel::changed, this, &NativeTextsPane::redraw);
    // This has to run here and not wait for redraw(), which returns at once while the pane is
    // hidden. It gives the scope box and the button their first place.
    arrange();
    redraw();
}

// Wide enough: the filters on one row and the list beside the conversation. Narrower (a small
// window, the calls page's column): the scope and New conversation go to a second row, and the
// list and the open conversation take the whole width in turn (its Back button returns).
void NativeTextsPane::arrange() {
    const QMargins m = layout()->contentsMargins();
    const int room = width() - m.left() - m.right();
    // The width one row needs, with 8 and 16 as room for the gaps. For segments of 380, the scope
    // box at 210 and a button of 150 that is 380 + 8 + 210 + 16 + 150 = 764, so a room of 700
    // gives two rows.
    const int oneRow = m_segmentBar->sizeHint().width() + 8 + m_scope->width() + 16 + m_new->sizeHint().width();
    const bool twoRows = room < oneRow;
    const bool placed = m_filters->indexOf(m_scope) >= 0 || m_filters2->indexOf(m_scope) >= 0;
    // This method runs on each resize and redraw, so the controls are moved only when the number
    // of rows changes, or at the first call, when neither row holds them yet.
    if (twoRows != m_twoRows || !placed) {
        m_twoRows = twoRows;
        for (QLayout* row : {static_cast<QLayout*>(m_filters), static_cast<QLayout*>(m_filters2)}) {
            row->removeWidget(m_scope);
            row->removeWidget(m_new);
            // Works back from the end until it meets a widget, so the segments stay in the first
            // row and the old stretches go. Without this, each switch would add one more stretch.
            // An empty row gives a null item, which ends the loop.
            while (QLayoutItem* item = row->itemAt(row->count() - 1)) {
                if (item->widget()) break;
                delete row->takeAt(row->count() - 1);  // the stretches
            }
        }
        QHBoxLayout* second = twoRows ? m_filters2 : m_filters;
        if (twoRows) m_filters->addStretch(1);
        second->addWidget(m_scope);
        second->addStretch(1);
        second->addWidget(m_new);
    }
    // The list needs at least 280, the conversation 420 and the divider 1. Below 701 pixels they
    // cannot stand side by side, and one column shows at a time.
    const bool narrow = room < 280 + 1 + 420;
    const bool open = m_model->active().has_value();
    m_listHolder->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : 420);
    // Both limits are lifted while one column has the whole width: the list may grow past 420, and
    // the conversation may get narrower than that.
    m_detail->setMinimumWidth(narrow ? 0 : 420);
    // One column at a time: the keyboard user's focus goes along to the column that shows (the
    // conversation hands it to its Back button once drawn; the list to the row just left).
    QWidget* focused = QApplication::focusWidget();
    // Read before any column is shown or hidden, because Qt moves the focus on as soon as the
    // widget that has it is hidden.
    const bool listHadFocus = focused && m_listHolder->isAncestorOf(focused);
    const bool detailHadFocus = focused && (focused == m_detail || m_detail->isAncestorOf(focused));
    const bool showList = !narrow || !open;
    const bool showDetail = !narrow || open;
    // The column that shows first, so it can take focus before the other one hides.
    if (showList) m_listHolder->show();
    if (showDetail) m_detail->show();
    if (listHadFocus && !showList) m_detail->setFocus(Qt::OtherFocusReason);
    // Testing `open` as well makes this work in a wide window, where both columns stay: after Back
    // there is no conversation left to hold the focus, so it still goes to the list.
    if (detailHadFocus && (!showDetail || !open)) {  // Back: to the row just left
        // The row can be missing, for instance when the conversation no longer belongs to the
        // current view. The list's holder takes the focus then.
        QWidget* row = m_lastActive ? m_listHolder->findChild<QWidget*>(QStringLiteral("thread-") + *m_lastActive) : nullptr;
        if (row && row->isVisible()) row->setFocus(Qt::OtherFocusReason);
        else m_listHolder->setFocus(Qt::OtherFocusReason);
    }
    m_listHolder->setVisible(showList);
    m_divider->setVisible(!narrow);
    m_detail->setVisible(showDetail);
    // Set only while a conversation is open, so after Back it still names the one just left, which
    // the row search above needs.
    if (open) m_lastActive = m_model->active();
}

void NativeTextsPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void NativeTextsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redraw();
    m_model->start();
}

void NativeTextsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->stop();
}

void NativeTextsPane::openNewConversation() {
    // One sheet at a time: another request while it is open does nothing.
    if (m_sheet) return;
    QPointer<NativeTextsPane> self = this;
    m_sheet = new NativeNewTextSheet(
        m_api, m_signedOut,
        [self](const QString& id) {
            if (!self) return;
            // The sheet is modal over this window, so it is closed before the pane turns to the
            // new conversation.
            if (self->m_sheet) self->m_sheet->accept();
            self->m_model->created(id);
        },
        [self] { if (self) self->m_model->loadList(); }, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

void NativeTextsPane::redraw() {
    // Hidden (also while the window tears down): drawn again when shown.
    if (!isVisible()) return;
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        static_cast<PlazaSegment*>(m_segments[i])->setSelected(PlazaTextsPaneModel::views()[i].first == m_model->view());
    m_scope->setCurrentIndex(m_scope->findData(m_model->scope()));
    rebuildAlerts();
    rebuildList();
    // The order counts. The list comes first so that arrange() can find the row just left.
    // showDetail() may leave focus waiting on the conversation's column, and arrange(), as the
    // last step, passes it on to the column that shows.
    showDetail();
    arrange();
}

void NativeTextsPane::rebuildAlerts() {
    // Rebuilt only when what it shows changes: a poll with the same alerts leaves focus alone.
    QList<QString> shown{m_model->notificationError() ? QStringLiteral("error") : QString(), m_alertsOpen ? QStringLiteral("open") : QString()};
    // These are the values a row shows or acts on. The marker for a missing name keeps an
    // unmatched customer apart from one whose name is empty.
    for (const PlazaInboxNotification& n : m_model->notifications())
        shown << n.entry_id + u'\x1f' + n.thread_id + u'\x1f' + n.reason + u'\x1f' + n.client_name.value_or(QStringLiteral("\x01"));
    if (m_alertsBuilt && shown == m_shownAlerts) return;
    m_alertsBuilt = true;
    m_shownAlerts = shown;
    const QString focus = focusedKey(m_alerts);
    parkFocus(m_alerts, focus);
    plaza::ui::clearLayout(m_alertsLayout);
    QWidget* built = nullptr;
    if (m_model->notificationError())
        m_alertsLayout->addWidget(label(QStringLiteral("Alerts couldn't load just now. Your conversations below are still up to date."),
                                        PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_alerts));
    const QList<PlazaInboxNotification>& alerts = m_model->notifications();
    // When the last alert goes, the group folds, so the next alert to arrive starts closed and
    // does not push the list down by itself.
    if (alerts.isEmpty()) m_alertsOpen = false;
    if (!alerts.isEmpty()) {
        auto* group = new PlazaCardSurface(10, m_alerts);
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(10, 6, 10, 6);
        auto* toggle = new QToolButton(group);
        toggle->setObjectName(QStringLiteral("alerts-toggle"));
        toggle->setText(QStringLiteral("Conversation alerts (") + QString::number(alerts.size()) + u')');
        toggle->setAccessibleName(toggle->text());
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(m_alertsOpen ? Qt::DownArrow : Qt::RightArrow);
        toggle->setAutoRaise(true);
        toggle->setFont(PlazaTokens::Typeface::bodyStrong());
        toggle->setFocusPolicy(Qt::StrongFocus);
        connect(toggle, &QToolButton::clicked, this, [this] {
            m_alertsOpen = !m_alertsOpen;
            // The rebuild waits a turn because it removes this very button, whose click is still
            // being handled.
            QTimer::singleShot(0, this, &NativeTextsPane::rebuildAlerts);
        });
        g->addWidget(toggle);
        if (m_alertsOpen) {
            for (const PlazaInboxNotification& alert : alerts) {
                auto* row = new QHBoxLayout;
                const QString who = alert.client_name.value_or(QStringLiteral("Unmatched customer"));
                const QString title = (alert.reason == QLatin1String("mention") ? QStringLiteral("You were mentioned")
                                                                                 : QStringLiteral("New customer message")) +
                                      QStringLiteral(" \u00B7 ") + who;
                auto* open = new PlazaButton(plaza::ui::literalText(title), kGhostXS, group);
                open->setObjectName(QStringLiteral("alert-") + alert.entry_id);
                open->setAccessibleName(title);
                auto* dismiss = new PlazaButton(QStringLiteral("Dismiss"), kGhostXS, group);
                dismiss->setObjectName(QStringLiteral("dismiss-") + alert.entry_id);
                dismiss->setAccessibleName(QStringLiteral("Dismiss alert about ") + alert.client_name.value_or(QStringLiteral("unmatched customer")));
                connect(open, &QPushButton::clicked, m_model, [this, alert] { m_model->openAlert(alert); });
                connect(dismiss, &QPushButton::clicked, m_model, [this, alert] { m_model->dismiss(alert); });
                row->addWidget(open);
                row->addStretch(1);
                row->addWidget(dismiss);
                g->addLayout(row);
            }
        }
        m_alertsLayout->addWidget(group);
        built = group;
    }
    // Hidden when there is neither an alert nor an error line, so the pane's layout leaves no gap
    // above the list.
    m_alerts->setVisible(m_alertsLayout->count() > 0);
    // Only the new group is searched. With no alerts `built` is null, and the call returns without
    // moving the focus.
    restoreFocus(built, focus);
}

void NativeTextsPane::rebuildList() {
    const QList<PlazaInboxThreadSummary>& threads = m_model->threads();
    // Says which placeholder an empty list shows. While rows are on screen it is left out of the
    // comparison, so a reload or a failed poll does not replace rows the user is reading.
    const QString state = m_model->view() + u'\x1f' + (m_model->loading() ? QStringLiteral("loading") : QString()) + u'\x1f' +
                          m_model->loadError();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The same rows as shown: update in place (selection, ages), so focus, scroll and the
    // keyboard user's place survive each poll.
    if (m_listBuilt && threads == m_shownThreads && (!threads.isEmpty() || state == m_shownListState)) {
        for (const PlazaInboxThreadSummary& t : threads) {
            if (auto* row = m_listHolder->findChild<PlazaActionRow*>(QStringLiteral("thread-") + t.id))
                row->setSelected(m_model->active() == t.id);
            // Ages move on while the data stays equal, so they are written anew at each redraw:
            // the label is found by the conversation's id and only its text changes.
            if (auto* age = m_listHolder->findChild<PlazaLabel*>(QStringLiteral("age-") + t.id))
                age->setText(plazaElapsed(t.last_message_at, now));
        }
        return;
    }
    m_listBuilt = true;
    m_shownThreads = threads;
    m_shownListState = state;
    const QString focus = focusedKey(m_listHolder);
    int scroll = 0;
    // Taken from the old scroll area before it is cleared, and given to the new one at the end. It
    // stays 0 on the first build and after a placeholder, when there is no such area.
    if (auto* old = m_listHolder->findChild<QScrollArea*>()) scroll = old->verticalScrollBar()->value();
    parkFocus(m_listHolder, focus);
    plaza::ui::clearLayout(m_listLayout);
    QPointer<PlazaTextsPaneModel> model = m_model;
    if (threads.isEmpty()) {
        // Loading wins over an error, so a retry shows that it is running. An error wins over the
        // empty texts, so a failed read is never presented as an empty queue.
        if (m_model->loading()) {
            m_listLayout->addWidget(new PlazaLoadingState(QStringLiteral("Loading conversations\u2026"), m_listHolder));
        } else if (!m_model->loadError().isEmpty()) {
            m_listLayout->addWidget(new PlazaEmptyState(QStringLiteral("Conversations couldn't load"), QStringLiteral("envelope"),
                                                        m_model->loadError(), QStringLiteral("Try again"),
                                                        [model] { if (model) model->loadList(); }, m_listHolder));
        } else if (m_model->view() == QLatin1String("unreplied")) {
            m_listLayout->addWidget(new PlazaEmptyState(
                QStringLiteral("No unanswered conversations"), QStringLiteral("envelope"),
                QStringLiteral("New customer messages will appear here. Saved drafts do not clear this queue."),
                QStringLiteral("View all conversations"), [model] { if (model) model->setView(QStringLiteral("all")); }, m_listHolder));
        } else {
            m_listLayout->addWidget(new PlazaEmptyState(
                QStringLiteral("No conversations here yet"), QStringLiteral("envelope"),
                QStringLiteral("Customer texts appear here when your business number is connected or messages are imported."), std::nullopt,
                {}, m_listHolder));
        }
        return;
    }
    QScrollArea* area = scrollArea(m_listHolder);
    // Always shown, so the rows keep their width when the list grows past the visible height.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* content = clearContent(area);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);
    for (const PlazaInboxThreadSummary& t : threads) {
        const QString id = t.id;
        auto* row = new PlazaActionRow([model, id] { if (model) model->setActive(id); }, 8, true, content);
        row->setObjectName(QStringLiteral("thread-") + id);
        const bool isActive = m_model->active() == id;
        row->setSelected(isActive);
        const QString name = t.client_name.value_or(QStringLiteral("Unmatched customer"));
        row->setAccessibleName(name);
        plaza::ui::setAccessibleRole(row, QAccessible::Button);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(8);
        // Without a customer the avatar gets an empty name and not the words "Unmatched customer",
        // which are only a title for the row and for screen readers.
        h->addWidget(new NativeContactAvatar(t.client_name.value_or(QString()), 36, row), 0, Qt::AlignTop);
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        PlazaLabel* title = label(name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, row);
        title->setSingleLine();
        v->addWidget(title);
        PlazaLabel* address = label(plazaAddressText(t.customer_address) + QStringLiteral(" \u00B7 ") + t.owner_name.value_or(QStringLiteral("Unassigned")),
                                    PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, row);
        address->setSingleLine();
        v->addWidget(address);
        v->addWidget(new PlazaClampedLabel((t.preview_draft ? QStringLiteral("Draft, not sent \u00B7 ") : QString()) + t.preview,
                                           PlazaTokens::Typeface::small(), PlazaTokens::secondaryForeground, 2, row));
        h->addLayout(v, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(6);
        PlazaLabel* age = label(plazaElapsed(t.last_message_at, now), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, row);
        age->setObjectName(QStringLiteral("age-") + id);
        right->addWidget(age, 0, Qt::AlignRight);
        if (t.unreplied) {
            auto* dot = new Dot(row);
            dot->setAccessibleName(QStringLiteral("Unreplied"));
            right->addWidget(dot, 0, Qt::AlignRight);
        }
        // Offered only where an sms link can be made from the address. Email conversations are
        // left out by kind, before the address is looked at.
        if (t.kind != QLatin1String("Email") && NativeDialer::url(QStringLiteral("sms"), t.customer_address)) {
            auto* sms = new QToolButton(row);
            sms->setObjectName(QStringLiteral("sms-") + id);
            sms->setToolTip(QStringLiteral("Text in Messages"));
            sms->setAccessibleName(QStringLiteral("Text in Messages"));
            sms->setAutoRaise(true);
            sms->setIcon(PlazaIcons::icon(QStringLiteral("message.fill"), PlazaTokens::success));
            sms->setFocusPolicy(Qt::StrongFocus);
            const QString address = t.customer_address;
            // The opener is not owned and may be null, in which case openerOr() uses the
            // desktop's. The button keeps this pointer and its own copy of the address, so an
            // opener that was passed in must live as long as the rows do.
            PlazaUrlOpener* urls = m_urls;
            connect(sms, &QToolButton::clicked, sms, [urls, address] {
                if (auto link = NativeDialer::url(QStringLiteral("sms"), address)) openerOr(urls).open(*link);
            });
            right->addWidget(sms, 0, Qt::AlignRight);
        }
        right->addStretch(1);
        h->addLayout(right);
        col->addWidget(row);
    }
    col->addStretch(1);
    // Handed over only now, with its layout in place: QScrollArea sizes its content from the
    // layout, and a layout added afterwards would leave the rows out of sight.
    area->setWidget(content);
    m_listLayout->addWidget(area);
    area->verticalScrollBar()->setValue(scroll);
    restoreFocus(area, focus);
}

void NativeTextsPane::showDetail() {
    const std::optional<QString>& active = m_model->active();
    // The view is kept while the id stays the same, so polls of the list do not disturb what the
    // user is reading or typing. Another id, or none, replaces it.
    if (active && m_thread && m_thread->model().threadID() == *active) return;
    if (!active && m_detailEmpty && m_thread == nullptr) {
        // The hint to pick a conversation is hidden when the list is empty and not loading: there
        // is nothing to pick, and the list's column already says why.
        m_detailEmpty->setVisible(!(m_model->threads().isEmpty() && !m_model->loading()));
        return;
    }
    // Focus inside the conversation that goes away waits on its column (arrange() moves it on).
    if (QWidget* f = QApplication::focusWidget(); f && m_detail->isAncestorOf(f)) m_detail->setFocus(Qt::OtherFocusReason);
    plaza::ui::clearLayout(m_detailLayout);
    // Both pointers named widgets that have just been cleared. The tests at the top read them at
    // the next redraw, so they must not keep the old addresses.
    m_thread = nullptr;
    m_detailEmpty = nullptr;
    if (active) {
        QPointer<PlazaTextsPaneModel> model = m_model;
        // The first callback is for Back: it clears the active conversation in the pane's model.
        // The second reloads the list after an action in the conversation, so the row's preview,
        // owner and unreplied dot follow without waiting for the next poll.
        m_thread = new NativeInboxThreadView(
            m_api, *active, m_signedOut, [model] { if (model) model->setActive(std::nullopt); },
            [model] { if (model) model->loadList(); }, m_urls, m_detail);
        m_detailLayout->addWidget(m_thread);
    } else {
        m_detailEmpty = new PlazaEmptyState(
            QStringLiteral("Pick a conversation"), QStringLiteral("message"),
            QStringLiteral("Read it, write a reply draft or leave an internal note. Notes never go to the customer, and nothing is sent "
                           "until someone reviews it and clicks send."),
            std::nullopt, {}, m_detail);
        m_detailLayout->addWidget(m_detailEmpty);
        m_detailEmpty->setVisible(!(m_model->threads().isEmpty() && !m_model->loading()));
    }
}
