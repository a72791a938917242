// Pieces shared by the company pages: the company card look and a page background.
#pragma once

#include "design/painted_parts.h"
#include "design/tokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QWidget>

class PlazaLabel;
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

// A check box drawn from the tokens: an outlined box when off (seen on every appearance), the
// primary fill with a tick when on, the focus ring around the box and its title. Its title is
// shown as given ("&" stays a character).
class PlazaCompanyCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit PlazaCompanyCheckBox(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_title;
};

// A pop-up choice (the role pickers) whose pop-up is a list a screen reader finds as the box's
// child, with one item per choice: a choice made on that list sets the box's value, whether it is
// a click, Return on the highlighted item or an assistive client's action on an item (select or
// toggle it), open or closed. The arrow keys in the open list only move the highlight.
class PlazaCompanyChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit PlazaCompanyChoiceBox(const QString& name, QWidget* parent = nullptr);
    void showPopup() override;

private:
    friend class PlazaCompanyChoiceList;
    // A choice made on the list: the value, then the pop-up closes.
    void choose(int row);
    // Set while the box itself moves the list's selection (opening, a new current choice).
    bool m_opening = false;
};

// A section title with its detail on the right, as the design's section header draws it; when
// both do not fit on one line the detail goes under the title, and the title wraps.
class PlazaCompanySectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit PlazaCompanySectionHeader(const QString& title, QWidget* parent = nullptr);
    void setDetail(const QString& detail);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QBoxLayout* m_layout;
    PlazaLabel* m_title;
    PlazaLabel* m_detail;
};

// Toggles in two columns while two fit the width, else in one.
class PlazaCompanyToggleColumns : public QWidget {
    Q_OBJECT
public:
    explicit PlazaCompanyToggleColumns(QWidget* parent = nullptr);
    void addToggle(QWidget* toggle);
    QSize minimumSizeHint() const override;
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);
    int columnsFor(int width) const;
    QList<QWidget*> m_toggles;
    int m_columns = 2;
};

namespace PlazaCompanyUi {
// Removes and deletes every item of a layout (widgets included).
void clear(QLayout* layout);
// Puts these controls in the Tab chain in this order, then the Tab stops under `content` in the
// order they were built (rows built after the page join the chain at its end otherwise).
void chainInOrder(const QList<QWidget*>& heads, QWidget* content);
}  // namespace PlazaCompanyUi
