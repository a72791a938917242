// Internal to the support board view: the Work tab's widgets and small builders.
#pragma once

#include "design/components.h"
#include "support_board/support_board_view.h"
#include "support_board/support_rows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

class PlazaSectionTabs;

struct NativeSupportView::Work {
    QWidget* pulse[3] = {nullptr, nullptr, nullptr};
    QToolButton* switcher = nullptr;
    QToolButton* options = nullptr;
    QHBoxLayout* pills = nullptr;
    QWidget* reset = nullptr;
    QWidget* saveChanges = nullptr;
    QWidget* saveNew = nullptr;
    PlazaSectionTabs* layout = nullptr;
    PlazaButton* filter = nullptr;
    QComboBox* group = nullptr;
    QComboBox* sort = nullptr;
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
    bool syncing = false;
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
