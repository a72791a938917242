// The payment screens' small building blocks: the scrolling page column, the metric block,
// the list card with dividers, the warning banner about money, the sheet title, and the
// window-modal sheet with its padded column.
#pragma once

#include "design/tokens.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class PlazaLabel;
class QVBoxLayout;
class QScrollArea;
class QLineEdit;

namespace plaza::payments {

// A vertical scroll area holding a column at most `maxWidth` wide (centred), padded 24.
// Content goes in the returned layout.
QScrollArea* page(QWidget* parent, QVBoxLayout** column, int maxWidth = 1080);
// Label (caption, muted), value (semibold, equal-width figures), detail when not empty.
QWidget* metric(const QString& label, const QString& value, const QString& detail,
                const PlazaColor& valueColor = PlazaTokens::foreground);
// A card of rows, each padded 16 across and 11 down, a divider between rows.
class PlazaListCard : public QWidget {
    Q_OBJECT
public:
    explicit PlazaListCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    int m_rows = 0;
};
// The desk's one warning style: a triangle and the text on a warning wash.
QWidget* moneyBanner(const QString& text);
// The same with an action button at its end ("I checked").
QWidget* moneyBanner(const QString& text, const QString& actionTitle, std::function<void()> action);
// A sheet's title (title-2, semibold) over its detail (callout, muted) when not empty.
QWidget* sheetTitle(const QString& title, const QString& detail);
// A line edit in the field style with a placeholder and an accessible name.
QLineEdit* field(const QString& placeholder, QWidget* parent = nullptr);
// Money figures: equal-width digits in the given size and weight.
QFont figures(qreal size, QFont::Weight weight = QFont::DemiBold);

// A window-modal sheet of a fixed width with a padded column; closes (rejects) on Escape.
class PlazaPaymentSheet : public QDialog {
    Q_OBJECT
public:
    PlazaPaymentSheet(const QString& title, int width, QWidget* parent);
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};

}  // namespace plaza::payments
