// Pages the router shows where a feature screen is not on the desktop (yet).
#pragma once

#include <QWidget>
#include <functional>

// A page with the screen's title, shown until the screen's own widget takes its place.
class PlazaPlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlazaPlaceholderScreen(const QString& title, QWidget* parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// The work overview: not available on the desktop; offers to open the service in the
// browser.
class NativeOverviewPlaceholder : public QWidget {
    Q_OBJECT
public:
    // `openBrowser` opens the service's base address in the default browser.
    explicit NativeOverviewPlaceholder(std::function<void()> openBrowser, QWidget* parent = nullptr);
};
