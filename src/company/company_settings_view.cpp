/*
 * Builds the company settings page once (tab strip, header, banners and a stack of four pages) and
 * then redraws it from PlazaCompanySettingsModel, which holds the records, selections and edits on
 * show. Clicks and typing call the model; its `changed` signal leads to sync(), which picks the
 * page, fills it and puts the keyboard focus back. The build functions create and connect the
 * widgets, the sync functions set their values, and a team member's detail is rebuilt when its
 * layout changes. Writes that ask first go through confirm(), with the open dialog kept in
 * m_dialog. The first load waits until the page is first shown.
 */
#include "company/company_settings_view.h"

#include "company/company_widgets.h"
#include "design/grid_layout.h"
#include "company/sop_browser.h"
#include "design/components.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "screenkit/keyed_list_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStackedWidget>

namespace {

using Model = PlazaCompanySettingsModel;

// Labels wrap by default, so a long line grows downwards in a narrow page. Callers pass `wrap` as
// false where the label shares a row with other controls and should keep its one line.
PlazaLabel* text(const QString& t, const QFont& font = PlazaTokens::Typeface::body(),
                 const PlazaColor& color = PlazaTokens::foreground, bool wrap = true) {
    auto* l = new PlazaLabel(t, font, color);
    l->setWordWrap(wrap);
    return l;
}

// The fixed width of 64 makes the fields of "Name", "Email" and "Role" start at the same x,
// although each row is a layout of its own.
PlazaLabel* formLabel(const QString& t) {
    auto* l = text(t, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, false);
    l->setFixedWidth(64);
    return l;
}

PlazaLabel* caption(const QString& t) { return text(t, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground); }

// Returns the widget and hands its layout back through `layout`. The widget has no parent yet: the
// caller must put it in a layout, stack or scroll area, which then owns it.
QWidget* vbox(QVBoxLayout*& layout, int spacing, QMargins margins = {}) {
    auto* w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return w;
}

// Wraps `content` in a frameless scroll area that takes ownership of it. The content is resized
// with the viewport, so wrapping labels reflow. The area itself takes no focus, which keeps the
// Tab key on the controls inside it.
QScrollArea* scroller(QWidget* content) {
    auto* s = new QScrollArea;
    s->setFocusPolicy(Qt::NoFocus);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setWidget(content);
    s->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the content's background filling on. Set earlier, it
    // would be undone and the content would paint over the page's background.
    content->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(s);
    return s;
}

// Hands the card's layout back through `layout`, as vbox() does. The layout's own margins are
// zero, so the 16 given to setPadding() is not added to a second inset.
PlazaCardSurface* card(QVBoxLayout*& layout, int spacing) {
    auto* c = new PlazaCardSurface(14);
    c->setPadding(16);
    layout = new QVBoxLayout(c);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return c;
}

// The callback reads fieldStyleSheet() each time it runs instead of keeping a string from build
// time, so a field that outlives a theme change gets the new colours.
void styleField(QWidget* field) {
    plaza::ui::onThemeChange(field, [field] { field->setStyleSheet(plaza::ui::fieldStyleSheet()); });
}

// A toggle's text: "&" stays a character.
QString checkText(const QString& t) { return plaza::ui::literalText(t); }

// A team list row: the name, then the owner's crown and a switched-off person's "Off" pill, and
// the e-mail under it; the selected row, the pointer's row and the focus ring.
class MemberRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints from the outside in: background, focus ring, then the name line with its badges, then
    // the e-mail line. The vertical distances used here are added up again in sizeHint(), so a
    // change to one needs the same change in the other.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Two insets follow each other: 4 and 1 for the coloured box, then 10 and 4 for the text.
        // An item of 260 by 44 gives a box of 252 by 42 and a text area of 232 by 34.
        const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
        // A row can be selected and under the pointer at once; the selected colour then wins.
        const bool selected = option.state & QStyle::State_Selected;
        if (selected || (option.state & QStyle::State_MouseOver))
            plaza::ui::paintRoundedBox(p, row, 8, (selected ? PlazaTokens::selectedRow : PlazaTokens::muted).current(), QColor(), 0);
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, row.adjusted(1, 1, -1, -1), 8);
        const QRectF inner = row.adjusted(10, 4, -10, -4);
        const QFont nameFont = PlazaTokens::Typeface::bodyStrong();
        const QFont small = PlazaTokens::Typeface::small();
        const qreal line = QFontMetricsF(nameFont).height();
        const QRectF first(inner.left(), inner.top(), inner.width(), line + 2);
        // What follows the name: the crown, the pill.
        const bool owner = !index.data(PlazaKeyedListModel::SymbolRole).toString().isEmpty();
        // Both badges come from the row's roles: a non-empty symbol means the owner, whatever its
        // name, since the icon drawn is fixed below, and the trailing text is the pill's own
        // wording. An empty string leaves the badge out.
        const QString off = index.data(PlazaKeyedListModel::TrailingRole).toString();
        const QFont& badge = PlazaTokens::Typeface::badge();
        // The 16 is 8 of padding on each side of the text. An absent pill has width 0, so nothing
        // is reserved for it.
        const qreal pillWidth = off.isEmpty() ? 0 : QFontMetricsF(badge).horizontalAdvance(off) + 16;
        // Room kept for the badges, each with the gap of 6 before it. For a crown and a pill whose
        // text is 20 wide: 14 + 6 = 20, pill 20 + 16 = 36, plus 6, in all 62. In a text area of
        // 232 the name is then shortened to fit 170.
        const qreal tail = (owner ? 14 + 6 : 0) + (off.isEmpty() ? 0 : pillWidth + 6);
        const QString name = QFontMetricsF(nameFont).elidedText(index.data().toString(), Qt::ElideRight,
                                                                std::max<qreal>(0, first.width() - tail));
        p->setFont(nameFont);
        p->setPen(PlazaTokens::foreground.current());
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, name);
        // Measured on the shortened name, not the full one, so the badges stand directly after the
        // last letter or the "…" and stay within the room reserved above.
        qreal x = first.left() + QFontMetricsF(nameFont).horizontalAdvance(name) + 6;
        if (owner) {
            PlazaIcons::paint(p, QRectF(x, first.center().y() - 7, 14, 14), QStringLiteral("crown.fill"), PlazaTokens::warning.current());
            x += 14 + 6;
        }
        if (!off.isEmpty()) {
            const QRectF pill(x, first.center().y() - 9, pillWidth, 18);
            const PlazaTone tone = plaza::tone::fromPill(PlazaPillTone::neutral);
            plaza::ui::paintRoundedBox(p, pill, 9, plaza::tone::background(tone).current(), QColor(), 0);
            p->setFont(badge);
            p->setPen(plaza::tone::foreground(tone).current());
            p->drawText(pill, Qt::AlignCenter, off);
        }
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        const QRectF second(inner.left(), first.bottom() + 4, inner.width(), QFontMetricsF(small).height() + 2);
        p->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(small).elidedText(index.data(PlazaKeyedListModel::SubtitleRole).toString(), Qt::ElideRight,
                                                    second.width()));
        p->restore();
    }

    // The height is the same for every row, because it depends on the two fonts and not on the
    // row's data. The list relies on this when it asks for uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The sum mirrors paint(): name height + 2, the gap of 4, e-mail height + 2, then 8 and 2
        // for the inner and outer insets. Fonts of 17 and 14 give 31 + 18 = 49, while 14 and 11
        // give 43, which is raised to 44 below.
        const int h = QFontMetrics(PlazaTokens::Typeface::bodyStrong()).height() + 2 + 4 +
                      QFontMetrics(PlazaTokens::Typeface::small()).height() + 2 + 8 + 2;
        // The view may ask before it has a width; 260 stands in until then.
        return {option.rect.width() > 0 ? option.rect.width() : 260, std::max(44, h)};
    }
};

// Ownership is tested apart from the role, so an owner gets the info tone even when the role text
// is not "admin".
PlazaPillTone roleTone(const PlazaTeamMember& m) {
    return m.owner || m.role == QLatin1String("admin") ? PlazaPillTone::info : PlazaPillTone::neutral;
}

}  // namespace

// Pointers into the "My account" page. The widgets belong to their Qt parents, so this struct
// frees none of them. Page 0 of `stack` is the waiting state and page 1 the form, an order that
// syncAccount() depends on.
struct NativeCompanySettingsView::Account {
    QStackedWidget* stack;
    PlazaPendingState* pending;
    QLineEdit* name;
    PlazaButton* save;
    PlazaLabel* email;
    PlazaStatusPill* role;
    PlazaLabel* areas;
    PlazaLabel* sessions;
    PlazaButton* signOut;
};

// Widgets of the "Team & access" page plus a record of what its detail pane was last built from.
// syncTeam() compares that record with the model to choose between a rebuild and an update in
// place.
struct NativeCompanySettingsView::Team {
    QStackedWidget* stack;
    PlazaPendingState* pending;
    PlazaLabel* count;
    PlazaButton* add;
    QLineEdit* search;
    // Held by value, unlike the widgets: the list view points at this object, so it must keep its
    // address and stay alive while the view uses it.
    PlazaRecordListModel<PlazaTeamMember> members;
    QListView* list;
    QStackedWidget* listStack;
    QVBoxLayout* listEmpty;
    QVBoxLayout* detail;
    // What the detail shows (rebuilt when the member or the team record changes).
    std::optional<PlazaTeamMember> shownMember;
    std::optional<PlazaTeamOverview> shownTeam;
    // Set by the first rebuild. An empty `shownMember` alone cannot tell "nothing built yet" from
    // "built for no selection".
    bool shownOnce = false;
    // The controls from here down exist only for some members. rebuildDetail() resets them when it
    // clears the pane, and syncDetail() tests the pointers for null, so neither touches a control
    // of an earlier member.
    PlazaButton* edit = nullptr;
    PlazaCompanySectionHeader* accessHeader = nullptr;
    QList<PlazaCompanyCheckBox*> toggles;
    PlazaButton* saveAccess = nullptr;
    PlazaStatusPill* unsaved = nullptr;
};

// Widgets of the "Connections" page, again owned by their Qt parents. Mail and Calendar each have
// a symbol, a label and a button, filled by the same code in syncConnections().
struct NativeCompanySettingsView::Connections {
    QStackedWidget* stack;
    PlazaPendingState* pending;
    PlazaLabel* account;
    PlazaStatusPill* pill;
    QWidget* notConfigured;
    PlazaLabel* mail;
    PlazaSymbolView* mailSymbol;
    PlazaButton* mailButton;
    PlazaLabel* calendar;
    PlazaSymbolView* calendarSymbol;
    PlazaButton* calendarButton;
    PlazaLabel* lastSync;
    PlazaButton* disconnect;
};

// The model is made first, as a child of this widget, because the page builders below connect to
// it.
NativeCompanySettingsView::NativeCompanySettingsView(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut,
                                                     QWidget* parent)
    : QWidget(parent), m_model(new PlazaCompanySettingsModel(api, auth, std::move(signedOut), this)) {
    setAccessibleName(QStringLiteral("Company settings"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Tab strip.
    // The tabs wrap onto a second line in a narrow page rather than running past its edge.
    auto* strip = new PlazaTokenBackground(PlazaTokens::background, true);
    m_tabRow = new PlazaWrapLayout(strip, PlazaWrapLayout::Fill::centred, 7);
    m_tabRow->setContentsMargins(24, 10, 24, 10);
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The strip's height depends on its width: a second line of tabs makes it taller. The flag
    // tells the parent layout to ask for a height that fits the width it gives.
    wraps.setHeightForWidth(true);
    strip->setSizePolicy(wraps);
    root->addWidget(strip);

    // Header.
    auto* header = new PlazaTokenBackground(PlazaTokens::card, true);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 14, 24, 14);
    headerRow->setSpacing(10);
    m_title = new PlazaLabel(QString(), PlazaTokens::Typeface::system(22, QFont::Bold));
    m_title->setHeading(true);
    headerRow->addWidget(m_title);
    headerRow->addStretch();
    m_working = new PlazaInlineProgress(QStringLiteral("Working…"));
    headerRow->addWidget(m_working);
    m_refresh = new PlazaButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                                PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon});
    // Refresh and the banner's retry both call load(), which reads what the current content tab
    // needs, not all the records.
    connect(m_refresh, &QPushButton::clicked, m_model, &Model::load);
    headerRow->addWidget(m_refresh);
    root->addWidget(header);

    m_error = new PlazaErrorBanner(QString(), [this] { m_model->load(); });
    root->addWidget(m_error);
    m_notice = new PlazaNoticeBanner(QString(), QStringLiteral("checkmark.circle.fill"), PlazaPillTone::good);
    root->addWidget(m_notice);
    // Writes whose answer was lost: what to check before trying them again.
    m_held = new PlazaNoticeBanner(QString(), QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn);
    root->addWidget(m_held);

    auto* canvas = new PlazaTokenBackground(PlazaTokens::background);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    canvasLayout->addWidget(m_stack);
    root->addWidget(canvas, 1);

    // The order fixes the stack's indices: 0 account, 1 team, 2 connections, 3 SOPs. sync()
    // selects pages by these numbers, so a page inserted here needs its number changed there.
    m_stack->addWidget(buildAccount());
    m_stack->addWidget(buildTeam());
    m_stack->addWidget(buildConnections());
    m_sops = new PlazaSOPBrowser(PlazaSOPBrowser::Variant::settings, PlazaSOPCatalog::catalog());
    connect(m_sops, &PlazaSOPBrowser::searchEdited, m_model, &Model::setSearch);
    connect(m_sops, &PlazaSOPBrowser::selectionEdited, this, [this](const QString& id) { m_model->selectSOP(id); });
    m_stack->addWidget(m_sops);

    // A change of the tabs the session may open rebuilds the strip; any other change of the model
    // redraws values through sync().
    connect(m_model, &Model::tabsChanged, this, &NativeCompanySettingsView::rebuildTabs);
    connect(m_model, &Model::changed, this, &NativeCompanySettingsView::sync);
    // Draws the first state by hand, since the model has signalled nothing yet. The tabs come
    // first because sync() marks the selected one and puts the tab buttons at the head of the
    // keyboard order.
    rebuildTabs();
    sync();
}

NativeCompanySettingsView::~NativeCompanySettingsView() {
    // A confirmation or sheet left open acts on this screen: it goes with it.
    if (m_dialog) {
        // The two member sheets are children of window(), not of this widget, so Qt's clean-up of
        // children would leave them open. Hiding takes effect at once, and deleteLater() leaves
        // the deletion to the event loop, in case the dialog's own handler led here.
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

void NativeCompanySettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it appears again. The flag keeps the records and any
    // banner from the first visit, so coming back to the page does not start another read.
    if (m_loaded) return;
    m_loaded = true;
    m_model->load();
}

QList<PlazaIconTab*> NativeCompanySettingsView::tabButtons() const { return m_tabs; }

// Replaces the buttons only when the list of tabs differs from the one shown. Rebuilding on each
// signal would destroy the button that holds the focus. The selection is marked in either case.
void NativeCompanySettingsView::rebuildTabs() {
    const QStringList tabs = m_model->visibleTabs();
    if (tabs != m_shownTabs) {
        m_shownTabs = tabs;
        PlazaCompanyUi::clear(m_tabRow);
        m_tabs.clear();
        static const QHash<QString, QString> symbols{{Model::myAccountTab, QStringLiteral("person.crop.circle")},
                                                     {Model::teamTab, QStringLiteral("person.2.shield.checkmark")},
                                                     {Model::connectionsTab, QStringLiteral("link")},
                                                     {Model::sopsTab, QStringLiteral("book.closed")}};
        for (const QString& t : tabs) {
            auto* tab = new PlazaIconTab(t, symbols.value(t), t == m_model->tab());
            tab->setObjectName(t);
            // Captures the title, which is also the model's name for the tab. A renamed tab
            // constant therefore changes the label, the object name and the selection together.
            connect(tab, &QAbstractButton::clicked, m_model, [this, t] { m_model->setTab(t); });
            m_tabRow->addWidget(tab);
            m_tabs << tab;
        }
    }
    selectTabButtons();
}

// Matches buttons to the model's tab by title. If no button bears that title, `chosen` stays null
// and the focus is left where it is.
void NativeCompanySettingsView::selectTabButtons() {
    PlazaIconTab* chosen = nullptr;
    bool focusOnTabs = false;
    for (PlazaIconTab* tab : m_tabs) {
        tab->setSelected(tab->title() == m_model->tab());
        if (tab->isSelected()) chosen = tab;
        // Gathered over the whole loop because the button with the focus may come before or after
        // the chosen one. With the focus on "Team & access" and "SOPs" chosen by other means, the
        // focus moves to "SOPs"; with the focus in the page, nothing moves.
        focusOnTabs |= tab->hasFocus();
    }
    // A tab that lost the choice keeps no focus frame: the keyboard moves with the choice.
    if (focusOnTabs && chosen && !chosen->hasFocus()) chosen->setFocus(Qt::OtherFocusReason);
}

// Redraws everything from the model and may run at any time, also several times for one action. It
// sets values without reporting them back as edits: the text fields listen to textEdited, which
// setText() does not send, and the toggles and the list selection are blocked while they are set.
// The focus comes last, when visibility, enabled states and keyboard order are settled.
void NativeCompanySettingsView::sync() {
    const Model& m = *m_model;
    m_title->setText(m.tab());
    m_working->setVisible(m.busy());
    m_refresh->setEnabled(!m.busy());
    m_refresh->setToolTip(QStringLiteral("Refresh ") + m.tab());
    m_refresh->setAccessibleName(QStringLiteral("Refresh ") + m.tab());
    m_error->setVisible(!m.error().isEmpty());
    m_error->setMessage(m.error());
    m_notice->setVisible(!m.notice().isEmpty());
    m_notice->setMessage(m.notice());
    // The page follows contentTab(), which falls back to "My account" when the session may not
    // open the selected tab. A lost permission therefore takes the page's content away without a
    // click.
    const QString content = m.contentTab();
    selectTabButtons();
    const QStringList held = m.heldNotices();
    m_held->setVisible(!held.isEmpty());
    m_held->setMessage(held.join(QLatin1Char('\n')));
    // Only the page on show is brought up to date. The others catch up when they are selected,
    // because that also ends in sync().
    if (content == Model::teamTab) {
        m_stack->setCurrentIndex(1);
        syncTeam();
    } else if (content == Model::connectionsTab) {
        m_stack->setCurrentIndex(2);
        syncConnections();
    } else if (content == Model::sopsTab) {
        m_stack->setCurrentIndex(3);
        m_sops->setSearch(m.search());
        m_sops->setSelectedID(m.selectedSOPID());
    } else {
        m_stack->setCurrentIndex(0);
        syncAccount();
    }
    // A confirmation names one person: it closes when another is shown or they left the list.
    if (m_dialog && m_dialog->isVisible() && !m_confirmingFor.isEmpty()) {
        // m_confirmingFor is set for the two confirmations about a listed member, new access and
        // an edited account, and is empty for the others. If the dialog asks about member "a1" and
        // a reload drops "a1" from the team, the selected member is empty or another one, and the
        // dialog is rejected instead of acting on a person no longer on show.
        const std::optional<PlazaTeamMember> shown = m.selectedMember();
        if (!shown || shown->id != m_confirmingFor || m.contentTab() != Model::teamTab) m_dialog->reject();
    }
    // Forgets the member once the dialog is gone. A leftover id would let this check close a later
    // dialog that has nothing to do with that member.
    if (!m_dialog || !m_dialog->isVisible()) m_confirmingFor.clear();
    // Tabs, the header's button, then the page, whatever was rebuilt.
    QList<QWidget*> heads(m_tabs.cbegin(), m_tabs.cend());
    heads << m_refresh;
    for (QWidget* banner : {static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_notice)})
        heads << banner->findChildren<QWidget*>();
    // Redone on each pass because rebuilt tabs and a rebuilt detail are new widgets, which Qt
    // appends to the end of the focus chain. returnFocus() also walks this chain to find the
    // page's first control.
    PlazaCompanyUi::chainInOrder(heads, m_stack->currentWidget());
    returnFocus();
}

// ---- My account ----------------------------------------------------------------------------

QWidget* NativeCompanySettingsView::buildAccount() {
    // Builds the page with its connections but without values; syncAccount() fills it. The
    // returned stack has no parent until the constructor adds it to m_stack.
    auto* a = new Account;
    m_account.reset(a);
    a->stack = new QStackedWidget;
    a->pending = new PlazaPendingState(QStringLiteral("Loading your account…"), QString(),
                                       QStringLiteral("Check your connection, then retry."), [this] { m_model->load(); });
    a->stack->addWidget(a->pending);

    QVBoxLayout* column = nullptr;
    QWidget* content = vbox(column, 20, {24, 24, 24, 24});
    content->setMaximumWidth(780);

    // Adds a heading and a card to the column and returns the card's layout for the caller to
    // fill. It captures `column` by reference, so it must not be kept beyond this function.
    auto section = [&](const QString& title, int spacing) {
        auto* heading = text(title, PlazaTokens::Typeface::sectionTitle());
        heading->setHeading(true);
        column->addWidget(heading);
        QVBoxLayout* inner = nullptr;
        column->addWidget(card(inner, spacing));
        return inner;
    };

    QVBoxLayout* details = section(QStringLiteral("Your details"), 12);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(formLabel(QStringLiteral("Name")));
    a->name = new QLineEdit;
    a->name->setAccessibleName(QStringLiteral("Name"));
    a->name->setMaximumWidth(400);
    styleField(a->name);
    nameRow->addWidget(a->name, 1);
    a->save = new PlazaButton(QStringLiteral("Save name"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small});
    nameRow->addWidget(a->save);
    nameRow->addStretch();
    details->addLayout(nameRow);
    a->email = new PlazaLabel;
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(formLabel(QStringLiteral("Email")));
    emailRow->addWidget(a->email, 1);
    a->email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addLayout(emailRow);
    auto* roleRow = new QHBoxLayout;
    roleRow->addWidget(formLabel(QStringLiteral("Role")));
    a->role = new PlazaStatusPill(QString(), PlazaPillTone::neutral);
    roleRow->addWidget(a->role);
    roleRow->addStretch();
    details->addLayout(roleRow);

    QVBoxLayout* open = section(QStringLiteral("What you can open"), 8);
    a->areas = text(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground);
    open->addWidget(a->areas);

    QVBoxLayout* signIns = section(QStringLiteral("Sign-ins"), 10);
    a->sessions = text(QString());
    signIns->addWidget(a->sessions);
    a->signOut = new PlazaButton(QStringLiteral("Sign out other devices"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small});
    auto* signOutRow = new QHBoxLayout;
    signOutRow->addWidget(a->signOut);
    signOutRow->addStretch();
    signIns->addLayout(signOutRow);
    signIns->addWidget(caption(QStringLiteral("Your Plaza account signs in with Google. Change your password in Google.")));
    column->addStretch();

    auto* centre = new QWidget;
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(content, 1);
    centreRow->addStretch(0);
    a->stack->addWidget(scroller(centre));

    // textEdited reports typing and not setText(), so the value written by syncAccount() does not
    // come back as an edit.
    connect(a->name, &QLineEdit::textEdited, m_model, &Model::setAccountName);
    connect(a->name, &QLineEdit::returnPressed, this, [this] {
        // Return in the field does not pass through the button, so the button's disabled state
        // does not stop it. The same condition is therefore tested here.
        if (!m_model->canSaveName()) return;
        // The name field is noted for both ways of saving. After a save the button may be disabled
        // and unable to hold the focus, while the field stays usable.
        keepFocusOn(m_account->name);
        // Set before the write starts, so that a sync() during or after it finds the request.
        // While the model is busy the request waits, and the sync() after the write carries it
        // out.
        m_returnPending = true;
        m_model->rename();
    });
    connect(a->save, &QPushButton::clicked, this, [this] {
        keepFocusOn(m_account->name);
        m_returnPending = true;
        m_model->rename();
    });
    connect(a->signOut, &QPushButton::clicked, this, [this] {
        confirm(QStringLiteral("End your other sign-ins?"), QString(), QStringLiteral("Sign out other devices"),
                PlazaConfirmation::Kind::ordinary, [this] { m_model->endSessions(); }, m_account->signOut);
    });
    return a->stack;
}

// Without an account record the page shows the waiting state with the model's error, if there is
// one. Once a record is there, a failed refresh leaves the form in place and is told by the banner
// alone.
void NativeCompanySettingsView::syncAccount() {
    Account& a = *m_account;
    const auto& account = m_model->account();
    if (!account) {
        a.pending->setError(m_model->error());
        a.stack->setCurrentIndex(0);
        return;
    }
    a.stack->setCurrentIndex(1);
    // setText() moves the cursor to the end, and sync() can run while someone types. Without the
    // comparison, a letter typed in the middle of a name would throw the cursor behind the last
    // letter.
    if (a.name->text() != m_model->accountName()) a.name->setText(m_model->accountName());
    a.save->setEnabled(m_model->canSaveName());
    a.email->setText(account->email);
    a.role->setText(m_model->accountRoleText());
    a.role->setPillTone(account->owner ? PlazaPillTone::info : PlazaPillTone::neutral);
    a.areas->setText(m_model->openableAreasText());
    a.sessions->setText(m_model->sessionsText());
    a.signOut->setEnabled(m_model->canEndSessions());
}

// ---- Team & access -------------------------------------------------------------------------

QWidget* NativeCompanySettingsView::buildTeam() {
    // Builds a splitter with the searchable list on the left and the detail on the right, the
    // detail as an empty column for rebuildDetail() to fill. Page 0 of the stack is the waiting
    // state, page 1 the splitter in a scroll area.
    auto* t = new Team;
    m_team.reset(t);
    t->stack = new QStackedWidget;
    t->pending = new PlazaPendingState(QStringLiteral("Loading team…"), QString(), QStringLiteral("Check your connection, then retry."),
                                       [this] { m_model->load(); });
    t->stack->addWidget(t->pending);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    QVBoxLayout* listColumn = nullptr;
    QWidget* listPane = vbox(listColumn, 0);
    // The list and the detail share a page as narrow as 500 pixels: the list keeps the room its
    // rows need (longer names and addresses end in "…"), the detail wraps in what is left.
    listPane->setMinimumWidth(200);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(12, 12, 12, 0);
    auto* people = text(QStringLiteral("People"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, false);
    people->setHeading(true);
    head->setSpacing(6);
    head->addWidget(people, 0, Qt::AlignVCenter);
    t->count = text(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, false);
    head->addWidget(t->count, 0, Qt::AlignVCenter);
    head->addStretch();
    t->add = new PlazaButton(QStringLiteral("Add person"), QStringLiteral("plus"),
                             PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small});
    head->addWidget(t->add);
    listColumn->addLayout(head);
    t->search = new QLineEdit;
    t->search->setPlaceholderText(QStringLiteral("Find a person"));
    t->search->setAccessibleName(QStringLiteral("Find a person"));
    t->search->setClearButtonEnabled(true);
    styleField(t->search);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(12, 12, 12, 12);
    searchBox->addWidget(t->search);
    listColumn->addLayout(searchBox);
    // Turns a member into the four values that MemberRowDelegate paints. The crown's name marks
    // the owner and "Off" marks an inactive person; the empty string means no badge.
    t->members.setDisplay([](const PlazaTeamMember& m) {
        return PlazaListRow{m.name, m.email, m.owner ? QStringLiteral("crown.fill") : QString(),
                            m.active ? QString() : QStringLiteral("Off")};
    });
    t->listStack = new QStackedWidget;
    t->list = new QListView;
    t->list->setModel(&t->members);
    t->list->setItemDelegate(new MemberRowDelegate(t->list));
    t->list->setMouseTracking(true);
    t->list->setAccessibleName(QStringLiteral("Team members"));
    t->list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use its height for all. This holds because the delegate's
    // height does not depend on the member.
    t->list->setUniformItemSizes(true);
    t->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->list->viewport()->setAutoFillBackground(false);
    t->list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    plaza::ui::styleScrollBars(t->list);
    t->listStack->addWidget(t->list);
    QVBoxLayout* emptyColumn = nullptr;
    t->listStack->addWidget(vbox(emptyColumn, 0));
    // The second page of the list stack stays empty here. syncTeam() puts the message for an empty
    // team or a fruitless search into it.
    t->listEmpty = emptyColumn;
    listColumn->addWidget(t->listStack, 1);
    split->addWidget(listPane);

    QVBoxLayout* detail = nullptr;
    QWidget* detailContent = vbox(detail, 0);
    // This layout is kept for the page's lifetime, while its contents are thrown away and rebuilt
    // for each member.
    t->detail = detail;
    auto* detailScroll = scroller(detailContent);
    detailScroll->setMinimumWidth(272);
    split->addWidget(detailScroll);
    // Gives extra width to the detail when the window grows; the list, with a factor of 0, keeps
    // its size.
    split->setStretchFactor(1, 1);
    // Starting widths, a third for the list. The minimum widths of 200 and 272 add up to 472,
    // which leaves 28 for the handle in a page of 500.
    split->setSizes({320, 640});
    // Below the two minimum widths (a page narrower than the smallest window gives) the pair
    // scrolls sideways instead of laying one over the other.
    auto* sideways = plaza::ui::clearScrollArea(nullptr);
    sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setFocusPolicy(Qt::NoFocus);
    sideways->setWidget(split);
    t->stack->addWidget(sideways);

    connect(t->search, &QLineEdit::textEdited, m_model, &Model::setSearch);
    connect(t->add, &QPushButton::clicked, this, &NativeCompanySettingsView::openNewMemberSheet);
    connect(t->list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        // The signal also comes when rows are deselected, with nothing newly selected. The model's
        // selection then stands, so a cleared list does not empty the detail by itself.
        if (selected.indexes().isEmpty()) return;
        m_model->selectMember(selected.indexes().first().data(PlazaKeyedListModel::KeyRole).toString());
    });
    return t->stack;
}

// Updates the list first and then the detail. The list shows the members that match the search,
// while the detail follows the model's selected member.
void NativeCompanySettingsView::syncTeam() {
    Team& t = *m_team;
    const auto& team = m_model->team();
    if (!team) {
        t.pending->setError(m_model->error());
        t.stack->setCurrentIndex(0);
        return;
    }
    t.stack->setCurrentIndex(1);
    // Counts the whole team, so the number stays the same while a search narrows the list.
    t.count->setText(QString::number(team->members.size()));
    t.add->setEnabled(!m_model->busy());
    if (t.search->text() != m_model->search()) t.search->setText(m_model->search());
    {
        // Setting the rows and the current row changes the selection, which would be reported as a
        // click and call selectMember() from within the redraw. The block covers this scope only,
        // so real clicks are heard again after it.
        const QSignalBlocker block(t.list->selectionModel());
        t.members.setRows(m_model->visibleMembers());
        // The row is -1 when nobody is selected or the search hides the selected person. The list
        // then shows no selection, and the model keeps its own.
        const int row = m_model->selectedMemberID() ? t.members.indexOf(*m_model->selectedMemberID()) : -1;
        if (row >= 0) t.list->selectionModel()->setCurrentIndex(t.members.index(row), QItemSelectionModel::ClearAndSelect);
        else t.list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        // The view learns of selection changes through the same signals that are blocked above, so
        // it has to be told to repaint. Without this, the old row could stay highlighted.
        t.list->viewport()->update();
    }
    // Cleared on each pass, since the messages below are added anew each time and would otherwise
    // pile up.
    PlazaCompanyUi::clear(t.listEmpty);
    if (team->members.isEmpty()) {
        t.listEmpty->addWidget(new PlazaEmptyState(QStringLiteral("No team members"), QStringLiteral("person.2"),
                                                   QStringLiteral("Add a person to give them Plaza access.")));
        // An empty team is tested before the search, so it gets the advice to add a person even
        // with text in the search field. "No matches" needs a search text and no rows left.
        t.listStack->setCurrentIndex(1);
    } else if (!m_model->search().isEmpty() && t.members.rowCount() == 0) {
        t.listEmpty->addWidget(new PlazaEmptyState(QStringLiteral("No matches"), QStringLiteral("magnifyingglass"),
                                                   QStringLiteral("No person matches “") + m_model->search() + QStringLiteral("”.")));
        t.listStack->setCurrentIndex(1);
    } else {
        t.listStack->setCurrentIndex(0);
    }
    // The detail is rebuilt only when what it lays out changes (another member, their heading,
    // the areas offered); a changed set of areas updates the toggles in place, so focus stays.
    std::optional<PlazaTeamMember> member = m_model->selectedMember();
    // Takes its argument by value, so the stored areas are cleared in a copy. If a reload changes
    // a member's areas from CRM to CRM and Sales, both shapes are equal and the detail stays.
    // `shownMember` then keeps the old areas, which does no harm because the toggles are set from
    // memberApps().
    auto shape = [](std::optional<PlazaTeamMember> m) {
        if (m) m->apps.clear();
        return m;
    };
    // The groups and items on offer decide which toggles exist, so a difference there needs new
    // widgets even for the same member.
    const bool areasChanged = !t.shownTeam || t.shownTeam->areas != team->areas;
    if (!t.shownOnce || shape(member) != shape(t.shownMember) || areasChanged) rebuildDetail();
    syncDetail();
}

// Throws the detail's widgets away and lays it out for the selected member. It sets no ticks and
// no enabled states; syncDetail() must run afterwards, as it does in syncTeam().
void NativeCompanySettingsView::rebuildDetail() {
    Team& t = *m_team;
    t.shownOnce = true;
    t.shownMember = m_model->selectedMember();
    t.shownTeam = m_model->team();
    // The widgets go together with the pointers to them. The list of toggles and the four pointers
    // below must be reset in the same step, before the early return for "nobody selected".
    PlazaCompanyUi::clear(t.detail);
    t.toggles.clear();
    t.edit = nullptr;
    t.accessHeader = nullptr;
    t.saveAccess = nullptr;
    t.unsaved = nullptr;
    if (!t.shownMember) {
        t.detail->addWidget(new PlazaEmptyState(QStringLiteral("Choose a team member"), QStringLiteral("person.2"),
                                                QStringLiteral("Select a person to review their role and access.")));
        return;
    }
    const PlazaTeamMember m = *t.shownMember;
    QVBoxLayout* column = nullptr;
    QWidget* content = vbox(column, 24, {24, 24, 24, 24});
    t.detail->addWidget(content);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* name = text(m.name, PlazaTokens::Typeface::system(22, QFont::Bold));
    name->setHeading(true);
    heading->addWidget(name);
    auto* email = text(m.email, PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heading->addWidget(email);
    auto* pills = new PlazaWrapLayout(nullptr, PlazaWrapLayout::Fill::centred, 6);
    // "Owner" takes the place of the role, so an owner whose role is "admin" is not shown as an
    // administrator.
    pills->addWidget(new PlazaStatusPill(m.owner ? QStringLiteral("Owner") : Model::capitalised(m.role), roleTone(m)));
    pills->addWidget(new PlazaStatusPill(m.active ? QStringLiteral("Active") : QStringLiteral("Switched off"),
                                         m.active ? PlazaPillTone::good : PlazaPillTone::warn));
    pills->addWidget(new PlazaStatusPill(m.online ? QStringLiteral("Online now") : QStringLiteral("Not online"),
                                         m.online ? PlazaPillTone::good : PlazaPillTone::neutral));
    heading->addLayout(pills);
    column->addLayout(heading);

    if (m_model->canEdit(m)) {
        t.edit = new PlazaButton(QStringLiteral("Edit account"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small});
        // The click passes on the id alone. openEditSheet() then lets the model look up the
        // member's present values, not those from when the button was built.
        const QString id = m.id;
        connect(t.edit, &QPushButton::clicked, this, [this, id] { openEditSheet(id); });
        auto* row = new QHBoxLayout;
        row->addWidget(t.edit);
        row->addStretch();
        column->addLayout(row);
    }

    // An administrator's areas follow from the role, so a sentence replaces the toggles and the
    // save button. The pointers to those controls stay null and syncDetail() skips them.
    if (m.role == QLatin1String("admin")) {
        column->addWidget(text(m.owner ? QStringLiteral("The owner can open Books and Payroll.")
                                       : QStringLiteral("Administrators can open every area except Books and Payroll."),
                               PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground));
    } else {
        t.accessHeader = new PlazaCompanySectionHeader(QStringLiteral("Areas this person can open"));
        column->addWidget(t.accessHeader);
        for (const PlazaTeamArea& area : m_model->team()->areas) {
            const QList<PlazaTeamArea::Item> items = Model::offeredItems(area);
            // offeredItems() leaves out what cannot be switched here. A group with nothing left
            // gets no box, where an empty frame with a title would otherwise stand.
            if (items.isEmpty()) continue;
            auto* box = new QGroupBox(checkText(area.group));
            auto* boxColumn = new QVBoxLayout(box);
            auto* grid = new PlazaCompanyToggleColumns;
            boxColumn->addWidget(grid);
            for (int i = 0; i < items.size(); ++i) {
                auto* toggle = new PlazaCompanyCheckBox(items[i].label);
                toggle->setToolTip(plaza::ui::plainToolTip(items[i].description));
                // Stores the area's key on the toggle. syncDetail() looks the area up by this key,
                // since the label is wording for the reader and need not equal it.
                toggle->setProperty("areaKey", items[i].key);
                const QString key = items[i].key;
                connect(toggle, &QCheckBox::toggled, m_model, [this, key, toggle](bool on) {
                    // Remembered before the model is told, because that call can lead straight
                    // back into sync(). returnFocus() falls back to this toggle when "Save access"
                    // is disabled after a save.
                    m_lastToggle = toggle;
                    m_model->setMemberApp(key, on);
                });
                grid->addToggle(toggle);
                t.toggles << toggle;
            }
            column->addWidget(box);
        }
        auto* row = new PlazaWrapLayout(nullptr, PlazaWrapLayout::Fill::centred, 10);
        t.saveAccess = new PlazaButton(QStringLiteral("Save access"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
        connect(t.saveAccess, &QPushButton::clicked, this, [this] {
            // The confirmation acts on the person and the areas it names, as they are now.
            const std::optional<PlazaTeamMember> member = m_model->selectedMember();
            // The model can lose its selected member between the last redraw and the click; there
            // is then nothing to confirm.
            if (!member) return;
            const QString id = member->id;
            // Both sets are copies taken at the click. Ticks changed afterwards, or a reload of
            // the team, do not alter what the open confirmation will save.
            const QSet<QString> apps = m_model->memberApps();
            const QSet<QString> had(member->apps.begin(), member->apps.end());
            // contains() with a set asks whether every old area is still among the new ones. From
            // Home and CRM to Home, CRM and Sales nothing is taken away, so the dialog is
            // ordinary. From Home and CRM to Home and Sales, CRM is lost and the dialog is of the
            // irreversible kind.
            const auto kind = apps.contains(had) ? PlazaConfirmation::Kind::ordinary : PlazaConfirmation::Kind::irreversible;
            confirm(QStringLiteral("Change this member's Plaza access?"), m_model->accessConfirmation(), QStringLiteral("Save access"),
                    kind, [this, id, apps] { m_model->saveAccess(id, apps); }, m_team->saveAccess);
            // Has to follow confirm(), which clears this id. From here on sync() closes the dialog
            // when another member is shown.
            m_confirmingFor = id;
        });
        row->addWidget(t.saveAccess);
        t.unsaved = new PlazaStatusPill(QStringLiteral("Unsaved changes"), PlazaPillTone::warn);
        row->addWidget(t.unsaved);
        column->addLayout(row);
        column->addWidget(caption(QStringLiteral("The server checks every request. Books and Payroll cannot be assigned here.")));
    }
    column->addStretch();
}

// Sets everything in the detail that can change without a new layout. It runs after a rebuild too,
// and that is when fresh toggles, which start without ticks, get their values.
void NativeCompanySettingsView::syncDetail() {
    Team& t = *m_team;
    if (t.edit) t.edit->setEnabled(!m_model->busy());
    // The number is the size of the model's edited set, so it moves with each tick before anything
    // is saved.
    if (t.accessHeader) t.accessHeader->setDetail(QString::number(m_model->memberApps().size()) + QStringLiteral(" selected"));
    for (PlazaCompanyCheckBox* toggle : t.toggles) {
        // setChecked() sends `toggled` when the state changes. Unblocked, it would write the value
        // back into the model, start another redraw, and record a toggle nobody touched as the
        // last one used.
        const QSignalBlocker block(toggle);
        toggle->setChecked(m_model->memberApps().contains(toggle->property("areaKey").toString()));
    }
    if (t.saveAccess) t.saveAccess->setEnabled(m_model->canSaveAccess());
    if (t.unsaved) t.unsaved->setVisible(m_model->accessChanged());
}

// ---- Connections ---------------------------------------------------------------------------

QWidget* NativeCompanySettingsView::buildConnections() {
    // Builds the Google page: the account line, a warning for a server without the connection, one
    // row for each service and the disconnect button. Page 0 of the stack is again the waiting
    // state.
    auto* c = new Connections;
    m_connections.reset(c);
    c->stack = new QStackedWidget;
    c->pending = new PlazaPendingState(QStringLiteral("Checking connections…"), QString(),
                                       QStringLiteral("Check your connection, then retry."), [this] { m_model->load(); });
    c->stack->addWidget(c->pending);

    QVBoxLayout* column = nullptr;
    QWidget* content = vbox(column, 24, {24, 24, 24, 24});
    content->setMaximumWidth(780);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    c->account = text(QString(), PlazaTokens::Typeface::system(17, QFont::DemiBold), PlazaTokens::foreground, false);
    top->addWidget(c->account);
    c->pill = new PlazaStatusPill(QString(), PlazaPillTone::neutral);
    top->addWidget(c->pill);
    top->addStretch();
    column->addLayout(top);
    auto* warn = new PlazaNoticeBanner(QStringLiteral("Google Workspace connection is not configured on the server."),
                                       QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn);
    // The banner stands in a column that already has margins of 24; its own would indent it
    // further than the card below.
    warn->layout()->setContentsMargins(0, 0, 0, 0);
    c->notConfigured = warn;
    column->addWidget(warn);

    QVBoxLayout* services = nullptr;
    column->addWidget(card(services, 12));
    services->addWidget(new PlazaSectionHeader(QStringLiteral("Your services")));
    // Creates one service row and stores its widgets through the reference parameters, so the
    // caller's struct fields are set by the call. `key` is the word connectGoogle() expects,
    // "mail" or "calendar", and is copied into the click handler.
    auto serviceRow = [&](PlazaSymbolView*& symbol, PlazaLabel*& label, PlazaButton*& button, const QString& key) {
        auto* row = new QHBoxLayout;
        symbol = new PlazaSymbolView(QStringLiteral("circle.dotted"), 14, PlazaTokens::mutedForeground);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        label = text(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground, false);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addStretch();
        button = new PlazaButton(QString(), PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small});
        connect(button, &QPushButton::clicked, m_model, [this, key] { m_model->connectGoogle(key); });
        row->addWidget(button);
        services->addLayout(row);
    };
    serviceRow(c->mailSymbol, c->mail, c->mailButton, QStringLiteral("mail"));
    auto* divider = new PlazaTokenBackground(PlazaTokens::border);
    divider->setFixedHeight(1);
    services->addWidget(divider);
    serviceRow(c->calendarSymbol, c->calendar, c->calendarButton, QStringLiteral("calendar"));

    c->lastSync = caption(QString());
    column->addWidget(c->lastSync);
    c->disconnect = new PlazaButton(QStringLiteral("Disconnect Google account"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::destructive, PlazaButtonStyle::Size::small});
    connect(c->disconnect, &QPushButton::clicked, this, [this] {
        confirm(QStringLiteral("Disconnect your Google account?"),
                QStringLiteral("Mail and Calendar will stop syncing until you reconnect. Plaza data is kept."),
                QStringLiteral("Disconnect Google"), PlazaConfirmation::Kind::destructive, [this] { m_model->disconnectGoogle(); },
                m_connections->disconnect);
    });
    auto* disconnectRow = new QHBoxLayout;
    disconnectRow->addWidget(c->disconnect);
    disconnectRow->addStretch();
    column->addLayout(disconnectRow);
    column->addWidget(caption(QStringLiteral("Only your connected Google account can be used. Mail and Calendar ask for their own permission.")));
    column->addStretch();

    auto* centre = new QWidget;
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addStretch();
    // The large factor gives the content all the width up to its maximum of 780, and the two equal
    // stretches share the rest. A viewport of 1000 leaves 110 on each side; one of 600 is filled
    // completely.
    centreRow->addWidget(content, 100);
    centreRow->addStretch();
    c->stack->addWidget(scroller(centre));
    return c->stack;
}

// Until the connection's status has been read, the waiting state stands in for the page with any
// error. The presence of an e-mail address is what counts as connected; Mail and Calendar are
// judged separately.
void NativeCompanySettingsView::syncConnections() {
    Connections& c = *m_connections;
    const auto& google = m_model->google();
    if (!google) {
        c.pending->setError(m_model->error());
        c.stack->setCurrentIndex(0);
        return;
    }
    c.stack->setCurrentIndex(1);
    c.account->setText(google->email.value_or(QStringLiteral("No Google account connected")));
    c.pill->setText(google->email ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
    c.pill->setPillTone(google->email ? PlazaPillTone::good : PlazaPillTone::neutral);
    c.notConfigured->setVisible(!google->configured);
    // Serves both rows, so their symbol, wording, colour and button cannot drift apart.
    auto service = [&](PlazaSymbolView* symbol, PlazaLabel* label, PlazaButton* button, const QString& name, bool connected,
                       const QString& connectTitle) {
        symbol->setSymbol(connected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dotted"));
        symbol->setColor(connected ? PlazaTokens::success : PlazaTokens::mutedForeground);
        label->setText(name + (connected ? QStringLiteral(" connected") : QStringLiteral(" not connected")));
        label->setColor(connected ? PlazaTokens::success : PlazaTokens::mutedForeground);
        button->setText(connected ? QStringLiteral("Connected") : connectTitle);
        // A service can be started when no write runs, it is not yet connected, and the server is
        // set up for Google. With `configured` false the button stays disabled, and the warning
        // above the card tells why.
        button->setEnabled(!m_model->busy() && !connected && google->configured);
    };
    service(c.mailSymbol, c.mail, c.mailButton, QStringLiteral("Mail"), google->mailConnected(), QStringLiteral("Connect Mail"));
    service(c.calendarSymbol, c.calendar, c.calendarButton, QStringLiteral("Calendar"), google->calendarConnected(),
            QStringLiteral("Connect Calendar"));
    // Without a sync time the line is hidden, so the sentence set below with nothing after its
    // colon is not seen.
    c.lastSync->setVisible(google->last_sync.has_value());
    c.lastSync->setText(QStringLiteral("Customer mail last synced: ") + google->last_sync.value_or(QString()));
    // Shown while an account is connected, and enabled by the model's own rule. During a write it
    // can therefore be visible but disabled.
    c.disconnect->setVisible(google->email.has_value());
    c.disconnect->setEnabled(m_model->canDisconnectGoogle());
}

// ---- dialogs and sheets --------------------------------------------------------------------

void NativeCompanySettingsView::showDialog(QDialog* dialog) {
    // Takes over an editing sheet as the screen's one dialog; an earlier one is released to the
    // event loop first. Confirmations do not come through here, since PlazaDialog::confirm() sets
    // theirs up.
    if (m_dialog) m_dialog->deleteLater();
    m_dialog = dialog;
    // A sheet is built afresh for each use, so closing it by any route also deletes it. What was
    // typed lives in the model, not in the sheet.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once. The answer comes through the sheet's signals, and code after this
    // call must not expect one.
    dialog->open();
}

void NativeCompanySettingsView::confirm(const QString& title, const QString& message, const QString& button,
                                        PlazaConfirmation::Kind kind, std::function<void()> action, QWidget* from) {
    // Hides the earlier dialog before the new one appears, so two are not on screen together.
    // After a sheet's review button this is the sheet itself, already closed by accept().
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    // `from` is the control that gets the focus back when the dialog closes, whichever way it was
    // answered. It may be null, and returnFocus() then looks for a substitute.
    keepFocusOn(from);
    m_confirmingFor.clear();
    // Becomes null when the screen is destroyed, and both callbacks then return without touching
    // it or running the action.
    QPointer<NativeCompanySettingsView> self(this);
    // Window-modal, a child of this screen (it goes with it); the action runs after it closed.
    PlazaDialog* dialog = PlazaDialog::confirm(
        this, PlazaConfirmation{title, message, button, kind},
        [self, action] {
            if (!self) return;
            self->m_returnPending = true;
            action();
            // Called directly because the action may change nothing in the model and so send no
            // signal. The focus request would then wait for some later, unrelated change.
            self->sync();
        },
        [self] {
            if (!self) return;
            // Cancelling returns the focus as well. The sync() after it finds no write running and
            // can move the focus at once.
            self->m_returnPending = true;
            self->sync();
        });
    dialog->setWindowTitle(title);
    m_dialog = dialog;
}

// Remembers a control both as a pointer and by name. The pointer serves while the widget lives;
// the name finds its successor after a rebuild, for example the new "Edit account" button of a
// rebuilt detail.
void NativeCompanySettingsView::keepFocusOn(QWidget* control) {
    m_returnTo = control;
    m_returnName = control ? control->accessibleName() : QString();
    // Buttons without an accessible name go by their text. Other controls without one leave the
    // name empty, which switches the search by name off.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && m_returnName.isEmpty()) m_returnName = button->text();
}

void NativeCompanySettingsView::returnFocus() {
    // While a write runs or a dialog is open the request stays pending, and the next sync() tries
    // again. Controls are often disabled during a write, so trying earlier could pick the wrong
    // one.
    if (!m_returnPending || m_model->busy() || (m_dialog && m_dialog->isVisible())) return;
    // One request is used up by one attempt, even when the focus turns out to be in another window
    // or no control is fit. Otherwise some later redraw would pull the focus away unexpectedly.
    m_returnPending = false;
    QWidget* focused = QApplication::focusWidget();
    // Focus in another window (a sheet, the palette) stays there.
    if (focused && focused->window() != window()) return;
    // A control qualifies when it can be seen, is enabled, accepts the Tab key and lies within
    // this screen. Null is accepted and gives false, so callers need no test of their own.
    auto usable = [this](QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w);
    };
    // Candidates are tried in order: the control itself, a button of the same name, the last
    // toggle, the page's first control. After a successful "Save access" the button is disabled,
    // so the first two fail and the focus lands on, say, the CRM toggle that was switched last.
    QWidget* target = usable(m_returnTo) ? m_returnTo.data() : nullptr;
    if (!target && !m_returnName.isEmpty())
        for (QAbstractButton* b : findChildren<QAbstractButton*>())
            if (usable(b) && (b->accessibleName() == m_returnName || b->text() == m_returnName)) {
                target = b;
                break;
            }
    // The control went with the write (a saved change disables "Save access"): the keyboard
    // goes to the area last switched, else the page's first control after the tabs.
    if (!target && usable(m_lastToggle)) target = m_lastToggle;
    if (!target)
        for (QWidget* w = m_stack->currentWidget(); w && !target;) {
            // Walks the focus chain forward from the page widget. The walk relies on the order
            // that sync() has just set.
            w = w->nextInFocusChain();
            // Ends when the chain comes back to the page or leaves it. Without this, a page with
            // no usable control would let the walk run on into the tabs and header, or round and
            // round.
            if (w == m_stack->currentWidget() || !m_stack->currentWidget()->isAncestorOf(w)) break;
            if (usable(w)) target = w;
        }
    // A target that already has the focus is left alone, so no needless focus events are sent.
    if (target && target != focused) target->setFocus(Qt::OtherFocusReason);
}

void NativeCompanySettingsView::openNewMemberSheet() {
    // Resets the model's fields before the sheet is built, because the ticks below are read from
    // them. In the other order, the choices of the previous person would show.
    m_model->startNewMember();
    auto* sheet = new QDialog(window());
    sheet->setWindowTitle(QStringLiteral("Add a Plaza team member"));
    sheet->setFixedWidth(550);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* title = text(QStringLiteral("Add a Plaza team member"), PlazaTokens::Typeface::system(22, QFont::Bold));
    title->setHeading(true);
    column->addWidget(title);
    auto* name = new QLineEdit;
    name->setPlaceholderText(QStringLiteral("Full name"));
    name->setAccessibleName(QStringLiteral("Full name"));
    styleField(name);
    column->addWidget(name);
    auto* email = new QLineEdit;
    email->setPlaceholderText(QStringLiteral("Work email"));
    email->setAccessibleName(QStringLiteral("Work email"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    styleField(email);
    column->addWidget(email);
    auto* role = new PlazaCompanyChoiceBox(QStringLiteral("Role"));
    // The second argument is the value the model stores; the first is only the wording. Index 0 is
    // "member", which matches the default role of a new member.
    role->addItem(QStringLiteral("Member"), QStringLiteral("member"));
    role->addItem(QStringLiteral("Administrator"), QStringLiteral("admin"));
    styleField(role);
    column->addWidget(role);

    // The areas (members only).
    auto* areas = new QWidget;
    auto* areasColumn = new QVBoxLayout(areas);
    areasColumn->setContentsMargins(0, 0, 0, 0);
    auto* header = new PlazaSectionHeader(QStringLiteral("Areas this person can open"));
    areasColumn->addWidget(header);
    auto* boxes = new QWidget;
    auto* boxesColumn = new QVBoxLayout(boxes);
    boxesColumn->setContentsMargins(0, 0, 0, 0);
    // Without a team record there are no known areas. The sheet still opens, with an empty list of
    // boxes.
    if (m_model->team()) {
        for (const PlazaTeamArea& area : m_model->team()->areas) {
            const QList<PlazaTeamArea::Item> items = Model::offeredItems(area);
            if (items.isEmpty()) continue;
            auto* box = new QGroupBox(checkText(area.group));
            auto* grid = new QGridLayout(box);
            for (int i = 0; i < items.size(); ++i) {
                auto* toggle = new PlazaCompanyCheckBox(items[i].label);
                const QString key = items[i].key;
                // Ticks the default areas, Home, CRM and Sales, where they are offered. This is
                // done before the connection below, so it does not count as an edit.
                toggle->setChecked(m_model->newMember().apps.contains(key));
                connect(toggle, &QCheckBox::toggled, sheet, [this, key, header](bool on) {
                    // Writes straight into the model's struct, which sends no signal by itself.
                    // The count is therefore updated here, and `changed` is emitted by hand so
                    // that the sheet and the page redraw.
                    if (on) m_model->newMember().apps.insert(key);
                    else m_model->newMember().apps.remove(key);
                    header->setDetail(QString::number(m_model->newMember().apps.size()) + QStringLiteral(" selected"));
                    emit m_model->changed();
                });
                // Fills two columns row by row: items 0 and 1 go to row 0, items 2 and 3 to row 1,
                // and item 5 to row 2, column 1.
                grid->addWidget(toggle, i / 2, i % 2);
            }
            boxesColumn->addWidget(box);
        }
    }
    auto* scroll = scroller(boxes);
    // Limits the areas to 330 in height and lets them scroll, so many groups do not push the
    // buttons at the bottom out of reach.
    scroll->setMaximumHeight(330);
    areasColumn->addWidget(scroll);
    column->addWidget(areas);
    auto* adminLine = caption(QStringLiteral("Administrators can open all non-owner areas. Only the business owner can open Books and Payroll."));
    column->addWidget(adminLine);
    // Shows the count before the first click; the three default areas give "3 selected".
    header->setDetail(QString::number(m_model->newMember().apps.size()) + QStringLiteral(" selected"));

    auto* buttons = new QHBoxLayout;
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::standard});
    auto* review = new PlazaButton(QStringLiteral("Review account"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
    // Return in a field presses this button. QDialog passes over a default button that is
    // disabled, so incomplete fields do not get through this way.
    review->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(review);
    column->addLayout(buttons);

    // Shows either the areas or the line about administrators, and asks the model whether the
    // review may start. Hiding the areas does not clear them: choosing "Administrator" and then
    // "Member" again brings back the same ticks.
    auto refresh = [this, areas, adminLine, review] {
        const bool member = m_model->newMember().role == QLatin1String("member");
        areas->setVisible(member);
        adminLine->setVisible(!member);
        review->setEnabled(m_model->canReviewNewMember());
    };
    connect(name, &QLineEdit::textEdited, sheet, [this, refresh](const QString& v) {
        m_model->newMember().name = v;
        refresh();
    });
    connect(email, &QLineEdit::textEdited, sheet, [this, refresh](const QString& v) {
        m_model->newMember().email = v;
        refresh();
    });
    // Connected after the items were added, because adding the first one already changes the
    // index. The role is taken from the item's data, not from its label.
    connect(role, &QComboBox::currentIndexChanged, sheet, [this, role, refresh](int) {
        m_model->newMember().role = role->currentData().toString();
        refresh();
    });
    // The model can change while the sheet is open, for example when a read ends. With the sheet
    // as context, the connection ends when the sheet is deleted.
    connect(m_model, &Model::changed, sheet, refresh);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(review, &QPushButton::clicked, this, [this, sheet] {
        // Closes the sheet before the question appears. The typed values stay in the model's
        // newMember(), from which both the confirmation text and createMember() work.
        sheet->accept();
        confirm(QStringLiteral("Create this Plaza account?"), m_model->createConfirmation(), QStringLiteral("Create account"),
                PlazaConfirmation::Kind::ordinary, [this] { m_model->createMember(); }, m_team->add);
    });
    // Brings the sheet into its starting state, since none of the signals above has fired yet.
    refresh();
    showDialog(sheet);
}

void NativeCompanySettingsView::openEditSheet(const QString& memberID) {
    // The model decides whether this member may be edited and loads their values. When it refuses,
    // no sheet opens, so the button's own state is not the only barrier.
    if (!m_model->startEdit(memberID)) return;
    const std::optional<PlazaTeamMember> member = m_model->selectedMember();
    auto* sheet = new QDialog(window());
    sheet->setWindowTitle(QStringLiteral("Edit team account"));
    sheet->setFixedWidth(520);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* title = text(QStringLiteral("Edit team account"), PlazaTokens::Typeface::system(22, QFont::Bold));
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(text(member ? member->email : QString(), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground));
    auto* name = new QLineEdit(m_model->editMember().name);
    name->setPlaceholderText(QStringLiteral("Full name"));
    name->setAccessibleName(QStringLiteral("Full name"));
    styleField(name);
    column->addWidget(name);
    auto* role = new PlazaCompanyChoiceBox(QStringLiteral("Role"));
    role->addItem(QStringLiteral("Member"), QStringLiteral("member"));
    role->addItem(QStringLiteral("Administrator"), QStringLiteral("admin"));
    // A role other than "admin" is shown as "Member". The index is set before the handler below is
    // connected, so opening the sheet does not rewrite the stored role.
    role->setCurrentIndex(m_model->editMember().role == QLatin1String("admin") ? 1 : 0);
    styleField(role);
    column->addWidget(role);
    auto* active = new PlazaCompanyCheckBox(QStringLiteral("Account active"));
    // Like the role, set before its connection, so the value just loaded does not come back as an
    // edit.
    active->setChecked(m_model->editMember().active);
    column->addWidget(active);
    column->addWidget(caption(QStringLiteral("Switching an account off retains its authored work and ends its sessions. The owner account cannot be changed here.")));
    auto* buttons = new QHBoxLayout;
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::standard});
    auto* review = new PlazaButton(QStringLiteral("Review changes"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
    review->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(review);
    column->addLayout(buttons);

    auto refresh = [this, review] { review->setEnabled(m_model->canReviewEdit()); };
    connect(name, &QLineEdit::textEdited, sheet, [this, refresh](const QString& v) {
        m_model->editMember().name = v;
        refresh();
    });
    connect(role, &QComboBox::currentIndexChanged, sheet, [this, role](int) { m_model->editMember().role = role->currentData().toString(); });
    connect(active, &QCheckBox::toggled, sheet, [this](bool on) { m_model->editMember().active = on; });
    connect(m_model, &Model::changed, sheet, refresh);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    const QString editing = memberID;
    connect(review, &QPushButton::clicked, this, [this, sheet, editing] {
        // Marks the edited member as the one waiting for confirmation. This comes before the
        // confirmation is put together, since updateConfirmation() and saveMemberUpdate() take no
        // id and depend on what the model holds.
        m_model->reviewEdit();
        sheet->accept();
        // Switching someone off is never the default: Return cancels.
        confirm(QStringLiteral("Update this Plaza account?"), m_model->updateConfirmation(), QStringLiteral("Save account changes"),
                m_model->editMember().active ? PlazaConfirmation::Kind::ordinary : PlazaConfirmation::Kind::destructive,
                [this] { m_model->saveMemberUpdate(); }, m_team->edit);
        // Set after confirm(), which clears it. If the selection moves to another person while the
        // question is open, sync() closes it.
        m_confirmingFor = editing;
    });
    refresh();
    showDialog(sheet);
}
