// A layout of equal columns that wraps: as many columns of at least `minimumColumnWidth` as fit
// (never more than `maximumColumns`), items in reading order, each row as high as its highest
// item at that width. Stat and action cards use it, so a narrow window gets fewer columns
// instead of cut amounts.
#pragma once

#include <QLayout>
#include <QList>

class PlazaGridLayout : public QLayout {
public:
    PlazaGridLayout(int minimumColumnWidth, int maximumColumns, QWidget* parent = nullptr);
    ~PlazaGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // How many columns a width gives.
    int columnsFor(int width) const;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_minimumColumnWidth;
    int m_maximumColumns;
};

// A row that wraps: items left to right at their preferred widths, moving to a new line when
// the next one does not fit.
// - `firstTakesRest`: the first item takes the room its line leaves (a page header: the title,
//   then its tools, which move under the title in a narrow window).
// - `centred`: no item is stretched; each line is as high as its highest item, the items centred
//   in it (tab strips, pill rows and button rows, which a narrow page wraps instead of cutting).
class PlazaWrapLayout : public QLayout {
public:
    enum class Fill { firstTakesRest, centred };
    explicit PlazaWrapLayout(QWidget* parent = nullptr, Fill fill = Fill::firstTakesRest, int spacing = -1);
    ~PlazaWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override {
        return m_fill == Fill::firstTakesRest ? Qt::Horizontal : Qt::Orientations();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;
    int placeCentred(const QRect& rect, bool apply) const;

    Fill m_fill;
    QList<QLayoutItem*> m_items;
};
