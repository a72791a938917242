/*
 * Filters the events of the whole application and acts on two kinds for choice fields. When a
 * field is polished, its focus policy is narrowed; when a wheel reaches a field without focus, the
 * event is resent to its ancestors and withheld from the field.
 */
#include "design/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace {

// QAbstractSpinBox also takes in the date and time editors derived from it.
bool isChoiceField(QObject* object) {
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object);
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only WheelFocus is replaced, so a field set to another policy, such as NoFocus, keeps
        // it.
        if (event->type() == QEvent::Polish && isChoiceField(watched)) {
            auto* field = static_cast<QWidget*>(watched);
            if (field->focusPolicy() == Qt::WheelFocus) field->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !isChoiceField(watched)) return false;
        auto* field = static_cast<QWidget*>(watched);
        if (field->hasFocus()) return false;
        // Handed to the widgets below, nearest first, as if the field were not there (Qt
        // itself passes a wheel upwards only for events that came from the window system).
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QPointF at = wheel->position();
        for (QWidget* w = field; !w->isWindow() && w->parentWidget(); ) {
            // Each receiver needs the position in its own coordinates: (3, 4) in a field placed at
            // (10, 20) becomes (13, 24) in the parent.
            at = w->mapToParent(at);
            w = w->parentWidget();
            QWheelEvent moved(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                              wheel->pointingDevice());
            QCoreApplication::sendEvent(w, &moved);
            if (moved.isAccepted()) break;
        }
        // Consumed even when no ancestor accepted it, so the field's value stays put.
        return true;
    }
};

}  // namespace

namespace plaza::ui {

void installWheelGuard(QCoreApplication* application) {
    const QString name = QStringLiteral("plaza-wheel-guard");
    if (!application || application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* guard = new WheelGuard(application);
    guard->setObjectName(name);
    application->installEventFilter(guard);
}

}  // namespace plaza::ui
