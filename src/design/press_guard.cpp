#include "design/press_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

namespace {

// What a press on this widget is aimed at, in words that survive the widget: a screen that
// rebuilds its rows makes new widgets for the same items, and other items' widgets where an
// item went. The widget's kind, name, accessible name and text, and its ancestors' (up to the
// window), with the row of a view under the pointer.
QString aimOf(const QWidget* widget, const QModelIndex& row) {
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        parts << QString::fromLatin1(w->metaObject()->className()) << w->objectName() << w->accessibleName()
              << (button ? button->text() : QString());
    }
    if (row.isValid())
        parts << row.data(Qt::DisplayRole).toString() << row.data(Qt::AccessibleTextRole).toString() << QString::number(row.row());
    return parts.join(QChar(0x1F));
}

class PressGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // A press that a widget passes on to its parent is the same press: judged once, by the
        // first widget it reached.
        const bool seen = mouse->timestamp() == m_lastEvent && type != QEvent::MouseButtonRelease;
        if (type == QEvent::MouseButtonRelease) {
            if (!m_swallowing) return false;
            if (mouse->buttons() == Qt::NoButton) m_swallowing = false;
            return true;
        }
        if (seen) return m_swallowing;
        m_lastEvent = mouse->timestamp();
        const QPointF at = mouse->globalPosition();
        QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        // In a list drawn by a view the rows are no widgets: the row under the pointer, and where
        // it is, stand for the widget.
        QPersistentModelIndex row;
        if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
            row = view->indexAt(mouse->position().toPoint());
            if (row.isValid()) place = QRect(widget->mapToGlobal(view->visualRect(row).topLeft()), view->visualRect(row).size());
        }
        // The events' own times (the window system's, in milliseconds).
        const qint64 now = qint64(mouse->timestamp());
        const QString aim = aimOf(widget, row);
        const bool soon = m_pressed && now >= m_at && now - m_at < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const bool still = (at - m_where).manhattanLength() <= 4;
        // The widget pressed last may be gone (its row rebuilt): then what it was aimed at tells.
        const bool moved = (m_target && m_target != widget) || m_place != place || m_aim != aim ||
                           (m_row.isValid() && m_row != row);
        m_swallowing = soon && still && moved;
        if (m_swallowing) return true;
        m_pressed = true;
        m_target = widget;
        m_aim = aim;
        m_place = place;
        m_row = row;
        m_where = at;
        m_at = now;
        return false;
    }

private:
    bool m_pressed = false;
    QPointer<QWidget> m_target;
    QString m_aim;
    QRect m_place;
    QPersistentModelIndex m_row;
    QPointF m_where;
    qint64 m_at = 0;
    quint64 m_lastEvent = 0;
    bool m_swallowing = false;
};

}  // namespace

namespace plaza::ui {

void installPressGuard(QCoreApplication* application) {
    const QString name = QStringLiteral("plaza-press-guard");
    if (!application || application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* guard = new PressGuard(application);
    guard->setObjectName(name);
    application->installEventFilter(guard);
}

}  // namespace plaza::ui
