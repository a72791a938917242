// Pieces shared by the company pages: the company card look and a page background.
#pragma once

#include "design/painted_parts.h"
#include "design/tokens.h"

#include <QWidget>

class QBoxLayout;

// A block on a card fill with a 12-point radius and a 1-point ring; content inset by `padding`.
class PlazaCompanyCard : public QWidget {
    Q_OBJECT
public:
    explicit PlazaCompanyCard(int padding = 16, QWidget* parent = nullptr);
    // The fill (the thought board's cards take their own colour).
    void setFill(const PlazaColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaColor m_fill = PlazaTokens::card;
};

// A widget painted with a token (page canvases, header bands), with an optional rule along
// its bottom edge.
class PlazaTokenBackground : public PlazaHeaderRow {
    Q_OBJECT
public:
    explicit PlazaTokenBackground(const PlazaColor& fill, bool bottomRule = false, QWidget* parent = nullptr);
};

namespace PlazaCompanyUi {
// Removes and deletes every item of a layout (widgets included).
void clear(QBoxLayout* layout);
}  // namespace PlazaCompanyUi
