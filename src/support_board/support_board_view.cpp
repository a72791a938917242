#include "support_board/support_board_view.h"

#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "support_board/support_board_view_parts.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace PlazaSupportUI;

namespace PlazaSupportUI {

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    auto* l = new PlazaLabel(text, font, color, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}
PlazaLabel* caption(const QString& text, QWidget* parent) {
    return label(text, PlazaTokens::Typeface::small(), PlazaVisualStyle::muted, parent);
}
PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant, PlazaButtonStyle::Size size,
                    QWidget* parent) {
    return new PlazaButton(menuText(title), PlazaButtonStyle{variant, size}, parent);
}
QDialog* sheet(QWidget* parent, const QString& title, int width, QVBoxLayout** layout) {
    auto* d = new QDialog(parent);
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(width);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(14);
    v->addWidget(label(title, PlazaTokens::Typeface::dialogTitle(), PlazaVisualStyle::ink, d));
    *layout = v;
    return d;
}
namespace {
// A one-pixel rule in the line colour of the current appearance.
class Rule : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaVisualStyle::line.resolve(PlazaTheme::instance().resolution()));
    }
};
}  // namespace

QFrame* divider(QWidget* parent) {
    auto* line = new Rule(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}
PlazaStatusPill* pill(const QString& text, PlazaPillTone tone, QWidget* parent) {
    return new PlazaStatusPill(text, tone, parent);
}
void chainAfter(QWidget* anchor, QWidget* root) {
    if (!anchor || !root) return;
    QWidget* previous = anchor;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow()) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QString menuText(const QString& text) { return plaza::ui::literalText(text); }

}  // namespace PlazaSupportUI

NativeSupportView::NativeSupportView(PlazaAPI& api, std::function<void()> signedOut, Services services,
                                     PlazaSupportViewMemory memory, QWidget* parent)
    : QWidget(parent),
      m_model(new PlazaSupportBoardModel(api, std::move(signedOut), memory, this)),
      m_services(std::move(services)),
      m_work(std::make_unique<Work>()) {
    setObjectName(QStringLiteral("supportBoard"));
    setAccessibleName(QStringLiteral("Support"));
    buildFrame();
    connect(m_model, &PlazaSupportBoardModel::tabChanged, this, [this] {
        refreshFrame();
        refreshPane();
        refreshPortals();
    });
    connect(m_model, &PlazaSupportBoardModel::errorChanged, this, [this] {
        refreshFrame();
        refreshPane();
    });
    connect(m_model, &PlazaSupportBoardModel::boardChanged, this, [this] {
        refreshFrame();
        refreshPane();
        refreshViewBar();
        refreshToolbar();
        refreshChips();
        refreshDetail();
        refreshClients();
        refreshRecurring();
        refreshPortals();
    });
    connect(m_model, &PlazaSupportBoardModel::viewChanged, this, [this] {
        refreshFrame();
        refreshCalendar();
        refreshViewBar();
        refreshToolbar();
        refreshChips();
    });
    connect(m_model, &PlazaSupportBoardModel::rowsChanged, this, [this] {
        refreshRows();
        refreshCalendar();
        if (m_work->count) m_work->count->setText(PlazaSupportBoardModel::countText(m_model->visibleCount()));
    });
    connect(m_model, &PlazaSupportBoardModel::selectionChanged, this, [this] {
        syncSelection();
        refreshDetail();
    });
    connect(m_model, &PlazaSupportBoardModel::detailChanged, this, &NativeSupportView::refreshDetail);
    connect(m_model, &PlazaSupportBoardModel::calendarChanged, this, &NativeSupportView::refreshCalendar);
    connect(m_model, &PlazaSupportBoardModel::busyChanged, this, &NativeSupportView::refreshBusy);
    connect(m_model, &PlazaSupportBoardModel::formsChanged, this, &NativeSupportView::refreshBusy);
    connect(m_model, &PlazaSupportBoardModel::postsChanged, this, &NativeSupportView::refreshPosts);
    connect(m_model, &PlazaSupportBoardModel::clientChanged, this, &NativeSupportView::refreshClientDetail);
    plaza::ui::onThemeChange(this, [this] {
        // Colours come from the theme when painted; what was set once follows here.
        if (m_search) m_search->setStyleSheet(plaza::ui::fieldStyleSheet());
        refreshViewBar();
        refreshRows();
        refreshCalendar();
        refreshDetail();
        update();
    });
    refreshFrame();
    refreshPane();
}

NativeSupportView::~NativeSupportView() = default;

void NativeSupportView::start(const QString& initialTab) { PlazaSupportBoardModel::spawn(m_model->start(initialTab)); }

void NativeSupportView::enableWhen(QWidget* control, std::function<bool()> rule) {
    control->setEnabled(rule());
    m_rules.append({control, std::move(rule)});
}

void NativeSupportView::refreshBusy() {
    for (qsizetype i = m_rules.size() - 1; i >= 0; --i) {
        if (!m_rules.at(i).first) {
            m_rules.removeAt(i);
            continue;
        }
        m_rules.at(i).first->setEnabled(m_rules.at(i).second());
    }
}

void NativeSupportView::openLink(const QUrl& url) {
    bool opened = false;
    if (m_services.urlOpener) opened = m_services.urlOpener->open(url);
    else opened = QDesktopServices::openUrl(url);
    if (!opened && m_linkNotice) {
        m_linkNotice->setText(url.scheme() == QLatin1String("onepassword")
                                  ? QStringLiteral("No application on this computer opens 1Password links.")
                                  : QStringLiteral("No application on this computer opens this link."));
        m_linkNotice->show();
        QTimer::singleShot(6000, m_linkNotice, &QWidget::hide);
    }
}

// ---- frame

void NativeSupportView::buildFrame() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("supportTabs"));
    m_tabRow = new QHBoxLayout(tabBar);
    m_tabRow->setContentsMargins(24, 11, 24, 11);
    m_tabRow->setSpacing(7);
    m_tabScroll = new PlazaSidewaysScroll(tabBar, this);
    root->addWidget(m_tabScroll);

    m_header = new PlazaPageHeader(QString(), QString(), QString(), this);
    auto* refresh = new PlazaButton(QStringLiteral("Refresh support"), QStringLiteral("arrow.clockwise"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon}, this);
    refresh->setToolTip(QStringLiteral("Refresh support"));
    refresh->setAccessibleName(QStringLiteral("Refresh support"));
    connect(refresh, &QPushButton::clicked, this, [this] { PlazaSupportBoardModel::spawn(m_model->load()); });
    m_refreshButton = refresh;
    auto* newTask = new PlazaButton(QStringLiteral("New task"), QStringLiteral("plus"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, this);
    connect(newTask, &QPushButton::clicked, this, &NativeSupportView::openNewTask);
    m_newTaskButton = newTask;
    m_header->addAction(refresh);
    m_header->addAction(newTask);
    root->addWidget(m_header);

    m_banner = new PlazaErrorBanner(QString(), [this] { PlazaSupportBoardModel::spawn(m_model->load()); }, this);
    root->addWidget(m_banner);
    m_linkNotice = label(QString(), PlazaTokens::Typeface::small(), PlazaVisualStyle::warn, this);
    m_linkNotice->setContentsMargins(24, 4, 24, 4);
    m_linkNotice->hide();
    root->addWidget(m_linkNotice);

    m_panes = new QStackedWidget(this);
    m_loadingPane = new PlazaLoadingState(QStringLiteral("Loading support…"), m_panes);
    m_failurePane = new PlazaEmptyState(QStringLiteral("Support didn't load"), QStringLiteral("wifi.exclamationmark"),
                                        QStringLiteral("Check your connection, then try again."),
                                        QStringLiteral("Try again"),
                                        [this] { PlazaSupportBoardModel::spawn(m_model->load()); }, m_panes);
    m_panes->addWidget(m_loadingPane);
    m_panes->addWidget(m_failurePane);
    buildWork();
    buildPosts();
    buildClients();
    buildRecurring();
    buildWebsites();
    m_portalsHost = new QWidget(m_panes);
    m_portalsHost->setObjectName(QStringLiteral("portalsHost"));
    auto* portalsLayout = new QVBoxLayout(m_portalsHost);
    portalsLayout->setContentsMargins(0, 0, 0, 0);
    m_panes->addWidget(m_portalsHost);
    root->addWidget(m_panes, 1);
}

void NativeSupportView::refreshFrame() {
    // Tab buttons, rebuilt only when the offered set or the selection changes.
    const QStringList buttons = m_model->tabButtons();
    QStringList shown;
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (auto* w = qobject_cast<PlazaIconTab*>(m_tabRow->itemAt(i)->widget())) shown << w->text();
    if (shown != buttons) {
        while (QLayoutItem* item = m_tabRow->takeAt(0)) {
            plazaSupportDiscard(item->widget());
            delete item;
        }
        static const QHash<QString, QString> symbols{{"Work", "checklist"},       {"Posts", "text.badge.checkmark"},
                                                     {"Clients", "person.2"},     {"Recurring", "repeat"},
                                                     {"Websites", "globe"},       {"Portals", "rectangle.on.rectangle"}};
        for (const QString& name : buttons) {
            auto* tab = new PlazaIconTab(name, symbols.value(name), false, this);
            tab->setFocusPolicy(Qt::StrongFocus);
            connect(tab, &QAbstractButton::clicked, this, [this, name] { m_model->setTab(name); });
            m_tabRow->addWidget(tab);
        }
        m_tabRow->addStretch(1);
        // The tabs come first in the focus chain, before the header's buttons.
        QWidget* previous = nullptr;
        for (int i = 0; i < m_tabRow->count(); ++i)
            if (QWidget* w = m_tabRow->itemAt(i)->widget()) {
                if (previous) QWidget::setTabOrder(previous, w);
                previous = w;
            }
        if (previous) QWidget::setTabOrder(previous, m_refreshButton);
        orderTabChain();
    }
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (auto* w = qobject_cast<PlazaIconTab*>(m_tabRow->itemAt(i)->widget())) {
            const bool selected = w->text() == m_model->tab();
            w->setSelected(selected);
            plaza::ui::setAccessibleSelected(w, selected);
            // The current tab stays in sight when the row is wider than the window.
            if (selected) m_tabScroll->keepInView(w);
        }
    m_header->setTitle(m_model->headerTitle());
    m_header->setDescription(m_model->headerSubtitle());
    const bool portals = m_model->tab() == QLatin1String("Portals");
    m_refreshButton->setVisible(!portals);
    m_newTaskButton->setVisible(m_model->tab() == QLatin1String("Work"));
    m_banner->setMessage(m_model->error());
    m_banner->setVisible(!m_model->error().isEmpty() && !portals);
}

void NativeSupportView::refreshPane() {
    const QString& tab = m_model->tab();
    QWidget* pane = m_loadingPane;
    if (tab == QLatin1String("Portals")) pane = m_portalsHost;
    else if (m_model->board()) {
        if (tab == QLatin1String("Posts")) pane = m_postsPane;
        else if (tab == QLatin1String("Clients")) pane = m_clientsPane;
        else if (tab == QLatin1String("Recurring")) pane = m_recurringPane;
        else if (tab == QLatin1String("Websites")) pane = m_websitesPane;
        else pane = m_workPane;
    } else if (!m_model->error().isEmpty()) {
        pane = m_failurePane;
    }
    m_panes->setCurrentWidget(pane);
    orderTabChain();
}

void NativeSupportView::orderTabChain() {
    QWidget* last = nullptr;
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (QWidget* w = m_tabRow->itemAt(i)->widget()) {
            if (last) QWidget::setTabOrder(last, w);
            last = w;
        }
    if (!last) return;
    for (QWidget* w : {m_refreshButton, m_newTaskButton}) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
    last = plaza::ui::chainAfter(last, m_banner);
    plaza::ui::chainAfter(last, m_panes->currentWidget());
}

void NativeSupportView::refreshPortals() {
    const bool front = m_model->tab() == QLatin1String("Portals");
    if (!front) {
        if (m_portals) {
            delete m_portals->widget();
            delete m_portals;
            m_portals = nullptr;
        }
        return;
    }
    if (!m_portals) {
        if (m_services.portals && m_services.request) m_portals = m_services.portals(*m_services.request, m_portalsHost);
        if (m_portals) {
            m_portalsHost->layout()->addWidget(m_portals->widget());
        } else if (m_portalsHost->layout()->count() == 0) {
            m_portalsHost->layout()->addWidget(new PlazaEmptyState(
                QStringLiteral("Client portals"), QStringLiteral("rectangle.on.rectangle"),
                QStringLiteral("Client portals are not available in this build."), std::nullopt, {}, m_portalsHost));
        }
    }
    if (m_portals) m_portals->setBoardAccess(m_model->writableItemIDs(), m_model->isAdmin());
}

QWidget* NativeSupportView::detailPane() const { return m_work->detail; }
