// Open menus listed under the screen whose control opened them (plaza::ui::listOpenMenusUnder).
#include "design/widgets.h"

#include "design/tokens.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

bool isHost(const QObject* object);

// Presents a screen with its open menu as one extra child after the ordinary ones. The overrides
// of the count, the lookup and the reverse lookup must agree on that last place, or a screen
// reader walking the tree would miss the menu or land on the wrong child.
class MenuHostAccessible : public QAccessibleWidget {
public:
    // A window keeps its own role (a screen reader finds the window by it).
    explicit MenuHostAccessible(QWidget* screen)
        : QAccessibleWidget(screen, screen->isWindow() ? QAccessible::Window : QAccessible::Client) {}
    // With three ordinary children and a menu open, the count is 4 and index 3 is the menu. Going
    // last leaves the other indices unchanged as menus open and close.
    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (QMenu* menu = openMenu(); menu && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QMenu* menu = openMenu(); menu && child && child->object() == menu) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // The open menu of the screen or of one of its controls (one popup is open at a time).
    QMenu* openMenu() const {
        // The active popup can be something other than a menu, such as a combo box's list; the
        // cast then gives null and no extra child is reported.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->parentWidget()) return nullptr;
        if (menu->parentWidget() != widget() && !widget()->isAncestorOf(menu->parentWidget())) return nullptr;
        // Listed once, by the nearest host: a screen inside this one that lists its own menus.
        for (QWidget* w = menu->parentWidget(); w && w != widget(); w = w->parentWidget())
            if (isHost(w)) return nullptr;
        return menu;
    }
};

// A static inside the function is built on first use, so a registration made during static
// initialisation still finds a constructed list.
QList<const QMetaObject*>& hosts() {
    static QList<const QMetaObject*> list;
    return list;
}

bool isHost(const QObject* object) {
    for (const QMetaObject* meta : hosts())
        if (object->metaObject() == meta || object->metaObject()->inherits(meta)) return true;
    return false;
}

// Returning null lets Qt go on to its other factories, so widgets that are not hosts keep their
// usual interface. Qt takes ownership of the interface returned here.
QAccessibleInterface* hostAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !isHost(object)) return nullptr;
    return new MenuHostAccessible(widget);
}

}  // namespace

void plaza::ui::listOpenMenusUnder(const QMetaObject& screen) {
    if (hosts().contains(&screen)) return;
    // The emptiness test has to come before the append: it is what installs the factory once, with
    // the first screen. Qt caches the interface made for an object, so register a class before its
    // screens are first queried.
    if (hosts().isEmpty()) QAccessible::installFactory(hostAccessible);
    hosts().append(&screen);
}

void plaza::ui::styleMenu(QMenu* menu) {
    QPointer<QMenu> guard(menu);
    onThemeChange(menu, [guard] {
        if (!guard) return;
        // HexArgb keeps the token's alpha, which the default colour name would drop.
        const auto css = [](const PlazaColor& token) { return token.current().name(QColor::HexArgb); };
        guard->setStyleSheet(
            QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                           "QMenu::item { background: transparent; padding: 5px 16px 5px 8px; border-radius: 6px; }"
                           "QMenu::item:selected { background: %4; color: %5; }"
                           "QMenu::item:disabled { color: %6; }"
                           "QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }")
                .arg(css(PlazaTokens::popover), css(PlazaTokens::foreground), css(PlazaTokens::border),
                     css(PlazaTokens::secondary), css(PlazaTokens::secondaryForeground), css(PlazaTokens::faint)));
    });
}

// Places the menu inside the anchor's window rather than the whole display. In a window spanning x
// 100 to 899, an anchor at 820 that is 60 wide with a 200-wide menu would reach 1020, so the menu
// is right-aligned with the anchor and starts at 680.
void plaza::ui::popupBelow(QMenu* menu, QWidget* anchor) {
    const QSize size = menu->sizeHint();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const QWidget* window = anchor->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (at.x() + size.width() > room.right()) at.setX(anchor->mapToGlobal(QPoint(anchor->width(), 0)).x() - size.width());
    // The outer max wins, so a menu wider than the window starts at the window's left edge.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() - size.width())));
    if (at.y() + size.height() > room.bottom()) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - size.height());
    menu->popup(at);
}
