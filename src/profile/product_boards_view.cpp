#include "profile/product_boards_view.h"

#include "design/avatars.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/cards.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"
#include "design/widgets.h"
#include "profile/profile_view.h"
#include "profile/profile_widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

using namespace plaza::profile;

namespace {

using Model = PlazaProductBoardsModel;

// A filled circle in a token colour (a portal's state, a column's tone).
class Dot : public QWidget {
public:
    Dot(PlazaColor colour, QWidget* parent, int size = 6) : QWidget(parent), m_colour(colour) {
        setFixedSize(size, size);
        plaza::ui::setAccessibleHidden(this);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour.current());
        p.drawEllipse(QRectF(rect()));
    }

private:
    PlazaColor m_colour;
};

// A card that opens something: the card chrome with the focus ring while it has the keyboard.
class FocusCard : public PlazaCardChrome {
public:
    explicit FocusCard(QWidget* parent) : PlazaCardChrome(false, parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void paintEvent(QPaintEvent* event) override {
        PlazaCardChrome::paintEvent(event);
        if (!hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        plaza::ui::paintFocusRing(&p, cardRect(QRectF(rect())), 12);
    }
};

// A task card: a click opens the profile, a drag carries the task id as plain text, and the
// context key (or its "Move to" menu) moves it by keyboard.
class TaskCard : public FocusCard {
public:
    TaskCard(Model& model, PlazaSupportTask task, QWidget* parent) : FocusCard(parent), m_model(model), m_task(std::move(task)) {
        setAccessibleName(m_task.title);
        setAccessibleDescription(QStringLiteral("Opens the client's profile"));
        connect(this, &PlazaCardChrome::clicked, this, [this] { m_model.openProfile(m_task); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_pressAt = event->position().toPoint();
        PlazaCardChrome::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - m_pressAt).manhattanLength() < 8) return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(m_task.id);
        drag->setMimeData(mime);
        drag->setPixmap(grab().scaledToWidth(std::min(width(), 240), Qt::SmoothTransformation));
        drag->exec(Qt::MoveAction);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        QMenu* moveTo = menu.addMenu(QStringLiteral("Move to"));
        moveTo->setAccessibleName(QStringLiteral("Move to"));
        for (const auto& c : m_model.columns()) {
            QAction* a = moveTo->addAction(literal(c.label));
            a->setEnabled(c.status != m_task.status && !m_model.saving().contains(m_task.id));
            const QString status = c.status;
            const QString id = m_task.id;
            Model* model = &m_model;
            connect(a, &QAction::triggered, this, [model, id, status] { Model::start(model->move(id, status)); });
        }
        menu.exec(event->globalPos());
    }

private:
    Model& m_model;
    PlazaSupportTask m_task;
    QPoint m_pressAt;
};

// A task's assignees: the first three, as initials 22 across ringed in the card colour, each
// overlapping the one before by 6; the name shows as a tooltip. Decorative to assistive
// technology (the card reads its own label).
class AssigneeAvatars : public QWidget {
public:
    static constexpr int kSize = 22;
    static constexpr int kStep = kSize - 6;
    AssigneeAvatars(QStringList names, QWidget* parent) : QWidget(parent), m_names(std::move(names)) {
        if (m_names.size() > 3) m_names = m_names.mid(0, 3);
        setObjectName(QStringLiteral("assignees"));
        plaza::ui::setAccessibleHidden(this);
        setFixedSize(m_names.isEmpty() ? 0 : kSize + 2 + kStep * (int(m_names.size()) - 1), kSize + 2);
    }
    int count() const { return int(m_names.size()); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const int x = static_cast<QHelpEvent*>(event)->pos().x();
            // The later avatar lies over the earlier one where they overlap.
            for (int i = int(m_names.size()) - 1; i >= 0; --i) {
                if (x >= i * kStep) {
                    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plaza::ui::plainToolTip(m_names.at(i)), this);
                    return true;
                }
            }
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(PlazaTokens::Typeface::system(0.375 * kSize, QFont::DemiBold));
        for (int i = 0; i < int(m_names.size()); ++i) {
            const QRectF ring(i * kStep, 0, kSize + 2, kSize + 2);
            const QRectF disc = ring.adjusted(1.5, 1.5, -1.5, -1.5);
            p.setPen(Qt::NoPen);
            p.setBrush(PlazaTokens::card.current());
            p.drawEllipse(ring);
            p.setBrush(PlazaTokens::secondary.current());
            p.drawEllipse(disc);
            p.setPen(PlazaTokens::secondaryForeground.current());
            p.drawText(disc, Qt::AlignCenter, NativeContactAvatar::initials(m_names.at(i)));
        }
    }

private:
    QStringList m_names;
};

// The clients grid: as many columns of at least 280 points as fit the width, 16 apart across
// and down; the cards flow again whenever the width changes.
class AdaptiveGrid : public QLayout {
public:
    explicit AdaptiveGrid(QWidget* parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~AdaptiveGrid() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= m_items.size()) return nullptr;
        return m_items.takeAt(index);
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override { return {kMinimum, heightForWidth(kMinimum)}; }
    QSize sizeHint() const override { return {kMinimum, heightForWidth(kMinimum)}; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    int columns() const { return PlazaProductBoards::gridColumns(geometry().width(), kMinimum, kGap); }

private:
    static constexpr int kMinimum = 280;
    static constexpr int kGap = 16;

    int arrange(const QRect& rect, bool place) const {
        const int across = PlazaProductBoards::gridColumns(rect.width(), kMinimum, kGap);
        const int width = std::max(kMinimum, (rect.width() - kGap * (across - 1)) / across);
        int y = rect.y();
        for (qsizetype first = 0; first < m_items.size(); first += across) {
            int height = 0;
            for (qsizetype i = first; i < std::min(first + across, m_items.size()); ++i) {
                const QLayoutItem* item = m_items.at(i);
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
            }
            if (place)
                for (qsizetype i = first; i < std::min(first + across, m_items.size()); ++i)
                    m_items.at(i)->setGeometry(QRect(rect.x() + int(i - first) * (width + kGap), y, width, height));
            y += height + kGap;
        }
        return m_items.isEmpty() ? 0 : y - kGap - rect.y();
    }

    QList<QLayoutItem*> m_items;
};

}  // namespace

// Columns -------------------------------------------------------------------------------------

NativeProductBoardColumn::NativeProductBoardColumn(PlazaProductBoardsModel& model, PlazaProductBoards::Column column,
                                                   QWidget* parent)
    : QWidget(parent), m_model(model), m_column(std::move(column)) {
    setAcceptDrops(true);
    setAccessibleName(m_column.label);
}

void NativeProductBoardColumn::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) return;
    event->acceptProposedAction();
    m_targeted = true;
    update();
}

void NativeProductBoardColumn::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    m_targeted = false;
    update();
}

void NativeProductBoardColumn::dropEvent(QDropEvent* event) {
    m_targeted = false;
    update();
    // One plain-text item: the task id (only the first line counts).
    const QString id = event->mimeData()->text().section(QLatin1Char('\n'), 0, 0).trimmed();
    // Only a task of the board, and only onto another column than its own.
    bool known = false;
    for (const auto& t : m_model.tasks())
        if (t.id == id) {
            known = t.status != m_column.status;
            break;
        }
    if (!known) return;
    event->acceptProposedAction();
    Model::start(m_model.move(id, m_column.status));
}

void NativeProductBoardColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_targeted ? PlazaTokens::primary.current() : PlazaTokens::muted.current();
    QColor soft = fill;
    soft.setAlphaF(m_targeted ? 0.12 : 0.5);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, soft,
                               m_targeted ? PlazaTokens::primary.current() : QColor(Qt::transparent), 1);
}

// Screen ----------------------------------------------------------------------------------------

NativeProductBoardsView::NativeProductBoardsView(PlazaAPI& api, std::function<void()> openChat, std::function<void()> signedOut,
                                                 PlazaFileDialogs* files, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_api(api), m_model(new Model(api, signedOut, this)), m_openChat(std::move(openChat)),
      m_signedOut(std::move(signedOut)), m_files(files), m_clipboard(clipboard) {
    setObjectName(QStringLiteral("NativeProductBoardsView"));
    setAccessibleName(QStringLiteral("Product boards"));
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_model, &Model::changed, this, &NativeProductBoardsView::rebuild);
    connect(m_model, &Model::profileChanged, this, &NativeProductBoardsView::presentProfile);
    rebuild();
}

void NativeProductBoardsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    Model::start(m_model->load());
}

void NativeProductBoardsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto columns = findChildren<NativeProductBoardColumn*>();
    int live = 0;
    for (auto* c : columns) live += !c->property("plazaStale").toBool();
    const int w = PlazaProductBoards::columnWidth(width(), live);
    for (auto* c : columns)
        if (!c->property("plazaStale").toBool()) c->setFixedWidth(w);
}

NativeProductBoardColumn* NativeProductBoardsView::column(const QString& status) const {
    for (auto* c : findChildren<NativeProductBoardColumn*>())
        if (c->status() == status && !c->property("plazaStale").toBool()) return c;
    return nullptr;
}

void NativeProductBoardsView::rebuild() {
    const QWidget* focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->accessibleName() : QString();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setProperty("plazaStale", true);
            for (auto* c : w->findChildren<QWidget*>()) c->setProperty("plazaStale", true);
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool all = m_model->allClients();
    auto* head = new QWidget(this);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(24, 24, 24, 4);
    row->setSpacing(8);
    auto* title = text(all ? QStringLiteral("All clients") : QStringLiteral("Maintenance"),
                       PlazaTokens::Typeface::system(26, QFont::Bold), PlazaTokens::foreground, head);
    title->setHeading(true);
    title->setWordWrap(false);
    row->addWidget(title);
    if (m_model->payload())
        row->addWidget(text(QString::number(m_model->headerCount()), PlazaTokens::Typeface::system(15), PlazaTokens::mutedForeground, head));
    row->addStretch(1);
    auto* ask = button(QStringLiteral("Ask Quill"), QStringLiteral("sparkles"), PlazaButtonStyle::Variant::ghost, head);
    connect(ask, &QPushButton::clicked, this, [this] {
        if (m_openChat) m_openChat();
    });
    row->addWidget(ask);
    auto* refresh = iconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), head);
    refresh->setEnabled(!m_model->loading());
    connect(refresh, &QPushButton::clicked, m_model, [m = m_model] { Model::start(m->load()); });
    row->addWidget(refresh);
    m_column->addWidget(head);
    auto* sub = new QWidget(this);
    auto* subRow = new QHBoxLayout(sub);
    subRow->setContentsMargins(24, 0, 24, 12);
    subRow->addWidget(text(all ? QStringLiteral("Every client with portal, assets and disposition.")
                               : QStringLiteral("Ongoing client work by status."),
                           PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground, sub));
    m_column->addWidget(sub);
    if (!m_model->error().isEmpty()) {
        auto* host = new QWidget(this);
        auto* pad = new QVBoxLayout(host);
        pad->setContentsMargins(24, 0, 24, 12);
        pad->addWidget(new PlazaErrorBanner(m_model->error(), [m = QPointer<Model>(m_model)] {
            if (m) Model::start(m->load());
        }, host));
        m_column->addWidget(host);
    }
    if (!m_model->payload()) {
        if (!m_model->error().isEmpty())
            m_column->addWidget(new PlazaEmptyState(QStringLiteral("Boards didn't load"), QStringLiteral("wifi.exclamationmark"),
                                                    QStringLiteral("Check your connection, then try again."), QStringLiteral("Try again"),
                                                    [m = QPointer<Model>(m_model)] {
                                                        if (m) Model::start(m->load());
                                                    }, this), 1);
        else
            m_column->addWidget(new PlazaLoadingState(QStringLiteral("Loading boards…"), this), 1);
    } else {
        m_column->addWidget(all ? clients() : board(), 1);
    }
    if (!focusName.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if (w->accessibleName() == focusName && !w->property("plazaStale").toBool() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
}

QWidget* NativeProductBoardsView::board() {
    const auto tasks = m_model->boardTasks();
    if (tasks.isEmpty()) {
        auto* host = new QWidget(this);
        auto* col = new QVBoxLayout(host);
        col->setContentsMargins(24, 0, 24, 24);
        col->addWidget(emptyNote(QStringLiteral("No maintenance work yet."), host));
        col->addStretch(1);
        return host;
    }
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(24, 0, 24, 24);
    row->setSpacing(12);
    const auto columns = m_model->columns();
    for (const auto& c : columns) {
        auto* column = new NativeProductBoardColumn(*m_model, c, strip);
        column->setFixedWidth(PlazaProductBoards::columnWidth(width(), int(columns.size())));
        auto* col = new QVBoxLayout(column);
        col->setContentsMargins(10, 12, 10, 12);
        col->setSpacing(10);
        const auto all = [&] {
            int n = 0;
            for (const auto& t : tasks) n += t.status == c.status;
            return n;
        }();
        const auto cards = PlazaProductBoards::cards(tasks, c.status);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        const PlazaTone tone = c.status == QLatin1String("In progress")    ? PlazaTone::info
                               : c.status == QLatin1String("Needs review") ? PlazaTone::warning
                               : c.status == QLatin1String("Done")         ? PlazaTone::success
                                                                           : PlazaTone::neutral;
        head->addWidget(new Dot(plaza::tone::foreground(tone), column, 7));
        auto* label = text(c.label, PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, column);
        label->setHeading(true);
        label->setWordWrap(false);
        head->addWidget(label);
        auto* total = new PlazaStatusBadge(QString::number(all), PlazaTone::neutral, false, column);
        plaza::ui::setAccessibleHidden(total);
        head->addWidget(total);
        head->addStretch(1);
        col->addLayout(head);
        column->setAccessibleName(c.label + QStringLiteral(", %1 tasks").arg(all));
        auto* inner = new QWidget;
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        for (const auto& t : cards) list->addWidget(taskCard(t, inner));
        if (cards.isEmpty()) {
            auto* hint = text(QStringLiteral("Drag a card here"), PlazaTokens::Typeface::small(), PlazaTokens::faint, inner);
            hint->setAlignment(Qt::AlignCenter);
            hint->setContentsMargins(0, 24, 0, 24);
            list->addWidget(hint);
        }
        if (c.status == QLatin1String("Done") && cards.size() < all)
            list->addWidget(text(QStringLiteral("Showing the latest %1 of %2").arg(cards.size()).arg(all), PlazaTokens::Typeface::small(),
                                 PlazaTokens::faint, inner));
        list->addStretch(1);
        auto* scroll = scroller(inner, column, PlazaColor::clear());
        inner->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        col->addWidget(scroll, 1);
        row->addWidget(column);
    }
    row->addStretch(1);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);  // focus goes to the cards, which scroll into view
    plaza::ui::styleScrollBars(area);
    PlazaShellPaint::fillBackground(strip, PlazaTokens::background);
    area->setWidget(strip);
    return area;
}

QWidget* NativeProductBoardsView::taskCard(const PlazaSupportTask& task, QWidget* parent) {
    auto* card = new TaskCard(*m_model, task, parent);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    const QString client = task.client.isEmpty() ? QStringLiteral("Internal") : task.client;
    // The client: its avatar and name.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* avatar = new NativeContactAvatar(client, 28, card);
    plaza::ui::setAccessibleHidden(avatar);
    top->addWidget(avatar);
    auto* name = text(client, PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, card);
    name->setObjectName(QStringLiteral("taskClient"));
    name->setSingleLine();
    top->addWidget(name, 1);
    col->addLayout(top);
    // The title, three lines at most.
    auto* title = text(task.title, PlazaTokens::Typeface::system(12), PlazaTokens::foreground, card);
    title->setObjectName(QStringLiteral("taskTitle"));
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 3 + 2);
    col->addWidget(title);
    // When it is due, whether its move is saving, and who works on it.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    if (const auto d = PlazaProductBoards::due(task, m_model->today())) {
        const PlazaColor& tint = d->late ? PlazaTokens::destructive : PlazaTokens::mutedForeground;
        auto* due = new QHBoxLayout;
        due->setSpacing(4);
        due->addWidget(new PlazaSymbolView(QStringLiteral("calendar"), 11, tint, card), 0, Qt::AlignVCenter);
        auto* label = text(d->label, PlazaTokens::Typeface::system(11), tint, card);
        label->setObjectName(QStringLiteral("taskDue"));
        label->setWordWrap(false);
        due->addWidget(label, 0, Qt::AlignVCenter);
        bottom->addLayout(due);
    }
    if (m_model->saving().contains(task.id)) bottom->addWidget(new PlazaSpinner(12, card));
    bottom->addStretch(1);
    bottom->addWidget(new AssigneeAvatars(PlazaProductBoards::assigneeNames(task, m_model->users()), card));
    col->addLayout(bottom);
    QStringList spoken{task.title, client};
    if (const auto d = PlazaProductBoards::due(task, m_model->today())) spoken << QStringLiteral("due ") + d->label;
    card->setAccessibleName(spoken.join(QStringLiteral(", ")));
    return card;
}

QWidget* NativeProductBoardsView::clients() {
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(16);
    const auto rows = m_model->clientRows();
    const auto shown = m_model->shownClients();
    auto* head = new QHBoxLayout;
    head->addWidget(text(rows.size() == 1 ? QStringLiteral("1 client") : QStringLiteral("%1 clients").arg(rows.size()),
                         PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, host), 1);
    auto* search = new QLineEdit(m_model->clientSearch(), host);
    search->setPlaceholderText(QStringLiteral("Search clients"));
    search->setAccessibleName(QStringLiteral("Search clients"));
    search->setMaximumWidth(240);
    styleControl(search);
    connect(search, &QLineEdit::textEdited, m_model, &Model::setClientSearch);
    head->addWidget(search);
    col->addLayout(head);
    if (shown.isEmpty()) {
        auto* empty = text(rows.isEmpty() ? QStringLiteral("No clients yet.")
                                          : QStringLiteral("No clients match “") + m_model->clientSearch() + QStringLiteral("”."),
                           PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, host);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        col->addWidget(empty);
    } else {
        auto* grid = new AdaptiveGrid;
        grid->setObjectName(QStringLiteral("clientsGrid"));
        for (const auto& row : shown) grid->addWidget(clientCard(row, host));
        col->addLayout(grid);
    }
    col->addStretch(1);
    return scroller(host, this, PlazaTokens::background);
}

QWidget* NativeProductBoardsView::clientCard(const PlazaProductBoards::ClientRow& row, QWidget* parent) {
    auto* card = new FocusCard(parent);
    card->setMinimumWidth(280);
    card->setAccessibleDescription(QStringLiteral("Opens the client's profile"));
    connect(card, &PlazaCardChrome::clicked, m_model, [m = m_model, row] { m->openProfile(row); });
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new MessagesAvatar(row.name, row.key, QUrl(), 40, card), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = text(row.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card);
    name->setWordWrap(false);
    name->setSingleLine();
    names->addWidget(name);
    names->addWidget(text(row.services.value_or(QStringLiteral("No services listed")), PlazaTokens::Typeface::small(),
                          PlazaTokens::mutedForeground, card));
    top->addLayout(names, 1);
    if (row.disposition)
        top->addWidget(new PlazaStatusBadge(*row.disposition, PlazaProductBoards::dispositionTone(*row.disposition), false, card), 0,
                       Qt::AlignTop);
    col->addLayout(top);
    col->addWidget(divider(card));
    const auto line = [&](const QString& symbol, const QString& label, const std::optional<QString>& value,
                          std::optional<PlazaColor> dot, bool warn) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        auto* s = new PlazaSymbolView(symbol, 14, PlazaTokens::mutedForeground, card);
        s->setFixedWidth(16);
        r->addWidget(s);
        auto* l = text(label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, card);
        l->setFixedWidth(84);
        r->addWidget(l);
        if (dot) r->addWidget(new Dot(*dot, card));
        r->addWidget(text(value.value_or(QStringLiteral("—")), PlazaTokens::Typeface::small(),
                          warn ? PlazaTokens::warning : (value ? PlazaTokens::foreground : PlazaTokens::faint), card), 1);
        col->addLayout(r);
    };
    if (row.appointment) line(QStringLiteral("calendar"), QStringLiteral("Appointment"), row.appointment, std::nullopt, false);
    {
        std::optional<QString> portal;
        std::optional<PlazaColor> dot;
        if (row.portalDomain) {
            portal = row.portalDomain->isEmpty() ? QStringLiteral("Portal") : *row.portalDomain;
            dot = row.portalActive.value_or(false) ? PlazaTokens::success : PlazaTokens::faint;
        }
        line(QStringLiteral("globe"), QStringLiteral("Portal"), portal, dot, false);
    }
    line(QStringLiteral("link"), QStringLiteral("Assets"), PlazaProductBoards::assetsSummary(row), std::nullopt,
         row.assetsConnected.value_or(0) < row.assetsTotal.value_or(0));
    if (row.lastCommunication) line(QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Last contact"), row.lastCommunication, std::nullopt, false);
    if (row.satisfaction) line(QStringLiteral("star"), QStringLiteral("Satisfaction"), row.satisfaction, std::nullopt, false);
    auto* tasksRow = new QHBoxLayout;
    tasksRow->setSpacing(6);
    tasksRow->addWidget(new PlazaSymbolView(QStringLiteral("checklist"), 14, PlazaTokens::mutedForeground, card));
    tasksRow->addWidget(text(row.openTasks == 1 ? QStringLiteral("1 open task") : QStringLiteral("%1 open tasks").arg(row.openTasks),
                             PlazaTokens::Typeface::small(), PlazaTokens::foreground, card));
    if (row.lateTasks >= 1)
        tasksRow->addWidget(new PlazaStatusBadge(QStringLiteral("%1 late").arg(row.lateTasks), PlazaTone::destructive, false, card));
    tasksRow->addStretch(1);
    col->addLayout(tasksRow);
    plaza::ui::setAccessibleCombined(card, QAccessible::Button);
    card->setAccessibleName(row.name);
    return card;
}

void NativeProductBoardsView::presentProfile() {
    const auto& target = m_model->profile();
    if (!target) {
        if (m_sheet) m_sheet->close();
        return;
    }
    if (m_sheet && m_sheetID == target->id()) return;
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
    }
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(target->client.name);
    sheet->setAccessibleName(QStringLiteral("Customer profile"));
    sheet->setModal(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    PlazaCustomerProfileModel::Inputs inputs;
    inputs.client = target->client;
    inputs.siblings = m_model->profileSiblings();
    QPointer<Model> model(m_model);
    inputs.rowFor = [model](const QString& key) { return model ? model->rowFor(key) : std::nullopt; };
    inputs.portalFor = [model](const PlazaSupportClient& c) { return model ? model->portalFor(c) : std::nullopt; };
    inputs.board = [model] {
        PlazaCustomerProfileModel::Board board;
        if (!model) return board;
        board.tasks = model->tasks();
        board.columns = model->columns();
        board.today = model->today();
        board.users = model->users();
        board.saving = model->saving();
        return board;
    };
    inputs.focusTask = target->task;
    inputs.move = [model](const QString& id, const QString& status) {
        if (model) Model::start(model->move(id, status));
    };
    inputs.signedOut = m_signedOut;
    auto* view = new NativeCustomerProfileView(m_api, std::move(inputs), m_files, m_clipboard, [sheet] { sheet->close(); }, sheet);
    // A move made in the sheet (or behind it) shows in its task card at once.
    connect(m_model, &Model::changed, &view->model(), &PlazaCustomerProfileModel::boardChanged);
    layout->addWidget(view);
    connect(sheet, &QDialog::finished, this, [this, model] {
        m_sheet = nullptr;
        if (model) model->closeProfile();
    });
    m_sheet = sheet;
    m_sheetID = target->id();
    sheet->resize(1140, 800);
    sheet->open();
}
