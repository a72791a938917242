/*
 * Assembles two placeholder pages from the same parts: a filled background, a vertical layout, a
 * page header and an empty state below it. The first page takes its title from the caller and
 * offers no action. The second has fixed texts and a button that runs the callback handed to its
 * constructor.
 */
#include "screenkit/placeholder_screen.h"

#include "design/shell_paint.h"
#include "design/components.h"
#include "design/metrics.h"

#include <QVBoxLayout>

using namespace PlazaShellPaint;

PlazaPlaceholderScreen::PlazaPlaceholderScreen(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("PlazaPlaceholderScreen"));
    setAccessibleName(title);
    fillBackground(this, PlazaTokens::background);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PlazaSpacing::pageWide, PlazaSpacing::page, PlazaSpacing::pageWide, PlazaSpacing::page);
    layout->setSpacing(PlazaSpacing::xl);
    layout->addWidget(new PlazaPageHeader(QString(), title, QString(), this));
    // No action label and an empty callback are passed, as there is nothing to do on this page.
    // The stretch of 1 against the header's 0 gives the empty state the spare height.
    layout->addWidget(new PlazaEmptyState(title, QStringLiteral("rectangle.3.group"),
                                          QStringLiteral("This page is on its way to the desktop."), std::nullopt, {},
                                          this),
                      1);
}

NativeOverviewPlaceholder::NativeOverviewPlaceholder(std::function<void()> openBrowser, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NativeOverviewPlaceholder"));
    fillBackground(this, PlazaTokens::background);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PlazaSpacing::pageWide, PlazaSpacing::page, PlazaSpacing::pageWide, PlazaSpacing::page);
    layout->setSpacing(PlazaSpacing::xl);
    layout->addWidget(new PlazaPageHeader(QStringLiteral("Tools"), QStringLiteral("Work overview"),
                                          QStringLiteral("Today, daily encouragement and your work report cards."), this));
    auto* empty = new PlazaEmptyState(
        QStringLiteral("Work overview isn't on the desktop yet"), QStringLiteral("rectangle.3.group"),
        QStringLiteral("Open Plaza in your browser to see today's timeline and your report cards."),
        QStringLiteral("Open Plaza in the browser"),
        [openBrowser] {
            // The lambda holds its own copy, since the click comes long after the constructor
            // returned. Calling an empty std::function throws std::bad_function_call, so without a
            // callback the click does nothing.
            if (openBrowser) openBrowser();
        },
        this);
    // The button may be null, hence the check; the name makes it reachable through findChild or a
    // style sheet selector.
    if (empty->actionButton()) empty->actionButton()->setObjectName(QStringLiteral("openInBrowser"));
    layout->addWidget(empty, 1);
}
