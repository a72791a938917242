// Internal to the calls page's view: the phone pane's rows (a recent call or group of calls, a
// favourite's tile) and its empty state.
#pragma once

#include "calls/call_book.h"
#include "calls/calls_links.h"
#include "design/pane_parts.h"

#include <QAbstractButton>
#include <functional>

struct PlazaCallsEmptyText;

namespace PlazaCallsUI {

// One recent call or group of calls: the caller, the direction, the time and a call button.
class RecentRow : public PlazaActionRow {
public:
    RecentRow(const PlazaRecentGroup& group, bool selected, std::function<void()> select, NativeCallsLinks links, QWidget* parent);
};

// A favourite's tile: the avatar on a tinted tile over the first name.
class FavouriteTile : public QAbstractButton {
public:
    FavouriteTile(const PlazaPhoneContact& contact, QWidget* parent);
    QSize sizeHint() const override { return {80, 56 + 32 + 6 + 18}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_name;
    QWidget* m_tile;
};

// The symbol, title and message shown where there are no calls to list.
QWidget* emptyState(const PlazaCallsEmptyText& text, QWidget* parent);

}  // namespace PlazaCallsUI
