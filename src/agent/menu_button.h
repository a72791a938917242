// A borderless button that opens its menu at once, drawn without the style's small arrow
// (the symbol says what it does; the arrow only crowded it).
#pragma once

#include <QToolButton>

class NativeMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit NativeMenuButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
