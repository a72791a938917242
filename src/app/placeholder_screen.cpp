/*
 * Builds two static pages that stand in for screens the desktop does not have yet. One shows a
 * given title over a fixed note. The other has a page header and a centred block whose button runs
 * the callback it was given. Both lay themselves out once in the constructor, and the widgets
 * belong to the page through Qt's parent chain.
 */
#include "app/placeholder_screen.h"

#include "app/shell_paint.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace PlazaShellPaint;

PlazaPlaceholderScreen::PlazaPlaceholderScreen(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("PlazaPlaceholderScreen"));
    setAccessibleName(title);
    fillBackground(this, PlazaTokens::background);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(8);
    layout->addWidget(label(title, PlazaTokens::foreground, PlazaTokens::Typeface::pageTitle(), this));
    auto* note = label(QStringLiteral("This page is on its way to the desktop."), PlazaTokens::mutedForeground,
                       PlazaTokens::Typeface::body(), this);
    layout->addWidget(note);
    layout->addStretch(1);
}

NativeOverviewPlaceholder::NativeOverviewPlaceholder(std::function<void()> openBrowser, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NativeOverviewPlaceholder"));
    fillBackground(this, PlazaTokens::background);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(6);
    // Page header.
    layout->addWidget(label(QStringLiteral("Tools"), PlazaTokens::mutedForeground, PlazaShellPaint::typeface(12, QFont::DemiBold), this));
    layout->addWidget(label(QStringLiteral("Work overview"), PlazaTokens::foreground, PlazaTokens::Typeface::pageTitle(), this));
    layout->addWidget(label(QStringLiteral("Today, daily encouragement and your work report cards."),
                            PlazaTokens::mutedForeground, PlazaTokens::Typeface::body(), this));
    // This stretch of 1 and the stretch of 2 at the end share the spare height, so the block sits
    // above the middle: 300 spare pixels become 100 over it and 200 under it.
    layout->addStretch(1);
    // Empty state.
    auto* empty = new QWidget(this);
    empty->setAccessibleName(QStringLiteral("Work overview isn't on the desktop yet"));
    auto* col = new QVBoxLayout(empty);
    col->setSpacing(8);
    auto* title = label(QStringLiteral("Work overview isn't on the desktop yet"), PlazaTokens::foreground,
                        PlazaTokens::Typeface::sectionTitle(), empty);
    auto* message = label(QStringLiteral("Open Plaza in your browser to see today's timeline and your report cards."),
                          PlazaTokens::mutedForeground, PlazaTokens::Typeface::body(), empty);
    title->setAlignment(Qt::AlignCenter);
    message->setAlignment(Qt::AlignCenter);
    // Without wrapping, the sentence's full width would become the minimum width of the block.
    message->setWordWrap(true);
    auto* button = new QPushButton(QStringLiteral("Open Plaza in the browser"), empty);
    button->setObjectName(QStringLiteral("openInBrowser"));
    // The callback is copied into the connection because the constructor's parameter is gone by
    // the time of a click. It may be empty, and calling an empty std::function throws, hence the
    // test.
    QObject::connect(button, &QPushButton::clicked, this, [openBrowser] {
        if (openBrowser) openBrowser();
    });
    col->addWidget(title);
    col->addWidget(message);
    col->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(empty, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}
