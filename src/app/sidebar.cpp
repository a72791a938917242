#include "app/sidebar.h"

#include "design/plain_text.h"
#include "screenkit/active_page.h"
#include "design/avatars.h"
#include "design/shell_paint.h"
#include "design/widgets.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace PlazaShellPaint;

namespace {

// The stop the keyboard reaches before `w` (setTabOrder takes only widgets that take focus).
QWidget* previousSidebarStop(QWidget* w) {
    QWidget* p = w->previousInFocusChain();
    while (p && p != w && !(p->focusPolicy() & Qt::TabFocus)) p = p->previousInFocusChain();
    return p;
}
// The agent's round avatar.
void drawMascot(QPainter& p, const QRectF& box, qreal size) {
    QuillAvatar::paint(p, QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size));
}
}  // namespace

NativeSidebarRow::NativeSidebarRow(RowContent content, QWidget* parent) : QAbstractButton(parent), m_content(std::move(content)) {
    setText(m_content.title);
    setToolTip(plaza::ui::plainToolTip(m_content.title));
    setAccessibleName(accessibleTitle(m_content));
    // A list item that is selected while its area is open (never a check box: a click opens,
    // the state follows the destination).
    plaza::ui::setAccessibleRole(this, QAccessible::ListItem);
    plaza::ui::setAccessibleSelected(this, m_content.active);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

QString NativeSidebarRow::accessibleTitle(const RowContent& content) {
    if (content.badge < 1) return content.title;
    return content.title + QStringLiteral(", ") + QString::number(content.badge) + QStringLiteral(" unread");
}

void NativeSidebarRow::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // (A row given the keyboard by the list itself, drawn anew, keeps the list's scroll.)
    if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this, 0, 8);
            break;
        }
}

void NativeSidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 7, 7);
    if (m_content.active) p.fillPath(shape, color(PlazaTokens::sidebarPrimary));
    else if (underMouse()) p.fillPath(shape, color(PlazaTokens::sidebarAccent));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 7);
    // On the rail a page of the item above is marked by a short line at its left.
    if (m_content.collapsed && m_content.indent && !m_content.active)
        p.fillRect(QRectF(1, 7, 2, height() - 14), color(PlazaTokens::sidebarBorder));

    const QColor iconColor = color(m_content.active ? PlazaTokens::sidebarPrimaryForeground : PlazaTokens::sidebarPrimary);
    const QColor textColor = color(m_content.active ? PlazaTokens::sidebarPrimaryForeground : PlazaTokens::sidebarForeground);
    qreal x = 8;
    if (m_content.indent) x += 14;
    QRectF iconBox(x, 0, 22, height());
    if (m_content.collapsed) iconBox.moveLeft((width() - 22) / 2.0);
    if (m_content.mascot) drawMascot(p, iconBox, m_content.indent ? 18 : 20);
    else symbol(p, iconBox, m_content.active ? filled(m_content.symbol) : m_content.symbol, iconColor,
                m_content.indent ? 13 : 15);

    if (!m_content.collapsed) {
        x = iconBox.right() + 8;
        QFont badgeFont = typeface(11, QFont::DemiBold);
        const QString count = m_content.badge >= 1 ? QString::number(m_content.badge) : QString();
        const qreal badgeWidth = count.isEmpty() ? 0 : QFontMetricsF(badgeFont).horizontalAdvance(count) + 8;
        p.setPen(textColor);
        p.setFont(typeface(13, QFont::Medium));
        const QRectF textRect(x, 0, width() - x - 8 - badgeWidth, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(m_content.title, Qt::ElideRight, textRect.width()));
        if (!count.isEmpty()) {
            p.setFont(badgeFont);
            p.setPen(color(m_content.active ? PlazaTokens::sidebarPrimaryForeground : PlazaTokens::sidebarMutedForeground));
            p.drawText(QRectF(width() - 8 - badgeWidth, 0, badgeWidth, height()), Qt::AlignVCenter | Qt::AlignRight, count);
        }
    } else if (m_content.badge >= 1) {
        // The rail shows a dot instead of the count (light on the active row's fill).
        p.setPen(Qt::NoPen);
        p.setBrush(color(m_content.active ? PlazaTokens::sidebarPrimaryForeground : PlazaTokens::sidebarPrimary));
        p.drawEllipse(QRectF(width() - 8 - 4, 4, 8, 8));
    }
}

NativePlazaSidebar::NativePlazaSidebar(PlazaNavigation& navigation, QWidget* parent)
    : QWidget(parent), m_navigation(navigation) {
    setObjectName(QStringLiteral("NativePlazaSidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    layout->addSpacing(52);  // as high as the header bar
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The thin bar of the theme (a small window scrolls the rows), not the stock light one.
    plaza::ui::styleScrollBars(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAccessibleName(QStringLiteral("Main navigation"));
    // The rows are the stops; the area around them draws nothing and takes no focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll, 1);
    m_foot = new QWidget(this);
    auto* foot = new QVBoxLayout(m_foot);
    foot->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_foot);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });

    connect(&navigation, &PlazaNavigation::destinationChanged, this, &NativePlazaSidebar::rebuild);
    connect(&navigation, &PlazaNavigation::sidebarRailChanged, this, [this] {
        applyWidth(m_animated && m_painted && isVisible());
        rebuild();
    });
    followTheme(this);
    applyWidth(false);
    rebuild();
}

void NativePlazaSidebar::setGroups(const QList<PlazaNavGroup>& groups) {
    if (m_groups == groups) return;
    m_groups = groups;
    rebuild();
}

void NativePlazaSidebar::setListsPages(bool on) {
    if (m_listsPages == on) return;
    m_listsPages = on;
    rebuild();
}

void NativePlazaSidebar::setUnread(qint64 unread) {
    if (m_unread == unread) return;
    m_unread = unread;
    rebuild();
}

void NativePlazaSidebar::setAccountMenu(QWidget* menu) {
    if (m_accountMenu) m_accountMenu->deleteLater();
    m_accountMenu = menu;
    if (menu) m_foot->layout()->addWidget(menu);
}

void NativePlazaSidebar::applyWidth(bool animate) {
    const int target = m_navigation.sidebarRail() ? kRailWidth : kExpandedWidth;
    m_animation->stop();
    if (!animate || width() == target) {
        setFixedWidth(target);
        return;
    }
    m_animation->setStartValue(width());
    m_animation->setEndValue(target);
    m_animation->start();
}

qint64 NativePlazaSidebar::badgeFor(const QString& key, bool active, bool childrenListed, qint64 unread) {
    if (key == QLatin1String("admin:home")) return active ? 0 : unread;
    if (key == QLatin1String("admin")) return childrenListed ? 0 : unread;
    return 0;
}

QList<NativeSidebarRow*> NativePlazaSidebar::rows() const {
    QList<NativeSidebarRow*> out;
    if (!m_list) return out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto* row = qobject_cast<NativeSidebarRow*>(m_listLayout->itemAt(i)->widget())) out.push_back(row);
    return out;
}

void NativePlazaSidebar::focusActiveRow() {
    const QList<NativeSidebarRow*> all = rows();
    for (NativeSidebarRow* row : all)
        if (row->content().active && !row->content().indent) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (!all.isEmpty()) all.first()->setFocus(Qt::OtherFocusReason);
}

void NativePlazaSidebar::rebuild() {
    // The row with the keyboard, by key, and the item it belongs to.
    QString focusedKey, focusedItem;
    if (QWidget* focused = window() ? window()->focusWidget() : nullptr; focused && m_list && m_list->isAncestorOf(focused)) {
        focusedKey = focused->property("plazaNavKey").toString();
        focusedItem = focused->property("plazaNavItem").toString();
    }
    const bool collapsed = m_navigation.sidebarRail();
    const PlazaDestination destination = m_navigation.destination();
    const auto active = PlazaShell::active(m_groups, destination);
    // The active item's pages are listed here while no column lists them, on the rail too (as
    // its symbols, named as the pages), so every page stays one press away whatever has folded.
    const bool pagesInSidebar = m_listsPages || !PlazaPaneLayout::showsSectionColumn(destination);

    auto* list = new QWidget;
    list->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(10, 0, 10, 0);
    col->setSpacing(2);
    for (const auto& group : m_groups) {
        if (!group.label.isEmpty() && !collapsed) {
            auto* header = label(group.label, PlazaTokens::sidebarFaint, typeface(11, QFont::DemiBold), list);
            header->setContentsMargins(10, 10, 10, 0);
            header->setAccessibleName(group.label);
            plaza::ui::setAccessibleRole(header, QAccessible::Heading);
            col->addWidget(header);
        }
        for (const auto& item : group.items) {
            const bool itemActive = active && active->item.key == item.key;
            const bool listChildren = itemActive && pagesInSidebar;
            NativeSidebarRow::RowContent content{item.label,
                                        item.symbol,
                                        itemActive,
                                        collapsed,
                                        badgeFor(item.key, itemActive, listChildren, m_unread),
                                        false,
                                        item.key == QLatin1String("quill")};
            auto* row = new NativeSidebarRow(content, list);
            row->setProperty("plazaNavKey", item.key);
            row->setProperty("plazaNavItem", item.key);
            const PlazaDestination target = item.destination;
            connect(row, &QAbstractButton::clicked, this, [this, target] { m_navigation.open(target); });
            col->addWidget(row);
            if (!listChildren) continue;
            const auto activeChild = item.activeChild(destination);
            // The pages of the group the destination's page belongs to.
            for (const auto& child : item.pagesShownFor(destination).children()) {
                const bool childActive = activeChild && activeChild->key == child.key;
                NativeSidebarRow::RowContent childSpec{child.label, child.symbol, childActive, collapsed,
                                                 badgeFor(child.key, childActive, false, m_unread), true, false};
                auto* childRow = new NativeSidebarRow(childSpec, list);
                childRow->setProperty("plazaNavKey", child.key);
                childRow->setProperty("plazaNavItem", item.key);
                const PlazaDestination childTarget = child.destination;
                connect(childRow, &QAbstractButton::clicked, this, [this, childTarget] { m_navigation.open(childTarget); });
                col->addWidget(childRow);
            }
        }
    }
    col->addStretch(1);
    // Where the rows were scrolled to: a row pressed low in a short window stays where it was
    // pressed rather than the list jumping back to its top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
    m_list = list;
    m_listLayout = col;
    m_scroll->setWidget(list);
    col->activate();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The current row (its page's row when the pages are listed) in sight.
    NativeSidebarRow* current = nullptr;
    for (NativeSidebarRow* row : rows())
        if (row->content().active) current = row;
    if (current) m_scroll->ensureWidgetVisible(current, 0, 8);
    // The rows come before the account button in the focus chain, as they stand above it (built
    // now, they would otherwise join the end of the window's chain).
    if (m_accountMenu) {
        QWidget* previous = previousSidebarStop(m_accountMenu);
        for (NativeSidebarRow* row : rows()) {
            QWidget::setTabOrder(previous, row);
            previous = row;
        }
    }
    if (!focusedKey.isEmpty()) {
        NativeSidebarRow* target = nullptr;
        for (NativeSidebarRow* row : rows()) {
            const QString key = row->property("plazaNavKey").toString();
            if (key == focusedKey) target = row;
            else if (!target && key == focusedItem) target = row;
        }
        if (target) target->setFocus(Qt::OtherFocusReason);
    }
    update();
}

void NativePlazaSidebar::paintEvent(QPaintEvent*) {
    m_painted = true;
    QPainter p(this);
    p.fillRect(rect(), color(PlazaTokens::sidebar));
    p.fillRect(QRectF(width() - 1, 0, 1, height()), color(PlazaTokens::sidebarBorder));
}
