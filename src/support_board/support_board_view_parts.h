// Internal to the support board view: the Work tab's widgets and small builders.
#pragma once

#include "design/components.h"
#include "support_board/support_board_view.h"
#include "support_board/support_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

class PlazaSectionTabs;
class QMenu;

// A drop-down drawn from the design system: an outline button with the chosen option's label
// and a chevron. A click, Space or Return opens the options as a menu beside it (popped up,
// never a nested event loop), the chosen one checked; `onChosen` runs for the option picked,
// also when it is the one already chosen. An id the options lack shows as itself.
class PlazaSupportPicker : public PlazaButton {
    Q_OBJECT
public:
    PlazaSupportPicker(const QString& name, QWidget* parent = nullptr);
    void setOptions(const QList<PlazaSupportOption>& options);
    void setCurrent(const QString& id);
    const QString& current() const { return m_current; }
    QMenu* optionsMenu() const { return m_menu; }
    std::function<void(const QString& id)> onChosen;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void openMenu();
    // The menu's colours from the design's tokens (a popover), whatever palette Qt or the
    // desktop gives menus.
    void styleMenu();
    QString labelOf(const QString& id) const;
    QString m_name;
    QList<PlazaSupportOption> m_options;
    QString m_current;
    QString m_label;
    QMenu* m_menu = nullptr;
    bool m_keyboardFocus = false;
};

// A tab's pane that scrolls up and down when the window is shorter than its parts need (never
// sideways); `arrange` hears each new width, so a split whose sides no longer fit beside each
// other can stand one above the other.
class PlazaSupportPage : public QScrollArea {
public:
    explicit PlazaSupportPage(QWidget* content, QWidget* parent = nullptr);
    std::function<void(int width)> arrange;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Turns `split` to stand its two sides one above the other when `width` is below what they
// need side by side, each then keeping the given height, and back beside each other when wide.
void plazaSupportArrangeSplit(QSplitter* split, int width, int firstHeight, int secondHeight);

// The width the task detail needs for its rows (a subtask's title beside its status menu, the
// time row's minutes, note and button) to stand unsqueezed.
inline constexpr int kPlazaSupportDetailRoom = 440;

// Shares a side-by-side split `width` wide between the collection (first, at least its minimum
// width) and the detail: the detail gets half, and at least the room it needs while the
// collection keeps its minimum.
void plazaSupportShareSplit(QSplitter* split, int width);

// Opens `menu` under `anchor` without a nested event loop (the menu is the anchor's child, so
// it goes with the page).
void plazaSupportPopup(QMenu* menu, QWidget* anchor);
struct NativeSupportView::Work {
    QWidget* pulse[3] = {nullptr, nullptr, nullptr};
    QToolButton* switcher = nullptr;
    QToolButton* options = nullptr;
    QMenu* switchMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QHBoxLayout* pills = nullptr;
    QWidget* reset = nullptr;
    QWidget* saveChanges = nullptr;
    QWidget* saveNew = nullptr;
    PlazaSectionTabs* layout = nullptr;
    PlazaButton* filter = nullptr;
    PlazaSupportPicker* group = nullptr;
    PlazaSupportPicker* sort = nullptr;
    PlazaButton* done = nullptr;
    PlazaButton* subtasks = nullptr;
    QLabel* count = nullptr;
    QScrollArea* chipsArea = nullptr;
    QHBoxLayout* chips = nullptr;
    QStackedWidget* collection = nullptr;
    QStackedWidget* listStack = nullptr;  // the list or its empty state
    QWidget* listEmpty = nullptr;
    PlazaSupportRowsModel* rows = nullptr;
    QWidget* board = nullptr;
    QHBoxLayout* columns = nullptr;
    QList<QPair<QListView*, PlazaSupportRowsModel*>> columnViews;
    QScrollArea* calendarScroll = nullptr;
    QWidget* calendar = nullptr;
    QLabel* monthTitle = nullptr;
    QList<QPushButton*> days;
    QList<QLabel*> weekdays;
    QPushButton* noDate = nullptr;
    QLabel* dayHeading = nullptr;
    QListView* dayList = nullptr;
    PlazaSupportRowsModel* dayRows = nullptr;
    QStackedWidget* dayStack = nullptr;
    PlazaEmptyState* dayEmpty = nullptr;
    QListView* meList = nullptr;
    PlazaSupportRowsModel* meRows = nullptr;
    QStackedWidget* meStack = nullptr;
    QScrollArea* detail = nullptr;
    QSplitter* split = nullptr;
    QString detailFor;  // what the detail pane shows ("task:<id>", "post:<list id>")
    QString clientFor;  // the client the Clients tab's record shows
    QString postFor;    // the post the Posts tab's detail shows
    QSet<QString> openClientTasks;  // the client's tasks whose comments are open
    bool syncing = false;
    bool splitMoved = false;  // the user dragged the divider: the split keeps their widths
};

// Removes a widget that a rebuild replaces. It goes later, not at once: the button whose click
// caused the rebuild may still be inside its click handler.
inline void plazaSupportDiscard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

namespace PlazaSupportUI {
PlazaLabel* label(const QString& text, const QFont& font = PlazaTokens::Typeface::body(),
                  const PlazaColor& color = PlazaTokens::foreground, QWidget* parent = nullptr);
PlazaLabel* caption(const QString& text, QWidget* parent = nullptr);
PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant = PlazaButtonStyle::Variant::outline,
                    PlazaButtonStyle::Size size = PlazaButtonStyle::Size::small, QWidget* parent = nullptr);
QFrame* divider(QWidget* parent = nullptr);
// A window-modal sheet `width` wide that deletes itself on close, titled `title` at its top;
// its column (24 margins, items 14 apart) in `layout`.
QDialog* sheet(QWidget* parent, const QString& title, int width, QVBoxLayout** layout);
QString pillToneText(int tone);
PlazaStatusPill* pill(const QString& text, PlazaPillTone tone, QWidget* parent = nullptr);
// Puts the focusable widgets under `root` (in creation order) right after `anchor` in the
// focus chain, so a pane rebuilt later is reached from the list beside it, not at the end.
void chainAfter(QWidget* anchor, QWidget* root);
// "&" doubled for menu and button texts.
QString menuText(const QString& text);
}  // namespace PlazaSupportUI
