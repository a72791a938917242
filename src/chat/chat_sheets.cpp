/*
 * Builds the modal sheets of the chat. A caller passes a kind string to chatBuildSheet, which
 * picks one builder and returns a sheet that is not yet shown. Controls write straight into
 * PlazaChatModel, and the closing buttons ask the model to end the task instead of closing the
 * window here. Several builders store a closure in onSync that copies model state back into the
 * widgets; they run it once before returning, and later sync() calls repeat it. Slots and closures
 * hold the model by reference, so it must outlive the sheets. The GIF picker keeps its own search
 * state and runs its requests as coroutines.
 */
#include "chat/chat_sheets.h"

#include "api/errors.h"
#include "api/rooms.h"
#include "chat/chat_gif_previews.h"
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_timeline.h"
#include "design/avatars.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QFont sheetFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant, QWidget* parent) {
    return new PlazaButton(title, PlazaButtonStyle{variant, PlazaButtonStyle::Size::standard}, parent);
}

PlazaLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* l = new PlazaLabel(text, PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, parent);
    l->setHeading(true);
    return l;
}

// Wraps its text, because a sheet has a fixed width and a caption can need more than one line.
PlazaLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new PlazaLabel(text, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, parent);
    l->setWordWrap(true);
    return l;
}

// A sheet on the popover colour with the page's margins.
class Sheet : public ChatSheet {
public:
    // Qt applies window modality when a window is shown, so it is set here, before a caller can
    // show the sheet. With the width fixed, the adjustSize() calls in the builders change the
    // height alone.
    Sheet(QWidget* parent, int width, const QString& name) : ChatSheet(parent) {
        setWindowModality(Qt::WindowModal);
        setWindowTitle(name);
        setAccessibleName(name);
        setFixedWidth(width);
        setAutoFillBackground(true);
        // A QPalette stores resolved colours and not tokens, so a theme change means reading the
        // tokens again and setting the palette anew. Base, Text and the button roles are filled in
        // as well as Window, so that plain Qt controls in a sheet, such as line edits and check
        // boxes, take the same theme.
        plaza::ui::onThemeChange(this, [this] {
            QPalette pal = palette();
            pal.setColor(QPalette::Window, PlazaTokens::popover.current());
            pal.setColor(QPalette::WindowText, PlazaTokens::foreground.current());
            pal.setColor(QPalette::Text, PlazaTokens::foreground.current());
            pal.setColor(QPalette::Base, PlazaTokens::card.current());
            pal.setColor(QPalette::Button, PlazaTokens::card.current());
            pal.setColor(QPalette::ButtonText, PlazaTokens::foreground.current());
            setPalette(pal);
        });
    }
    // Set by a builder once its widgets exist. The confirmation, direct message and GIF sheets
    // leave it empty, and sync() then does nothing.
    std::function<void()> onSync;
    void sync() override {
        if (onSync) onSync();
    }
};

// A person row: avatar, name, trailing mark; a checkable, focusable button.
class PersonRow : public QAbstractButton {
public:
    // The button text goes through literalText because QAbstractButton reads an ampersand in it as
    // a mnemonic. The accessible name and the painted name use the plain string.
    PersonRow(const QString& name, const QString& trailingSymbol, QWidget* parent)
        : QAbstractButton(parent), m_name(name), m_symbol(trailingSymbol) {
        setText(plaza::ui::literalText(name));
        setAccessibleName(name);
        setFixedHeight(38);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    QString m_name;
    // Drawn at the right edge of a row that is not checkable. A checkable row ignores it and shows
    // a check mark there while checked, and nothing otherwise.
    QString m_symbol;
    // Painted straight after the name but kept apart from it, so the avatar's colours and initials
    // come from the bare name. Setting it does not schedule a repaint; teamSheet sets it while
    // building the row.
    QString m_suffix;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
        // Selection wins over hover: a checked row under the pointer keeps the selected colour.
        // The hover fill halves the token's own alpha, so an opaque colour is painted at 0.5.
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(PlazaTokens::selectedRow.current());
            p.drawRoundedRect(r, 8, 8);
        } else if (underMouse()) {
            QColor c = PlazaTokens::muted.current();
            c.setAlphaF(c.alphaF() * 0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(r, 8, 8);
        }
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 8);
        // The circle is 28 across and centred on the row: at the fixed height of 38 it starts at
        // 19 - 14 = 5 and ends at 33, which leaves 5 above and below.
        const QRectF circle(10, height() / 2.0 - 14, 28, 28);
        const PlazaInitialsLook look = MessagesAvatar::look(m_name);
        QLinearGradient g(circle.topLeft(), circle.bottomLeft());
        g.setColorAt(0, look.top);
        g.setColorAt(1, look.bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(circle);
        p.setPen(look.text);
        p.setFont(sheetFont(11, QFont::DemiBold));
        p.drawText(circle, Qt::AlignCenter, PlazaInitials::letters(m_name));
        p.setPen(PlazaTokens::foreground.current());
        p.setFont(sheetFont(14));
        // The name starts at 48, which is 10 past the circle's right edge (10 + 28), and its box
        // ends 32 before the right edge of the row. The trailing mark begins 26 before that edge,
        // so the two boxes stay 6 apart.
        p.drawText(QRectF(48, 0, width() - 80, height()), Qt::AlignVCenter, m_name + m_suffix);
        const QString symbol = isCheckable() ? (isChecked() ? QStringLiteral("checkmark") : QString()) : m_symbol;
        if (!symbol.isEmpty())
            PlazaIcons::paint(&p, QRectF(width() - 26, height() / 2.0 - 7, 14, 14), symbol,
                              isCheckable() ? PlazaTokens::primary.current() : PlazaTokens::mutedForeground.current());
    }
    // paintEvent reads underMouse(), so entering and leaving must each ask for a repaint or the
    // hover fill would appear late or linger.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

// A one-point divider in the border colour.
QWidget* ruleLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    plaza::ui::onThemeChange(line, [line] {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, PlazaTokens::border.current());
        line->setPalette(pal);
    });
    return line;
}

// A multi-line field with the input border of the design.
void frameField(QWidget* field) {
    plaza::ui::onThemeChange(field, [field] {
        field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; padding: 2px; }")
                                 .arg(PlazaTokens::input.current().name()));
    });
}

// Makes a scrolling column and hands back two things: the area for placing in the sheet, and
// through the out parameter the layout that takes the rows. Rows should be children of the inner
// widget, which callers reach as area->widget() or layout->parentWidget().
QScrollArea* scrollList(QWidget* parent, int maxHeight, QVBoxLayout** layout) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMaximumHeight(maxHeight);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(area);
    // Its rows take the focus; the area itself is no Tab stop.
    area->setFocusPolicy(Qt::NoFocus);
    // The inner widget gets its layout before setWidget(), as QScrollArea requires: a layout added
    // afterwards would not make the content visible or resize it as expected.
    auto* inner = new QWidget(area);
    inner->setAutoFillBackground(false);
    *layout = new QVBoxLayout(inner);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(2);
    area->setWidget(inner);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// Empties a list before its rows are rebuilt. A stretch has no widget, so item->widget() is null
// there and the delete does nothing. Rows are destroyed at once, not later, so a pointer kept to
// one is dead after this call; meetingSheet empties its row list right after for that reason.
// Widgets inside a nested layout would not be deleted, so rows are added to the list directly.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QWidget* notificationsRow(PlazaChatModel& model, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(PlazaIcons::pixmap(QStringLiteral("bell.badge"), PlazaTokens::mutedForeground.current(), 14));
    h->addWidget(icon);
    h->addWidget(new PlazaLabel(QStringLiteral("Notifications on this computer for new messages"), PlazaTokens::Typeface::body(),
                                PlazaTokens::foreground, row),
                 1);
    auto* enable = button(QStringLiteral("Enable…"), PlazaButtonStyle::Variant::outline, row);
    // The row is the context object, so the connection ends when the row is destroyed with its
    // sheet.
    QObject::connect(enable, &QPushButton::clicked, row, [&model] { model.enableNotifications(); });
    h->addWidget(enable);
    return row;
}

// ---- thread

ChatSheet* threadSheet(PlazaChatModel& model, QWidget* parent, ChatMessageDelegate* look, ChatHitHandler onHit,
                       ChatMenuHandler onMenu) {
    auto* sheet = new Sheet(parent, 620, QStringLiteral("Thread"));
    // As tall as the window allows, up to 620.
    sheet->setFixedHeight(parent ? std::clamp(parent->window()->height() - 24, 420, 620) : 620);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(24, 16, 24, 16);
    head->addWidget(titleLabel(QStringLiteral("Thread"), sheet), 1);
    auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::outline, sheet);
    // Keeps Done from becoming the button that Return presses in the sheet.
    done->setAutoDefault(false);
    head->addWidget(done);
    col->addLayout(head);
    auto* banner = new PlazaErrorBanner(QString(), {}, sheet);
    col->addWidget(banner);
    auto* rootModel = new ChatTimelineModel(sheet);
    auto* repliesModel = new ChatTimelineModel(sheet);
    // Called once for the message and once for the replies, so both get the same delegate setup
    // and handlers. The local references are used only during the call; the slots capture the
    // handlers and the model pointer by value because they run long after this function has
    // returned.
    auto makeView = [&](ChatTimelineModel* m) {
        auto* view = new ChatTimelineView(sheet);
        view->setModel(m);
        auto* d = new ChatMessageDelegate(m, look->context(), view);
        d->setTextSize(look->textSize());
        view->setItemDelegate(d);
        // A row number means nothing without its model, as row 0 exists in both views. The model
        // is therefore passed along with the hit.
        QObject::connect(view, &ChatTimelineView::hitClicked, sheet,
                         [onHit, m](int row, ChatRowHit hit, QPoint at) { onHit(row, hit, at, m); });
        QObject::connect(view, &ChatTimelineView::menuRequested, sheet, [onMenu, m, view](int row, QPoint at) {
            // A menu can be asked for where there is no message. Just a row inside the model may
            // reach message(row).
            if (row >= 0 && row < m->rowCount()) onMenu(m->message(row), at, view);
        });
        return view;
    };
    auto* rootView = makeView(rootModel);
    // Up to 300 points tall; a longer message scrolls within it.
    rootView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rootView->setAccessibleName(QStringLiteral("Thread message"));
    col->addWidget(rootView);
    auto* repliesHead = new QHBoxLayout;
    repliesHead->setContentsMargins(16 + 12, 10, 16 + 12, 6);
    auto* repliesTitle = new PlazaLabel(QStringLiteral("Replies"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, sheet);
    repliesTitle->setHeading(true);
    auto* repliesCount = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, sheet);
    repliesHead->addWidget(repliesTitle);
    repliesHead->addStretch(1);
    repliesHead->addWidget(repliesCount);
    col->addLayout(repliesHead);
    auto* loadingRow = new PlazaInlineProgress(QStringLiteral("Loading replies…"), sheet);
    auto* emptyRow = new PlazaLabel(QStringLiteral("No replies yet. Start the thread below."), PlazaTokens::Typeface::body(),
                                    PlazaTokens::mutedForeground, sheet);
    auto* states = new QVBoxLayout;
    states->setContentsMargins(28, 0, 28, 0);
    states->addWidget(loadingRow);
    states->addWidget(emptyRow);
    col->addLayout(states);
    auto* repliesView = makeView(repliesModel);
    repliesView->setAccessibleName(QStringLiteral("Replies"));
    col->addWidget(repliesView, 1);
    // An empty filler that takes the free space while the replies view is hidden. Sync shows
    // exactly one of the two, both with stretch 1, which keeps the composer at the bottom of the
    // sheet in either state.
    auto* stretch = new QWidget(sheet);
    col->addWidget(stretch, 1);
    col->addWidget(ruleLine(sheet));
    auto* composer = new QHBoxLayout;
    composer->setContentsMargins(24, 14, 24, 14);
    auto* field = new ChatMessageField(5, sheet);
    field->setReturnSends(false);
    field->setPlaceholder(QStringLiteral("Reply"));
    field->setAccessibleName(QStringLiteral("Reply"));
    field->setFont(sheetFont(14));
    frameField(field);
    auto* send = button(QStringLiteral("Send"), PlazaButtonStyle::Variant::primary, sheet);
    composer->addWidget(field, 1);
    composer->addWidget(send, 0, Qt::AlignBottom);
    col->addLayout(composer);
    QObject::connect(done, &QPushButton::clicked, sheet, [&model] { model.closeThread(); });
    // Typing goes to the model at each change, so the model holds the draft that sendThreadReply()
    // works from; the slot for Send passes no text itself.
    QObject::connect(field, &QPlainTextEdit::textChanged, sheet, [&model, field] { model.setThreadDraft(field->toPlainText()); });
    QObject::connect(send, &QPushButton::clicked, sheet, [&model] { model.sendThreadReply(); });
    QPointer<Sheet> guard(sheet);
    sheet->onSync = [&model, guard, banner, rootModel, repliesModel, rootView, repliesCount, loadingRow, emptyRow, repliesView,
                     stretch, field, send] {
        // A sync can arrive after the model has dropped its thread while the sheet still exists.
        // The pointer is dereferenced several times below, so the closure leaves the widgets as
        // they are in that case.
        if (!guard || !model.selectedThread()) return;
        banner->setVisible(!model.error().isEmpty());
        banner->setMessage(model.error());
        rootModel->setThreadRoot(model.selectedThread()->id);
        repliesModel->setThreadRoot(model.selectedThread()->id);
        rootModel->setMessages({*model.selectedThread()}, std::nullopt);
        repliesModel->setMessages(model.threadReplies(), std::nullopt);
        // Measured after setMessages(), because the hint comes from the row that call puts in the
        // model. A hint of 120 gives a view 136 tall; a hint of 400 gives 416, which is cut to 300
        // and scrolls.
        const int rootHeight = rootView->sizeHintForRow(0) + 16;
        rootView->setFixedHeight(std::min(rootHeight, 300));
        const qsizetype n = model.threadReplies().size();
        repliesCount->setText(n > 0 ? QString::number(n) : QString());
        // With no replies, one of the two state rows shows: the progress row while loading, the
        // empty text afterwards. Once replies are present both stay hidden, so a reload does not
        // cover a list that can already be read.
        loadingRow->setVisible(model.threadLoading() && n == 0);
        emptyRow->setVisible(!model.threadLoading() && n == 0);
        repliesView->setVisible(n > 0);
        stretch->setVisible(n == 0);
        // The field is rewritten only when the model's draft differs from it, since setPlainText()
        // moves the cursor to the start and clears the undo history; doing so at each sync would
        // disturb typing. The blocker stops the rewrite from going back to the model through
        // textChanged.
        if (field->toPlainText() != model.threadDraft()) {
            const QSignalBlocker block(field);
            field->setPlainText(model.threadDraft());
        }
        send->setText(model.threadSending() ? QStringLiteral("Sending…") : QStringLiteral("Send"));
        // Trimming means a draft of spaces and line breaks counts as empty and leaves Send
        // disabled. The button is also disabled while a reply is on its way, which prevents a
        // second press from sending it twice.
        send->setEnabled(!model.threadSending() && !model.threadDraft().trimmed().isEmpty());
    };
    sheet->sync();
    // Runs on the next pass of the event loop, when the caller has had a chance to show the sheet;
    // focus asked for earlier may not hold. With the field as context, the call is dropped if the
    // field is destroyed first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    return sheet;
}

// ---- edit

ChatSheet* editSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 520, QStringLiteral("Edit message"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(22, 22, 22, 22);
    col->setSpacing(14);
    col->addWidget(titleLabel(QStringLiteral("Edit message"), sheet));
    auto* field = new ChatMessageField(9, sheet);
    field->setReturnSends(false);
    field->setPlaceholder(QStringLiteral("Message"));
    field->setAccessibleName(QStringLiteral("Message"));
    field->setFont(sheetFont(14));
    field->setMinimumLines(3);
    // Set before textChanged is connected below, so loading the draft does not write it back to
    // the model.
    field->setPlainText(model.editDraft());
    frameField(field);
    col->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, sheet);
    auto* save = button(QStringLiteral("Save"), PlazaButtonStyle::Variant::primary, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
    QObject::connect(field, &QPlainTextEdit::textChanged, sheet, [&model, field] { model.setEditDraft(field->toPlainText()); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [&model] { model.closeEdit(); });
    QObject::connect(save, &QPushButton::clicked, sheet, [&model] { model.saveEdit(); });
    sheet->onSync = [&model, save] {
        save->setEnabled(!model.editDraft().trimmed().isEmpty() && !model.savingEdit());
    };
    sheet->sync();
    // Places the cursor behind the existing text, since setPlainText() leaves it at the start and
    // an edit often continues at the end.
    QTimer::singleShot(0, field, [field] {
        field->setFocus();
        field->moveCursor(QTextCursor::End);
    });
    return sheet;
}

// ---- confirmations

ChatSheet* confirmSheet(QWidget* parent, const QString& title, const QString& message, const QString& action, bool destructive,
                        std::function<void()> onAction, std::function<void()> onCancel) {
    auto* sheet = new Sheet(parent, 420, title);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 22, 24, 22);
    col->setSpacing(12);
    col->addWidget(titleLabel(title, sheet));
    auto* text = new PlazaLabel(message, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, sheet);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, sheet);
    auto* go = button(action, destructive ? PlazaButtonStyle::Variant::destructive : PlazaButtonStyle::Variant::primary, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    col->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [onCancel] { onCancel(); });
    QObject::connect(go, &QPushButton::clicked, sheet, [onAction] { onAction(); });
    // Cancel is the default button and also takes the focus, so a Return or Space pressed in haste
    // does not set off the action.
    cancel->setDefault(true);
    QTimer::singleShot(0, cancel, [cancel] { cancel->setFocus(); });
    return sheet;
}

// ---- new conversation

ChatSheet* newRoomSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 460, QStringLiteral("New conversation"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(titleLabel(QStringLiteral("New conversation"), sheet));
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    auto* group = new QButtonGroup(sheet);
    QList<QPushButton*> segments;
    // These strings are labels and model values in one: the click stores the text, and sync
    // compares it with "Direct message". Changing one of them means changing that comparison too.
    // Their order also matters, because sync addresses the segments by index. The slot copies the
    // string, as the list it comes from ends with the loop.
    for (const QString& kind : {QStringLiteral("Direct message"), QStringLiteral("Channel")}) {
        auto* b = new QPushButton(kind, sheet);
        b->setCheckable(true);
        b->setAccessibleName(QStringLiteral("Type: ") + kind);
        group->addButton(b);
        kinds->addWidget(b);
        segments.append(b);
        QObject::connect(b, &QPushButton::clicked, sheet, [&model, kind] { model.setNewRoomKind(kind); });
    }
    col->addLayout(kinds);
    // Direct message.
    auto* person = new QComboBox(sheet);
    person->setAccessibleName(QStringLiteral("Person"));
    person->addItem(QStringLiteral("Choose a person"), QString());
    for (const PlazaChatPerson& p : model.offeredPeople()) person->addItem(p.name, p.id);
    // findData() gives -1 for an id that is not in the list, and max() turns that into 0, the
    // "Choose a person" entry. This happens before currentIndexChanged is connected, so the first
    // selection is not reported to the model as a choice.
    person->setCurrentIndex(std::max(0, person->findData(model.newRoomPerson())));
    col->addWidget(person);
    // Channel.
    auto* channel = new QWidget(sheet);
    auto* ch = new QVBoxLayout(channel);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(10);
    auto* name = new QLineEdit(model.newRoomName(), channel);
    name->setPlaceholderText(QStringLiteral("Channel name, such as client-updates"));
    name->setAccessibleName(QStringLiteral("Channel name"));
    ch->addWidget(name);
    auto* priv = new QCheckBox(QStringLiteral("Private channel"), channel);
    priv->setChecked(model.newRoomPrivate());
    ch->addWidget(priv);
    auto* privateCaption = caption(QStringLiteral("Choose the members who can open this channel."), channel);
    auto* publicCaption = caption(QStringLiteral("Everyone in Plaza can find and join a public channel."), channel);
    ch->addWidget(privateCaption);
    ch->addWidget(publicCaption);
    QVBoxLayout* memberLayout = nullptr;
    auto* members = scrollList(channel, 170, &memberLayout);
    for (const PlazaChatPerson& p : model.offeredPeople()) {
        auto* box = new QCheckBox(plaza::ui::literalText(p.name), members->widget());
        // The box is checked before toggled is connected, so showing the present members does not
        // send them to the model again. The slot takes its own copy of the id, because p is gone
        // once the loop moves on.
        box->setChecked(model.newRoomMembers().contains(p.id));
        const QString id = p.id;
        QObject::connect(box, &QCheckBox::toggled, sheet, [&model, id](bool on) { model.setNewRoomMember(id, on); });
        memberLayout->addWidget(box);
    }
    memberLayout->addStretch(1);
    ch->addWidget(members);
    col->addWidget(channel);
    auto* note = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::warning, sheet);
    note->setWordWrap(true);
    col->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, sheet);
    auto* create = button(QStringLiteral("Create"), PlazaButtonStyle::Variant::primary, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    col->addLayout(buttons);
    QObject::connect(person, &QComboBox::currentIndexChanged, sheet,
                     [&model, person](int) { model.setNewRoomPerson(person->currentData().toString()); });
    QObject::connect(name, &QLineEdit::textChanged, sheet, [&model](const QString& t) { model.setNewRoomName(t); });
    QObject::connect(priv, &QCheckBox::toggled, sheet, [&model](bool on) { model.setNewRoomPrivate(on); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [&model] { model.closeNewRoom(); });
    QObject::connect(create, &QPushButton::clicked, sheet, [&model] { model.createRoom(); });
    QPointer<Sheet> guard(sheet);
    sheet->onSync = [&model, guard, segments, person, channel, privateCaption, publicCaption, members, note, create] {
        if (!guard) return;
        const bool dm = model.newRoomKind() == QLatin1String("Direct message");
        // The button group is exclusive, so it refuses to uncheck its checked button directly.
        // Going from direct message to channel, the first call has no effect and the second one
        // checks the other segment, which releases the first.
        segments[0]->setChecked(dm);
        segments[1]->setChecked(!dm);
        person->setVisible(dm);
        channel->setVisible(!dm);
        privateCaption->setVisible(model.newRoomPrivate());
        members->setVisible(model.newRoomPrivate());
        publicCaption->setVisible(!model.newRoomPrivate());
        note->setText(model.createNote());
        note->setVisible(!model.createNote().isEmpty());
        create->setText(model.creatingRoom() ? QStringLiteral("Creating…") : QStringLiteral("Create"));
        // The required entry depends on the kind: a person's id for a direct message, the name for
        // a channel. A channel name typed earlier does not enable Create while the direct message
        // form is showing and no person is chosen.
        create->setEnabled(!model.creatingRoom() && !model.createHeld() &&
                           !(dm ? model.newRoomPerson() : model.newRoomName()).isEmpty());
        // Rows have just been shown or hidden, so the height is fitted again after the last of
        // those changes.
        guard->adjustSize();
    };
    sheet->sync();
    return sheet;
}

// ---- team

ChatSheet* teamSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 420, QStringLiteral("Team"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(titleLabel(QStringLiteral("Team"), sheet), 1);
    auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::outline, sheet);
    done->setDefault(true);
    head->addWidget(done);
    col->addLayout(head);
    QVBoxLayout* list = nullptr;
    auto* area = scrollList(sheet, 360, &list);
    area->setMinimumHeight(120);
    col->addWidget(area);
    QObject::connect(done, &QPushButton::clicked, sheet, [&model] { model.setShowingTeam(false); });
    QPointer<Sheet> guard(sheet);
    // Remembers which list the rows were built from. It lives behind a shared pointer because the
    // closure's own captures are constant between calls.
    auto key = std::make_shared<QString>();
    sheet->onSync = [&model, guard, list, key] {
        if (!guard) return;
        QString now;
        // A text that changes when a person is added, removed, renamed or switched between active
        // and inactive. For id "u7" and name "Ann" it is "u71Ann" while active and "u70Ann"
        // otherwise. An unchanged text skips the rebuild, so focus, hover and the scroll position
        // survive a sync that is about something else.
        for (const PlazaChatPerson& p : model.people()) now += p.id + QLatin1Char(p.active ? '1' : '0') + p.name;
        if (now == *key) return;
        *key = now;
        clearLayout(list);
        for (const PlazaChatPerson& p : model.people()) {
            if (!p.active) continue;
            auto* row = new PersonRow(p.name, QStringLiteral("bubble.left"), list->parentWidget());
            if (p.id == model.me()) row->m_suffix = QStringLiteral(" (you)");
            row->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Message ") + p.name));
            row->setAccessibleName(QStringLiteral("Message ") + p.name + row->m_suffix);
            // Copied for the slot, since the loop variable refers into the model's list and a
            // click comes much later.
            const PlazaChatPerson person = p;
            QObject::connect(row, &QAbstractButton::clicked, guard, [&model, person] { model.openDirect(person); });
            list->addWidget(row);
        }
        list->addStretch(1);
    };
    sheet->sync();
    return sheet;
}

// ---- quick meeting

ChatSheet* meetingSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 440, QStringLiteral("Quick meeting"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addWidget(titleLabel(QStringLiteral("Quick meeting"), sheet));
    col->addWidget(caption(QStringLiteral("Pick who to invite. One person meets in your direct message; several get a private "
                                          "meeting channel."),
                           sheet));
    QVBoxLayout* list = nullptr;
    auto* area = scrollList(sheet, 320, &list);
    area->setMinimumHeight(120);
    col->addWidget(area);
    auto* note = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::warning, sheet);
    note->setWordWrap(true);
    col->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, sheet);
    auto* start = button(QStringLiteral("Pick who to invite"), PlazaButtonStyle::Variant::primary, sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    col->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [&model] { model.closeMeeting(); });
    QObject::connect(start, &QPushButton::clicked, sheet, [&model] { model.startQuickMeeting(); });
    QPointer<Sheet> guard(sheet);
    auto key = std::make_shared<QString>();
    // Pairs each row with its person's id, so sync can update the check marks without rebuilding
    // the list. The pointers are valid until the next clearLayout().
    auto rows = std::make_shared<QList<QPair<QString, PersonRow*>>>();
    sheet->onSync = [&model, guard, list, key, rows, note, cancel, start] {
        if (!guard) return;
        QString now;
        const QList<PlazaChatPerson> people = model.offeredPeople();
        for (const PlazaChatPerson& p : people) now += p.id + p.name;
        // The second test covers a first sync with nobody to offer: the new text and the stored
        // one are both empty, so comparing them would skip the build and the hint would not
        // appear. Afterwards the layout holds the hint and a stretch, its count is 2, and later
        // syncs leave it alone.
        if (now != *key || (people.isEmpty() && list->count() == 0)) {
            *key = now;
            clearLayout(list);
            rows->clear();
            if (people.isEmpty())
                list->addWidget(caption(QStringLiteral("No teammates yet. An admin can add accounts from Team."), list->parentWidget()));
            for (const PlazaChatPerson& p : people) {
                auto* row = new PersonRow(p.name, QString(), list->parentWidget());
                row->setCheckable(true);
                const QString id = p.id;
                QObject::connect(row, &QAbstractButton::clicked, guard, [&model, id] { model.toggleMeetPick(id); });
                list->addWidget(row);
                rows->append({id, row});
            }
            list->addStretch(1);
        }
        for (const auto& [id, row] : *rows) {
            // A click has already flipped the row by itself; this puts it in line with the model's
            // picks, which decide. The rows are connected through clicked, which setChecked() does
            // not emit, so the update does not toggle a pick again.
            row->setChecked(model.meetPick().contains(id));
            row->setEnabled(!model.startingMeeting());
        }
        cancel->setEnabled(!model.startingMeeting());
        const qsizetype n = model.meetPick().size();
        // With no picks the button doubles as the instruction and stays disabled. Three picks give
        // "Start meeting with 3", and a start in progress replaces either text.
        start->setText(model.startingMeeting() ? QStringLiteral("Starting…")
                       : n > 0                 ? QStringLiteral("Start meeting with ") + QString::number(n)
                                               : QStringLiteral("Pick who to invite"));
        start->setEnabled(!model.startingMeeting() && n > 0 && !model.meetingHeld());
        note->setText(model.meetingNote());
        note->setVisible(!model.meetingNote().isEmpty());
        guard->adjustSize();
    };
    sheet->sync();
    return sheet;
}

// ---- settings

ChatSheet* settingsSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 490, QStringLiteral("Channel settings"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(titleLabel(QStringLiteral("Channel settings"), sheet));
    const bool manage = model.canManageRoom();
    auto* name = new QLineEdit(model.settingsName(), sheet);
    name->setPlaceholderText(QStringLiteral("Channel name"));
    name->setAccessibleName(QStringLiteral("Channel name"));
    name->setEnabled(manage);
    col->addWidget(name);
    auto* priv = new QCheckBox(QStringLiteral("Private channel"), sheet);
    priv->setChecked(model.settingsPrivate());
    priv->setEnabled(manage);
    col->addWidget(priv);
    auto* membersCaption = caption(QStringLiteral("Only these people can open this channel."), sheet);
    col->addWidget(membersCaption);
    QVBoxLayout* memberLayout = nullptr;
    auto* members = scrollList(sheet, 180, &memberLayout);
    for (const PlazaChatPerson& p : model.offeredPeople()) {
        auto* box = new QCheckBox(plaza::ui::literalText(p.name), members->widget());
        box->setChecked(model.settingsMembers().contains(p.id));
        box->setEnabled(manage);
        const QString id = p.id;
        QObject::connect(box, &QCheckBox::toggled, sheet, [&model, id](bool on) { model.setSettingsMember(id, on); });
        memberLayout->addWidget(box);
    }
    memberLayout->addStretch(1);
    col->addWidget(members);
    // Missing room settings count as not archived, which gives the pill for an active channel.
    const bool archived = model.roomSettings() && model.roomSettings()->archived;
    auto* pill = new PlazaStatusPill(archived ? QStringLiteral("Archived: members can read history, but no one can post.")
                                              : QStringLiteral("Active channel"),
                                     archived ? PlazaPillTone::warn : PlazaPillTone::good, sheet);
    col->addWidget(pill, 0, Qt::AlignLeft);
    col->addWidget(ruleLine(sheet));
    col->addWidget(notificationsRow(model, sheet));
    auto* buttons = new QHBoxLayout;
    PlazaButton* archive = nullptr;
    if (manage) {
        archive = archived ? button(QStringLiteral("Restore channel"), PlazaButtonStyle::Variant::outline, sheet)
                           : button(QStringLiteral("Archive channel"), PlazaButtonStyle::Variant::destructive, sheet);
        buttons->addWidget(archive);
        // Restoring takes effect from here, while archiving first sets the confirming flag. The
        // "archive" sheet from chatBuildSheet then makes the matching call with true once it is
        // confirmed.
        QObject::connect(archive, &QPushButton::clicked, sheet, [&model, archived] {
            if (archived) model.saveRoomSettings(false);
            else model.setConfirmingArchive(true);
        });
    }
    buttons->addStretch(1);
    auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::outline, sheet);
    buttons->addWidget(done);
    PlazaButton* save = nullptr;
    if (manage) {
        save = button(QStringLiteral("Save changes"), PlazaButtonStyle::Variant::primary, sheet);
        buttons->addWidget(save);
        // Passes no archive value, unlike the restore and archive actions, which pass false and
        // true.
        QObject::connect(save, &QPushButton::clicked, sheet, [&model] { model.saveRoomSettings(std::nullopt); });
    }
    col->addLayout(buttons);
    QObject::connect(done, &QPushButton::clicked, sheet, [&model] { model.closeRoomSettings(); });
    QObject::connect(name, &QLineEdit::textChanged, sheet, [&model](const QString& t) { model.setSettingsName(t); });
    QObject::connect(priv, &QCheckBox::toggled, sheet, [&model](bool on) { model.setSettingsPrivate(on); });
    QPointer<Sheet> guard(sheet);
    sheet->onSync = [&model, guard, membersCaption, members, archive, save] {
        if (!guard) return;
        membersCaption->setVisible(model.settingsPrivate());
        members->setVisible(model.settingsPrivate());
        // Both pointers are null for someone who cannot manage the channel, hence the tests.
        if (archive) archive->setEnabled(!model.savingSettings());
        if (save) save->setEnabled(!model.savingSettings() && !model.settingsName().isEmpty());
        guard->adjustSize();
    };
    sheet->sync();
    return sheet;
}

// Has no sync closure: the room's name is read once at build time. If the model has no room, the
// name is empty and the title falls back to "Conversation".
ChatSheet* directSheet(PlazaChatModel& model, QWidget* parent) {
    auto* sheet = new Sheet(parent, 460, QStringLiteral("Conversation settings"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    const QString roomName = model.room() ? model.room()->name : QString();
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    auto* avatar = new MessagesAvatar(roomName, roomName, QUrl(), 44, sheet);
    head->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(titleLabel(roomName.isEmpty() ? QStringLiteral("Conversation") : roomName, sheet));
    names->addWidget(caption(QStringLiteral("Direct message"), sheet));
    head->addLayout(names, 1);
    col->addLayout(head);
    col->addWidget(notificationsRow(model, sheet));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::primary, sheet);
    done->setDefault(true);
    buttons->addWidget(done);
    col->addLayout(buttons);
    QObject::connect(done, &QPushButton::clicked, sheet, [&model] { model.closeDirectSettings(); });
    return sheet;
}

// ---- GIF picker

class GifPicker : public Sheet {
public:
    GifPicker(PlazaChatModel& model, QWidget* parent)
        : Sheet(parent, 480, QStringLiteral("Send a GIF")), m_model(model),
          m_previews(new ChatGifPreviews(QSize(134, 110) * std::clamp(parent ? parent->devicePixelRatioF() : 1.0, 1.0, 2.0), this)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(24, 24, 24, 24);
        col->setSpacing(12);
        auto* head = new QHBoxLayout;
        head->addWidget(titleLabel(QStringLiteral("Send a GIF"), this), 1);
        auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, this);
        // Return in the search field picks the first GIF, so Cancel must not act as the button
        // that Return presses.
        cancel->setAutoDefault(false);
        head->addWidget(cancel);
        col->addLayout(head);
        m_field = new QLineEdit(model.gifQuery().value_or(QString()), this);
        m_field->setPlaceholderText(QStringLiteral("Search GIFs"));
        m_field->setAccessibleName(QStringLiteral("Search GIFs"));
        m_field->setFont(sheetFont(15));
        col->addWidget(m_field);
        m_grid = new QListWidget(this);
        m_grid->setObjectName(QStringLiteral("gifGrid"));
        m_grid->setViewMode(QListView::IconMode);
        m_grid->setResizeMode(QListView::Adjust);
        m_grid->setMovement(QListView::Static);
        m_grid->setUniformItemSizes(true);
        // Each cell is 6 larger than the 134 by 110 tile in both directions. The sheet has 480 -
        // 48 = 432 of inner width, enough for three cells (420) with 12 over.
        m_grid->setGridSize(QSize(140, 116));
        m_grid->setSpacing(0);
        m_grid->setFixedHeight(360);
        m_grid->setFrameShape(QFrame::NoFrame);
        // Kept on so that the width left for tiles stays the same whether or not the results fill
        // the grid.
        m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_grid->setAccessibleName(QStringLiteral("GIFs"));
        m_grid->setItemDelegate(new ChatGifTileDelegate(m_previews, m_grid));
        plaza::ui::styleScrollBars(m_grid);
        m_grid->viewport()->setAutoFillBackground(false);
        // The spinner of the first search sits at the grid's centre, over it.
        m_spinner = new PlazaSpinner(20, this);
        m_spinner->setObjectName(QStringLiteral("gifSpinner"));
        m_spinner->setAccessibleName(QStringLiteral("Searching GIFs"));
        m_spinner->setProperty("plazaOverlay", true);
        m_note = new PlazaLabel(QString(), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        m_note->setMinimumHeight(200);
        auto* results = new QGridLayout;
        // Grid and spinner share one cell, which lays the spinner over the tiles. The note sits in
        // the next row and is shown while the grid is hidden.
        results->setContentsMargins(0, 0, 0, 0);
        results->addWidget(m_grid, 0, 0);
        results->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
        results->addWidget(m_note, 1, 0);
        col->addLayout(results);
        auto* foot = new QHBoxLayout;
        m_sending = new PlazaInlineProgress(QStringLiteral("Sending GIF…"), this);
        m_sending->setVisible(false);
        foot->addWidget(m_sending);
        foot->addStretch(1);
        foot->addWidget(new PlazaLabel(QStringLiteral("Powered by GIPHY"), sheetFont(11), PlazaTokens::faint, this));
        col->addLayout(foot);
        connect(m_previews, &ChatGifPreviews::changed, m_grid->viewport(), qOverload<>(&QWidget::update));
        m_timer.setSingleShot(true);
        m_timer.setInterval(300);
        connect(&m_timer, &QTimer::timeout, this, [this] { search(); });
        // The generation goes up at the first keystroke, not when the timer fires, so an answer
        // still on its way for the old text is dropped at once. Each further keystroke restarts
        // the 300 ms wait, and a quickly typed word costs one search.
        connect(m_field, &QLineEdit::textChanged, this, [this] {
            ++m_generation;
            m_loading = true;
            m_timer.start();
        });
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            if (!m_results.isEmpty()) pick(m_results.first());
        });
        connect(m_grid, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            const int i = m_grid->row(item);
            if (i >= 0 && i < m_results.size()) pick(m_results[i]);
        });
        // One click can emit both itemClicked and itemActivated where the platform activates on a
        // single click. The busy flag in pick() lets the first through and drops the other.
        connect(m_grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int i = m_grid->row(item);
            if (i >= 0 && i < m_results.size()) pick(m_results[i]);
        });
        connect(cancel, &QPushButton::clicked, this, [this] { m_model.closeGifPicker(); });
        // The text given to the field's constructor came before textChanged was connected, so the
        // first search is started by hand. Until it answers, showResults() puts up the empty grid
        // with the spinner.
        m_timer.start();
        showResults();
    }

protected:
    // Previews run only while the sheet is visible; hideEvent stops them again.
    void showEvent(QShowEvent* event) override {
        Sheet::showEvent(event);
        m_previews->setRunning(true);
        // Typing goes to the search at once.
        QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
    }
    void hideEvent(QHideEvent* event) override {
        m_previews->setRunning(false);
        Sheet::hideEvent(event);
    }

private:
    QCoro::Task<void> search() {
        // Numbers this request. If it takes 1 and the user types, the counter moves to 2, and the
        // answer is ignored because 1 no longer matches; the next search then takes 3.
        const quint64 generation = ++m_generation;
        QPointer<GifPicker> self(this);
        try {
            const PlazaGifSearch reply = co_await ::gifs(m_model.api(), m_field->text().trimmed());
            if (!self || generation != m_generation) co_return;
            m_results = reply.results;
            m_noteText = reply.configured ? QString()
                                          : reply.message.value_or(QStringLiteral("GIFs are not set up yet."));
        } catch (...) {
            if (!self) co_return;
            // A true result means the model has dealt with the error itself, so no note is
            // written. Other failures replace the results with a description, but only if this is
            // still the latest search.
            if (m_model.routeSignedOut(std::current_exception())) co_return;
            if (generation == m_generation) {
                m_results.clear();
                m_noteText = PlazaLoadDescribe(std::current_exception());
            }
        }
        // Tested again for the path through the handler, which has run model code since the last
        // test. From here to the end nothing suspends, so m_results and the tiles change together.
        if (!self) co_return;
        if (generation != m_generation) co_return;
        m_loading = false;
        showResults();
        for (const PlazaGif& g : m_results) loadPreview(g.id);
    }
    static QString PlazaLoadDescribe(const std::exception_ptr& e);
    // Each tile's preview loads on its own; a failed or undecodable one leaves it plain.
    QCoro::Task<void> loadPreview(QString id) {
        if (m_previews->has(id) || m_previews->loading(id) || m_fetching.contains(id)) co_return;
        m_fetching.insert(id);
        QPointer<GifPicker> self(this);
        QByteArray bytes;
        try {
            bytes = co_await ::gifData(m_model.api(), id, true);
        } catch (...) {
            if (!self) co_return;
            m_fetching.remove(id);
            m_model.routeSignedOut(std::current_exception());
            co_return;
        }
        if (!self) co_return;
        m_fetching.remove(id);
        m_previews->add(id, bytes);
    }
    // The results of the last answered search: tiles rebuilt, previews of GIFs still shown kept.
    void showResults() {
        QSet<QString> ids;
        m_grid->clear();
        for (const PlazaGif& g : m_results) {
            auto* item = new QListWidgetItem(m_grid);
            item->setData(Qt::UserRole, g.id);
            item->setToolTip(plaza::ui::plainToolTip(g.title));
            item->setData(Qt::AccessibleTextRole, QStringLiteral("Send ") + g.title);
            item->setSizeHint(QSize(134, 110));
            ids.insert(g.id);
        }
        m_previews->retain(ids);
        syncState();
    }
    // What shows besides the tiles: the note, the spinner, the sending row, enabled tiles.
    void syncState() {
        for (int i = 0; i < m_grid->count(); ++i) {
            QListWidgetItem* item = m_grid->item(i);
            item->setFlags(m_busy ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
        }
        const bool showNote = !m_noteText.isEmpty();
        const bool showGrid = !showNote && (m_loading || !m_results.isEmpty());
        m_grid->setVisible(showGrid);
        m_spinner->setVisible(showGrid && m_loading && m_results.isEmpty());
        m_note->setVisible(!showGrid);
        m_note->setText(showNote ? m_noteText : QStringLiteral("No GIFs match “") + m_field->text() + QStringLiteral("”."));
        m_sending->setVisible(m_busy);
    }
    // Takes the GIF by value, since a search finishing during the send may replace m_results,
    // where it came from. The flag is set before the first suspension, so a second pick in the
    // meantime returns at once. The sheet may be gone when the send ends, and then there is no
    // state to restore.
    QCoro::Task<void> pick(PlazaGif gif) {
        if (m_busy) co_return;
        m_busy = true;
        syncState();
        QPointer<GifPicker> self(this);
        co_await m_model.sendGif(gif);
        if (!self) co_return;
        m_busy = false;
        syncState();
    }

    PlazaChatModel& m_model;
    ChatGifPreviews* m_previews;
    QLineEdit* m_field;
    QListWidget* m_grid;
    PlazaSpinner* m_spinner;
    PlazaLabel* m_note;
    PlazaInlineProgress* m_sending;
    QTimer m_timer;
    // Raised by typing and by each new search; an answer counts only if its number is still the
    // current one.
    quint64 m_generation = 0;
    QList<PlazaGif> m_results;
    // Ids of previews requested and not yet answered.
    QSet<QString> m_fetching;
    // Text that takes the place of the grid: a failed search or GIFs not being set up. It is empty
    // after a search that worked, including one without matches.
    QString m_noteText;
    // Starts as true because the constructor schedules a search, so the "No GIFs match" text does
    // not flash up before the first answer.
    bool m_loading = true;
    bool m_busy = false;
};

QString GifPicker::PlazaLoadDescribe(const std::exception_ptr& e) { return errorDescription(e); }

}  // namespace

// The kind strings are the contract with the caller, and an unknown one gives a null pointer,
// which the caller has to expect. The row look and the two handlers serve the thread sheet alone,
// so rowLook may be null for the other kinds.
ChatSheet* chatBuildSheet(const QString& kind, PlazaChatModel& model, QWidget* parent, ChatMessageDelegate* rowLook,
                          ChatMediaCache*, ChatHitHandler onHit, ChatMenuHandler onMenu) {
    if (kind == QLatin1String("thread")) return threadSheet(model, parent, rowLook, std::move(onHit), std::move(onMenu));
    if (kind == QLatin1String("edit")) return editSheet(model, parent);
    if (kind == QLatin1String("delete"))
        return confirmSheet(parent, QStringLiteral("Delete this message?"),
                            QStringLiteral("Its attachments and reactions will also be removed."), QStringLiteral("Delete message"),
                            true, [&model] { model.deleteSelectedMessage(); }, [&model] { model.cancelDelete(); });
    if (kind == QLatin1String("archive"))
        return confirmSheet(parent, QStringLiteral("Archive this channel?"),
                            QStringLiteral("Members can read its history. New messages are blocked until the channel is restored."),
                            QStringLiteral("Archive channel"), true,
                            [&model] {
                                // Ends the confirmation state and then saves with the archive
                                // value set to true. Cancelling clears the same flag and saves
                                // nothing.
                                model.setConfirmingArchive(false);
                                model.saveRoomSettings(true);
                            },
                            [&model] { model.setConfirmingArchive(false); });
    if (kind == QLatin1String("newRoom")) return newRoomSheet(model, parent);
    if (kind == QLatin1String("team")) return teamSheet(model, parent);
    if (kind == QLatin1String("meeting")) return meetingSheet(model, parent);
    if (kind == QLatin1String("settings")) return settingsSheet(model, parent);
    if (kind == QLatin1String("direct")) return directSheet(model, parent);
    if (kind == QLatin1String("gif")) return new GifPicker(model, parent);
    return nullptr;
}
