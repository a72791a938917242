// The client portal pane's frame: the account list beside the detail column of cards, each
// card in its slot rebuilt from the model, the keyboard kept across rebuilds, the confirmations
// and the sheets' presenter. The cards and sheets are built in files of their own
// (portals_*_card.cpp, portals_*_sheet.cpp).
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "portals/portal_account_rows.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace PlazaPortalsUI;

namespace {

// The line shown when a confirmation's record changed under it.
const QString kChangedWhileOpen =
    QStringLiteral("The portal changed while the confirmation was open, so nothing was sent. Check it and try again.");

}  // namespace

// One place in the detail column whose content is replaced as a whole.
struct PlazaPortalsView::Slot {
    QWidget* holder = nullptr;
    QVBoxLayout* layout = nullptr;
    QPointer<QWidget> content;
};

PlazaPortalsView::PlazaPortalsView(PlazaPortalsModel& model, PlazaUrlOpener* opener, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_model(model), m_opener(opener), m_clipboard(clipboard),
      m_focus(std::make_unique<plaza::ui::FocusKeeper>(this)) {
    auto* outer = vbox(this, 0);
    // The list and the detail keep their minimum widths; a window narrower than both scrolls
    // the pair sideways instead of laying one over the other.
    auto* sideways = plaza::ui::clearScrollArea(this);
    sideways->setFocusPolicy(Qt::NoFocus);
    sideways->setAccessibleName(QStringLiteral("Client portals"));
    sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setFocusPolicy(Qt::NoFocus);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    sideways->setWidget(m_splitter);
    outer->addWidget(sideways);

    // The account list column.
    auto* listColumn = new QWidget;
    m_listColumn = listColumn;
    listColumn->setMinimumWidth(290);
    listColumn->setMaximumWidth(420);
    listColumn->setAutoFillBackground(true);
    plaza::ui::onThemeChange(listColumn, [listColumn] {
        QPalette p = listColumn->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
        listColumn->setPalette(p);
    });
    auto* listLayout = vbox(listColumn, 0);
    auto* searchBar = new QWidget;
    searchBar->setAutoFillBackground(true);
    plaza::ui::onThemeChange(searchBar, [searchBar] {
        QPalette p = searchBar->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::surface.current());
        searchBar->setPalette(p);
    });
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(14, 10, 14, 10);
    searchRow->setSpacing(8);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), 14, PlazaVisualStyle::muted);
    plaza::ui::setAccessibleHidden(glass);
    searchRow->addWidget(glass);
    m_search = lineEdit(QString(), QStringLiteral("Search portals"), QStringLiteral("Search portals"));
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setQuery(t); });
    searchRow->addWidget(m_search, 1);
    auto* reload = iconButton(QStringLiteral("Reload portals"), QStringLiteral("arrow.clockwise"), QStringLiteral("Reload portals"));
    connect(reload, &QPushButton::clicked, this, [this] { PlazaPortalsModel::start(m_model.loadPortals()); });
    searchRow->addWidget(reload);
    listLayout->addWidget(searchBar);
    listLayout->addWidget(divider());
    m_listBanner = wrapping(new PlazaErrorBanner(QString(), [this] { PlazaPortalsModel::start(m_model.loadPortals()); }));
    m_listBanner->hide();
    listLayout->addWidget(m_listBanner);
    m_listStack = new QStackedWidget;
    m_listLoading = new PlazaLoadingState(QStringLiteral("Loading portals…"));
    m_listEmpty = new PlazaEmptyState(QStringLiteral("No client portals yet"), QStringLiteral("rectangle.on.rectangle"),
                                      QStringLiteral("Portals appear here once a client record has one."));
    m_listNoMatch = new PlazaEmptyState(QStringLiteral("No portals match"), QStringLiteral("magnifyingglass"),
                                        QStringLiteral("Try another name or domain."), QStringLiteral("Clear search"), [this] {
                                            m_search->clear();
                                            m_model.setQuery(QString());
                                        });
    m_list = new QListView;
    m_list->setAccessibleName(QStringLiteral("Client portals"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    plaza::ui::styleScrollBars(m_list);
    m_listModel = new PlazaPortalAccountListModel(this);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new PlazaPortalAccountDelegate(m_listModel, m_list));
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Rows that move while the list follows the model are not the user's choice.
        if (m_syncingList) return;
        if (current.isValid() && current.row() < m_listModel->rows().size()) m_model.setSelectedID(m_listModel->at(current.row()).id);
    });
    m_listStack->addWidget(m_listLoading);
    m_listStack->addWidget(new QWidget);
    m_listStack->addWidget(m_listEmpty);
    m_listStack->addWidget(m_listNoMatch);
    m_listStack->addWidget(m_list);
    listLayout->addWidget(m_listStack, 1);
    m_splitter->addWidget(listColumn);

    // The detail column.
    m_detailStack = new QStackedWidget;
    m_detailStack->setMinimumWidth(460);
    m_detailStack->setAutoFillBackground(true);
    plaza::ui::onThemeChange(m_detailStack, [this] {
        QPalette p = m_detailStack->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
        m_detailStack->setPalette(p);
    });
    m_choose = new PlazaEmptyState(QStringLiteral("Choose a portal"), QStringLiteral("rectangle.on.rectangle"),
                                   QStringLiteral("Pick a client to see its data sources, health, people and reports."));
    m_blank = new QWidget;
    m_scroll = plaza::ui::clearScrollArea(nullptr);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(860);
    pageRow->addWidget(column, 1);
    pageRow->addStretch(0);
    m_column = vbox(column, 24);
    const auto addSlot = [this](int spacingAfter = -1) {
        auto slot = std::make_unique<Slot>();
        slot->holder = new QWidget;
        slot->layout = vbox(slot->holder, 0);
        m_column->addWidget(slot->holder);
        slot->holder->hide();
        Q_UNUSED(spacingAfter);
        m_slots.push_back(std::move(slot));
        return m_slots.back().get();
    };
    m_header = addSlot();
    m_notice = addSlot();
    m_actionError = addSlot();
    m_detailError = addSlot();
    m_loading = addSlot();
    m_health = addSlot();
    m_sources = addSlot();
    m_performance = addSlot();
    m_keys = addSlot();
    m_dashboard = addSlot();
    m_alerts = addSlot();
    m_work = addSlot();
    m_notes = addSlot();
    m_reports = addSlot();
    m_people = addSlot();
    m_links = addSlot();
    m_activity = addSlot();
    m_settings = addSlot();
    m_column->addStretch(1);
    m_scroll->setWidget(page);
    m_scroll->setWidgetResizable(true);
    m_detailStack->addWidget(m_blank);
    m_detailStack->addWidget(m_choose);
    m_detailStack->addWidget(m_scroll);
    m_splitter->addWidget(m_detailStack);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({320, 900});

    connect(&m_model, &PlazaPortalsModel::changed, this, &PlazaPortalsView::onChanged);
    onChanged(~0u);
}

PlazaPortalsView::~PlazaPortalsView() {
    if (m_sheet) m_sheet->disconnect(this);
}

namespace {
constexpr int kListMinimum = 290;
constexpr int kListMaximum = 420;
constexpr int kDetailMinimum = 460;
}  // namespace

void PlazaPortalsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void PlazaPortalsView::arrange() {
    const bool stacked = width() < kListMinimum + kDetailMinimum + m_splitter->handleWidth();
    if (stacked == m_stacked) return;
    m_stacked = stacked;
    if (stacked) {
        // The list above, a few rows high; the detail below, at the full width.
        m_splitter->setOrientation(Qt::Vertical);
        m_listColumn->setMinimumWidth(0);
        m_listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_listColumn->setMinimumHeight(120);
        m_detailStack->setMinimumWidth(0);
        m_splitter->setSizes({170, std::max(200, height() - 170)});
    } else {
        m_splitter->setOrientation(Qt::Horizontal);
        m_listColumn->setMinimumHeight(0);
        m_listColumn->setMinimumWidth(kListMinimum);
        m_listColumn->setMaximumWidth(kListMaximum);
        m_detailStack->setMinimumWidth(kDetailMinimum);
        m_splitter->setSizes({320, 900});
    }
    if (const int row = m_list->currentIndex().row(); row >= 0) m_list->scrollTo(m_list->currentIndex());
}

void PlazaPortalsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    PlazaPortalsModel::start(m_model.loadPortals());
}

// Tab reads the pane from left to right and top to bottom: the list column, then each card in
// its place, though cards are rebuilt after the ones below them were made.
bool PlazaPortalsView::focusNextPrevChild(bool next) {
    QList<QWidget*> roots = {m_listColumn};
    for (const auto& slot : m_slots) roots.append(slot->holder);
    if (plaza::ui::moveFocusInReadingOrder(this, roots, next)) return true;
    return QWidget::focusNextPrevChild(next);
}

void PlazaPortalsView::replace(Slot& slot, QWidget* content) {
    // Keep the keyboard focus on the control of the same name in the new content, with its
    // caret and selection where it is a text field. The focus is let go first, so that Qt does
    // not hand it to a control elsewhere meanwhile (the move back would read as the user's).
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && slot.content && slot.content->isAncestorOf(focused);
    QString focusName;
    int caret = -1;
    int anchor = -1;
    if (hadFocus) {
        focusName = focused->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focused)) {
            caret = line->cursorPosition();
            anchor = line->hasSelectedText() ? (line->selectionStart() == caret ? line->selectionEnd() : line->selectionStart()) : caret;
        }
        focused->clearFocus();
    }
    if (slot.content) {
        slot.content->hide();
        slot.content->deleteLater();
    }
    slot.content = content;
    if (content) {
        // A pill is never shortened to "K…": its row wraps instead.
        for (auto* pill : content->findChildren<PlazaStatusPill*>()) pill->setMinimumWidth(pill->sizeHint().width());
        slot.layout->addWidget(content);
        content->show();
    }
    slot.holder->setVisible(content != nullptr);
    if (!hadFocus) return;
    QWidget* again = content && !focusName.isEmpty() ? content->findChild<QWidget*>(focusName) : nullptr;
    if (again && (!again->isEnabled() || !again->isVisibleTo(this))) again = nullptr;
    if (!again && content) {
        // The control went with the rebuild (an acknowledged alert): the card keeps the keyboard.
        const auto usable = [this](QWidget* w) { return w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus); };
        for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
            if (!again && usable(b)) again = b;
        for (QWidget* w : content->findChildren<QWidget*>())
            if (!again && usable(w)) again = w;
    }
    if (!again) {
        focusNextPrevChild(true);
        return;
    }
    again->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(again); line && caret >= 0) {
        line->setCursorPosition(std::min<int>(anchor, int(line->text().size())));
        line->cursorForward(true, std::min<int>(caret, int(line->text().size())) - line->cursorPosition());
    }
}

void PlazaPortalsView::gate(QWidget* control, std::function<bool()> rule) {
    m_enablers.emplace_back(control, std::move(rule));
    control->setEnabled(m_enablers.back().second());
}

void PlazaPortalsView::gateBusy(QWidget* control) {
    gate(control, [this] { return !m_model.state().busy; });
}

void PlazaPortalsView::refreshEnablers() {
    std::erase_if(m_enablers, [](const auto& e) { return e.first.isNull(); });
    for (auto& [control, rule] : m_enablers) control->setEnabled(rule());
}

void PlazaPortalsView::onChanged(unsigned parts) {
    using P = PlazaPortalsModel;
    const bool busy = m_model.state().busy;
    const bool ended = m_wasBusy && !busy;
    // The keyboard stays where the user worked: held before the write disables its button.
    if (busy && !m_wasBusy) {
        m_focus->hold();
        m_focusSlot = nullptr;
        if (QWidget* f = QApplication::focusWidget())
            for (const auto& slot : m_slots)
                if (slot->holder->isAncestorOf(f)) m_focusSlot = slot->holder;
    }
    m_wasBusy = busy;
    if (parts & (P::List | P::Selection)) syncList();
    syncDetail(parts);
    if (parts & (P::Sheets | P::Selection | P::List)) showSheets();
    refreshEnablers();
    if (parts & (P::Selection | P::Detail | P::List | P::Form | P::Note | P::Sheets)) checkConfirmation();
    if (ended)
        QTimer::singleShot(0, this, [this] {
            if (m_model.state().busy) return;
            // When the pressed control is gone (an acknowledged alert), the keyboard stays in
            // its card, on its next button (the next alert's "Acknowledge").
            QWidget* fallback = nullptr;
            if (m_focusSlot) {
                const auto usable = [](QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); };
                for (QAbstractButton* b : m_focusSlot->findChildren<QAbstractButton*>())
                    if (!fallback && usable(b)) fallback = b;
                for (QWidget* w : m_focusSlot->findChildren<QWidget*>())
                    if (!fallback && usable(w)) fallback = w;
            }
            m_focus->restore(fallback);
        });
}

void PlazaPortalsView::syncList() {
    const auto& s = m_model.state();
    m_listBanner->setMessage(s.listError);
    m_listBanner->setVisible(!s.listError.isEmpty());
    if (m_search->text() != s.query) m_search->setText(s.query);
    const QList<PlazaPortalAccount> rows = m_model.accounts();
    m_syncingList = true;
    m_listModel->setRows(rows);
    if (!s.portals) m_listStack->setCurrentIndex(s.listError.isEmpty() ? 0 : 1);
    else if (s.portals->accounts.isEmpty()) m_listStack->setCurrentWidget(m_listEmpty);
    else if (rows.isEmpty()) m_listStack->setCurrentWidget(m_listNoMatch);
    else m_listStack->setCurrentWidget(m_list);
    const int row = s.selectedID ? m_listModel->indexOf(*s.selectedID) : -1;
    if (row >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_listModel->index(row), QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(m_listModel->index(row));
    } else {
        // A selected portal that the search hides stays selected; no row shows it.
        m_list->selectionModel()->clear();
    }
    m_syncingList = false;
    m_list->viewport()->update();
}

void PlazaPortalsView::syncDetail(unsigned parts) {
    using P = PlazaPortalsModel;
    const auto& s = m_model.state();
    const auto account = m_model.selectedAccount();
    if (!account) {
        m_detailStack->setCurrentWidget(s.portals && !s.portals->accounts.isEmpty() ? m_choose : m_blank);
        return;
    }
    m_detailStack->setCurrentWidget(m_scroll);
    if (parts & (P::List | P::Selection | P::Detail | P::Access)) replace(*m_header, buildHeader());
    // The check button follows any write in place ("Checking…"): cards are not rebuilt for a
    // busy flag, so the keyboard is not moved about while a write runs.
    if (auto* check = m_header->content ? m_header->content->findChild<QAbstractButton*>(QStringLiteral("check-sources")) : nullptr) {
        const QString title = s.busy ? QStringLiteral("Checking…") : QStringLiteral("Check sources now");
        if (check->text() != title) {
            check->setText(title);
            check->setAccessibleName(title);
        }
    }
    if (parts & P::Action) {
        if (s.notice.isEmpty()) {
            replace(*m_notice, nullptr);
        } else {
            QVBoxLayout* l;
            auto* c = card(l, 0, 12);
            auto* row = hbox(8);
            auto* mark = new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 16, PlazaVisualStyle::good);
            plaza::ui::setAccessibleHidden(mark);
            row->addWidget(mark);
            row->addWidget(text(s.notice), 1);
            auto* dismiss = button(QStringLiteral("Dismiss"), Style::Variant::ghost);
            connect(dismiss, &QPushButton::clicked, this, [this] { m_model.dismissNotice(); });
            row->addWidget(dismiss);
            l->addLayout(row);
            replace(*m_notice, c);
        }
        replace(*m_actionError, s.actionError.isEmpty() ? nullptr : wrapping(new PlazaErrorBanner(s.actionError)));
        if (m_slots.size() && m_actionError->content) m_actionError->content->setContentsMargins(-24, 0, -24, 0);
    }
    if (parts & (P::Detail | P::Selection)) {
        if (s.detailError.isEmpty()) {
            replace(*m_detailError, nullptr);
        } else {
            const QString id = account->id;
            auto* banner = wrapping(new PlazaErrorBanner(s.detailError, [this, id] { PlazaPortalsModel::start(m_model.loadDetail(id)); }));
            banner->setContentsMargins(-24, 0, -24, 0);
            replace(*m_detailError, banner);
        }
        if (!m_model.detailIsShown() && s.detailError.isEmpty()) {
            auto* loading = new PlazaLoadingState(QStringLiteral("Loading ") + account->name + QStringLiteral("…"));
            loading->setMinimumHeight(260);
            replace(*m_loading, loading);
        } else {
            replace(*m_loading, nullptr);
        }
    }
    const bool shown = m_model.detailIsShown();
    if (!shown) {
        for (Slot* slot : {m_health, m_sources, m_performance, m_keys, m_dashboard, m_alerts, m_work, m_notes, m_reports,
                           m_people, m_links, m_activity, m_settings})
            replace(*slot, nullptr);
        m_settingsBuiltFor = false;
        return;
    }
    const unsigned detailParts = P::Detail | P::Selection | P::Access | P::List;
    if (parts & detailParts) {
        replace(*m_health, buildHealth());
        replace(*m_sources, buildSources());
        replace(*m_keys, buildKeys());
        replace(*m_alerts, buildAlerts());
        replace(*m_activity, buildActivity());
    }
    // The cards with a banner for an unclear write are drawn anew when that hold comes or goes.
    const unsigned holds = (m_model.workUncertain() ? 1u : 0u) | (m_model.reportUncertain() ? 2u : 0u) |
                           (m_model.inviteUncertain() ? 4u : 0u);
    const unsigned heldChanged = holds ^ m_holdsShown;
    m_holdsShown = holds;
    if (parts & detailParts || heldChanged & 1u) replace(*m_work, buildWork());
    if (parts & detailParts || heldChanged & 2u) replace(*m_reports, buildReports());
    if (parts & (detailParts | P::Sheets) || heldChanged & 4u) replace(*m_people, buildPeople());
    if (parts & (detailParts | P::Performance)) replace(*m_performance, buildPerformance());
    if (parts & (P::Dashboard | P::Selection) || !m_dashboard->content) replace(*m_dashboard, buildDashboard());
    if (parts & (P::Profile | P::Selection) || !m_links->content) replace(*m_links, buildAccountLinks());
    // The note editor is made once per portal shown and then updated in place: a reload never
    // moves its caret or drops what is typed in it.
    const bool editorWanted = m_model.isWritable();
    if (!m_notes->content || editorWanted != !m_noteEditor.isNull() || (parts & P::Selection)) {
        replace(*m_notes, buildNotesList());
    } else if (parts & detailParts) {
        if (auto* rows = qobject_cast<QWidget*>(m_notesRows.data())) {
            auto* surface = rows->parentWidget();
            auto* fresh = buildNoteRows();
            surface->layout()->replaceWidget(rows, fresh);
            rows->hide();
            rows->deleteLater();
            m_notesRows = fresh;
        }
    }
    if (parts & (P::Note | P::Detail)) syncNoteEditor();
    refreshNoteEditor();
    if (parts & (detailParts | P::Form) || !m_settingsBuiltFor) {
        replace(*m_settings, m_model.isWritable() ? buildSettings() : nullptr);
        m_settingsBuiltFor = true;
    }
}

// Sheets and dialogs -------------------------------------------------------------------------------

void PlazaPortalsView::confirm(const PlazaConfirmation& confirmation, std::function<bool()> stillNamed,
                               std::function<void()> onConfirm, std::function<void()> onCancel) {
    if (m_confirm) m_confirm->reject();
    // Over an open sheet (the report's share), or over the pane; it goes with its owner.
    QWidget* host = m_sheet ? static_cast<QWidget*>(m_sheet.data()) : this;
    m_confirmStillNamed = stillNamed;
    m_confirm = PlazaDialog::confirm(
        host, confirmation,
        [this, stillNamed, onConfirm] {
            m_confirmStillNamed = {};
            // The record it names may have changed between the press and now.
            if (stillNamed && !stillNamed()) {
                m_model.refuse(kChangedWhileOpen);
                return;
            }
            if (onConfirm) onConfirm();
        },
        [this, onCancel] {
            m_confirmStillNamed = {};
            if (onCancel) onCancel();
        });
}

QDialog* PlazaPortalsView::openSheet() const { return m_sheet; }

PlazaDialog* PlazaPortalsView::openConfirmation() const { return qobject_cast<PlazaDialog*>(m_confirm.data()); }

void PlazaPortalsView::checkConfirmation() {
    if (!m_confirm || !m_confirmStillNamed || m_confirmStillNamed()) return;
    // A reload replaced what the open confirmation names: it closes and nothing is sent.
    m_confirmStillNamed = {};
    m_confirm->reject();
    m_model.refuse(kChangedWhileOpen);
}

void PlazaPortalsView::openLink(const QUrl& url) {
    const bool opened = m_opener ? m_opener->open(url) : QDesktopServices::openUrl(url);
    m_linkProblem = opened ? QString() : QStringLiteral("No application on this computer opens ") + url.scheme() + QStringLiteral(" links.");
    if (!opened) {
        replace(*m_header, buildHeader());
        QTimer::singleShot(6000, this, [this] {
            m_linkProblem.clear();
            if (m_model.selectedAccount()) replace(*m_header, buildHeader());
        });
    }
}

void PlazaPortalsView::copy(const QString& value) {
    if (m_clipboard) m_clipboard->setText(value);
    else QApplication::clipboard()->setText(value);
}

void PlazaPortalsView::showSheets() {
    const auto& s = m_model.state();
    const QString shown = s.selectedID.value_or(QString());
    // A sheet shows only over the portal it belongs to.
    if (m_sheet && m_sheetAccount != shown) {
        // Its portal is no longer shown (a reload chose another): the sheet closes. A work entry
        // or an invite keeps what was typed; an issued key waits for its portal.
        const QString kind = m_sheetKind;
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
        m_sheet = nullptr;
        m_sheetKind.clear();
        if (kind == QLatin1String("work")) m_model.closeWorkSheet();
        else if (kind == QLatin1String("invite")) m_model.closeInviteSheet();
        else if (kind == QLatin1String("report")) m_model.closeReport();
    }
    QString want;
    if (s.revealedKey && s.revealedKey->account == shown) want = QStringLiteral("key:") + s.revealedKey->id;
    else if (s.openReport && (s.reportAccount.isEmpty() || s.reportAccount == shown)) want = QStringLiteral("report");
    else if (s.showingWork) want = QStringLiteral("work");
    else if (s.showingInvite && (s.inviteAccount.isEmpty() || s.inviteAccount == shown)) want = QStringLiteral("invite");
    // An open report or invite sheet redraws itself; a new key opens a new sheet.
    if (want == m_sheetKind) return;
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_sheetKind = want;
    m_sheetAccount = shown;
    if (want.isEmpty()) return;
    if (want.startsWith(QLatin1String("key:"))) openKeySheet();
    else if (want == QLatin1String("report")) openReportSheet();
    else if (want == QLatin1String("work")) openWorkSheet();
    else openInviteSheet();
}
