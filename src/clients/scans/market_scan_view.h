// The market scans screen: the scan list beside the selected scan's report, the quota, the
// new scan sheet and the polling while the screen is shown.
#pragma once

#include "clients/scans/market_scan_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class PlazaClipboard;

class QListWidget;
class QScrollArea;
class QVBoxLayout;
class PlazaLabel;
class PlazaButton;

class NativeMarketScanView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openChat;
        std::function<void()> openSupport;
        std::function<void()> openWorkPlan;
        std::function<void()> signedOut;
    };
    NativeMarketScanView(PlazaAPI& api, Actions actions, PlazaClipboard* clipboard, QWidget* parent = nullptr);

    PlazaMarketScanModel& model() const { return *m_model; }
    // The report of one scan (also drawn on its own in tests and screenshots).
    static QWidget* report(const PlazaMarketScan& scan, PlazaClipboard* clipboard, std::function<void()> refresh,
                           QWidget* parent);
    void openNewScan();
    QDialog* newScanSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    PlazaMarketScanModel* m_model;
    Actions m_actions;
    PlazaClipboard* m_clipboard;
    QListWidget* m_list = nullptr;
    QVBoxLayout* m_sidebarState = nullptr;
    PlazaLabel* m_quota = nullptr;
    PlazaButton* m_newScan = nullptr;
    QVBoxLayout* m_banner = nullptr;
    QVBoxLayout* m_content = nullptr;
    QPointer<QDialog> m_sheet;
    QString m_shownKey;
};
