#include "design/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

void wheelDown(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

}  // namespace

// Scrolling a form over its choice fields scrolls the form and changes no field; a field with
// the keyboard focus still takes the wheel.
TEST(WheelGuard, ScrollingOverAChoiceFieldScrollsTheFormUnlessTheFieldHasFocus) {
    plaza::ui::installWheelGuard(QApplication::instance());
    plaza::ui::installWheelGuard(QApplication::instance());  // a second call changes nothing

    QScrollArea area;
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* combo = new QComboBox;
    combo->addItems({"Cold", "Warm", "Hot"});
    combo->setCurrentIndex(1);
    auto* spin = new QSpinBox;
    spin->setValue(5);
    auto* name = new QLineEdit;  // where the keyboard is while the user scrolls
    column->addWidget(name);
    column->addWidget(combo);
    column->addWidget(spin);
    column->addSpacing(2000);
    area.setWidget(form);
    area.resize(300, 200);
    area.show();
    name->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(combo->hasFocus());

    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
    for (QWidget* field : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin)}) {
        const int before = area.verticalScrollBar()->value();
        wheelDown(field);
        EXPECT_GT(area.verticalScrollBar()->value(), before) << field->metaObject()->className();
        area.verticalScrollBar()->setValue(0);
    }
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(spin->value(), 5);

    area.activateWindow();
    combo->setFocus();
    QApplication::processEvents();
    if (combo->hasFocus()) {  // focus needs an active window, which some platforms never give
        wheelDown(combo);
        EXPECT_EQ(combo->currentIndex(), 2);
    }
}
