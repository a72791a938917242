#include "design/press_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

namespace {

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
        const bool soon = m_target && now >= m_at && now - m_at < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const bool still = (at - m_where).manhattanLength() <= 4;
        const bool moved = m_target != widget || m_place != place || m_row != row;
        m_swallowing = soon && still && moved;
        if (m_swallowing) return true;
        m_target = widget;
        m_place = place;
        m_row = row;
        m_where = at;
        m_at = now;
        return false;
    }

private:
    QPointer<QWidget> m_target;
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
