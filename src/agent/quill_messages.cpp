/*
 * Draws the conversation as one scrolling column: notes first, then a loading or empty state, then
 * a row per request, with a stretch at the end. Two paths lead to a redraw: the model's changed
 * signal, for errors, connection and unconfirmed sends, and setRequests(), for the list and its
 * scope. Both end in rebuild(), which makes the notes anew but keeps the state and the rows whose
 * data is unchanged. A row is built once from its request and never updated, so a changed request
 * gets a new row. After a change to the last request the view is held at the bottom for a moment
 * while the layout settles.
 */
#include "agent/quill_messages.h"

#include "agent/quill_conversation.h"
#include "agent/quill_time.h"
#include "design/plain_text.h"
#include "screenkit/active_page.h"
#include "design/avatars.h"
#include "design/components.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A request without an origin counts as the user's own.
bool isQuillRequest(const PlazaAgentRequest& r) { return r.origin && *r.origin == QLatin1String("quill"); }

// Any status not named here, "completed" included, gets the neutral tone.
PlazaTone tone(const QString& status) {
    if (status == QLatin1String("queued") || status == QLatin1String("running")) return PlazaTone::info;
    if (status == QLatin1String("blocked")) return PlazaTone::warning;
    if (status == QLatin1String("failed")) return PlazaTone::destructive;
    return PlazaTone::neutral;
}

PlazaLabel* smallMuted(const QString& text, QWidget* parent) {
    return new PlazaLabel(text, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, parent);
}

// The user's words on the muted colour in a rounded bubble: as wide as the words on one
// line, up to four fifths of the row, then wrapped.
class Bubble : public QWidget {
public:
    // The padding is used twice, as the layout's margins and in the size worked out by setLimit();
    // the two must agree or the words wrap at another width than the one measured.
    static constexpr int kPadX = 12, kPadY = 8;

    Bubble(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
        m_label = new PlazaLabel(text, PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->addWidget(m_label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    // The widest the bubble may be (the row's width decides it).
    void setLimit(int width) {
        // The floor keeps a very narrow row from squeezing the bubble to nothing: a row 60 wide
        // asks for 48 and gets 80.
        const int limit = std::max(80, width);
        // The text is fixed at construction, so the same limit would give the same size. m_limit
        // starts at 0, below the floor, so the first call always goes through.
        if (limit == m_limit) return;
        m_limit = limit;
        const QFontMetrics fm(m_label->font());
        int widest = 0;
        // Each line the user broke is measured by itself, as the longest one decides the width.
        for (const QString& line : m_label->text().split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        // With words 100 wide the bubble is 100 + 2 + 24 = 126. With words 500 wide and a limit of
        // 320 it is 320, and the label wraps at 296.
        const int w = std::min(widest + 2 + 2 * kPadX, m_limit);
        setFixedWidth(w);
        // The height follows from the wrapped width, so it has to come after the width is chosen.
        setFixedHeight(m_label->heightForWidth(w - 2 * kPadX) + 2 * kPadY);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A low bubble gets half its height as radius, so one 36 high is rounded by 18 and has
        // fully round ends; from 40 up the radius stays 20.
        p.fillPath(plaza::ui::roundedRect(QRectF(rect()), std::min(20.0, height() / 2.0)), PlazaTokens::muted.current());
    }

private:
    PlazaLabel* m_label;
    int m_limit = 0;
};

// The user's side: it hands its width to the bubble.
class MineRow : public QWidget {
public:
    using QWidget::QWidget;
    // Stays null when the request has no text; resizeEvent() checks for that.
    Bubble* bubble = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (bubble) bubble->setLimit(width() * 4 / 5);
    }
};

// A button drawn as a link: the primary colour, no frame, underlined under the pointer.
class LinkButton : public QToolButton {
public:
    LinkButton(const QString& text, QWidget* parent) : QToolButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFont(PlazaTokens::Typeface::system(13));
        // Makes Qt repaint the button when the pointer enters or leaves, which the underline in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The few extra points leave room for the focus ring, which is drawn one point inside the
    // edge.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 6, fontMetrics().height() + 4}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setUnderline(underMouse());
        p.setFont(f);
        p.setPen(PlazaTokens::primary.current());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
    }
};

QToolButton* linkButton(const QString& text, QWidget* parent) { return new LinkButton(text, parent); }

}  // namespace

namespace {

QToolButton* iconButton(const QString& symbol, const QString& label, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(PlazaIcons::icon(symbol, PlazaTokens::mutedForeground));
    b->setIconSize(QSize(14, 14));
    b->setToolTip(plaza::ui::plainToolTip(label));
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(24, 22);
    // The icon is made for one colour, so a theme change needs a new one. The lambda outlives this
    // call and therefore holds its own copy of the symbol.
    plaza::ui::onThemeChange(b, [b, symbol] { b->setIcon(PlazaIcons::icon(symbol, PlazaTokens::mutedForeground)); });
    return b;
}

}  // namespace

int NativeQuillExchange::toneOf(const QString& status) { return int(tone(status)); }

// Keeps a copy of the request and of showPage, which rebuild() compares with the new data to
// decide whether this row can stay. Either action may be empty: that is checked at the click, and
// the button then does nothing.
NativeQuillExchange::NativeQuillExchange(const PlazaAgentRequest& r, bool showPage, std::function<void(QString)> askAgain,
                                         std::function<void(QString)> copy, QWidget* parent)
    : QWidget(parent), m_request(r), m_showPage(showPage) {
    setObjectName(QStringLiteral("NativeQuillExchange"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString time = NativeQuillTime::label(r.created_at);

    // The user's side.
    if (!isQuillRequest(r)) {
        // A request that came from the agent has no user's side; its time is shown in the reply's
        // header instead.
        auto* mine = new MineRow(this);
        auto* mc = new QVBoxLayout(mine);
        mc->setContentsMargins(0, 0, 0, 0);
        mc->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addStretch(1);
        if (showPage) header->addWidget(new PlazaStatusBadge(PlazaShell::pageLabel(r.page), PlazaTone::neutral, false, mine));
        header->addWidget(smallMuted(time, mine));
        mc->addLayout(header);
        if (!r.content.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            mine->bubble = new Bubble(r.content, mine);
            // A first size for the time before the row is laid out; the row's resizeEvent() then
            // replaces it with four fifths of the real width.
            mine->bubble->setLimit(320);
            row->addWidget(mine->bubble);
            mc->addLayout(row);
        }
        column->addWidget(mine);
    }

    // The agent's side.
    auto* reply = new QWidget(this);
    auto* rc = new QVBoxLayout(reply);
    rc->setContentsMargins(0, 8, 0, 8);
    rc->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new QuillAvatar(22, reply));
    // The user's request already shows its time above, so here it gets a status badge, and only
    // while the status says something the body does not: a failure has its own line and a
    // completed request needs none.
    if (isQuillRequest(r)) header->addWidget(smallMuted(time, reply));
    else if (r.status != QLatin1String("completed") && r.status != QLatin1String("failed"))
        header->addWidget(new PlazaStatusBadge(PlazaShell::agentStatusLabel(r.status), tone(r.status), false, reply));
    header->addStretch(1);
    rc->addLayout(header);
    // The order of these branches matters. A failed request shows the failure line even if it has
    // a reply, and a running one with part of a reply shows that text, not the progress line. A
    // "blocked" request without a reply has only its badge.
    if (r.status == QLatin1String("failed")) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* text = new PlazaLabel(QStringLiteral("Quill couldn't finish this one."), PlazaTokens::Typeface::system(13),
                                    PlazaTokens::mutedForeground, reply);
        text->setWordWrap(false);
        line->addWidget(text);
        if (!r.content.isEmpty()) {
            auto* again = linkButton(QStringLiteral("Ask again"), reply);
            // The click comes long after the constructor returned, when the caller's request may
            // be gone, so the lambda takes the text by value.
            const QString content = r.content;
            connect(again, &QToolButton::clicked, this, [askAgain, content] {
                if (askAgain) askAgain(content);
            });
            line->addWidget(again);
        }
        line->addStretch(1);
        rc->addLayout(line);
    } else if (r.reply && !r.reply->isEmpty()) {
        auto* text = new PlazaLabel(*r.reply, PlazaTokens::Typeface::system(15), PlazaTokens::foreground, reply);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setAccessibleName(*r.reply);
        rc->addWidget(text);
        auto* actions = new QHBoxLayout;
        actions->setContentsMargins(0, 2, 0, 0);
        actions->setSpacing(12);
        if (!r.content.isEmpty()) {
            auto* again = iconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Ask again"), reply);
            const QString content = r.content;
            connect(again, &QToolButton::clicked, this, [askAgain, content] {
                if (askAgain) askAgain(content);
            });
            actions->addWidget(again);
        }
        auto* copyButton = iconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), reply);
        const QString replyText = r.reply.value_or(QString());
        connect(copyButton, &QToolButton::clicked, this, [copy, replyText] {
            if (copy) copy(replyText);
        });
        actions->addWidget(copyButton);
        actions->addStretch(1);
        rc->addLayout(actions);
    } else if (r.status == QLatin1String("queued") || r.status == QLatin1String("running")) {
        rc->addWidget(new PlazaInlineProgress(QStringLiteral("Quill is working\u2026"), reply));
    }
    column->addWidget(reply);
}

NativeQuillMessages::NativeQuillMessages(PlazaQuillConversation& model, QWidget* parent)
    : QScrollArea(parent), m_model(model) {
    setObjectName(QStringLiteral("NativeQuillMessages"));
    setAccessibleName(QStringLiteral("Conversation with Quill"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(this);
    // Transparent over the host's background, without a style sheet (which would draw the
    // scroll bar in the old style).
    setAutoFillBackground(false);
    // The viewport is a widget of its own and fills its background separately from the scroll
    // area.
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(12);
    m_notes = new QWidget(m_content);
    m_notesLayout = new QVBoxLayout(m_notes);
    m_notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notesLayout->setSpacing(8);
    // rebuild() counts on the notes being item 0 of the column and on the stretch staying last,
    // which keeps a short conversation at the top.
    m_column->addWidget(m_notes);
    m_column->addStretch(1);
    setWidget(m_content);
    m_content->setAutoFillBackground(false);  // setWidget turned it on
    connect(&model, &PlazaQuillConversation::changed, this, &NativeQuillMessages::rebuild);
    // New rows change the scroll range only when the layout has run, after rebuild() has returned.
    // Following the range here is what really reaches the new bottom.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_pinBottom) verticalScrollBar()->setValue(max);
    });
    rebuild();
}

void NativeQuillMessages::setActions(std::function<void(QString)> askAgain, std::function<void(QString)> copy) {
    m_askAgain = std::move(askAgain);
    m_copy = std::move(copy);
    // Rows copy the two actions when they are built, so all of them are replaced. The map must be
    // empty before rebuild(), or it would take back rows already marked for deletion.
    for (auto* row : std::as_const(m_rows)) row->deleteLater();
    m_rows.clear();
    rebuild();
}

QString NativeQuillMessages::lastKey(const QList<PlazaAgentRequest>& requests, bool allPages) {
    if (requests.isEmpty()) return {};
    const PlazaAgentRequest& last = requests.last();
    // A request "r7" that is running without a reply gives "r7running0a" over all pages; once 12
    // characters of reply are in, it gives "r7running12a", and the view scrolls down again.
    return last.id + last.status + QString::number(last.reply ? last.reply->size() : 0) +
           (allPages ? QStringLiteral("a") : QStringLiteral("p"));
}

void NativeQuillMessages::setRequests(const QList<PlazaAgentRequest>& requests, bool allPages,
                                      const std::optional<QString>& page, const QString& here) {
    // The host hands in its data on every redraw, so equal input must cost nothing here.
    if (requests == m_requests && allPages == m_allPages && page == m_page && here == m_here) return;
    m_requests = requests;
    m_allPages = allPages;
    m_page = page;
    m_here = here;
    rebuild();
}

void NativeQuillMessages::rebuild() {
    const auto& conversation = m_model.conversation();
    // Notes.
    while (QLayoutItem* item = m_notesLayout->takeAt(0)) {
        // takeAt() gives back only the layout item. The banner is still a child of m_notes and has
        // to be deleted by itself.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    auto note = [&](PlazaTone t, const QString& text) {
        auto* b = new PlazaBanner(t, QString(), text, QString(), {}, QStringLiteral("Try again"), m_notes);
        m_notesLayout->addWidget(b);
    };
    // At most one connection note is shown, and a missing connection goes before being offline.
    // Until the first successful read there is no conversation, so neither appears.
    if (conversation && !conversation->configured)
        note(PlazaTone::neutral, QStringLiteral("Quill isn't connected to Plaza yet. You can read past replies here; sending "
                                                "opens once it's connected."));
    else if (conversation && !conversation->online)
        note(PlazaTone::neutral, QStringLiteral("Quill is offline right now. Send anyway: your message waits and Quill picks "
                                                "it up when it's back."));
    if (!m_model.error().isEmpty()) note(PlazaTone::destructive, m_model.error());
    if (m_model.uncertainSend()) note(PlazaTone::warning, PlazaQuillConversation::uncertainText());
    // A hidden widget takes no spacing in the column. The count comes from the layout, since old
    // banners may still be children waiting for deletion.
    m_notes->setVisible(m_notesLayout->count() > 0);

    // Loading or empty state.
    QString stateTitle, stateLine;
    bool loading = false;
    // Without a conversation but with an error neither branch applies: the error note stands
    // alone, with no loading state that would suggest a read still going well.
    if (!conversation && m_model.error().isEmpty()) {
        loading = true;
        stateTitle = QStringLiteral("Loading your conversation\u2026");
    } else if (conversation && m_requests.isEmpty()) {
        if (m_allPages) {
            stateTitle = QStringLiteral("No messages yet");
            stateLine = QStringLiteral("Everything you ask Quill, on any page, shows here.");
        } else if (m_page) {
            stateTitle = QStringLiteral("Ask Quill about ") + m_here;
            stateLine = QStringLiteral("Quill knows you're on ") + m_here +
                        QStringLiteral(". Replies and progress stay in this conversation.");
        } else {
            stateTitle = QStringLiteral("Message Quill");
            stateLine = QStringLiteral("Ask for a draft, a summary or a next step. Replies and progress stay here.");
        }
    }
    const QString stateText = stateLine.isEmpty() ? stateTitle : stateTitle + QLatin1Char('\n') + stateLine;
    // The state widget is replaced only when its words or its kind change, so a loading state runs
    // on undisturbed through repeated rebuilds. With no widget the cast gives null, which counts
    // as not loading.
    if (stateText != m_stateText || (loading != (qobject_cast<PlazaLoadingState*>(m_state) != nullptr))) {
        if (m_state) {
            // deleteLater() leaves the widget in the layout until the event loop runs, so it is
            // taken out now; the row positions below depend on it.
            m_column->removeWidget(m_state);
            m_state->deleteLater();
            m_state = nullptr;
        }
        m_stateText = stateText;
        if (loading) {
            m_state = new PlazaLoadingState(stateTitle, m_content);
            m_state->setMinimumHeight(160);
        } else if (!stateTitle.isEmpty()) {
            m_state = new QWidget(m_content);
            auto* l = new QVBoxLayout(m_state);
            l->setContentsMargins(0, 32, 0, 32);
            l->setSpacing(4);
            auto* title = new PlazaLabel(stateTitle, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, m_state);
            title->setAlignment(Qt::AlignHCenter);
            title->setWordWrap(true);
            auto* line = new PlazaLabel(stateLine, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_state);
            line->setAlignment(Qt::AlignHCenter);
            line->setWordWrap(true);
            l->addWidget(title);
            l->addWidget(line);
        }
        if (m_state) m_column->insertWidget(1, m_state);
    }

    // Exchanges, keyed by request id: an unchanged request keeps its row.
    QHash<QString, NativeQuillExchange*> kept;
    QList<NativeQuillExchange*> ordered;
    for (const PlazaAgentRequest& r : m_requests) {
        // take() empties m_rows as the loop goes, so whatever is left afterwards belongs to
        // requests no longer listed. Each id must occur once in the list, as the map holds one row
        // per id.
        NativeQuillExchange* row = m_rows.take(r.id);
        if (row && (row->request() != r || row->showPage() != m_allPages)) {
            row->deleteLater();
            row = nullptr;
        }
        if (!row) row = new NativeQuillExchange(r, m_allPages, m_askAgain, m_copy, m_content);
        kept.insert(r.id, row);
        ordered.push_back(row);
    }
    for (auto* gone : std::as_const(m_rows)) gone->deleteLater();
    m_rows = kept;
    // Order: notes, state, exchanges, stretch.
    const int first = m_state ? 2 : 1;
    for (int i = 0; i < ordered.size(); ++i) {
        // Each row is taken out and put back at its final place, from the top down, so the places
        // above are already right. With a state shown, three rows land at 2, 3 and 4; rows
        // awaiting deletion are pushed below them.
        m_column->removeWidget(ordered[i]);
        m_column->insertWidget(first + i, ordered[i]);
        // A child added to a parent that is already visible starts hidden in Qt.
        ordered[i]->show();
    }

    // Keep the last request in view whenever it changes: a new request, a new status, a
    // growing reply, another scope.
    const QString key = lastKey(m_requests, m_allPages);
    // While the key is unchanged the scroll position is left alone, so someone reading older
    // messages is not pulled down by each poll.
    if (key != m_lastKey && !key.isEmpty()) {
        // The flag must be set before the layout changes the range. It is dropped after 250 ms so
        // that later range changes, such as a resize, do not move the reader.
        m_pinBottom = true;
        QTimer::singleShot(250, this, [this] { m_pinBottom = false; });
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    // Stored even when empty, so going from an empty scope back to one with requests scrolls to
    // the end again.
    m_lastKey = key;
}

QStringList NativeQuillMessages::noteTexts() const {
    QStringList out;
    // Goes through the layout and not the children, so banners waiting for deletion are not
    // reported.
    for (int i = 0; i < m_notesLayout->count(); ++i)
        if (auto* b = qobject_cast<PlazaBanner*>(m_notesLayout->itemAt(i)->widget())) out << b->message();
    return out;
}

QString NativeQuillMessages::stateText() const { return m_stateText; }

// Takes the rows from the column because m_rows is a hash and has no order. The stretch has no
// widget, and the cast passes over it as over the notes and the state.
QList<NativeQuillExchange*> NativeQuillMessages::exchanges() const {
    QList<NativeQuillExchange*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto* e = qobject_cast<NativeQuillExchange*>(m_column->itemAt(i)->widget())) out << e;
    return out;
}
