/*
 * Paints the bar at the top of the main area and turns clicks on it into navigation changes. The
 * navigation object holds the state: the toggle and search buttons call into it, and its change
 * signals lead back to one refresh method that reads everything again and updates the widgets. A
 * change of access rights takes the same path. Choices in the create menu bypass the navigation
 * and leave as a signal carrying a short kind string.
 */
#include "app/header_bar.h"

#include "screenkit/active_page.h"
#include "design/shell_paint.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace PlazaShellPaint;

namespace {
// A borderless button that draws a system symbol.
class SymbolButton : public QToolButton {
public:
    SymbolButton(QString symbolName, const PlazaColor& tint, QWidget* parent)
        : QToolButton(parent), m_symbol(std::move(symbolName)), m_tint(tint) {
        // Auto-raise makes QToolButton repaint when the pointer enters or leaves, which the hover
        // fill in paintEvent depends on.
        setAutoRaise(true);
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        followTheme(this);
    }

protected:
    // The base class paint is not called, so the style adds no frame and no menu arrow, even on
    // the button that carries a menu. The tint is kept as a token and resolved to a colour at each
    // paint.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, color(PlazaTokens::sidebarAccent));
        }
        symbol(p, QRectF(rect()), m_symbol, color(m_tint), 16);
    }

private:
    QString m_symbol;
    PlazaColor m_tint;
};
}  // namespace

NativeSearchButton::NativeSearchButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Together with the Preferred policy these limits let the layout shrink the button from 180 to
    // 96 pixels; they match sizeHint and minimumSizeHint.
    setMinimumWidth(96);
    setMaximumWidth(180);
    setFixedHeight(26);
    setCanSearchPeople(false);
    followTheme(this);
}

QString NativeSearchButton::tooltipFor(bool canSearchPeople) {
    return canSearchPeople ? QStringLiteral("Search people, clients and conversations")
                           : QStringLiteral("Search conversations");
}

// The button paints its own text and never sets the QAbstractButton text, so a screen reader needs
// the accessible name given here.
void NativeSearchButton::setCanSearchPeople(bool on) {
    setToolTip(tooltipFor(on));
    setAccessibleName(tooltipFor(on));
}

// The header passes the query on at each refresh, whatever caused it, so an unchanged text returns
// early and costs no repaint.
void NativeSearchButton::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    update();
}

void NativeSearchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(shape, color(PlazaTokens::muted));
    const QColor muted = color(PlazaTokens::mutedForeground);
    symbol(p, QRectF(8, 0, 12, height()), QStringLiteral("magnifyingglass"), muted, 12);
    QFont hintFont = typeface(11);
    const QString hint = QStringLiteral("Ctrl+K");
    const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(hint);
    p.setFont(hintFont);
    p.setPen(color(PlazaTokens::faint));
    p.drawText(QRectF(width() - 8 - hintWidth, 0, hintWidth, height()), Qt::AlignVCenter | Qt::AlignRight, hint);
    p.setFont(typeface(13));
    p.setPen(muted);
    const qreal x = 8 + 12 + 6;
    // The query gets what is left between the symbol and the shortcut hint. With a width of 180
    // and a hint 36 wide, the text starts at 26 and is 106 wide, ending at 132, 4 pixels before
    // the hint at 136. At the minimum width of 96 just 22 pixels remain, hence the eliding.
    const QRectF textRect(x, 0, width() - x - 8 - hintWidth - 4, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(m_query.isEmpty() ? QStringLiteral("Search") : m_query,
                                                  Qt::ElideRight, textRect.width()));
}

NativePlazaHeader::NativePlazaHeader(PlazaNavigation& navigation, QWidget* parent)
    : QWidget(parent), m_navigation(navigation) {
    setObjectName(QStringLiteral("NativePlazaHeader"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    m_toggle = new SymbolButton(QStringLiteral("sidebar.left"), PlazaTokens::mutedForeground, this);
    m_toggle->setToolTip(QStringLiteral("Show or hide the sidebar"));
    m_toggle->setAccessibleName(QStringLiteral("Toggle sidebar"));
    connect(m_toggle, &QToolButton::clicked, this, [this] { m_navigation.toggleSidebar(); });
    m_title = label(QString(), PlazaTokens::foreground, typeface(13, QFont::DemiBold), this);
    m_title->setAccessibleName(QString());
    m_search = new NativeSearchButton(this);
    // The flag is set, not toggled: a click while the palette is open leaves it open.
    connect(m_search, &QAbstractButton::clicked, this, [this] { m_navigation.setSearchOpen(true); });
    row->addWidget(m_toggle);
    row->addWidget(m_title, 1);
    row->addSpacing(12);
    row->addWidget(m_search);
    m_create = new SymbolButton(QStringLiteral("square.and.pencil"), PlazaTokens::mutedForeground, this);
    m_create->setObjectName(QStringLiteral("createMenu"));
    m_create->setToolTip(QStringLiteral("Start a conversation"));
    m_create->setAccessibleName(QStringLiteral("Create"));
    m_create->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent.
    auto* menu = new QMenu(m_create);
    const struct {
        const char* kind;
        const char* title;
    } kinds[] = {{"dm", "New message"}, {"channel", "New channel"}, {"huddle", "Start a Zerizi Dezu"},
                 {"team", "Add a teammate"}};
    for (const auto& k : kinds) {
        QAction* a = menu->addAction(QString::fromUtf8(k.title));
        // The object name is how refresh finds the "create.team" entry again, so the two strings
        // must stay in step.
        a->setObjectName(QStringLiteral("create.") + QString::fromLatin1(k.kind));
        // Captured by value, because the lambda outlives the loop variable.
        const QString kind = QString::fromLatin1(k.kind);
        connect(a, &QAction::triggered, this, [this, kind] { emit createRequested(kind); });
    }
    m_create->setMenu(menu);
    row->addWidget(m_create);
    // The braced list compiles because these signals share one member pointer type; a signal with
    // other parameters needs its own connect.
    for (auto signal : {&PlazaNavigation::destinationChanged, &PlazaNavigation::sidebarRailChanged,
                        &PlazaNavigation::pendingChatSearchChanged, &PlazaNavigation::pageTitleChanged})
        connect(&navigation, signal, this, &NativePlazaHeader::refresh);
    followTheme(this);
    // The signals report later changes, so the starting state is read here. It must come last,
    // since refresh uses the title, the search button and the create button's menu without null
    // checks.
    refresh();
}

void NativePlazaHeader::setAccess(const PlazaAccess& access) {
    m_access = access;
    refresh();
}

QString NativePlazaHeader::title() const { return m_title->text(); }

void NativePlazaHeader::refresh() {
    // The page's own title when it gives one (the tab in front), else the screen's.
    const QString title = m_navigation.pageTitle().isEmpty() ? PlazaShell::fallbackTitle(m_navigation.destination())
                                                             : m_navigation.pageTitle();
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_search->setCanSearchPeople(m_access.has("CRM") || m_access.has("Clients"));
    m_create->setVisible(m_access.has("Home"));
    // Inviting a teammate is offered to the owner; the other entries depend just on the whole
    // button being visible.
    for (QAction* a : m_create->menu()->actions())
        if (a->objectName() == QLatin1String("create.team")) a->setVisible(m_access.owner);
    m_search->setQuery(m_navigation.pendingChatSearch());
    layout()->setContentsMargins(m_navigation.sidebarRail() ? 20 : 16, 0, 16, 0);
}

void NativePlazaHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(PlazaTokens::background));
    // The bottom border lies inside the fixed height: with a height of 52 it fills the pixel row
    // at y = 51.
    p.fillRect(QRectF(0, height() - 1, width(), 1), color(PlazaTokens::border.opacity(0.6)));
}
