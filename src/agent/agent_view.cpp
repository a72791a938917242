/*
 * Builds the agent page's widgets and redraws them from PlazaAgentPageModel. User actions go to
 * the model, and its changed() signal leads back to redraw(), which shows either the message list
 * or a welcome with suggestion cards. The welcome is built from scratch, but only when its key of
 * group and greeting differs from the last one. A second model feeds the blocked-work part above
 * the conversation. Showing and hiding the page switches both models on and off, so nothing here
 * asks for polling while it is hidden.
 */
#include "agent/agent_view.h"

#include "agent/agent_page_model.h"
#include "agent/agent_welcome.h"
#include "agent/blocked_work.h"
#include "agent/blocked_work_view.h"
#include "agent/menu_button.h"
#include "agent/quill_composer.h"
#include "agent/quill_messages.h"
#include "api/plaza_api.h"
#include "design/plain_text.h"
#include "platform/desktop_seams.h"
#include "design/avatars.h"
#include "design/components.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QTime>
#include <QToolButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// The stop the keyboard reaches before `w` (setTabOrder takes only widgets that take focus).
QWidget* previousStop(QWidget* w) {
    // The focus chain is a ring, so the walk ends at w itself when no other widget takes Tab.
    QWidget* p = w->previousInFocusChain();
    while (p && p != w && !(p->focusPolicy() & Qt::TabFocus)) p = p->previousInFocusChain();
    return p;
}

// The button shows a symbol without text, so the label serves as tooltip and accessible name. With
// `menu` set it is a NativeMenuButton, to which the caller adds the menu.
QToolButton* barButton(const QString& symbol, const QString& label, QWidget* parent, bool menu = false) {
    auto* b = menu ? new NativeMenuButton(parent) : new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(30, 28);
    b->setToolTip(plaza::ui::plainToolTip(label));
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    // The icon is made in the callback because its colour depends on the theme.
    plaza::ui::onThemeChange(b, [b, symbol] { b->setIcon(PlazaIcons::icon(symbol, PlazaTokens::mutedForeground)); });
    return b;
}

// A prompt in at most two wrapped lines; a longer one ends its second line with "…" (the card's
// accessible name keeps the whole prompt).
class PromptLabel : public PlazaLabel {
public:
    PromptLabel(const QString& prompt, QWidget* parent)
        : PlazaLabel(prompt, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, parent), m_prompt(prompt) {
        setWordWrap(true);
        // The height is two lines whatever the prompt's length, so cards side by side keep the
        // same shape.
        setFixedHeight(QFontMetrics(font()).lineSpacing() * 2 + 2);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QString prompt() const { return m_prompt; }

protected:
    // The text is cut anew from the full prompt, not from what is shown, so words come back when
    // the label grows. Setting it only when it differs avoids needless layout work during a
    // resize.
    void resizeEvent(QResizeEvent* event) override {
        PlazaLabel::resizeEvent(event);
        const QString shown = twoLines(contentsRect().width());
        if (shown != text()) setText(shown);
    }

private:
    // Lets QTextLayout find the first line break, then measures the remainder as a single line. If
    // a prompt of 60 characters breaks after 28, cut is 28 and the other 32 must fit; if they
    // don't, the result is the first 28 plus the elided remainder.
    QString twoLines(int width) const {
        // Before the first layout there is no width to cut for, so the whole prompt stands.
        if (width <= 0) return m_prompt;
        // Where the first wrapped line ends; whatever follows must fit one line.
        QTextLayout layout(m_prompt, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        // If no line can be made, the cut lies at the end, the remainder is empty and the prompt
        // is returned whole.
        int cut = int(m_prompt.size());
        if (first.isValid()) {
            first.setLineWidth(width);
            cut = first.textStart() + first.textLength();
        }
        layout.endLayout();
        const QFontMetrics metrics(font());
        const QString rest = m_prompt.mid(cut);
        if (rest.isEmpty() || metrics.horizontalAdvance(rest) <= width - 2) return m_prompt;
        return m_prompt.left(cut) + metrics.elidedText(rest, Qt::ElideRight, width - 2);
    }
    QString m_prompt;
};

// A suggestion: the group's label with its symbol over the prompt, on the card chrome.
class SuggestionCard : public PlazaCardChrome {
public:
    // The whole card acts as one button: it takes focus by Tab and click, and a screen reader
    // hears one name made of the label and the prompt.
    SuggestionCard(const PlazaAgentWelcome::Suggestion& card, QWidget* parent) : PlazaCardChrome(false, parent) {
        setPadding(16);
        setMinimumHeight(84);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(card.label + QStringLiteral(": ") + card.prompt);
        plaza::ui::setAccessibleRole(this, QAccessible::Button);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(new PlazaSymbolView(card.symbol, 13, PlazaTokens::mutedForeground, this));
        head->addWidget(new PlazaLabel(card.label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this));
        head->addStretch(1);
        col->addLayout(head);
        auto* prompt = new PromptLabel(card.prompt, this);
        prompt->setObjectName(QStringLiteral("suggestionPrompt"));
        col->addWidget(prompt);
        col->addStretch(1);
    }
};

}  // namespace

NativeAgentView::NativeAgentView(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                                 std::function<void(QString)> copy, QWidget* parent)
    : QWidget(parent), m_copy(std::move(copy)) {
    setObjectName(QStringLiteral("NativeAgentView"));
    m_model = new PlazaAgentPageModel(api, navigation, this);
    // Both models get the same callback, so a lost sign-in is reported whichever of them meets it.
    m_model->setSignedOut(signedOut);
    m_review = PlazaBlockedWorkModel::forSignedInAccount(api, signedOut, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(44);
    auto* br = new QHBoxLayout(bar);
    br->setContentsMargins(16, 0, 16, 0);
    br->setSpacing(12);
    m_title = new PlazaLabel(QString(), PlazaTokens::Typeface::system(15, QFont::DemiBold), PlazaTokens::foreground, bar);
    m_title->setHeading(true);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    br->addWidget(m_title, 0, Qt::AlignVCenter);
    br->addStretch(1);
    m_newChat = barButton(QStringLiteral("square.and.pencil"), QStringLiteral("New chat"), bar);
    connect(m_newChat, &QToolButton::clicked, this, [this] { m_model->newChat(); });
    br->addWidget(m_newChat);
    m_recent = barButton(QStringLiteral("clock"), QStringLiteral("Recent chats"), bar, true);
    m_recent->setPopupMode(QToolButton::InstantPopup);
    m_recent->setMenu(new QMenu(m_recent));
    // The menus are filled when they open, so they show the requests and the group of that moment.
    // One slot serves both buttons.
    connect(m_recent->menu(), &QMenu::aboutToShow, this, &NativeAgentView::rebuildMenus);
    br->addWidget(m_recent);
    // Linux has no share sheet: the transcript goes to the clipboard.
    m_share = barButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Copy transcript"), bar);
    connect(m_share, &QToolButton::clicked, this, [this] {
        if (m_copy) m_copy(m_model->transcript());
    });
    br->addWidget(m_share);
    m_more = barButton(QStringLiteral("ellipsis"), QStringLiteral("More"), bar, true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(new QMenu(m_more));
    connect(m_more->menu(), &QMenu::aboutToShow, this, &NativeAgentView::rebuildMenus);
    br->addWidget(m_more);
    column->addWidget(bar);

    m_reviewView = new NativeOwnerBlockedWork(*m_review, this);
    column->addWidget(m_reviewView);

    // Welcome or transcript, at most 760 wide.
    m_center = new QWidget(this);
    m_stack = new QStackedLayout(m_center);
    m_welcome = new QWidget(m_center);
    m_messages = new NativeQuillMessages(m_model->conversation(), m_center);
    m_messages->setActions([this](const QString& text) { m_model->askAgain(text); }, m_copy);
    m_messages->setMaximumWidth(760);
    auto* messagesBox = new QWidget(m_center);
    auto* mb = new QHBoxLayout(messagesBox);
    mb->setContentsMargins(0, 0, 0, 0);
    mb->addStretch(1);
    // The large stretch gives the list nearly all the width up to its maximum, and the two small
    // ones share what is left. In a box 1200 wide the list takes 760 and each side 220.
    mb->addWidget(m_messages, 1000);
    mb->addStretch(1);
    // Added first, so it has index 0, which redraw() uses to show the messages. The list itself
    // sits inside this box and is no page of the stack.
    m_stack->addWidget(messagesBox);
    m_stack->addWidget(m_welcome);
    column->addWidget(m_center, 1);

    m_composer = new NativeQuillComposer(m_model->conversation(), this);
    m_composer->setMaximumWidth(760);
    auto* composerBox = new QHBoxLayout;
    composerBox->addStretch(1);
    composerBox->addWidget(m_composer, 1000);
    composerBox->addStretch(1);
    column->addLayout(composerBox);
    connect(m_composer, &NativeQuillComposer::draftEdited, m_model, &PlazaAgentPageModel::setDraft);
    // The returned task is dropped; send() catches its failures itself.
    connect(m_composer, &NativeQuillComposer::sendRequested, this, [this] { m_model->send(); });
    // Brings drafts set by the model, such as a picked prompt or the text left after a send, back
    // into the composer.
    connect(m_model, &PlazaAgentPageModel::draftChanged, this, [this] { m_composer->setDraft(m_model->draft()); });
    connect(m_model, &PlazaAgentPageModel::focusComposer, m_composer, &NativeQuillComposer::offerFocus);

    connect(m_model, &PlazaAgentPageModel::changed, this, &NativeAgentView::redraw);
    plaza::ui::onThemeChange(this, [this] {
        // Group and greeting don't change with the theme, so without clearing the key the old
        // welcome would stay.
        m_welcomeKey.clear();
        redraw();
        update();
    });
    // Comes last, because it touches the title, the buttons, the composer and the stack, which
    // must all exist by now.
    redraw();
}

void NativeAgentView::setSection(const std::optional<QString>& section) { m_model->setSection(section); }

// Runs on each changed(), which includes edits of the draft, so it has to stay cheap; the key in
// rebuildWelcome() spares the costly part.
void NativeAgentView::redraw() {
    m_title->setText(m_model->title());
    const auto shown = m_model->shown();
    m_share->setEnabled(!shown.isEmpty());
    m_composer->setPlaceholder(m_model->placeholder());
    const auto g = m_model->group();
    if (m_model->showsWelcome()) {
        rebuildWelcome();
        m_stack->setCurrentWidget(m_welcome);
    } else {
        // Without a group the list gets "Chat" as its label.
        m_messages->setRequests(shown, false, m_model->groupPage(), g ? g->label : QStringLiteral("Chat"));
        m_stack->setCurrentIndex(0);
    }
}

// The greeting depends on the hour, so the welcome is rebuilt at once if it is showing. Otherwise
// the cleared key makes the next redraw that needs it build it.
void NativeAgentView::setClock(const PlazaClock* clock) {
    m_clock = clock;
    m_welcomeKey.clear();
    if (m_model->showsWelcome()) rebuildWelcome();
}

void NativeAgentView::rebuildWelcome() {
    const auto g = m_model->group();
    if (!g) return;
    // The hour is local: a clock at 22:30 UTC in a zone two hours ahead gives 0. Without a clock
    // the system time is used.
    const int hour = m_clock ? m_clock->now().toLocalTime().time().hour() : QTime::currentTime().hour();
    const QString greeting = PlazaAgentWelcome::greeting(m_model->userName(), hour);
    const QString key = g->key + QLatin1Char('|') + greeting;
    // Without this return each typed character would replace the cards and take the keyboard focus
    // from them.
    if (key == m_welcomeKey) return;
    m_welcomeKey = key;
    // A widget takes no second layout, so the old one must go first. Deleting it leaves its
    // widgets alive, which is why they are removed separately below; on the first build there is
    // no layout and the delete does nothing.
    delete m_welcome->layout();
    for (QWidget* child : m_welcome->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden at once but deleted later, since a click on one of these widgets can itself lead
        // to this rebuild and its handler must be able to finish.
        child->hide();
        child->deleteLater();
    }

    auto* col = new QVBoxLayout(m_welcome);
    col->setContentsMargins(24, 0, 24, 0);
    col->setSpacing(24);
    col->addStretch(1);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new QuillAvatar(64, m_welcome), 0, Qt::AlignHCenter);
    auto* hello = new PlazaLabel(greeting, PlazaTokens::Typeface::system(26, QFont::DemiBold), PlazaTokens::foreground, m_welcome);
    hello->setAlignment(Qt::AlignHCenter);
    hello->setHeading(true);
    heading->addWidget(hello);
    auto* question = new PlazaLabel(PlazaAgentWelcome::question(*g), PlazaTokens::Typeface::body(),
                                    PlazaTokens::mutedForeground, m_welcome);
    question->setAlignment(Qt::AlignHCenter);
    heading->addWidget(question);
    col->addLayout(heading);

    const auto cards = PlazaAgentWelcome::suggestions(m_model->board(), *g);
    if (!cards.isEmpty()) {
        auto* gridBox = new QWidget(m_welcome);
        gridBox->setMaximumWidth(560);
        auto* grid = new QGridLayout(gridBox);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int i = 0; i < cards.size(); ++i) {
            auto* card = new SuggestionCard(cards[i], gridBox);
            // Copied for the handler, because the list of cards ends with this function.
            const QString prompt = cards[i].prompt;
            connect(card, &PlazaCardChrome::clicked, this, [this, prompt] { m_model->pick(prompt); });
            // Fills two columns row by row: card 3 lands in row 1, column 1.
            grid->addWidget(card, i / 2, i % 2);
        }
        // Equal stretch keeps both columns the same width, whatever their prompts.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // As wide as 560 allows, narrower beside the side panel; centred.
        gridBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addWidget(gridBox, 100);
        centred->addStretch(1);
        col->addLayout(centred);
    }
    // A group without a destination gets no link.
    if (g->open) {
        auto* open = new PlazaButton(QStringLiteral("Open ") + g->label, QStringLiteral("arrow.up.forward.app"),
                                     PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small},
                                     m_welcome);
        connect(open, &QPushButton::clicked, this, [this] { m_model->openGroup(); });
        col->addWidget(open, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    // The cards and the link come before the composer in the focus chain, as on the page
    // (built now, they would otherwise join the end of the window's chain).
    QWidget* previous = previousStop(m_composer->field());
    for (QWidget* w : m_welcome->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->parentWidget() == nullptr) continue;
        // Widgets hidden above remain children until their deferred deletion. New ones that aren't
        // shown yet also count as hidden, so the explicit flag is what tells the two apart.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        // Each widget is put right after the one before it, so the stop that used to follow
        // `previous`, the composer's field, ends up after the last of them.
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Refills both menus whichever of them opens; clearing first keeps entries from piling up.
void NativeAgentView::rebuildMenus() {
    QMenu* recent = m_recent->menu();
    recent->clear();
    const auto list = m_model->recent();
    // A disabled entry tells the user that the list is empty, where a menu without entries would
    // show nothing.
    if (list.isEmpty()) recent->addAction(QStringLiteral("No recent chats"))->setEnabled(false);
    for (const auto& r : list) {
        QAction* a = recent->addAction(plaza::ui::literalText(PlazaQuillChat::recentLabel(r)));
        // The request is held by value, so the entry still works if a read replaces the list while
        // the menu is open.
        connect(a, &QAction::triggered, this, [this, r] { m_model->openRecent(r); });
    }
    QMenu* more = m_more->menu();
    more->clear();
    if (const auto title = m_model->openTitle())
        connect(more->addAction(plaza::ui::literalText(*title)), &QAction::triggered, this, [this] { m_model->openGroup(); });
    // Present with or without a destination. The task can be dropped because refresh() swallows
    // its failures.
    connect(more->addAction(QStringLiteral("Refresh")), &QAction::triggered, this, [this] { m_model->refresh(); });
}

// A show event can come more than once; setOnScreen() ignores a repeated value, so prefill and
// focus are handled once per appearance.
void NativeAgentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->setOnScreen(true);
    m_review->setActive(true);
}

void NativeAgentView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->setOnScreen(false);
    m_review->setActive(false);
}

// The colour is looked up at each paint, and the theme callback's update() asks for a new one.
void NativeAgentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::background.current());
}
