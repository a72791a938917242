// The Work tab: pulse tiles, view bar, toolbar, chips, the four layouts and the task detail.
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"

#include "design/plain_text.h"
#include "platform/desktop_seams.h"

#include <QCheckBox>
#include <algorithm>
#include "design/grid_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using namespace PlazaSupportUI;

namespace {

// Looks the token up in the theme as it is at the moment of the call. Painted widgets call this
// inside paintEvent, so a changed appearance shows at their next repaint; a colour resolved into a
// style sheet, as in refreshCalendar(), stays fixed until that sheet is built again.
QColor resolved(const PlazaColor& c) { return c.resolve(PlazaTheme::instance().resolution()); }

// One pulse tile: the count in its colour over the label; the selected tile has a blue border.
class PulseTile : public QAbstractButton {
public:
    PulseTile(const QString& label, const PlazaColor& color, QWidget* parent) : QAbstractButton(parent), m_label(label), m_color(color) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Open the ") + label + QStringLiteral(" view"));
        // One line, the count before its label: the tiles leave the list and the detail the page.
        setFixedSize(134, 40);
    }
    // refreshViewBar() calls this with the fresh count and whether the tile's view is the active
    // one. The accessible name carries the number as well, so a count of 3 reads "3 Late". The
    // members are plain fields that Qt knows nothing of, hence the explicit update().
    void set(qint64 count, bool selected) {
        m_count = count;
        m_selected = selected;
        setAccessibleName(QString::number(count) + u' ' + m_label);
        plaza::ui::setAccessibleSelected(this, selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so a 1.5 wide border reaches 0.75 past the rectangle.
        // The inset of 1 keeps it inside the widget, where it would otherwise be cut off.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(resolved(m_selected ? PlazaVisualStyle::blue : PlazaVisualStyle::line), m_selected ? 1.5 : 1));
        p.setBrush(resolved(PlazaVisualStyle::surface));
        p.drawRoundedRect(r, 14, 14);
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 14);
        const QFont countFont = PlazaTokens::Typeface::system(16, QFont::Bold);
        const QString count = QString::number(m_count);
        // The label starts where the count ends, so the count's width has to be measured first, in
        // its own bold font rather than the label's.
        const qreal countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
        p.setFont(countFont);
        p.setPen(resolved(m_color));
        p.drawText(QRectF(12, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
        p.setFont(PlazaTokens::Typeface::small());
        p.setPen(resolved(PlazaVisualStyle::muted));
        // With a count 20 wide the label starts at 12 + 20 + 6 = 38 and gets 134 - 24 - 20 - 6 =
        // 84, which ends 12 short of the right edge. A very wide count would make the width
        // negative, so it stops at 0. A label too long for its room is elided.
        const QRectF label(12 + countWidth + 6, 0, std::max<qreal>(0, width() - 24 - countWidth - 6), height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(m_label, Qt::ElideRight, label.width()));
    }

private:
    QString m_label;
    PlazaColor m_color;
    qint64 m_count = 0;
    bool m_selected = false;
};

// A filter chip: its label and a remove mark in blue on a faint blue capsule; pressing it removes
// the filter.
class ChipButton : public QAbstractButton {
public:
    ChipButton(const QString& label, QWidget* parent = nullptr) : QAbstractButton(parent), m_label(label) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(plaza::ui::plainToolTip(QStringLiteral("Remove filter ") + label));
        setAccessibleName(QStringLiteral("Remove filter ") + label);
    }
    // The parts from left to right are 9 of padding, the text, a gap of 4, the 10 wide mark and 9
    // of padding: a text 60 wide gives 92. paintEvent() places the text and the mark with the same
    // numbers, so the two must change together.
    QSize sizeHint() const override {
        return {plaza::ui::textWidth(font(), m_label) + 9 + 4 + 10 + 9, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor blue = resolved(PlazaVisualStyle::blue);
        QColor fill = blue;
        // The fill is stronger under the pointer. Nothing stores the hover state: it is asked for
        // at each paint, which is why enterEvent() and leaveEvent() both request a repaint.
        fill.setAlphaF(underMouse() ? 0.16 : 0.09);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, r.height() / 2);
        p.setFont(font());
        p.setPen(blue);
        const int textWidth = plaza::ui::textWidth(font(), m_label);
        // The text rectangle is one pixel wider than the measured text, so rounding does not clip
        // the last letter. The mark is still placed from the measured width, so this pixel comes
        // out of the gap of 4.
        p.drawText(QRectF(9, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        PlazaIcons::paint(&p, QRectF(9 + textWidth + 4, (height() - 10) / 2.0, 10, 10), QStringLiteral("xmark"), blue);
    }
    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    QString m_label;
};

// A board column: the subtle fill with round corners, from the current appearance.
class BoardColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolved(PlazaVisualStyle::subtle));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// The toolbar's two arrangements: controls and search in one row when the width allows, else
// the controls above the search field.
class ToolbarRow : public QWidget {
public:
    // Makes the two boxes but leaves the grid empty. The owner fills `controls` and `search` first
    // and then calls arrange(), which puts the boxes into the grid for the first time.
    explicit ToolbarRow(QWidget* parent) : QWidget(parent) {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(24, 0, 24, 8);
        m_grid->setHorizontalSpacing(10);
        m_grid->setVerticalSpacing(8);
        m_controlsBox = new QWidget(this);
        // The controls wrap onto further lines in a window too narrow for them.
        controls = new PlazaWrapLayout(m_controlsBox);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(10);
        m_searchBox = new QWidget(this);
        search = new QHBoxLayout(m_searchBox);
        search->setContentsMargins(0, 0, 0, 0);
        search->setSpacing(10);
    }
    // Compares the width with what both boxes want side by side: 48 for the left and right
    // margins, and 18 that covers the column spacing of 10 with 8 to spare. Boxes wanting 700 and
    // 330 need 1096, so at 1095 the search field drops below the controls.
    void arrange() {
        const int needed = m_controlsBox->sizeHint().width() + m_searchBox->sizeHint().width() + 48 + 18;
        const bool oneRow = width() >= needed;
        // Resizing calls this again and again, so nothing is moved unless the arrangement really
        // changes. m_oneRow starts as true, and m_placed is what lets the first call through when
        // that call also finds room for one row.
        if (m_placed && oneRow == m_oneRow) return;
        m_placed = true;
        m_oneRow = oneRow;
        // Both boxes leave the grid before they get new cells, so neither is held in two cells at
        // once. On the first call they are not in it yet, and removing them does nothing.
        m_grid->removeWidget(m_controlsBox);
        m_grid->removeWidget(m_searchBox);
        m_grid->addWidget(m_controlsBox, 0, 0);
        if (oneRow) {
            m_grid->addWidget(m_searchBox, 0, 1, Qt::AlignRight);
            // Both stretches are set in both branches because the grid remembers them from the
            // previous arrangement. In one row the second column takes the spare width, which
            // pushes the search box to the right edge; in two rows the first column takes all of
            // it.
            m_grid->setColumnStretch(0, 0);
            m_grid->setColumnStretch(1, 1);
        } else {
            m_grid->addWidget(m_searchBox, 1, 0, Qt::AlignLeft);
            m_grid->setColumnStretch(0, 1);
            m_grid->setColumnStretch(1, 0);
        }
    }
    // Answers for the stacked form, whichever arrangement is in place: the wider box plus the side
    // margins, and both heights plus 16 for the row spacing of 8 and the bottom margin of 8. A
    // minimum taken from the single row would keep the page too wide to ever reach the stacked
    // form.
    QSize minimumSizeHint() const override {
        const QSize c = m_controlsBox->minimumSizeHint();
        const QSize s = m_searchBox->minimumSizeHint();
        return {qMax(c.width(), s.width()) + 48, c.height() + s.height() + 16};
    }
    bool hasHeightForWidth() const override { return true; }
    // The wrapping controls grow taller as the row gets narrower, so the height has to follow the
    // width. The grid answers for the arrangement now in place; when a resize makes arrange() move
    // the boxes, the changed grid has the layout worked out again.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
    PlazaWrapLayout* controls;
    QHBoxLayout* search;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    QGridLayout* m_grid;
    QWidget* m_controlsBox;
    QWidget* m_searchBox;
    bool m_placed = false;
    // Means something only once m_placed is true; until then the boxes are in no arrangement at
    // all.
    bool m_oneRow = true;
};

// Gives the tab's lists the same setup. The view takes ownership of neither the model nor the
// delegate, so callers give both a parent. The object is a PlazaSupportListView although the
// return type is the base class, and syncSelection() casts back to it: a list made in another way
// must not end up among those it walks.
QListView* makeList(QAbstractItemModel* model, QAbstractItemDelegate* delegate, QWidget* parent) {
    // Titles are laid out as their rows come into sight, not all ten thousand at once.
    auto* list = new PlazaSupportListView(parent);
    // Setting the model also creates the list's selection model, so handlers can be connected to
    // selectionModel() as soon as this function returns. Later changes go through the model's
    // setItems(), never through another setModel(), which would replace the selection model and
    // leave those connections behind.
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    // Wrapped titles give rows different heights, so the view must not take the first row's size
    // for all of them.
    list->setUniformItemSizes(false);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Titles wrap to the width the list has: a new width lays the rows out again.
    list->setResizeMode(QListView::Adjust);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(list);
    return list;
}


}  // namespace

// Builds the tab's widgets and stores the ones needed later in m_work. The handlers connected here
// change the model or open a sheet or menu, and the refresh methods copy the model's state back
// into the widgets. Those methods use the stored pointers without checking most of them, so they
// run at the end, once everything exists.
void NativeSupportView::buildWork() {
    Work& w = *m_work;
    m_workPane = new QWidget;
    m_workPane->setObjectName(QStringLiteral("workTab"));
    auto* column = new QVBoxLayout(m_workPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Pulse
    auto* pulse = new QHBoxLayout;
    // The tiles stand in the view bar's row, at its right, so the list and the detail below
    // have most of the page.
    pulse->setContentsMargins(0, 0, 0, 0);
    pulse->setSpacing(12);
    const struct {
        const char* label;
        PlazaColor color;
        const char* view;
    } tiles[] = {{"Late", PlazaVisualStyle::bad, "late"},
                 {"Needs review", PlazaVisualStyle::warn, "review"},
                 {"Due today", PlazaVisualStyle::ink, "today"}};
    // A tile's position is its identity later on: refreshViewBar() has its counts and view ids in
    // this same order of late, review and today, so the three arrays must be changed together.
    for (int i = 0; i < 3; ++i) {
        auto* tile = new PulseTile(QString::fromLatin1(tiles[i].label), tiles[i].color, m_workPane);
        const QString view = QString::fromLatin1(tiles[i].view);
        connect(tile, &QAbstractButton::clicked, this, [this, view] { m_model->applyView(view); });
        w.pulse[i] = tile;
        pulse->addWidget(tile);
    }

    // View bar
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 10, 24, 8);
    bar->setSpacing(10);
    w.switcher = new QToolButton(m_workPane);
    w.switcher->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    w.switcher->setToolTip(QStringLiteral("Switch view"));
    w.switcher->setAccessibleDescription(QStringLiteral("Switch view"));
    w.switcher->setAutoRaise(true);
    w.switcher->setFocusPolicy(Qt::StrongFocus);
    w.switcher->setFont(PlazaTokens::Typeface::system(14, QFont::DemiBold));
    // The menus pop up beside their buttons: no nested event loop that could outlive the page.
    auto* switchMenu = new QMenu(w.switcher);
    switchMenu->setAccessibleName(QStringLiteral("Switch view"));
    w.switchMenu = switchMenu;
    connect(w.switcher, &QToolButton::clicked, this, [this] { plazaSupportPopup(m_work->switchMenu, m_work->switcher); });
    // The menu is filled each time it is about to show, so names, check mark and default are those
    // of that moment. clear() deletes the previous actions, which the menu owns, and their
    // connections go with them.
    connect(switchMenu, &QMenu::aboutToShow, this, [this, switchMenu] {
        switchMenu->clear();
        switchMenu->addSection(QStringLiteral("Views"));
        const QString active = m_model->activeViewID();
        const auto def = m_model->defaultViewID();
        for (const PlazaSupportBuiltInView& v : PlazaSupportBuiltInView::all()) {
            // A hidden view is left out unless it is the active one; then it is listed, so the
            // check mark still has a row to stand on.
            if (v.hidden && v.id != active) continue;
            QAction* a = switchMenu->addAction(PlazaIcons::icon(v.id == active ? QStringLiteral("checkmark") : v.symbol),
                                               menuText(v.name + (def == v.id ? QStringLiteral(" (default)") : QString())));
            // The handler runs long after the loop has moved on, so it keeps its own copy of the
            // id rather than the loop's reference.
            const QString id = v.id;
            connect(a, &QAction::triggered, this, [this, id] { m_model->applyView(id); });
        }
        switchMenu->addSection(QStringLiteral("Saved views"));
        const auto saved = m_model->savedViews();
        if (saved.isEmpty()) {
            // With nothing saved yet, a disabled entry stands under the heading as a hint; it
            // cannot be chosen and needs no handler.
            switchMenu->addAction(QStringLiteral("Filter or group the list, then Save as new view to keep it here."))
                ->setEnabled(false);
        }
        for (const PlazaSupportSavedView& v : saved) {
            // The check mark replaces the symbol, so the active view does not show whether it is
            // shared by its icon. The sharing label in the entry's text still tells.
            const QString symbol = v.id == active ? QStringLiteral("checkmark")
                                                  : (v.shared ? QStringLiteral("person.2") : QStringLiteral("bookmark"));
            QAction* a = switchMenu->addAction(
                PlazaIcons::icon(symbol), menuText(v.name + QStringLiteral(" · ") + v.sharingLabel() +
                                                   (def == v.id ? QStringLiteral(" (default)") : QString())));
            const QString id = v.id;
            connect(a, &QAction::triggered, this, [this, id] { m_model->applyView(id); });
        }
    });
    // The switcher opens a menu: its chevron says so (the button pops the menu up itself).
    auto* switcherBox = new QWidget(m_workPane);
    auto* switcherRow = new QHBoxLayout(switcherBox);
    switcherRow->setContentsMargins(0, 0, 0, 0);
    switcherRow->setSpacing(0);
    switcherRow->addWidget(w.switcher);
    auto* chevron = new PlazaSymbolView(QStringLiteral("chevron.down"), 11, PlazaVisualStyle::muted, switcherBox);
    // The chevron is a picture only. The button beside it carries the name and the description, so
    // a screen reader should not stop here as well.
    plaza::ui::setAccessibleHidden(chevron);
    switcherRow->addWidget(chevron);
    bar->addWidget(switcherBox);
    auto* pills = new QWidget(m_workPane);
    w.pills = new QHBoxLayout(pills);
    w.pills->setContentsMargins(0, 0, 0, 0);
    w.pills->setSpacing(6);
    bar->addWidget(pills);
    auto* reset = button(QStringLiteral("Reset"), PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::xsmall, m_workPane);
    reset->setToolTip(QStringLiteral("Go back to the view as saved"));
    connect(reset, &QPushButton::clicked, this, [this] { m_model->resetView(); });
    w.reset = reset;
    bar->addWidget(reset);
    bar->addStretch(1);
    bar->addLayout(pulse);
    auto* saveChanges = button(QStringLiteral("Save changes"), PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small, m_workPane);
    // The active view is looked up at the click, not kept from when the button was shown, and
    // nothing happens if no saved view is active any more. A shared view goes through
    // confirmUpdate() first, since the change reaches other people; a private one is updated
    // straight away.
    connect(saveChanges, &QPushButton::clicked, this, [this] {
        const auto saved = m_model->activeSaved();
        if (!saved) return;
        if (saved->shared) confirmUpdate(*saved);
        else PlazaSupportBoardModel::spawn(m_model->updateView(*saved));
    });
    // This governs whether the button can be pressed. Whether it is seen at all is decided
    // separately, in refreshViewBar().
    enableWhen(saveChanges, [this] { return !m_model->busy(); });
    w.saveChanges = saveChanges;
    bar->addWidget(saveChanges);
    auto* saveNew = new PlazaButton(QStringLiteral("Save as new view"), QStringLiteral("bookmark"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, m_workPane);
    connect(saveNew, &QPushButton::clicked, this, [this] { openViewSheet(std::nullopt); });
    enableWhen(saveNew, [this] { return !m_model->busy(); });
    w.saveNew = saveNew;
    bar->addWidget(saveNew);
    w.options = new QToolButton(m_workPane);
    w.options->setIcon(PlazaIcons::icon(QStringLiteral("ellipsis.circle")));
    w.options->setToolTip(QStringLiteral("View options"));
    w.options->setAccessibleName(QStringLiteral("View options"));
    w.options->setAutoRaise(true);
    w.options->setFocusPolicy(Qt::StrongFocus);
    auto* optionsMenu = new QMenu(w.options);
    optionsMenu->setAccessibleName(QStringLiteral("View options"));
    w.optionsMenu = optionsMenu;
    connect(w.options, &QToolButton::clicked, this, [this] { plazaSupportPopup(m_work->optionsMenu, m_work->options); });
    // Like the switcher's menu, this one is rebuilt at every opening. Rename and delete are
    // offered when the active view is a saved one the user may edit, so a built-in view gets
    // neither. Their handlers hold a copy of the view as it was when the menu opened, so they act
    // on that view even if another becomes active meanwhile.
    connect(optionsMenu, &QMenu::aboutToShow, this, [this, optionsMenu] {
        optionsMenu->clear();
        connect(optionsMenu->addAction(QStringLiteral("Save as new view…")), &QAction::triggered, this,
                [this] { openViewSheet(std::nullopt); });
        const auto saved = m_model->activeSaved();
        const bool editable = saved && m_model->isEditable(*saved);
        if (editable)
            connect(optionsMenu->addAction(QStringLiteral("Rename or share…")), &QAction::triggered, this,
                    [this, v = *saved] { openViewSheet(v); });
        QAction* reset = optionsMenu->addAction(QStringLiteral("Reset to saved view"));
        reset->setEnabled(!m_model->viewChanges().isEmpty());
        connect(reset, &QAction::triggered, this, [this] { m_model->resetView(); });
        optionsMenu->addSeparator();
        if (m_model->defaultViewID() == m_model->activeViewID())
            connect(optionsMenu->addAction(QStringLiteral("Stop opening this view by default")), &QAction::triggered,
                    this, [this] { m_model->clearDefaultView(); });
        else
            connect(optionsMenu->addAction(QStringLiteral("Open this view by default")), &QAction::triggered, this,
                    [this] { m_model->setDefaultView(); });
        if (editable) {
            optionsMenu->addSeparator();
            connect(optionsMenu->addAction(QStringLiteral("Delete view…")), &QAction::triggered, this,
                    [this, v = *saved] { confirmDelete(v); });
        }
    });
    bar->addWidget(w.options);
    column->addLayout(bar);

    // Toolbar: one row when it fits, else the controls above the search field.
    auto* toolbarHost = new ToolbarRow(m_workPane);
    auto* toolbar = toolbarHost->controls;
    QStringList layoutLabels;
    for (const auto& o : PlazaSupportViewState::layouts()) layoutLabels << o.label;
    w.layout = new PlazaSectionTabs(layoutLabels, QStringLiteral("List"), m_workPane);
    w.layout->setAccessibleName(QStringLiteral("Layout"));
    // Its own width, so the filters stand on its line when the page has room for them.
    w.layout->setMinimumWidth(w.layout->sizeHint().width());
    w.layout->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The tabs report the label, while the view state stores an id, so the label is looked up here
    // and refreshToolbar() translates the other way. This needs labels that differ from one
    // another. As in the other toolbar handlers, the state is copied, one field is changed and the
    // whole is handed back, so the other choices stay as they are.
    connect(w.layout, &PlazaSectionTabs::selectionChanged, this, [this](const QString& label) {
        for (const auto& o : PlazaSupportViewState::layouts())
            if (o.label == label) {
                PlazaSupportViewState s = m_model->viewState();
                s.layout = o.id;
                m_model->setViewState(s);
            }
    });
    // (The wrap layout's first item takes the room its line leaves: the segments keep their
    // own width at the start of it.)
    auto* layoutBox = new QWidget(m_workPane);
    auto* layoutRow = new QHBoxLayout(layoutBox);
    layoutRow->setContentsMargins(0, 0, 0, 0);
    layoutRow->addWidget(w.layout);
    layoutRow->addStretch(1);
    toolbar->addWidget(layoutBox);
    w.filter = new PlazaButton(QStringLiteral("Filter"), QStringLiteral("line.3.horizontal.decrease.circle"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, m_workPane);
    connect(w.filter, &QPushButton::clicked, this, &NativeSupportView::openFilters);
    toolbar->addWidget(w.filter);
    w.group = new PlazaSupportPicker(QStringLiteral("Group"), m_workPane);
    w.group->setOptions(PlazaSupportViewState::groups());
    w.group->onChosen = [this](const QString& id) {
        PlazaSupportViewState s = m_model->viewState();
        s.group = id;
        m_model->setViewState(s);
    };
    toolbar->addWidget(w.group);
    w.sort = new PlazaSupportPicker(QStringLiteral("Sort"), m_workPane);
    w.sort->setOptions(PlazaSupportViewState::sorts());
    w.sort->onChosen = [this](const QString& id) {
        PlazaSupportViewState s = m_model->viewState();
        s.sort = id;
        m_model->setViewState(s);
    };
    toolbar->addWidget(w.sort);
    w.done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small, m_workPane);
    w.done->setCheckable(true);
    w.done->setToolTip(QStringLiteral("Show tasks finished in the last 30 days"));
    // toggled also fires when code changes the button, not just on a click. refreshToolbar()
    // therefore blocks the signal while it sets the state; the Subtasks button works the same way.
    connect(w.done, &QPushButton::toggled, this, [this](bool on) {
        PlazaSupportViewState s = m_model->viewState();
        s.showDone = on;
        m_model->setViewState(s);
    });
    toolbar->addWidget(w.done);
    w.subtasks = button(QStringLiteral("Subtasks"), PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small, m_workPane);
    w.subtasks->setCheckable(true);
    w.subtasks->setToolTip(QStringLiteral("Show subtasks as their own rows"));
    connect(w.subtasks, &QPushButton::toggled, this, [this](bool on) {
        PlazaSupportViewState s = m_model->viewState();
        s.showSubtasks = on;
        m_model->setViewState(s);
    });
    toolbar->addWidget(w.subtasks);
    m_search = new QLineEdit(m_workPane);
    m_search->setPlaceholderText(QStringLiteral("Search tasks or clients"));
    m_search->setAccessibleName(QStringLiteral("Search tasks or clients"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(160);
    m_search->setMaximumWidth(240);
    m_search->setStyleSheet(plaza::ui::fieldStyleSheet());
    // textEdited fires for the user's typing and not for setText(), so refreshToolbar() can write
    // the query into the field without coming back here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        PlazaSupportViewState s = m_model->viewState();
        s.query = text;
        m_model->setViewState(s);
    });
    w.count = caption(PlazaSupportBoardModel::countText(0), m_workPane);
    w.count->setAlignment(Qt::AlignVCenter);
    w.count->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    toolbarHost->search->addWidget(m_search);
    toolbarHost->search->addWidget(w.count);
    // The first placement must come after the controls and the search field have been added, since
    // it compares the width with their size hints. From here on, resizing repeats it.
    toolbarHost->arrange();
    column->addWidget(toolbarHost);

    // Chips
    w.chipsArea = new QScrollArea(m_workPane);
    w.chipsArea->setFocusPolicy(Qt::NoFocus);
    w.chipsArea->setFrameShape(QFrame::NoFrame);
    w.chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.chipsArea->setWidgetResizable(true);
    // The strip holds a chip's 24 and the bottom margin of 8, with 4 to spare. Both scroll bars
    // are off, so a long row of chips cannot cover itself with one.
    w.chipsArea->setFixedHeight(36);
    auto* chips = new QWidget(w.chipsArea);
    w.chips = new QHBoxLayout(chips);
    w.chips->setContentsMargins(24, 0, 24, 8);
    w.chips->setSpacing(6);
    w.chipsArea->setWidget(chips);
    column->addWidget(w.chipsArea);
    column->addWidget(divider(m_workPane));

    // Collection and detail
    auto* split = new QSplitter(Qt::Horizontal, m_workPane);
    split->setChildrenCollapsible(false);
    // The list and the detail keep a usable height: a short window scrolls the tab instead.
    split->setMinimumHeight(340);
    w.split = split;
    // The order in which pages are added below is fixed: list 0, board 1, calendar 2, Me 3.
    // refreshLayout() picks them by these numbers, so a new page belongs at the end.
    w.collection = new QStackedWidget(split);
    w.collection->setMinimumWidth(340);
    // List
    w.listStack = new QStackedWidget(w.collection);
    w.rows = new PlazaSupportRowsModel(*m_model, this);
    m_list = makeList(w.rows, new PlazaSupportRowDelegate(this), w.listStack);
    m_list->setAccessibleName(QStringLiteral("Tasks"));
    m_list->setObjectName(QStringLiteral("taskList"));
    // The list is page 0 and the empty state page 1, and refreshRows() switches by number. The Me
    // stack further down follows the same order.
    w.listStack->addWidget(m_list);
    w.listEmpty = new QWidget(w.listStack);
    // The parent takes the new layout as its own. It stays empty until refreshRows() finds nothing
    // to list and puts an empty state in it.
    new QVBoxLayout(w.listEmpty);
    w.listStack->addWidget(w.listEmpty);
    w.collection->addWidget(w.listStack);
    // Board
    auto* boardScroll = new QScrollArea(w.collection);
    plaza::ui::styleScrollBars(boardScroll);
    boardScroll->setFocusPolicy(Qt::NoFocus);
    boardScroll->setWidgetResizable(true);
    boardScroll->setFrameShape(QFrame::NoFrame);
    w.board = new QWidget(boardScroll);
    w.columns = new QHBoxLayout(w.board);
    w.columns->setContentsMargins(16, 16, 16, 16);
    w.columns->setSpacing(14);
    boardScroll->setWidget(w.board);
    w.collection->addWidget(boardScroll);
    // Calendar (it scrolls when the window is short), made the first time it is shown.
    w.calendarScroll = new QScrollArea(w.collection);
    plaza::ui::styleScrollBars(w.calendarScroll);
    w.calendarScroll->setFocusPolicy(Qt::NoFocus);
    w.calendarScroll->setWidgetResizable(true);
    w.calendarScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is added although it has nothing in it yet, so that the calendar holds index
    // 2 and Me lands on 3. w.calendar stays null until refreshCalendar() has it built.
    w.collection->addWidget(w.calendarScroll);
    // Me
    w.meStack = new QStackedWidget(w.collection);
    w.meRows = new PlazaSupportRowsModel(*m_model, this);
    w.meList = makeList(w.meRows, new PlazaSupportRowDelegate(this), w.meStack);
    w.meList->setAccessibleName(QStringLiteral("My work"));
    w.meStack->addWidget(w.meList);
    w.meStack->addWidget(new PlazaEmptyState(QStringLiteral("You're all caught up"), QStringLiteral("checkmark.circle"),
                                             QStringLiteral("Nothing is assigned to you or waiting for your approval."),
                                             std::nullopt, {}, w.meStack));
    w.collection->addWidget(w.meStack);

    for (QListView* list : {m_list, w.meList}) {
        // Following the current row covers the mouse and the arrow keys alike. The syncing flag
        // marks changes made by refreshRows() and syncSelection(): without it, refilling a list
        // would be taken for the user's choice and change the selected task. Rows that give no id
        // leave the selection as it is.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            if (m_work->syncing || !current.isValid()) return;
            const QVariant id = current.data(PlazaSupportRowsModel::IDRole);
            if (id.isValid()) m_model->setSelectedTask(id.toString());
        });
    }

    w.detail = new QScrollArea(split);
    plaza::ui::styleScrollBars(w.detail);
    w.detail->setFocusPolicy(Qt::NoFocus);
    w.detail->setObjectName(QStringLiteral("taskDetail"));
    w.detail->setWidgetResizable(true);
    w.detail->setFrameShape(QFrame::NoFrame);
    w.detail->setMinimumWidth(310);
    // The collection has to be the first side and the detail the second, because the helpers that
    // share and arrange the split tell the two apart by position.
    split->addWidget(w.collection);
    split->addWidget(w.detail);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);
    auto* page = new PlazaSupportPage(m_workPane, m_panes);
    // Until the user drags the divider, every width shares the split by the same rule (not by
    // whatever widths the split had when it was first laid out).
    connect(split, &QSplitter::splitterMoved, this, [this] { m_work->splitMoved = true; });
    // The orientation is settled before the widths are shared, since sharing is meant for sides
    // that stand beside each other. The two numbers are the heights the collection and the detail
    // get when stacked. A dragged divider stops the sharing but not the turning.
    page->arrange = [this](int width) {
        plazaSupportArrangeSplit(m_work->split, width, 300, 420);
        if (!m_work->splitMoved) plazaSupportShareSplit(m_work->split, width);
    };
    m_panes->addWidget(page);
    refreshViewBar();
    refreshToolbar();
    refreshChips();
    refreshRows();
    refreshDetail();
}

// Brings the tiles, the view's name and the save buttons in line with the model. Until a board has
// loaded the tiles show 0. No tile is marked when the active view is none of the three.
void NativeSupportView::refreshViewBar() {
    Work& w = *m_work;
    const auto& board = m_model->board();
    const qint64 counts[3] = {board ? board->pulse.late : 0, board ? board->pulse.review : 0,
                              board ? board->pulse.due_today : 0};
    const char* views[3] = {"late", "review", "today"};
    // The tiles are stored as plain widgets because PulseTile is known to this file alone. The
    // cast holds because buildWork() puts nothing else into these slots.
    for (int i = 0; i < 3; ++i)
        static_cast<PulseTile*>(w.pulse[i])->set(counts[i], m_model->activeViewID() == QLatin1String(views[i]));
    w.options->setIcon(PlazaIcons::icon(QStringLiteral("ellipsis.circle")));
    w.switcher->setText(menuText(m_model->currentViewName()));
    w.switcher->setIcon(PlazaIcons::icon(m_model->currentViewSymbol()));
    // takeAt() hands over the layout item but does not touch the widget inside it, so both have to
    // be disposed of: the item at once, the widget later through plazaSupportDiscard(). Taking
    // index 0 until nothing is left empties the row.
    while (QLayoutItem* item = w.pills->takeAt(0)) {
        plazaSupportDiscard(item->widget());
        delete item;
    }
    const auto saved = m_model->activeSaved();
    if (saved) {
        auto* p = pill(saved->sharingLabel(), saved->shared ? PlazaPillTone::info : PlazaPillTone::neutral);
        // The first ten characters of the stamp are kept, which is the length of a date written as
        // yyyy-MM-dd. Without a stamp the tooltip repeats the sharing label.
        p->setToolTip(plaza::ui::plainToolTip(saved->updated_at ? QStringLiteral("Last saved ") + saved->updated_at->left(10)
                                                                : saved->sharingLabel()));
        w.pills->addWidget(p);
    }
    if (m_model->defaultViewID() == m_model->activeViewID()) {
        auto* p = pill(QStringLiteral("Default"), PlazaPillTone::neutral);
        p->setToolTip(QStringLiteral("This view opens when you come to Support"));
        w.pills->addWidget(p);
    }
    const QStringList changes = m_model->viewChanges();
    if (!changes.isEmpty()) {
        auto* p = pill(QStringLiteral("Modified · ") + changes.join(QStringLiteral(", ")), PlazaPillTone::warn);
        p->setToolTip(QStringLiteral("Changed since this view was saved"));
        w.pills->addWidget(p);
    }
    // Reset and Save as new view appear with any change, while Save changes also needs an active
    // saved view that the user may edit. A built-in view with another sort order thus shows the
    // first two and not the third.
    w.reset->setVisible(!changes.isEmpty());
    w.saveNew->setVisible(!changes.isEmpty());
    const bool canSave = !changes.isEmpty() && saved && m_model->isEditable(*saved);
    w.saveChanges->setVisible(canSave);
    if (saved)
        w.saveChanges->setToolTip(saved->shared ? QStringLiteral("Updates this shared view for everyone")
                                                : QStringLiteral("Updates this saved view"));
}

void NativeSupportView::refreshToolbar() {
    Work& w = *m_work;
    const PlazaSupportViewState& s = m_model->viewState();
    w.layout->setSelection(PlazaSupportViewState::labelOf(PlazaSupportViewState::layouts(), s.layout));
    const int n = s.filterCount();
    w.filter->setText(n > 0 ? QStringLiteral("Filter · ") + QString::number(n) : QStringLiteral("Filter"));
    w.filter->setSymbol(n > 0 ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                              : QStringLiteral("line.3.horizontal.decrease.circle"));
    // Grouping is offered for the list alone, and sorting for the list and the board. Both pickers
    // get their current value even while hidden, so they are right when the layout changes back.
    w.group->setVisible(s.layout == QLatin1String("list"));
    w.sort->setVisible(s.layout == QLatin1String("list") || s.layout == QLatin1String("board"));
    w.group->setCurrent(s.group);
    w.sort->setCurrent(s.sort);
    // setChecked() sends toggled, whose handler writes the view state. The blockers keep this
    // refresh from calling setViewState() and last until the method returns.
    const QSignalBlocker b1(w.done), b2(w.subtasks);
    w.done->setChecked(s.showDone);
    w.subtasks->setChecked(s.showSubtasks);
    // A toggle that stays pressed while on: the filled style.
    for (PlazaButton* toggle : {w.done, w.subtasks})
        toggle->setButtonStyle({toggle->isChecked() ? PlazaButtonStyle::Variant::secondary : PlazaButtonStyle::Variant::outline,
                                PlazaButtonStyle::Size::small});
    // Mostly the query came from this very field. Setting the same text again would move the
    // cursor to the end while the user types in the middle of a word, so it is written when it
    // differs, for instance after a view is applied.
    if (m_search->text() != s.query) m_search->setText(s.query);
    refreshLayout();
}

void NativeSupportView::refreshChips() {
    Work& w = *m_work;
    // The last item in this row is a stretch with no widget. plazaSupportDiscard() accepts the
    // null pointer it gives, so the loop needs no case of its own for it.
    while (QLayoutItem* item = w.chips->takeAt(0)) {
        plazaSupportDiscard(item->widget());
        delete item;
    }
    const auto chips = m_model->chips();
    w.chipsArea->setVisible(!chips.isEmpty());
    for (const PlazaSupportFilterChip& chip : chips) {
        // The chip has no parent here; adding it to the layout gives it one. Its handler keeps a
        // copy of the filter, because the click makes the model change and the list walked here is
        // gone by then.
        auto* b = new ChipButton(chip.label);
        b->setFont(PlazaTokens::Typeface::system(12, QFont::Medium));
        connect(b, &QPushButton::clicked, this, [this, chip] { m_model->removeChip(chip); });
        w.chips->addWidget(b);
    }
    if (!chips.isEmpty()) {
        auto* clear = button(QStringLiteral("Clear all"), PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::xsmall);
        connect(clear, &QPushButton::clicked, this, [this] { m_model->clearFilters(); });
        w.chips->addWidget(clear);
    }
    w.chips->addStretch(1);
    // New buttons join the end of the focus chain, so after every rebuild they are moved behind
    // the search field again.
    chainAfter(m_search, w.chipsArea->widget());
}

void NativeSupportView::refreshLayout() {
    Work& w = *m_work;
    const QString& layout = m_model->viewState().layout;
    // The numbers are the pages in the order buildWork() added them. An id that is none of these
    // three shows the list.
    if (layout == QLatin1String("board")) w.collection->setCurrentIndex(1);
    else if (layout == QLatin1String("calendar")) w.collection->setCurrentIndex(2);
    else if (layout == QLatin1String("me")) w.collection->setCurrentIndex(3);
    else w.collection->setCurrentIndex(0);
}

// Rebuilds the rows of the list, the board and Me from the model, then restores the selection.
// Items hold positions in the board's tasks or posts, not copies, so they have to be set anew when
// the board or its filtering changes. Returns at once if the tab is not built yet.
void NativeSupportView::refreshRows() {
    Work& w = *m_work;
    if (!w.rows) return;
    using Item = PlazaSupportRowsModel::Item;
    using Kind = PlazaSupportRowsModel::Kind;
    const PlazaSupportViewState& s = m_model->viewState();
    // Refilling a model drops the list's current row and can make it report another. The flag
    // stays up until all the lists are filled, so none of those reports reaches the model as a
    // selection.
    w.syncing = true;
    // List
    QList<Item> items;
    // A heading has no task, so its position is -1 and it carries text instead. A group labelled
    // "Today" with three rows becomes "Today · 3" and three task items. Without grouping the
    // headings are left out and the rows follow one another.
    for (const auto& g : m_model->groups()) {
        if (s.group != QLatin1String("none"))
            items.append({Kind::heading, -1, g.label + QStringLiteral(" · ") + QString::number(g.rows.size())});
        for (const int i : g.rows) items.append({Kind::task, i, {}});
    }
    if (m_model->showsPostsSection()) {
        // The board is used without a check here, so showsPostsSection() may be true only while
        // one is loaded.
        const auto& posts = m_model->board()->posts;
        items.append({Kind::heading, -1, QStringLiteral("Posts to approve · ") + QString::number(posts.size())});
        for (int i = 0; i < int(posts.size()); ++i) items.append({Kind::post, i, {}});
    }
    w.rows->setItems(items);
    // An empty list counts as empty only when a board is there; otherwise the page would say that
    // everything is done before anything had loaded.
    const bool empty = items.isEmpty() && m_model->board();
    if (empty) {
        // The message and its button depend on whether filters are set, so the previous empty
        // state is taken out and a new one made. Leaving it would stack a second one below it.
        while (QLayoutItem* item = w.listEmpty->layout()->takeAt(0)) {
            plazaSupportDiscard(item->widget());
            delete item;
        }
        PlazaEmptyState* state = nullptr;
        if (s.hasFilters())
            state = new PlazaEmptyState(QStringLiteral("No tasks match this view"),
                                        QStringLiteral("line.3.horizontal.decrease.circle"),
                                        QStringLiteral("Try fewer filters or a different search."),
                                        QStringLiteral("Clear filters"), [this] { m_model->clearFiltersAndSearch(); },
                                        w.listEmpty);
        else
            state = new PlazaEmptyState(QStringLiteral("No open tasks"), QStringLiteral("checklist"),
                                        QStringLiteral("Everything here is done. Add a task to get started."),
                                        QStringLiteral("New task"), [this] { openNewTask(); }, w.listEmpty);
        w.listEmpty->layout()->addWidget(state);
    }
    w.listStack->setCurrentIndex(empty ? 1 : 0);
    // Board: one column per status, each a painted list that builds only the cards in view. Its
    // cards point into the current board's tasks, so they are dropped while it is not shown.
    if (s.layout != QLatin1String("board") || !m_model->board()) {
        for (auto& [list, model] : w.columnViews)
            if (model->rowCount() > 0) model->setItems({});
    } else {
        const QStringList& statuses = m_model->board()->statuses;
        // The columns are rebuilt when the number of statuses changes. Renamed or reordered
        // statuses keep the widgets, because the loop further down writes every column's texts and
        // rows again by position.
        if (w.columnViews.size() != statuses.size()) {
            while (QLayoutItem* item = w.columns->takeAt(0)) {
                plazaSupportDiscard(item->widget());
                delete item;
            }
            // The lists and models in here belong to the columns just discarded, so the pointers
            // must go before anything walks them again.
            w.columnViews.clear();
            for (int c = 0; c < int(statuses.size()); ++c) {
                auto* col = new BoardColumn(w.board);
                col->setFixedWidth(250);
                auto* v = new QVBoxLayout(col);
                v->setContentsMargins(8, 10, 8, 8);
                auto* head = new QHBoxLayout;
                head->addWidget(label(QString(), PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, col));
                head->addStretch(1);
                head->addWidget(caption(QString(), col));
                v->addLayout(head);
                // The model and the delegate are children of the column, as the list is, so
                // discarding a column removes all of them together.
                auto* model = new PlazaSupportRowsModel(*m_model, col);
                auto* list = makeList(model, new PlazaSupportCardDelegate(col), col);
                // A board list reacts to clicked and activated, which cover the mouse and the
                // keyboard. Unlike currentChanged, neither is sent when setItems() refills the
                // list, so no test of the syncing flag is needed.
                connect(list, &QListView::clicked, this, [this](const QModelIndex& i) {
                    m_model->setSelectedTask(i.data(PlazaSupportRowsModel::IDRole).toString());
                });
                connect(list, &QListView::activated, this, [this](const QModelIndex& i) {
                    m_model->setSelectedTask(i.data(PlazaSupportRowsModel::IDRole).toString());
                });
                v->addWidget(list, 1);
                auto* none = caption(QString(), col);
                none->setAlignment(Qt::AlignCenter);
                none->setMinimumHeight(50);
                v->addWidget(none);
                w.columnViews.append({list, model});
                w.columns->addWidget(col);
            }
            w.columns->addStretch(1);
            chainAfter(m_search, w.board);
        }
        QList<QList<Item>> perColumn(statuses.size());
        for (const int i : m_model->visibleRows()) {
            // The status text decides the column: with three statuses, a task that has the second
            // one goes to column 1. A status the board does not list gives -1, and that task
            // appears in no column.
            const int c = int(statuses.indexOf(m_model->index()->at(i).status));
            if (c >= 0) perColumn[c].append({Kind::task, i, {}});
        }
        for (int c = 0; c < int(statuses.size()); ++c) {
            auto [list, model] = w.columnViews.at(c);
            QWidget* col = list->parentWidget();
            // The labels are found by the order in which they were made: title, count, then the
            // text for an empty column. Another PlazaLabel placed directly in the column ahead of
            // these would shift the numbers.
            auto labels = col->findChildren<PlazaLabel*>(QString(), Qt::FindDirectChildrenOnly);
            if (labels.size() >= 3) {
                labels[0]->setText(statuses.at(c));
                labels[1]->setText(QString::number(perColumn.at(c).size()));
                labels[2]->setText(statuses.at(c) == QLatin1String("Needs review") ? QStringLiteral("Nothing waiting for review.")
                                                                                  : QStringLiteral("No tasks"));
                labels[2]->setVisible(perColumn.at(c).isEmpty());
            }
            list->setAccessibleName(statuses.at(c));
            // The list and the empty text take turns: a column shows one or the other, never both.
            list->setVisible(!perColumn.at(c).isEmpty());
            model->setItems(perColumn.at(c));
        }
    }
    // Me
    QList<Item> me;
    // Every section brings its heading, even one with no rows. The page that says all is done
    // therefore shows only if meSections() returns no section at all.
    for (const auto& g : m_model->meSections()) {
        me.append({Kind::heading, -1, g.label + QStringLiteral(" · ") + QString::number(g.rows.size())});
        for (const int i : g.rows) me.append({Kind::task, i, {}});
    }
    w.meRows->setItems(me);
    w.meStack->setCurrentIndex(me.isEmpty() ? 1 : 0);
    w.syncing = false;
    refreshLayout();
    // This comes last because the refilled lists have lost their current row and the selected task
    // may now stand elsewhere.
    syncSelection();
}

// Called by refreshCalendar() the first time the calendar is the layout. It makes the widgets
// without any dates; refreshCalendar() fills them in right afterwards and on later refreshes.
void NativeSupportView::buildCalendar() {
    Work& w = *m_work;
    auto* calendarScroll = w.calendarScroll;
    w.calendar = new QWidget(calendarScroll);
    auto* cal = new QVBoxLayout(w.calendar);
    cal->setContentsMargins(0, 0, 0, 0);
    cal->setSpacing(0);
    auto* monthRow = new QHBoxLayout;
    monthRow->setContentsMargins(16, 16, 16, 16);
    auto* prev = new PlazaButton(QStringLiteral("Previous month"), QStringLiteral("chevron.left"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, w.calendar);
    prev->setToolTip(QStringLiteral("Previous month"));
    connect(prev, &QPushButton::clicked, this, [this] { m_model->shiftCalendarMonth(-1); });
    w.monthTitle = label(QString(), PlazaTokens::Typeface::sectionTitle(), PlazaVisualStyle::ink, w.calendar);
    auto* next = new PlazaButton(QStringLiteral("Next month"), QStringLiteral("chevron.right"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, w.calendar);
    next->setToolTip(QStringLiteral("Next month"));
    connect(next, &QPushButton::clicked, this, [this] { m_model->shiftCalendarMonth(1); });
    auto* today = button(QStringLiteral("Today"), PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small, w.calendar);
    connect(today, &QPushButton::clicked, this, [this] { m_model->calendarToday(); });
    monthRow->addWidget(prev);
    monthRow->addWidget(w.monthTitle);
    monthRow->addWidget(next);
    monthRow->addStretch(1);
    monthRow->addWidget(today);
    cal->addLayout(monthRow);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 16, 10);
    grid->setSpacing(4);
    for (int i = 0; i < 7; ++i) {
        auto* day = caption(QString(), w.calendar);
        day->setAlignment(Qt::AlignCenter);
        w.weekdays.append(day);
        grid->addWidget(day, 0, i);
    }
    // Six weeks of seven days, enough for any month wherever its first day falls. Row 0 holds the
    // weekday names, so cell 9 goes to row 2, column 2.
    for (int i = 0; i < 42; ++i) {
        auto* cell = new QPushButton(w.calendar);
        cell->setMinimumHeight(42);
        cell->setFlat(true);
        cell->setFocusPolicy(Qt::StrongFocus);
        // The cells stay the same from month to month, so the handler keeps its position and asks
        // for that day at the click. A position past the end of the days does nothing.
        connect(cell, &QPushButton::clicked, this, [this, i] {
            const QList<QDate> days = m_model->calendarDays();
            if (i < days.size()) m_model->chooseCalendarDay(days.at(i));
        });
        w.days.append(cell);
        grid->addWidget(cell, 1 + i / 7, i % 7);
    }
    cal->addLayout(grid);
    w.noDate = new QPushButton(w.calendar);
    w.noDate->setFlat(true);
    connect(w.noDate, &QPushButton::clicked, this, [this] { m_model->chooseNoDueDate(); });
    auto* noDateRow = new QHBoxLayout;
    noDateRow->setContentsMargins(16, 0, 16, 10);
    noDateRow->addWidget(w.noDate);
    noDateRow->addStretch(1);
    cal->addLayout(noDateRow);
    cal->addWidget(divider(w.calendar));
    w.dayHeading = label(QString(), PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, w.calendar);
    w.dayHeading->setContentsMargins(16, 8, 16, 4);
    cal->addWidget(w.dayHeading);
    w.dayStack = new QStackedWidget(w.calendar);
    w.dayRows = new PlazaSupportRowsModel(*m_model, this);
    w.dayList = makeList(w.dayRows, new PlazaSupportRowDelegate(this), w.dayStack);
    w.dayList->setAccessibleName(QStringLiteral("Tasks of the day"));
    // The day's list is page 0. Page 1, the empty state, is added by refreshCalendar() the first
    // time it runs.
    w.dayStack->addWidget(w.dayList);
    w.dayStack->setMinimumHeight(240);
    cal->addWidget(w.dayStack, 1);
    // buildWork() connects its lists before this one exists, so it gets its own handler here,
    // under the same rule about syncing.
    connect(w.dayList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_work->syncing || !current.isValid()) return;
        const QVariant id = current.data(PlazaSupportRowsModel::IDRole);
        if (id.isValid()) m_model->setSelectedTask(id.toString());
    });
    calendarScroll->setWidget(w.calendar);
    chainAfter(m_search, w.calendar);
}

void NativeSupportView::refreshCalendar() {
    Work& w = *m_work;
    // Drawn only while the calendar is the layout; choosing it redraws it. Its rows point into
    // the current board's tasks, so they are dropped while it is not shown.
    if (m_model->viewState().layout != QLatin1String("calendar")) {
        // The models exist only once the calendar has been built. One that is already empty is
        // left alone, so other layouts cause no needless reset.
        if (w.dayRows && w.dayRows->rowCount() > 0) w.dayRows->setItems({});
        return;
    }
    if (!w.calendar) buildCalendar();
    const QLocale locale;
    const QDate month = m_model->calendarMonth();
    w.monthTitle->setText(locale.toString(month, QStringLiteral("MMMM yyyy")));
    const int first = int(locale.firstDayOfWeek());
    // Qt numbers the days from Monday 1 to Sunday 7. Where the week starts on Sunday, first is 7:
    // column 0 gives (7 - 1 + 0) % 7 + 1 = 7, and column 1 gives 7 % 7 + 1 = 1, Monday. The names
    // fit the cells below as long as calendarDays() starts its weeks on the same day.
    for (int i = 0; i < 7; ++i) w.weekdays.at(i)->setText(locale.standaloneDayName((first - 1 + i) % 7 + 1, QLocale::ShortFormat));
    const QList<QDate> days = m_model->calendarDays();
    const QColor ink = resolved(PlazaVisualStyle::ink);
    const QColor muted = resolved(PlazaVisualStyle::muted);
    QColor chosen = resolved(PlazaVisualStyle::blue);
    chosen.setAlphaF(0.16);
    for (int i = 0; i < 42 && i < days.size(); ++i) {
        const QDate d = days.at(i);
        const int count = m_model->dayCount(PlazaSupportBoardModel::calendarKey(d));
        QPushButton* cell = w.days.at(i);
        // A day without tasks gets a second line with a space, so its number stands at the same
        // height as in cells that show a count.
        cell->setText(QString::number(d.day()) + u'\n' +
                      (count == 0 ? QStringLiteral(" ") : PlazaSupportBoardModel::countText(count)));
        cell->setAccessibleName(locale.toString(d, QLocale::LongFormat) + QStringLiteral(", ") + QString::number(count) +
                                QStringLiteral(" tasks"));
        // Choosing the tasks without a date takes the mark off the calendar, even though the model
        // may still hold a chosen day.
        const bool selected = !m_model->calendarNoDate() && d == m_model->selectedCalendarDate();
        // The chosen day's blue is written with its alpha, as the HexArgb form allows; the plain
        // form would drop it and fill the cell with solid blue. Days of the neighbouring months
        // are in the muted colour. The colours are fixed text in the sheet, so they change with
        // the next refresh, not with a repaint.
        cell->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 7px; font-size: 12px; }"
                                           "QPushButton:focus { border: 2px solid %3; }")
                                .arg((d.month() == month.month() ? ink : muted).name(),
                                     selected ? chosen.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                     resolved(PlazaVisualStyle::blue).name()));
    }
    w.noDate->setText(QStringLiteral("No due date · ") + QString::number(m_model->noDateCount()));
    w.noDate->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                                .arg((m_model->calendarNoDate() ? resolved(PlazaVisualStyle::blue) : muted).name()));
    w.dayHeading->setText(m_model->calendarNoDate() ? QStringLiteral("No due date")
                                                    : locale.toString(m_model->selectedCalendarDate(), QLocale::LongFormat));
    QList<PlazaSupportRowsModel::Item> rows;
    for (const int i : m_model->calendarRows()) rows.append({PlazaSupportRowsModel::Kind::task, i, {}});
    // The flag is up just while the rows are replaced, so showing another day does not change the
    // selected task by itself.
    w.syncing = true;
    w.dayRows->setItems(rows);
    w.syncing = false;
    // Made once and kept, unlike the list's empty state, because just its message changes.
    if (!w.dayEmpty) {
        w.dayEmpty = new PlazaEmptyState(QStringLiteral("Nothing due"), QStringLiteral("calendar"), QString(), std::nullopt,
                                         {}, w.dayStack);
        w.dayStack->addWidget(w.dayEmpty);
    }
    // The message is written into the last label the empty state contains, so this depends on the
    // message being the last one it makes.
    const auto labels = w.dayEmpty->findChildren<PlazaLabel*>();
    if (!labels.isEmpty())
        labels.last()->setText(m_model->calendarNoDate() ? QStringLiteral("Every task in this view has a due date.")
                                                         : QStringLiteral("No tasks in this view are due that day."));
    w.dayStack->setCurrentIndex(rows.isEmpty() ? 1 : 0);
}

// Shows the model's selected task in the lists, whichever of them the choice was made in. The
// syncing flag is up meanwhile, so moving the current row is not reported back as a new choice.
void NativeSupportView::syncSelection() {
    Work& w = *m_work;
    const auto selected = m_model->selectedTask();
    w.syncing = true;
    for (auto [list, model] : std::initializer_list<std::pair<QListView*, PlazaSupportRowsModel*>>{
             {m_list, w.rows}, {w.dayList, w.dayRows}, {w.meList, w.meRows}}) {
        // The day list and its model are null until the calendar is first shown, and are passed
        // over until then.
        if (!list || !model) continue;
        // Without a selection, or when this list does not contain the task, the row is -1 and an
        // invalid index is passed, so no old row stays marked.
        const int row = selected ? model->rowOf(*selected) : -1;
        static_cast<PlazaSupportListView*>(list)->showChosen(row >= 0 ? model->index(row) : QModelIndex());
    }
    // The board's lists are given no current row here; a repaint lets their cards be drawn for the
    // new selection. It has to be the viewport, since that is the widget an item view paints its
    // rows on.
    for (auto& [list, model] : w.columnViews) list->viewport()->update();
    w.syncing = false;
}
