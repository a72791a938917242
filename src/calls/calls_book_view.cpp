// The call book: the mode switch, the search, its banners, and the list of its rows (or the
// loading and empty states in its place).
#include "calls/calls_view.h"

#include "calls/calls_book_list.h"
#include "calls/calls_view_parts.h"
#include "crm/dialer.h"
#include "design/banners.h"
#include "design/icons.h"
#include "design/painted_parts.h"
#include "design/pane_parts.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace PlazaCallsUI;

namespace {

// A capsule segment of the mode switch.
class ModeSegment : public QAbstractButton {
public:
    // Not checkable on purpose: a click does not change the look by itself. The highlight comes
    // from setCurrent(), which redraw() calls with the model's mode, so the two segments cannot
    // disagree with the model.
    ModeSegment(const QString& title, const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(26);
        setCheckable(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Tells accessibility tools about the selection as well, since the painted capsule is its only
    // other sign.
    void setCurrent(bool on) {
        m_current = on;
        plaza::ui::setAccessibleSelected(this, on);
        update();
    }
    QSize sizeHint() const override { return {110, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_current) {
            plaza::ui::paintShadow(&p, r, r.height() / 2, QColor(0, 0, 0, 20), 2, 1);
            p.setPen(Qt::NoPen);
            p.setBrush(PlazaTokens::card.current());
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        const QColor color = (m_current ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current();
        const QFont font = systemFont(12, m_current ? QFont::DemiBold : QFont::Medium);
        const int textW = plaza::ui::textWidth(font, text());
        // Icon, gap and text are centred as one group. At a width of 110 with 60 pixels of text
        // the total is 77, so the icon starts at 16.5 and the text 17 further, at 33.5.
        const int total = 12 + 5 + textW;
        const qreal x = (width() - total) / 2.0;
        PlazaIcons::paint(&p, QRectF(x, (height() - 12) / 2.0, 12, 12), m_symbol, color);
        p.setPen(color);
        p.setFont(font);
        p.drawText(QRectF(x + 17, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, r.height() / 2);
    }

private:
    QString m_symbol;
    bool m_current = false;
};

}  // namespace

// Builds the widgets once, then connects them and draws the model's first state. Data is not
// requested here but on the first show. The model is a child of this view and lives as long as it
// does.
NativeCallBookView::NativeCallBookView(PlazaAPI& api, std::function<void()> signedOut, PlazaCallBookModel::OpenRecord openRecord,
                                       NativeCallsLinks links, QWidget* parent)
    : QWidget(parent), m_model(new PlazaCallBookModel(api, std::move(signedOut), std::move(openRecord), links, this)) {
    setAutoFillBackground(false);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(8);
    auto* capsule = new PlazaCapsule({.ground = PlazaTokens::muted.opacity(0.6)}, this);
    auto* seg = new QHBoxLayout(capsule);
    seg->setContentsMargins(2, 2, 2, 2);
    seg->setSpacing(2);
    auto* team = new ModeSegment(QStringLiteral("Team call"), QStringLiteral("person.2.fill"), capsule);
    auto* work = new ModeSegment(QStringLiteral("Work call"), QStringLiteral("briefcase.fill"), capsule);
    m_teamButton = team;
    m_workButton = work;
    seg->addWidget(team);
    seg->addWidget(work);
    auto* capRow = new QHBoxLayout;
    capRow->setContentsMargins(12, 0, 12, 0);
    capRow->addWidget(capsule);
    col->addLayout(capRow);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    auto* search = new PlazaSearchFrame(m_model->searchPlaceholder(),
                                       {.ground = PlazaTokens::muted.opacity(0.6), .radius = 8, .height = 30}, this);
    m_search = search->field();
    searchRow->addWidget(search);
    col->addLayout(searchRow);
    m_bannerHolder = new QWidget(this);
    m_bannerLayout = new QVBoxLayout(m_bannerHolder);
    m_bannerLayout->setContentsMargins(12, 0, 12, 0);
    m_bannerLayout->setSpacing(8);
    col->addWidget(m_bannerHolder);
    m_state = new QWidget(this);
    auto* state = new QHBoxLayout(m_state);
    state->setContentsMargins(16, 8, 16, 0);
    state->setSpacing(8);
    m_spinner = new PlazaSpinner(14, m_state);
    state->addWidget(m_spinner, 0, Qt::AlignTop);
    m_stateText = label(QString(), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, m_state);
    m_stateText->setWordWrap(true);
    state->addWidget(m_stateText, 1, Qt::AlignTop);
    col->addWidget(m_state);
    m_list = new BookListView(m_model, this);
    col->addWidget(m_list, 1);
    // When the list is hidden this stretch takes up the free height and keeps the loading or empty
    // text at the top.
    col->addStretch(0);

    // The segments only report the choice through modeChosen; the highlight moves when the model
    // reports a change and redraw() reads its mode.
    connect(team, &QAbstractButton::clicked, this, [this] { emit modeChosen(PlazaCallMode::team); });
    connect(work, &QAbstractButton::clicked, this, [this] { emit modeChosen(PlazaCallMode::work); });
    // This also fires when redraw() sets the text, so redraw() must compare first.
    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaCallBookModel::setQuery);
    connect(m_model, &PlazaCallBookModel::changed, this, &NativeCallBookView::redraw);
    redraw();
}

// Loads on the first show only. Hiding the page and showing it again keeps what the model has; the
// error banner's action loads with true instead.
void NativeCallBookView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    m_model->load(false);
}

// Runs on each change of the model and brings every part in line with it, so nothing here may rely
// on what the previous state showed.
void NativeCallBookView::redraw() {
    const PlazaCallMode mode = m_model->mode();
    static_cast<ModeSegment*>(m_teamButton)->setCurrent(mode == PlazaCallMode::team);
    static_cast<ModeSegment*>(m_workButton)->setCurrent(mode == PlazaCallMode::work);
    m_search->setPlaceholderText(m_model->searchPlaceholder());
    m_search->setAccessibleName(m_model->searchPlaceholder());
    // Written only when different: setting the same text while the user types would move the
    // cursor to the end.
    if (m_search->text() != m_model->query()) m_search->setText(m_model->query());
    plaza::ui::clearLayout(m_bannerLayout);
    // The banner's callback holds a guarded pointer, so it does nothing if it runs after the model
    // is gone.
    QPointer<PlazaCallBookModel> model = m_model;
    if (!m_model->error().isEmpty())
        m_bannerLayout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_model->error(), QString(), [model] {
            if (model) model->load(true);
        }));
    if (!m_model->notice().isEmpty())
        m_bannerLayout->addWidget(new PlazaBanner(PlazaTone::success, QString(), m_model->notice(), QStringLiteral("video.fill")));
    // An empty holder is hidden so that the layout spends no spacing on it.
    m_bannerHolder->setVisible(m_bannerLayout->count() > 0);

    // The list stays one widget: a new model state updates it in place (focus, current row and
    // scroll stay); the loading and empty states show in its place.
    const bool loaded = m_model->hasLoaded(mode);
    // Sections are asked for only once this mode has loaded, which gives three states: not loaded
    // shows spinner and text, loaded but empty shows the text alone, and otherwise the list shows.
    // The two early returns below leave the hidden list's rows as they were.
    const auto sections = loaded ? m_model->sections() : QList<QPair<QString, QList<PlazaCallBookEntry>>>();
    m_state->setVisible(!loaded || sections.isEmpty());
    m_list->setVisible(loaded && !sections.isEmpty());
    m_spinner->setVisible(!loaded);
    if (!loaded) {
        m_stateText->setText(m_model->loadingTitle());
        return;
    }
    if (sections.isEmpty()) {
        m_stateText->setText(m_model->emptyText());
        return;
    }
    QList<BookItem> items;
    for (const auto& [group, entries] : sections) {
        // Groups are flattened into one run of rows: two clients and one prospect become header,
        // entry, entry, header, entry, five rows in all. Only headers carry a count.
        items.append(BookItem{true, group, int(entries.size()), {}, false});
        // Whether the number can be dialed is settled here once per entry; the list's actions,
        // texts and enabled states all read this flag.
        for (const PlazaCallBookEntry& e : entries) items.append(BookItem{false, group, 0, e, NativeDialer::hasNumber(e.phone)});
    }
    // The cast holds because the constructor puts a BookListView in m_list; whoever replaces that
    // widget must change the casts here and below too.
    static_cast<BookListView*>(m_list)->showItems(std::move(items), mode, m_model->joining());
}

QListView* NativeCallBookView::list() const { return m_list; }

// Any name other than "video" or "call" is taken as the add-number action. The rectangle is in the
// list's viewport coordinates and empty when the row does not offer the action.
QRect NativeCallBookView::actionRect(const QString& id, const QString& action) const {
    const BookAction a = action == QLatin1String("video")  ? BookAction::video
                         : action == QLatin1String("call") ? BookAction::call
                                                           : BookAction::addNumber;
    return static_cast<BookListView*>(m_list)->buttonRect(id, a);
}

// Opens the menu at the middle of the entry's row, as the menu key does; null when the id is not
// among the rows.
QMenu* NativeCallBookView::openMenu(const QString& id) {
    auto* view = static_cast<BookListView*>(m_list);
    const int row = view->bookModel()->rowOf(id);
    if (row < 0) return nullptr;
    return view->openMenu(row, m_list->viewport()->mapToGlobal(m_list->visualRect(view->bookModel()->index(row)).center()));
}
