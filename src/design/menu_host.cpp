// Open menus listed under the screen whose control opened them (plaza::ui::listOpenMenusUnder).
#include "design/widgets.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>

namespace {

class MenuHostAccessible : public QAccessibleWidget {
public:
    explicit MenuHostAccessible(QWidget* screen) : QAccessibleWidget(screen, QAccessible::Client) {}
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
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->parentWidget()) return nullptr;
        return menu->parentWidget() == widget() || widget()->isAncestorOf(menu->parentWidget()) ? menu : nullptr;
    }
};

QList<const QMetaObject*>& hosts() {
    static QList<const QMetaObject*> list;
    return list;
}

QAccessibleInterface* hostAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    for (const QMetaObject* meta : hosts())
        if (object->metaObject() == meta || object->metaObject()->inherits(meta)) return new MenuHostAccessible(widget);
    return nullptr;
}

}  // namespace

void plaza::ui::listOpenMenusUnder(const QMetaObject& screen) {
    if (hosts().contains(&screen)) return;
    if (hosts().isEmpty()) QAccessible::installFactory(hostAccessible);
    hosts().append(&screen);
}
