// The calls page: the call book, the divider, and the phone pane or (on the Texts filter) the
// conversations pane, with the Show menu that picks between them.
#include "calls/calls_view.h"

#include "calls/calls_view_parts.h"
#include "design/banners.h"
#include "design/icons.h"
#include "design/pane_parts.h"
#include "design/widgets.h"
#include "screenkit/shell_tables.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace PlazaCallsUI;

NativeCallsView::NativeCallsView(PlazaAPI& api, const QString& section, std::function<void()> signedOut,
                                 PlazaCallBookModel::OpenRecord openRecord, NativeCallsLinks links, NativeTextsPaneBuilder textsPane,
                                 QWidget* parent)
    : QWidget(parent),
      m_api(api),
      m_signedOut(signedOut),
      m_links(links),
      m_textsBuilder(std::move(textsPane)),
      m_model(new PlazaCallsPageModel(section, this)) {
    // Its open menus (Show) are read under the page.
    plaza::ui::listOpenMenusUnder(staticMetaObject);
    setAccessibleName(QStringLiteral("Calls"));
    // The call book, the recents and the card side by side, whole.
    PlazaPaneLayout::statePageRoom(this, kRoom);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto* bookGround = new Fill(PlazaTokens::card, this);
    bookGround->setFixedWidth(kBookWidth);
    m_bookGround = bookGround;
    auto* bookLayout = new QVBoxLayout(bookGround);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    m_book = new NativeCallBookView(api, signedOut, std::move(openRecord), links, bookGround);
    bookLayout->addWidget(m_book);
    m_row->addWidget(bookGround);
    auto* divider = new Fill(PlazaTokens::border, this);
    divider->setFixedWidth(1);
    m_row->addWidget(divider);
    m_book->model().setMode(m_model->mode());
    connect(m_book, &NativeCallBookView::modeChosen, m_model, &PlazaCallsPageModel::setMode);
    connect(m_model, &PlazaCallsPageModel::modeChanged, this, [this] {
        m_book->model().setMode(m_model->mode());
        if (m_phone) m_phone->model().setMode(m_model->mode());
        showRight();
    });
    connect(m_model, &PlazaCallsPageModel::tabChanged, this, [this](const QString& tab) {
        showRight();
        emit tabChanged(tab);
    });
    connect(m_model, &PlazaCallsPageModel::callsViewChanged, this, [this] {
        if (m_phone) m_phone->model().setView(m_model->callsView());
        showRight();
    });
    showRight();
}

int NativeCallsView::bookWidth(int width) {
    // The recents keep their 340 beside the card while the book can give way down to 200; only
    // then does the pane narrow, to its side-by-side 540.
    const int besideWhole = width - 1 - NativePhonePane::kWhole;
    if (besideWhole >= kBookWidth) return kBookWidth;
    if (besideWhole >= kBookLeast) return besideWhole;
    return std::clamp(width - 1 - NativePhonePane::kSideBySide, kBookLeast, kBookWidth);
}

void NativeCallsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int book = bookWidth(width());
    if (m_bookGround->width() != book || m_bookGround->minimumWidth() != book) m_bookGround->setFixedWidth(book);
}

// Tab reads the page from left to right and top to bottom: the call book with its rows, then the
// phone pane (or the conversations) with theirs, though the rows are rebuilt after the headers.
bool NativeCallsView::focusNextPrevChild(bool next) {
    if (plaza::ui::moveFocusInReadingOrder(this, {m_book, m_right}, next)) return true;
    return QWidget::focusNextPrevChild(next);
}

QToolButton* NativeCallsView::filterButton() const {
    return m_right ? m_right->findChild<QToolButton*>(QStringLiteral("calls-show-menu")) : nullptr;
}

QWidget* NativeCallsView::makeFilterMenu(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("calls-show-menu"));
    button->setToolTip(QStringLiteral("Show"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(PlazaTokens::Typeface::bodyStrong());
    plaza::ui::onThemeChange(button, [button] {
        button->setIcon(PlazaIcons::icon(QStringLiteral("line.3.horizontal.decrease"), PlazaTokens::mutedForeground));
        // The title in the appearance's text colour (the style sheet's own default is dark on dark).
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(PlazaTokens::foreground.current().name(QColor::HexArgb)));
    });
    auto* menu = new QMenu(button);
    menu->setTitle(QStringLiteral("Show"));
    menu->setAccessibleName(QStringLiteral("Show"));
    auto refresh = [this, button, menu] {
        button->setText(m_model->filterTitle());
        button->setAccessibleName(QStringLiteral("Show: ") + m_model->filterTitle());
        menu->clear();
        auto* group = new QActionGroup(menu);
        menu->addSection(QStringLiteral("Show"));
        for (const PlazaCallsPageModel::FilterItem& item : m_model->filterItems()) {
            QAction* a = menu->addAction(PlazaIcons::icon(item.symbol, PlazaTokens::foreground), item.title);
            a->setCheckable(true);
            a->setChecked(item.tag == m_model->selectedFilter());
            a->setData(item.tag);
            group->addAction(a);
            const QString tag = item.tag;
            connect(a, &QAction::triggered, this, [this, tag] {
                // Rebuilding the pane deletes this menu: choose after the menu has closed.
                QMetaObject::invokeMethod(m_model, [model = QPointer<PlazaCallsPageModel>(m_model), tag] {
                    if (model) model->choose(tag);
                }, Qt::QueuedConnection);
            });
        }
    };
    refresh();
    connect(m_model, &PlazaCallsPageModel::callsViewChanged, button, refresh);
    connect(m_model, &PlazaCallsPageModel::tabChanged, button, refresh);
    connect(m_model, &PlazaCallsPageModel::modeChanged, button, refresh);
    button->setMenu(menu);
    return button;
}

void NativeCallsView::showRight() {
    const bool texts = m_model->showsTexts();
    const QString identity = texts ? QStringLiteral("texts") : QStringLiteral("phone:") + m_model->tab();
    if (m_right && identity == m_rightTab) return;
    if (m_right) {
        m_row->removeWidget(m_right);
        m_right->hide();
        m_right->deleteLater();
    }
    m_rightTab = identity;
    m_phone = nullptr;
    m_texts = nullptr;
    if (texts) {
        auto* column = new Fill(PlazaTokens::background, this);
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* menuRow = new QHBoxLayout;
        menuRow->setContentsMargins(12, 12, 12, 12);
        menuRow->addWidget(makeFilterMenu(column));
        menuRow->addStretch(1);
        v->addLayout(menuRow);
        QWidget* pane = m_textsBuilder ? m_textsBuilder(column) : nullptr;
        if (!pane) pane = new PlazaEmptyState(QStringLiteral("Texts"), QStringLiteral("message"), QString(), std::nullopt, {}, column);
        v->addWidget(pane, 1);
        m_texts = pane;
        m_right = column;
    } else {
        auto* pane = new NativePhonePane(m_api, m_signedOut, m_links, [this](QWidget* parent) { return makeFilterMenu(parent); }, this);
        pane->model().setMode(m_model->mode());
        pane->model().setVoicemailOnly(m_model->tab() == QLatin1String("Voicemail"));
        pane->model().setView(m_model->callsView());
        m_phone = pane;
        m_right = pane;
    }
    // Its width is what the call book leaves: the pane lays itself out for it (its columns are
    // no minimum of the page).
    m_right->setSizePolicy(QSizePolicy::Ignored, m_right->sizePolicy().verticalPolicy());
    m_row->addWidget(m_right, 1);
    m_right->show();
}
