// Internal to the calls page's view (the page, the call book, the phone pane, the cards and the
// rows): the small builders and the painted area every part of it draws with.
#pragma once

#include "design/tokens.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class PlazaLabel;
class QScrollArea;

namespace PlazaCallsUI {

QColor alpha(QColor c, double a);

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent);

QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

// A filled area in a token (dividers, panes).
class Fill : public QWidget {
public:
    Fill(const PlazaColor& color, QWidget* parent, double opacity = 1) : QWidget(parent), m_color(color), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PlazaColor m_color;
    double m_opacity;
};

// A scroll area on a clear ground with the client's scroll bars.
QScrollArea* scrollArea(QWidget* parent);

QWidget* transparentContent(QWidget* parent);

}  // namespace PlazaCallsUI
