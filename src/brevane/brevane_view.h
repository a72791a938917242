// NativeBrevaneWebView: the Brevane screen. A note row with "Try again" while the user has to
// sign in by hand, then the embedded workspace (or "Opening Brevane…" while a code is fetched).
#pragma once

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QWebEngineView>
#include <QWidget>

class BrevaneWorkspaceModel;
class PlazaUrlOpener;
class PlazaLabel;
class QStackedWidget;


class NativeBrevaneWebView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `model`. The first opening starts when the screen is first shown.
    NativeBrevaneWebView(BrevaneWorkspaceModel* model, PlazaUrlOpener& urls, QList<QSslCertificate> trustedCAs,
                         QWidget* parent = nullptr);
    ~NativeBrevaneWebView() override;

    BrevaneWorkspaceModel& model() const { return *m_model; }
    // The web view of the current page; null while the indicator shows.
    QWebEngineView* webView() const { return m_web; }

signals:
    // A new web view was made for a new page.
    void webViewCreated(QWebEngineView* view);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showNote();
    void showPage();

    BrevaneWorkspaceModel* m_model;
    PlazaUrlOpener& m_urls;
    QList<QSslCertificate> m_trustedCAs;
    QWidget* m_noteRow = nullptr;
    PlazaLabel* m_noteLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_opening = nullptr;
    QPointer<QWebEngineView> m_web;
    bool m_started = false;
};
