#include "app/workspace.h"

#include "app/sidebar.h"

#include "app/router.h"
#include "app/section_column.h"

#include "design/components.h"
#include "screenkit/huddle_engine.h"

#include <QApplication>
#include <QLineEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

// ---- model --------------------------------------------------------------------------------

PlazaWorkspaceModel::PlazaWorkspaceModel(PlazaNavigation& navigation, Services services, QObject* parent)
    : QObject(parent), m_navigation(navigation), m_services(std::move(services)) {}

std::optional<PlazaSession> PlazaWorkspaceModel::session() const {
    return m_services.session ? m_services.session() : std::nullopt;
}

std::optional<PlazaNavItem> PlazaWorkspaceModel::sectionColumnItem() const {
    const PlazaDestination& destination = m_navigation.destination();
    if (!PlazaPaneLayout::showsSectionColumn(destination)) return std::nullopt;
    const std::optional<PlazaActivePage> active = PlazaShell::active(groups(), destination);
    if (!active || active->item.children().isEmpty()) return std::nullopt;
    // The company item lists the conversations, which have no column; its own pages have none
    // either (their tabs are on the page).
    if (active->item.key == QLatin1String("admin")) return std::nullopt;
    return active->item.pagesShownFor(destination);
}

QString PlazaWorkspaceModel::noAccessTitle() const {
    return QStringLiteral("No access to ") + PlazaShell::fallbackTitle(m_navigation.destination());
}

void PlazaWorkspaceModel::setNewConversation(std::optional<NewConversation> mode) {
    if (m_newConversation == mode) return;
    m_newConversation = mode;
    emit newConversationChanged();
}

void PlazaWorkspaceModel::setShellNotice(const QString& notice) {
    if (m_shellNotice == notice) return;
    m_shellNotice = notice;
    emit shellNoticeChanged();
}

void PlazaWorkspaceModel::create(const QString& kind) {
    if (kind == QStringLiteral("dm")) {
        setNewConversation(NewConversation::dm);
    } else if (kind == QStringLiteral("channel")) {
        setNewConversation(NewConversation::channel);
    } else if (kind == QStringLiteral("team")) {
        m_navigation.open(PlazaDestination(PlazaScreen::company, QStringLiteral("Team & access")));
    } else if (kind == QStringLiteral("huddle")) {
        startHuddleInOpenRoom();
    }
    m_navigation.setChatCreate(PlazaChatCreateRequest::make(kind));
}

void PlazaWorkspaceModel::openPerson(const PlazaPaletteMatch& match) {
    if (match.itemID) {
        m_navigation.setOpenRecord(PlazaOpenRecord{*match.itemID, match.name, {}});
    } else if (access().has("Clients")) {
        m_navigation.open(PlazaDestination(PlazaScreen::portals));
    }
}

void PlazaWorkspaceModel::startHuddleInOpenRoom() {
    const std::optional<PlazaSession> s = session();
    QString room;
    if (s) {
        room = m_services.lastRoom ? m_services.lastRoom(s->id)
                                   : QSettings().value(lastRoomKey(s->id)).toString();
    }
    if (room.isEmpty()) {
        setShellNotice(noRoomNotice());
        return;
    }
    setShellNotice(QString());
    if (m_services.joinHuddle) m_services.joinHuddle(room);
}

// ---- view ---------------------------------------------------------------------------------

namespace {

// A plain area on the page background (the main column and its fallbacks).
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent) : QWidget(parent) {
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaTokens::background.current());
    }
};

}  // namespace

PlazaWorkspace::PlazaWorkspace(PlazaWorkspaceModel* model, PlazaWorkspaceParts parts, QWidget* parent)
    : QWidget(parent), m_model(model), m_parts(std::move(parts)) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_sidebar = m_parts.sidebar ? m_parts.sidebar(this) : new QWidget(this);
    m_row->addWidget(m_sidebar);

    auto* main = new Backdrop(this);
    main->setMinimumWidth(0);
    m_main = new QVBoxLayout(main);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(0);
    if (m_parts.header) m_main->addWidget(m_parts.header(main));
    m_noticeRow = new QWidget(main);
    auto* noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(24, 8, 24, 0);
    QPointer<PlazaWorkspaceModel> guard = model;
    m_notice = new PlazaBanner(PlazaTone::warning, QString(), QString(), QString(), [guard] {
        if (guard) guard->setShellNotice(QString());
    }, QStringLiteral("Dismiss"), m_noticeRow);
    noticeLayout->addWidget(m_notice);
    m_main->addWidget(m_noticeRow);
    m_pageRow = new QHBoxLayout;
    m_pageRow->setSpacing(0);
    m_main->addLayout(m_pageRow, 1);
    m_row->addWidget(main, 1);
    if (m_parts.huddleInvitation) {
        m_invitation = m_parts.huddleInvitation(this);
        if (m_invitation) placeInvitation();
    }
    if (m_parts.huddle) connect(m_parts.huddle, &PlazaHuddleEngine::roomIDChanged, this, &PlazaWorkspace::refreshHuddleBar);
    // Where the keyboard was before it came to the huddle bar (it may go back there on Leave).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!m_huddleBar) return;
        const bool fromBar = old && m_huddleBar->isAncestorOf(old), toBar = now && m_huddleBar->isAncestorOf(now);
        if (toBar && old && !fromBar && isAncestorOf(old)) m_beforeHuddle = old;
        // Pushed off the bar by a control of it that went away or was disabled, not moved by the user.
        m_pushedFromBar = fromBar && !toBar && (!old->isEnabled() || !old->isVisible()) ? now : nullptr;
    });

    PlazaNavigation& nav = model->navigation();
    connect(&nav, &PlazaNavigation::destinationChanged, this, [this] {
        refreshColumns();
        refreshPage();
    });
    // The room of the page depends on the user's own choices of the sidebar too.
    connect(&nav, &PlazaNavigation::sidebarCollapsedChanged, this, &PlazaWorkspace::fitColumns);
    connect(&nav, &PlazaNavigation::sidebarHeldOpenChanged, this, &PlazaWorkspace::fitColumns);
    // Laid out first at the size it is about to get, so the columns start as that size has them.
    if (parent) resize(parent->size());
    connect(&nav, &PlazaNavigation::quillPanelOpenChanged, this, &PlazaWorkspace::refreshQuill);
    connect(&nav, &PlazaNavigation::searchOpenChanged, this, &PlazaWorkspace::refreshPalette);
    connect(model, &PlazaWorkspaceModel::shellNoticeChanged, this, &PlazaWorkspace::refreshNotice);
    connect(model, &PlazaWorkspaceModel::newConversationChanged, this, &PlazaWorkspace::refreshSheet);
    connect(&nav, &PlazaNavigation::openRecordChanged, this, &PlazaWorkspace::refreshRecordSheet);
    refreshColumns();
    refreshPage();
    refreshQuill();
    refreshNotice();
    refreshPalette();
    refreshRecordSheet();
    refreshHuddleBar();
}

PlazaWorkspace::~PlazaWorkspace() {
    // Without a workspace nothing folds the sidebar. Quietly: the widgets that would follow it
    // are going with this one.
    if (m_model) {
        const QSignalBlocker quiet(&m_model->navigation());
        m_model->navigation().setSidebarFoldsForRoom(false);
    }
    if (m_sheet) m_sheet->deleteLater();
    if (m_recordSheet) m_recordSheet->deleteLater();
}

void PlazaWorkspace::refreshRecordSheet() {
    if (!m_model || !m_parts.recordSheet) return;
    const std::optional<PlazaOpenRecord> record = m_model->navigation().openRecord();
    const bool same = record && m_recordSheet && m_recordSheetID == record->id;
    if (m_recordSheet && !same) {
        // No record, or another one: this sheet goes; the open record is left as it is.
        QDialog* sheet = m_recordSheet;
        m_recordSheet = nullptr;
        sheet->close();
        sheet->deleteLater();
    }
    if (!record || same) return;
    QDialog* sheet = m_parts.recordSheet(*record, window());
    m_recordSheet = sheet;
    m_recordSheetID = record->id;
    QPointer<PlazaNavigation> nav = &m_model->navigation();
    QPointer<PlazaWorkspace> self(this);
    const QString id = record->id;
    // Dismissing the sheet closes its record (and only its own: a sheet replaced by the
    // sheet of another record leaves that one open).
    connect(sheet, &QDialog::finished, this, [self, nav, sheet, id] {
        if (!self || self->m_recordSheet != sheet) return;
        self->m_recordSheet = nullptr;
        sheet->deleteLater();
        if (nav && nav->openRecord() && nav->openRecord()->id == id) nav->setOpenRecord(std::nullopt);
    });
    sheet->open();
}

void PlazaWorkspace::refreshColumns() {
    if (!m_model) return;
    const std::optional<PlazaNavItem> item = m_model->sectionColumnItem();
    if (item == m_sectionItem && (m_section || !item)) {
        fitColumns();
        return;
    }
    m_sectionItem = item;
    // While the column stays on screen it keeps its state (search text, scroll): another
    // item is shown in the same column.
    if (item && m_section) {
        if (auto* column = qobject_cast<NativeSectionColumn*>(m_section.data())) {
            column->setItem(*item);
            fitColumns();
            return;
        }
    }
    if (m_section) m_section->deleteLater();
    m_section = nullptr;
    if (item && m_parts.sectionColumn) {
        m_section = m_parts.sectionColumn(*item, this);
        m_section->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_row->insertWidget(1, m_section);
    }
    fitColumns();
}

void PlazaWorkspace::fitColumns() {
    if (!m_model) return;
    PlazaNavigation& nav = m_model->navigation();
    // Before the workspace shows, its size is not yet the window's.
    if (!isVisible()) return;
    const bool column = m_section;
    const int panel = m_quill ? std::max(m_quill->width(), m_quill->sizeHint().width()) : 0;
    // The room the page states it needs (the host's page, or the workspace's own).
    const QWidget* page = m_page;
    if (auto* host = qobject_cast<PlazaScreenHost*>(m_host.data()); host && host->isVisible()) page = host->currentPage();
    const int room = PlazaPaneLayout::pageRoom(page);
    // Whether an expanded sidebar leaves the page too little room, whatever the user chose,
    // then how the columns stand with the user's choices.
    nav.setSidebarFoldsForRoom(PlazaPaneLayout::fit(width(), panel, column, false, false, room).sidebarFolded);
    const PlazaPaneLayout::Fit fit =
        PlazaPaneLayout::fit(width(), panel, column, nav.sidebarCollapsed(), nav.sidebarHeldOpen(), room);
    auto* sidebar = qobject_cast<NativePlazaSidebar*>(m_sidebar);
    if (sidebar) sidebar->setListsPages(fit.sectionColumnAside);
    if (!m_section) return;
    if (fit.sectionColumnAside) {
        // The keyboard in the column that steps aside goes to the item whose pages it listed
        // (in the sidebar, which lists them itself while it is open), not to nowhere.
        QWidget* focused = window() ? window()->focusWidget() : nullptr;
        const bool inColumn = focused && m_section->isAncestorOf(focused);
        m_section->setVisible(false);
        if (inColumn && sidebar) sidebar->focusActiveRow();
    } else {
        m_section->setVisible(true);
    }
}

void PlazaWorkspace::refreshPage() {
    if (!m_model) return;
    const PlazaDestination destination = m_model->navigation().destination();
    const bool allowed = m_model->canOpenDestination();
    if (m_parts.screenHost) {
        // The host follows the navigation itself; only the no-access page comes and goes.
        if (!m_host) {
            m_host = m_parts.screenHost(this);
            if (auto* host = qobject_cast<PlazaScreenHost*>(m_host.data()))
                connect(host, &PlazaScreenHost::pageChanged, this, &PlazaWorkspace::fitColumns);
            m_host->setMinimumWidth(0);
            m_host->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
            m_pageRow->insertWidget(0, m_host, 1);
        }
        m_host->setVisible(allowed);
        if (allowed) {
            if (m_page) m_page->deleteLater();
            m_page = nullptr;
            m_pageAllowed = true;
            return;
        }
        if (m_page && !m_pageAllowed && m_pageDestination == destination) return;
        if (m_page) m_page->deleteLater();
        m_pageDestination = destination;
        m_pageAllowed = false;
        auto* page = new Backdrop(this);
        auto* l = new QVBoxLayout(page);
        l->addWidget(new PlazaEmptyState(m_model->noAccessTitle(), QStringLiteral("lock.shield"),
                                         PlazaWorkspaceModel::noAccessMessage(), {}, {}, page));
        page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        m_page = page;
        m_pageRow->insertWidget(0, page, 1);
        return;
    }
    if (m_page && m_pageDestination == destination && m_pageAllowed == allowed) return;
    if (m_page) m_page->deleteLater();
    m_pageDestination = destination;
    m_pageAllowed = allowed;
    QWidget* page;
    if (allowed && m_parts.screen) {
        page = m_parts.screen(destination, this);
    } else if (allowed) {
        page = new Backdrop(this);
    } else {
        page = new Backdrop(this);
        auto* l = new QVBoxLayout(page);
        l->addWidget(new PlazaEmptyState(m_model->noAccessTitle(), QStringLiteral("lock.shield"),
                                         PlazaWorkspaceModel::noAccessMessage(), {}, {}, page));
    }
    page->setMinimumWidth(0);
    page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_page = page;
    m_pageRow->insertWidget(0, page, 1);
    fitColumns();
}

void PlazaWorkspace::refreshQuill() {
    if (!m_model) return;
    const bool open = m_model->navigation().quillPanelOpen();
    if (open == bool(m_quill)) return;
    if (!open) {
        // The keyboard in the closing panel goes to the page beside it, not to nowhere.
        QWidget* focused = window()->focusWidget();
        QWidget* page = pageArea();
        if (focused && m_quill->isAncestorOf(focused) && page) {
            QWidget* target = page;
            for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
                if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                    target = w;
                    break;
                }
            m_quill->hide();
            target->setFocus(Qt::OtherFocusReason);
        }
        m_quill->deleteLater();
        m_quill = nullptr;
        fitColumns();
        return;
    }
    // A new panel (and a new conversation) each time it shows again.
    m_quill = m_parts.quillPanel ? m_parts.quillPanel(this) : new QWidget(this);
    m_pageRow->addWidget(m_quill);
    fitColumns();
}

void PlazaWorkspace::refreshNotice() {
    if (!m_model) return;
    m_notice->setMessage(m_model->shellNotice());
    m_noticeRow->setVisible(!m_model->shellNotice().isEmpty());
}

void PlazaWorkspace::refreshPalette() {
    if (!m_model) return;
    PlazaNavigation& nav = m_model->navigation();
    if (!nav.searchOpen()) {
        if (m_palette) m_palette->cancel();
        if (m_paletteView) m_paletteView->deleteLater();
        if (m_palette) m_palette->deleteLater();
        m_paletteView = nullptr;
        m_palette = nullptr;
        return;
    }
    if (m_palette) return;
    const PlazaAccess access = m_model->access();
    const QList<PlazaPlace> places = m_model->places();
    QList<PlazaPalettePlace> shown;
    for (const PlazaPlace& p : places) shown.append({p.key, p.label, p.group, p.symbol});
    QPointer<PlazaWorkspaceModel> model = m_model;
    QPointer<PlazaNavigation> navigation = &nav;
    PlazaCommandPalette::Services s;
    s.searchPeople = m_parts.searchPeople;
    if (!s.searchPeople) s.searchPeople = [](QString) -> QCoro::Task<PlazaPaletteResults> { co_return PlazaPaletteResults{}; };
    s.close = [navigation] {
        if (navigation) navigation->setSearchOpen(false);
    };
    s.searchConversations = [navigation](const QString& text) {
        if (navigation) navigation->searchConversations(text);
    };
    s.openPerson = [model](const PlazaPaletteMatch& match) {
        if (model) model->openPerson(match);
    };
    s.openPlace = [navigation, places](int index) {
        if (navigation && index >= 0 && index < places.size()) navigation->open(places[index].destination);
    };
    s.signedOut = m_parts.signedOut;
    m_palette = new PlazaCommandPalette(std::move(s), access.has("CRM") || access.has("Clients"), shown, nullptr, this);
    m_paletteView = new PlazaCommandPaletteView(m_palette, this);
    m_paletteView->setGeometry(rect());
    m_paletteView->show();
    m_paletteView->raise();
    m_paletteView->field()->setFocus(Qt::OtherFocusReason);
}

void PlazaWorkspace::refreshSheet() {
    if (!m_model) return;
    const auto mode = m_model->newConversation();
    if (m_sheet) {
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (!mode || !m_parts.newConversationSheet) return;
    auto* dialog = new QDialog(window());
    dialog->setWindowModality(Qt::WindowModal);
    auto* l = new QVBoxLayout(dialog);
    l->setContentsMargins(0, 0, 0, 0);
    QPointer<PlazaWorkspaceModel> model = m_model;
    auto close = [model] {
        if (model) model->setNewConversation(std::nullopt);
    };
    QWidget* sheet = m_parts.newConversationSheet(*mode, close, dialog);
    l->addWidget(sheet);
    // The window takes the sheet's name, for screen readers and the window list.
    if (sheet && !sheet->accessibleName().isEmpty()) {
        dialog->setWindowTitle(sheet->accessibleName());
        dialog->setAccessibleName(sheet->accessibleName());
    }
    connect(dialog, &QDialog::finished, this, close);
    m_sheet = dialog;
    dialog->open();
}

void PlazaWorkspace::refreshHuddleBar() {
    const bool joined = m_parts.huddle && m_parts.huddle->roomID().has_value();
    if (joined == bool(m_huddleBar)) return;
    if (!joined) {
        // The keyboard on the bar goes back to the room the page shows (its message field), or
        // where it was before it came to the bar, not on to the next control of the window.
        // (Leaving disables the bar's buttons first, which pushes the keyboard on: that counts
        // as on the bar while it is still where it was pushed.)
        QWidget* focused = QApplication::focusWidget();
        const bool onBar = (focused && m_huddleBar->isAncestorOf(focused)) || (m_pushedFromBar && focused == m_pushedFromBar);
        m_huddleBar->hide();
        m_huddleBar->deleteLater();
        m_huddleBar = nullptr;
        if (onBar) {
            QWidget* target = nullptr;
            if (QWidget* page = pageArea())
                for (QWidget* w : page->findChildren<QWidget*>())
                    if (w->property(PlazaHuddleEngine::kReturnFocusProperty).toBool() && w->isVisible() && w->isEnabled())
                        target = w;
            if (!target && m_beforeHuddle && m_beforeHuddle->isVisible() && m_beforeHuddle->isEnabled()) target = m_beforeHuddle;
            if (target) target->setFocus(Qt::OtherFocusReason);
        }
        m_beforeHuddle = nullptr;
        m_pushedFromBar = nullptr;
        return;
    }
    if (!m_parts.huddleBar) return;
    m_huddleBar = m_parts.huddleBar(this);
    if (m_huddleBar) m_main->addWidget(m_huddleBar);
}

void PlazaWorkspace::placeInvitation() {
    if (!m_invitation) return;
    const QSize hint = m_invitation->sizeHint().boundedTo(size());
    m_invitation->setGeometry(width() - hint.width() - 16, 16, hint.width(), hint.height());
    m_invitation->raise();
    // The palette, when open, stays above everything.
    if (m_paletteView) m_paletteView->raise();
}

void PlazaWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitColumns();
}

void PlazaWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
    if (m_paletteView) m_paletteView->setGeometry(rect());
    placeInvitation();
}
