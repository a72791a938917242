/*
 * Runs the search palette: a model that turns the typed text into rows, an application-wide Ctrl+K
 * filter, and the view that draws the rows over its parent. Typing reaches setQuery(), which waits
 * out a delay before runSearch() asks for people; the reply replaces the stored results and the
 * changed signal makes the view rebuild itself from rows(). A generation counter, raised on each
 * restart and on cancel(), decides whether a reply still counts. The selection is a plain index
 * into rows(), so model and view must agree on the row order. Closing goes through callbacks that
 * may delete the model, so nothing of it is used after them.
 */
#include "app/command_palette.h"

#include "api/errors.h"

#include <QApplication>
#include <QKeyEvent>
#include "records/text_rules.h"

// ---- model --------------------------------------------------------------------------------

PlazaCommandPalette::PlazaCommandPalette(Services services, bool peopleAccess, QList<PlazaPalettePlace> places,
                                         PlazaDelay* delay, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_peopleAccess(peopleAccess), m_places(std::move(places)),
      m_delay(delay ? delay : new PlazaTimerDelay(this)) {
    // The generation and the text are read when the delay runs out, not when it was started; each
    // restart stops the delay first, so the two belong together.
    connect(m_delay, &PlazaDelay::timeout, this, [this] {
        if (searchable()) runSearch(m_generation, trimmedQuery());
    });
    restartSearch();  // the palette's search runs once when it opens
}

// A delay handed in by the caller is not made a child here and has to exist until this has run;
// one made by the constructor is a child and goes later, in the QObject destructor.
PlazaCommandPalette::~PlazaCommandPalette() {
    ++m_generation;
    m_delay->stop();
}

// Gates both the request and the line about people. A single letter such as "a" is too short, and
// so is "a" followed by spaces, because the trimmed text is counted.
bool PlazaCommandPalette::searchable() const {
    return m_peopleAccess && plazaGraphemeCount(trimmedQuery(), 2) >= 2;
}

// Returns indexes into the given list, in its order. An empty query takes every place; " SET "
// becomes "set" and matches a label or a group containing it in any case.
QList<int> PlazaCommandPalette::matchingPlaces(const QList<PlazaPalettePlace>& places, const QString& query) {
    const QString q = query.trimmed().toLower();
    QList<int> out;
    for (int i = 0; i < places.size(); ++i) {
        if (q.isEmpty() || places[i].label.toLower().contains(q) || places[i].group.toLower().contains(q))
            out.append(i);
    }
    return out;
}

// Fixes the order that the selection counts in: conversations, clients, prospects, places. With
// the text "an", one client, two prospects and one matching place, the rows are 0 for
// conversations, 1 for the client, 2 and 3 for the prospects and 4 for the place. The view has to
// draw its sections in this same order.
QList<PlazaCommandPalette::Row> PlazaCommandPalette::rows() const {
    QList<Row> out;
    const QString text = trimmedQuery();
    if (!text.isEmpty()) {
        Row r;
        r.kind = Row::Kind::conversations;
        r.text = text;
        r.id = QStringLiteral("conversations");
        out.append(r);
    }
    // Counts through clients and prospects together, so the ids stay distinct: one client and two
    // prospects give person-0, person-1 and person-2.
    int position = 0;
    auto people = [&](const QList<PlazaPaletteMatch>& list, bool client) {
        for (const PlazaPaletteMatch& m : list) {
            Row r;
            r.kind = Row::Kind::person;
            r.match = m;
            r.position = position;
            r.client = client;
            r.id = QStringLiteral("person-") + QString::number(position);
            out.append(r);
            ++position;
        }
    };
    people(m_results.clients, true);
    people(m_results.prospects, false);
    for (int i : matchingPlaces(m_places, text)) {
        Row r;
        r.kind = Row::Kind::place;
        r.place = i;
        r.id = QStringLiteral("place-") + m_places[i].key;
        out.append(r);
    }
    return out;
}

// The result holds positions in the whole row list, not within the section, so they can be
// compared with the selection and passed to activate() as they are.
QList<int> PlazaCommandPalette::indices(const QList<Row>& rows, Section section) {
    QList<int> out;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        bool take = false;
        switch (section) {
        case Section::conversations: take = r.kind == Row::Kind::conversations; break;
        case Section::clients: take = r.kind == Row::Kind::person && r.client; break;
        case Section::prospects: take = r.kind == Row::Kind::person && !r.client; break;
        case Section::places: take = r.kind == Row::Kind::place; break;
        }
        if (take) out.append(i);
    }
    return out;
}

QString PlazaCommandPalette::prompt() const {
    return m_peopleAccess ? QStringLiteral("Search people, clients and conversations")
                          : QStringLiteral("Search conversations");
}

// Stays empty while there are matches to show. During a new search the matches of the previous
// text are still kept, so "Searching…" appears only when there were none; loading() covers the
// other case.
QString PlazaCommandPalette::peopleLine() const {
    if (!searchable() || !m_results.isEmpty()) return {};
    if (m_loading) return QStringLiteral("Searching…");
    return QStringLiteral("No people match “") + trimmedQuery() + QStringLiteral("”");
}

void PlazaCommandPalette::setQuery(const QString& query) {
    if (query == m_query) return;
    const QString before = trimmedQuery();
    m_query = query;
    if (trimmedQuery() == before) {
        emit changed();  // white space at either end restarts nothing and keeps the selection
        return;
    }
    // Any text that isn't blank puts the conversations row first, so a changed query brings the
    // selection back to that row.
    setSelection(0);
    restartSearch();
    emit changed();
}

// The index is not checked against the row count here; activate() and the view's showSelection()
// do that. selectionChanged goes out before changed, so its listeners still see the rows drawn
// earlier.
void PlazaCommandPalette::setSelection(int index) {
    if (index == m_selection) return;
    m_selection = index;
    emit selectionChanged(index);
    emit changed();
}

void PlazaCommandPalette::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    emit changed();
}

// Old results are dropped at once when the text no longer qualifies. When it does, they stay until
// the reply comes, which keeps the list from emptying between keystrokes.
void PlazaCommandPalette::restartSearch() {
    ++m_generation;  // a reply for an older text is dropped
    m_delay->stop();
    if (!searchable()) {
        m_results = PlazaPaletteResults{};
        m_loading = false;
        emit changed();
        return;
    }
    setLoading(true);
    m_delay->start(debounce);
}

// The text is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's temporary would dangle after the first suspension.
QCoro::Task<void> PlazaCommandPalette::runSearch(quint64 generation, QString text) {
    QPointer<PlazaCommandPalette> self(this);
    try {
        PlazaPaletteResults reply = co_await m_services.searchPeople(text);
        // The palette may be deleted during the wait, so the pointer is tested before
        // m_generation, which is a member. A typical late reply: the search started at generation
        // 3, the user typed on, the counter is 4, and the reply is ignored.
        if (!self || generation != m_generation) co_return;
        m_results = std::move(reply);
        m_loading = false;
        emit changed();
    } catch (const PlazaAPIError& e) {
        if (!self) co_return;
        // A lost session is reported even when the search itself is outdated, since it concerns
        // more than this query; only the loading state depends on the generation.
        if (e.kind() == PlazaAPIError::Kind::signedOut) {
            if (generation == m_generation) setLoading(false);
            if (m_services.signedOut) m_services.signedOut();
            co_return;
        }
        // Other failures count as an empty reply, so peopleLine() then says that no people match.
        if (generation != m_generation) co_return;
        m_results = PlazaPaletteResults{};
        m_loading = false;
        emit changed();
    } catch (...) {
        if (!self || generation != m_generation) co_return;
        m_results = PlazaPaletteResults{};
        m_loading = false;
        emit changed();
    }
}

// Wraps from the last row to the first: with 5 rows and selection 4, (4 + 5 + 1) % 5 is 0. Without
// rows nothing moves, which also avoids a division by zero.
void PlazaCommandPalette::moveDown() {
    const qsizetype n = rows().size();
    if (n > 0) setSelection(int((m_selection + n + 1) % n));
}

// Adding n before subtracting keeps the left side from going negative at the first row: with 5
// rows and selection 0, (0 + 5 - 1) % 5 is 4, the last row.
void PlazaCommandPalette::moveUp() {
    const qsizetype n = rows().size();
    if (n > 0) setSelection(int((m_selection + n - 1) % n));
}

// The palette closes before the chosen action runs, so a page or person opens with the palette
// already gone. The row is a copy as well, for the same reason as the services; an index without a
// row does nothing and leaves the palette open.
void PlazaCommandPalette::activate(int index) {
    const QList<Row> all = rows();
    if (index < 0 || index >= all.size()) return;
    const Row row = all[index];
    const Services services = m_services;  // closing may delete the palette: copies from here on
    cancel();
    if (services.close) services.close();
    switch (row.kind) {
    case Row::Kind::conversations:
        if (services.searchConversations) services.searchConversations(row.text);
        break;
    case Row::Kind::person:
        if (services.openPerson) services.openPerson(row.match);
        break;
    case Row::Kind::place:
        if (services.openPlace) services.openPlace(row.place);
        break;
    }
}

// The callback is copied out first because running it may destroy the palette, and with it
// m_services.
void PlazaCommandPalette::closeRequested() {
    const auto close = m_services.close;
    cancel();
    if (close) close();
}

// Makes a running search's reply count for nothing and stops a pending one. It leaves rows,
// selection and loading state as they are and emits nothing, so it can be called twice on the way
// to closing.
void PlazaCommandPalette::cancel() {
    ++m_generation;
    m_delay->stop();
}

// ---- Ctrl+K -------------------------------------------------------------------------------

PlazaPaletteShortcut::PlazaPaletteShortcut(QWidget* window, std::function<void()> trigger, QObject* parent)
    : QObject(parent), m_window(window), m_trigger(std::move(trigger)) {
    // Filtering on the application shows the key whichever widget of the window has the focus.
    qApp->installEventFilter(this);
}

PlazaPaletteShortcut::~PlazaPaletteShortcut() {
    // qApp is null once the application object is gone, which can happen before this destructor
    // runs.
    if (qApp) qApp->removeEventFilter(this);
}

bool PlazaPaletteShortcut::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl has to be the only modifier apart from the keypad flag, so Ctrl+Shift+K passes through
    // untouched.
    if (key->key() != Qt::Key_K || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt delivers a key to the native window object before the focused widget, and this filter
    // sees both. The cast drops the first, so one press triggers once. A dialog is a window of its
    // own and keeps its Ctrl+K.
    if (!widget || !m_window || widget->window() != m_window) return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so neither a field's own binding nor a menu shortcut takes it; the key
        // press that follows comes here.
        event->accept();
        return true;
    }
    if (m_trigger) m_trigger();
    return true;
}

// ---- view ---------------------------------------------------------------------------------

#include "design/badges.h"
#include "design/theme.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QColor tokenColor(PlazaToken t) { return PlazaTheme::instance().color(t); }

// Red, green and blue run from 0 to 255 but alpha is a fraction: opaque white gives
// rgba(255,255,255,1).
QString colorCss(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QLabel* plainLabel(const QString& text, const QFont& font, PlazaToken color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Names and details come from data, so they are shown literally; left to detect the format,
    // QLabel would render a name containing markup as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorCss(tokenColor(color))));
    return l;
}

// A symbol in the 16-point slot of a row (or of the input row).
PlazaSymbolView* paletteSymbol(const QString& symbol, QWidget* parent) {
    auto* glyph = new PlazaSymbolView(symbol, 13, PlazaTokens::mutedForeground, parent);
    glyph->setFixedWidth(16);
    return glyph;
}

// One row of the result list: highlighted while selected or under the pointer.
class PaletteRow : public QWidget {
public:
    // The selected state is fixed for the life of the row. A moved selection becomes visible
    // because the model's changed signal has the view build new rows. Rows take no focus, so a
    // click leaves the typing in the field.
    PaletteRow(bool selected, std::function<void()> action, QWidget* parent)
        : QWidget(parent), m_selected(selected), m_action(std::move(action)) {
        setMinimumHeight(36);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_selected && !m_hovering) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, tokenColor(PlazaToken::accent));
    }
    void enterEvent(QEnterEvent*) override {
        m_hovering = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hovering = false;
        update();
    }
    // The click counts on release and only inside the row, so pressing, dragging off and letting
    // go cancels it.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_action) m_action();
    }

private:
    bool m_selected;
    bool m_hovering = false;
    std::function<void()> m_action;
};

}  // namespace

// Covers the whole parent as a dimmed backdrop with the panel on top. The model must not be null
// here: its prompt and loading state are read straight away. The parent is watched for resizes,
// since a child isn't resized along with it.
PlazaCommandPaletteView::PlazaCommandPaletteView(PlazaCommandPalette* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("plazaPalettePanel"));
    m_panel->setAccessibleName(QStringLiteral("Search Quill Plaza"));
    m_panel->setFixedWidth(580);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    shadow->setColor(tokenColor(PlazaToken::shadowPopover));
    m_panel->setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* input = new QWidget(m_panel);
    input->setFixedHeight(48);
    auto* inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(12, 0, 12, 0);
    inputRow->setSpacing(8);
    inputRow->addWidget(paletteSymbol(QStringLiteral("magnifyingglass"), input));
    m_field = new QLineEdit(input);
    m_field->setFrame(false);
    QFont fieldFont = PlazaTokens::Typeface::system(15);
    m_field->setFont(fieldFont);
    m_field->setPlaceholderText(model->prompt());
    m_field->setAccessibleName(model->prompt());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(colorCss(tokenColor(PlazaToken::foreground))));
    // Lets eventFilter() take the arrow, Enter and Escape keys before the line edit handles them.
    m_field->installEventFilter(this);
    inputRow->addWidget(m_field, 1);
    auto* spinner = new QProgressBar(input);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    spinner->setAccessibleName(QStringLiteral("Searching"));
    m_spinner = spinner;
    m_spinner->setVisible(model->loading());
    inputRow->addWidget(m_spinner);
    column->addWidget(input);

    auto* line = new QWidget(m_panel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colorCss(tokenColor(PlazaToken::border))));
    column->addWidget(line);

    m_scroll = new QScrollArea(m_panel);
    plaza::ui::styleScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(80);
    m_scroll->setMaximumHeight(440);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("background: transparent;"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(4, 4, 4, 4);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll);

    // The id selector limits the border and rounding to the panel; declarations without a selector
    // would apply to the child widgets too.
    m_panel->setStyleSheet(QStringLiteral("#plazaPalettePanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(colorCss(tokenColor(PlazaToken::popover)), colorCss(tokenColor(PlazaToken::border))));

    connect(m_field, &QLineEdit::textChanged, model, &PlazaCommandPalette::setQuery);
    connect(model, &PlazaCommandPalette::changed, this, &PlazaCommandPaletteView::rebuild);
    connect(model, &PlazaCommandPalette::selectionChanged, this, [this] { showSelection(); });
    if (parent) parent->installEventFilter(this);
    rebuild();
    placePanel();
}

// Throws away the whole list and builds it again from the model, so no row has to be updated in
// place and each click handler holds an index from the current order.
void PlazaCommandPaletteView::rebuild() {
    if (!m_model) return;
    m_spinner->setVisible(m_model->loading());
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, so old rows aren't drawn beside the new ones, but deleted from the
            // event loop, so a row whose own click leads here survives until its handler returns.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the item is freed separately;
        // the closing stretch is an item without a widget.
        delete item;
    }
    m_rowWidgets.clear();

    const QList<PlazaCommandPalette::Row> rows = m_model->rows();
    QPointer<PlazaCommandPalette> model = m_model;
    // New widgets of a shown list stay hidden until shown, and hidden ones count for
    // nothing in the list's size: show each as it is added.
    auto add = [this](QWidget* w) {
        m_listLayout->addWidget(w);
        w->show();
    };
    auto addRow = [&](int index) {
        const PlazaCommandPalette::Row& r = rows[index];
        auto* row = new PaletteRow(index == m_model->selection(), [model, index] {
            if (model) model->activate(index);
        }, m_list);
        auto* h = new QHBoxLayout(row);
        // For a person, the 28-point initials with 4 above and 4 below fill the row's minimum
        // height of 36.
        h->setContentsMargins(8, r.kind == PlazaCommandPalette::Row::Kind::person ? 4 : 0, 8,
                              r.kind == PlazaCommandPalette::Row::Kind::person ? 4 : 0);
        h->setSpacing(8);
        QString title;
        if (r.kind == PlazaCommandPalette::Row::Kind::person) {
            h->addWidget(new PlazaInitials(r.match.name, PlazaTone::neutral, 28, row));
            auto* lines = new QVBoxLayout;
            lines->setSpacing(1);
            lines->addWidget(plainLabel(r.match.name, PlazaTokens::Typeface::bodyStrong(), PlazaToken::foreground, row));
            if (!r.match.detail.isEmpty())
                lines->addWidget(plainLabel(r.match.detail, PlazaTokens::Typeface::small(), PlazaToken::mutedForeground, row));
            h->addLayout(lines);
            h->addStretch(1);
            if (!r.match.reach.isEmpty())
                h->addWidget(plainLabel(r.match.reach, PlazaTokens::Typeface::small(), PlazaToken::mutedForeground, row));
            title = r.match.name;
        } else {
            QString trailing;
            if (r.kind == PlazaCommandPalette::Row::Kind::conversations) {
                h->addWidget(paletteSymbol(QStringLiteral("magnifyingglass"), row));
                title = QStringLiteral("Search conversations for “") + r.text + QStringLiteral("”");
            } else {
                // r.place indexes the full list of places, not the filtered matches.
                const PlazaPalettePlace& place = m_model->places()[r.place];
                h->addWidget(paletteSymbol(place.symbol, row));
                title = place.label;
                trailing = place.group;
            }
            h->addWidget(plainLabel(title, PlazaTokens::Typeface::body(), PlazaToken::foreground, row));
            h->addStretch(1);
            if (!trailing.isEmpty())
                h->addWidget(plainLabel(trailing, PlazaTokens::Typeface::small(), PlazaToken::mutedForeground, row));
        }
        row->setAccessibleName(title);
        plaza::ui::setAccessibleRole(row, QAccessible::ListItem);
        plaza::ui::setAccessibleSelected(row, index == m_model->selection());
        add(row);
        // Only rows go into this list, never headings or notes, so m_rowWidgets[i] is the widget
        // of row i.
        m_rowWidgets.append(row);
    };
    // A section without rows gets no heading either.
    auto section = [&](const QString& title, PlazaCommandPalette::Section kind) {
        const QList<int> idx = PlazaCommandPalette::indices(rows, kind);
        if (idx.isEmpty()) return;
        QFont f = PlazaTokens::Typeface::small();
        f.setWeight(QFont::Medium);
        auto* label = plainLabel(title, f, PlazaToken::mutedForeground, m_list);
        label->setContentsMargins(8, 8, 8, 4);
        add(label);
        for (int i : idx) addRow(i);
    };
    // The sections follow the order of rows(). Swapping two here without changing rows() would
    // make the highlight and the arrow keys disagree with what is on screen.
    section(QStringLiteral("Conversations"), PlazaCommandPalette::Section::conversations);
    section(QStringLiteral("Clients"), PlazaCommandPalette::Section::clients);
    section(QStringLiteral("Prospects"), PlazaCommandPalette::Section::prospects);
    const QString people = m_model->peopleLine();
    if (!people.isEmpty()) {
        auto* label = plainLabel(people, PlazaTokens::Typeface::body(), PlazaToken::mutedForeground, m_list);
        label->setContentsMargins(12, 8, 12, 8);
        add(label);
    }
    section(QStringLiteral("Go to"), PlazaCommandPalette::Section::places);
    // Reached only with blank text and no places to offer: any text adds the conversations row,
    // and blank text matches every place.
    if (rows.isEmpty()) {
        auto* label = plainLabel(PlazaCommandPalette::hintText(), PlazaTokens::Typeface::body(),
                                 PlazaToken::mutedForeground, m_list);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(0, 24, 0, 24);
        add(label);
    }
    // Takes up the spare height, so a short list stays at the top of the area instead of spreading
    // out.
    m_listLayout->addStretch(1);
    // Forces the layout to take in the widgets just added; the height read next would otherwise
    // depend on a later event.
    m_listLayout->invalidate();
    m_listLayout->activate();
    // The result area follows its content on every change, between 80 and 440 points.
    const int wanted = m_listLayout->sizeHint().height();
    // Content 50 high gets 80, 300 gets 300, and 600 gets 440 and scrolls. The panel is fitted
    // afterwards because its height depends on this.
    m_scroll->setFixedHeight(std::clamp(wanted, 80, 440));
    m_panel->adjustSize();
    showSelection();
}

void PlazaCommandPaletteView::showSelection() {
    if (!m_model) return;
    const int i = m_model->selection();
    for (int k = 0; k < m_rowWidgets.size(); ++k) {
        plaza::ui::setAccessibleSelected(m_rowWidgets[k], k == i);
        m_rowWidgets[k]->update();
    }
    // A selection without a row, possible when a reply shortens the list, scrolls nothing.
    if (i < 0 || i >= m_rowWidgets.size()) return;
    // The list takes its new size first, so the row has its place before it is scrolled to.
    m_list->resize(m_scroll->viewport()->width(), std::max(m_list->sizeHint().height(), m_scroll->viewport()->height()));
    m_listLayout->activate();
    // The first row comes back with the heading above it.
    if (i == 0) m_scroll->verticalScrollBar()->setValue(0);
    else m_scroll->ensureWidgetVisible(m_rowWidgets[i], 0, 0);
}

// In a parent 1000 wide the panel starts at (1000 - 580) / 2 = 210 from the left. Setting the
// geometry can call this again through resizeEvent(); the second call sets the same rectangle,
// which raises no further resize.
void PlazaCommandPaletteView::placePanel() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    m_panel->move((width() - m_panel->width()) / 2, 72);
}

void PlazaCommandPaletteView::resizeEvent(QResizeEvent*) { placePanel(); }

// The parent may have changed size or gained other children while this was hidden, so place and
// stacking order are renewed on each show before the field takes the keyboard.
void PlazaCommandPaletteView::showEvent(QShowEvent*) {
    placePanel();
    raise();
    m_field->setFocus(Qt::OtherFocusReason);
}

void PlazaCommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // 0.28 of 255 is 71 after truncation: black at a little over a quarter opacity.
    p.fillRect(rect(), QColor(0, 0, 0, int(0.28 * 255)));
}

void PlazaCommandPaletteView::mousePressEvent(QMouseEvent* e) {
    // A press that the panel's children ignore travels up to this handler too, so the position is
    // tested instead of assuming the backdrop was hit.
    if (!m_panel->geometry().contains(e->position().toPoint()) && m_model) {
        // The search is stopped now but the closing is queued, because closing may delete this
        // view while its mouse handler is still running. If view or model goes first, the queued
        // call does nothing.
        m_model->cancel();
        QPointer<PlazaCommandPalette> model = m_model;
        // The backdrop closes the palette.
        QMetaObject::invokeMethod(this, [model] {
            if (model) model->closeRequested();
        }, Qt::QueuedConnection);
    }
}

// The parent's resize is only observed and still reaches the parent. Handled keys return true at
// once: the line edit never sees them, and no member is touched after a call that may have closed
// the palette. Other keys go on to the field as normal typing.
bool PlazaCommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) placePanel();
    if (watched == m_field && event->type() == QEvent::KeyPress && m_model) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Down: m_model->moveDown(); return true;
        case Qt::Key_Up: m_model->moveUp(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: m_model->activateSelection(); return true;
        case Qt::Key_Escape: m_model->closeRequested(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
