// The money home: the terminal's state, three action cards that open the payment desk in a
// window-modal sheet, and one month's credits, debits and running total.
#pragma once

#include "money/money_views.h"
#include "payments/money_home_model.h"

#include <QPointer>
#include <QWidget>

class PlazaButton;
class PlazaErrorBanner;
class PlazaUrlOpener;
class QComboBox;
class QListView;
class QStackedWidget;
class QVBoxLayout;

class PlazaMoneyLinesModel;

class NativeMoneyHome : public QWidget {
    Q_OBJECT
public:
    // `desk` builds the payment desk the sheet hosts (a new one each time).
    NativeMoneyHome(PlazaAPI& api, std::function<void()> signedOut, std::function<QWidget*()> desk,
                    const PlazaClock* clock = nullptr, QWidget* parent = nullptr);

    PlazaMoneyHomeModel& model() { return m_model; }
    // Whether the first showing loads (on unless a caller feeds the model itself).
    void setLoadOnShow(bool on) { m_loadedOnce = !on; }
    MoneyHomeActionCard* actionCard(int index) const;
    MoneyHomeSheet* openSheet() const { return m_sheet; }
    QComboBox* monthPicker() const { return m_months; }
    QListView* lineList() const { return m_list; }
    PlazaButton* refreshButton() const { return m_refresh; }
    // Opens the desk in its sheet with this hint.
    void openDesk(const QString& hint);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshLines();
    void startLoad();

    PlazaMoneyHomeModel m_model;
    std::function<QWidget*()> m_desk;
    bool m_loadedOnce = false;
    MoneyHomeTitle* m_title;
    PlazaButton* m_refresh;
    PlazaErrorBanner* m_error;
    QList<MoneyHomeActionCard*> m_cards;
    QComboBox* m_months;
    QStackedWidget* m_body;
    QWidget* m_loadingPage;
    QWidget* m_failedPage;
    QWidget* m_tablePage;
    QList<QWidget*> m_tiles;
    QListView* m_list;
    PlazaMoneyLinesModel* m_lines;
    QWidget* m_emptyCard;
    class PlazaLabel* m_emptyText;
    QPointer<MoneyHomeSheet> m_sheet;
};
