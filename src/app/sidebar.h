// The sidebar: the workspace's leading column. It lists the items the account may open,
// marks the one the current destination belongs to, lists that item's pages beneath it on
// screens without a section column, folds into a 64-point icon rail, and carries the
// account menu at its foot.
#pragma once

#include "screenkit/navigation.h"
#include "screenkit/shell_tables.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// One row of the sidebar.
class NativeSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    struct RowContent {
        QString title;
        QString symbol;
        bool active = false;
        bool collapsed = false;
        qint64 badge = 0;  // below 1 shows nothing
        bool indent = false;
        bool mascot = false;  // the agent's avatar instead of the symbol
    };
    explicit NativeSidebarRow(RowContent content, QWidget* parent = nullptr);
    const RowContent& content() const { return m_content; }
    // `title`, or "<title>, <n> unread" with a badge.
    static QString accessibleTitle(const RowContent& content);
    QSize sizeHint() const override { return {200, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    // A row the keyboard reaches from outside the list (Tab from the page) scrolls into sight.
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    RowContent m_content;
};

class NativePlazaSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = PlazaPaneLayout::kSidebarWidth;
    static constexpr int kRailWidth = PlazaPaneLayout::kRailWidth;

    explicit NativePlazaSidebar(PlazaNavigation& navigation, QWidget* parent = nullptr);

    // The sidebar's content: PlazaShell::navGroups of the current access.
    void setGroups(const QList<PlazaNavGroup>& groups);
    // The total of unread messages over all chat rooms.
    void setUnread(qint64 unread);
    // The account menu for the foot of the sidebar (owned by the sidebar from then on).
    void setAccountMenu(QWidget* menu);
    // Width changes animate (0.15 s, ease-out) unless turned off.
    void setAnimated(bool on) { m_animated = on; }
    // The active item's pages are listed here while its section column is put away for room.
    void setListsPages(bool on);
    // Gives the keyboard to the row of the item the destination belongs to (to the first row
    // when none does).
    void focusActiveRow();

    const QList<PlazaNavGroup>& groups() const { return m_groups; }
    // The rows as drawn, top to bottom (for tests and accessibility checks).
    QList<NativeSidebarRow*> rows() const;

    // Which row carries the unread total: the company item's Messages page ("admin:home")
    // while it is listed and not the current page; the company item itself while its pages
    // are not listed, so the total never disappears.
    static qint64 badgeFor(const QString& key, bool active, bool childrenListed, qint64 unread);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The rows are built anew on every change; the keyboard stays on the row of the same key
    // (on the item's row when its page row is gone).
    void rebuild();
    void applyWidth(bool animate);
    bool m_listsPages = false;

    PlazaNavigation& m_navigation;
    QList<PlazaNavGroup> m_groups;
    qint64 m_unread = 0;
    bool m_animated = true;
    bool m_painted = false;  // width changes before the first picture are not animated
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_foot = nullptr;
    QPointer<QWidget> m_accountMenu;
    QVariantAnimation* m_animation = nullptr;
};
