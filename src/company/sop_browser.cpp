/*
 * Shows procedures in two panes, a searchable list beside the text of the chosen one. Typing and
 * choosing are only reported, through searchEdited() and selectionEdited(); the filter and the
 * detail move when the owner calls setSearch() or setSelectedID(). Those store the value and
 * redraw what depends on it, skipping a value that is already shown. The search narrows the list
 * but not the detail, and the variant chooses between two page designs.
 */
#include "company/sop_browser.h"

#include "company/company_widgets.h"
#include "design/grid_layout.h"
#include "design/components.h"
#include "screenkit/list_delegate.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>

namespace {

// A step's number on a soft accent disc.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int number, QWidget* parent = nullptr) : QWidget(parent), m_text(QString::number(number)) {
        setFixedSize(22, 22);
        plaza::ui::setAccessibleHidden(this);
        // Colours are read at paint time, so a theme change needs only a repaint.
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor disc = PlazaTokens::primary.current();
        disc.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(rect());
        QFont f = PlazaTokens::Typeface::system(11, QFont::Bold);
        f.setStyleHint(QFont::Monospace);
        p.setFont(f);
        p.setPen(PlazaTokens::primary.current());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The home browser's three pills: a row while one fits the width, else a column.
class PillStack : public QWidget {
public:
    explicit PillStack(const QStringList& texts, QWidget* parent = nullptr) : QWidget(parent) {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        for (const QString& t : texts) {
            auto* pill = new PlazaStatusPill(t, PlazaPillTone::neutral);
            pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            m_layout->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignVCenter);
            m_pills << pill;
        }
        m_layout->addStretch();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        arrange(width());
    }
    // Narrow enough for the column form, so the row never widens the page.
    QSize minimumSizeHint() const override {
        int w = 0;
        int h = 0;
        for (QWidget* p : m_pills) {
            w = std::max(w, p->sizeHint().width());
            h += p->sizeHint().height() + 4;
        }
        return {w, isRow() ? m_pills.first()->sizeHint().height() : h};
    }
    bool isRow() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The direction is chosen again on each resize, since the width at construction is not yet
        // the one the layout gives.
        arrange(width());
    }

private:
    void arrange(int width) {
        // Pills of 100, 120 and 80 need 300 + 2 * 8 = 316, so the row holds from a width of 316
        // and turns into a column at 315. A width of 0 or less counts as fitting.
        int row = 0;
        for (QWidget* p : m_pills) row += p->sizeHint().width();
        row += 8 * (int(m_pills.size()) - 1);
        const bool fits = width <= 0 || row <= width;
        m_layout->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(fits ? 8 : 4);
    }
    QBoxLayout* m_layout;
    QList<QWidget*> m_pills;
};

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, bool wrap = true) {
    auto* l = new PlazaLabel(text, font, color);
    l->setWordWrap(wrap);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget* stepsCard(const PlazaSOP& sop, bool settings) {
    QWidget* card = settings ? static_cast<QWidget*>(new PlazaCardSurface(14)) : new PlazaCompanyCard(16);
    if (auto* surface = qobject_cast<PlazaCardSurface*>(card)) surface->setPadding(16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(settings ? 14 : 12);
    column->addWidget(new PlazaSectionHeader(QStringLiteral("Steps"), QString::number(sop.steps.size())));
    for (int i = 0; i < sop.steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(settings ? 10 : 8);
        row->addWidget(new StepNumber(i + 1), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(4);
        text->addWidget(label(PlazaSOPCatalog::stepHeading(sop.steps[i]), PlazaTokens::Typeface::system(13, QFont::DemiBold),
                              PlazaTokens::foreground));
        text->addWidget(label(PlazaSOPCatalog::stepDetail(sop.steps[i]), PlazaTokens::Typeface::system(13),
                              PlazaTokens::mutedForeground));
        row->addLayout(text, 1);
        column->addLayout(row);
    }
    return card;
}

}  // namespace

// Rows are keyed by procedure id. The same id travels in selectionEdited(), comes back through
// setSelectedID() and is looked up in the model and the catalog, so two procedures sharing one
// could not be told apart.
PlazaSOPBrowser::PlazaSOPBrowser(Variant variant, QList<PlazaSOP> sops, QWidget* parent)
    : QWidget(parent), m_variant(variant), m_sops(std::move(sops)),
      m_model([](const PlazaSOP& s) { return s.id; }) {
    m_model.setDisplay([](const PlazaSOP& s) { return PlazaListRow{s.title, s.category, {}, {}}; });
    const bool settings = variant == Variant::settings;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    // The list.
    auto* listPane = new QWidget;
    // The list and the reading column share a page as narrow as 500 pixels: the list's rows end
    // in "…", the procedure wraps in what is left.
    listPane->setMinimumWidth(200);
    auto* listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(12, 12, 12, 12);
    listColumn->setSpacing(12);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("Search procedures"));
    m_field->setAccessibleName(QStringLiteral("Search procedures"));
    m_field->setClearButtonEnabled(true);
    plaza::ui::onThemeChange(m_field, [this] { m_field->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    listColumn->addWidget(m_field);
    m_listHost = new PlazaTokenBackground(PlazaTokens::muted);
    m_listStack = new QStackedLayout(m_listHost);
    m_list = new QListView;
    m_list->setModel(&m_model);
    m_list->setItemDelegate(new PlazaListDelegate(m_list));
    m_list->setAccessibleName(QStringLiteral("Procedures"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(m_list);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_listStack->addWidget(m_list);
    auto* emptyPage = new QWidget;
    m_emptyHost = new QVBoxLayout(emptyPage);
    // Page 1 of the stack, after the list at 0; refreshList() switches by these numbers and
    // refills this page's layout.
    m_listStack->addWidget(emptyPage);
    listColumn->addWidget(m_listHost, 1);
    split->addWidget(listPane);

    // The detail.
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the list's 200 this makes 480, which leaves room for the splitter handle on a 500 pixel
    // page.
    scroll->setMinimumWidth(280);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(scroll);
    m_detailHost = new QWidget;
    m_detailLayout = new QVBoxLayout(m_detailHost);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_detailHost);
    scroll->viewport()->setAutoFillBackground(false);
    m_detailHost->setAutoFillBackground(false);
    split->addWidget(scroll);
    // Only the detail has a stretch factor, so extra window width goes to it and the list keeps
    // its size.
    split->setStretchFactor(1, 1);
    split->setSizes({settings ? 290 : 280, 700});

    // textEdited() fires for the user's edits but not for setText(), so setSearch() does not
    // report its own change back.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        emit searchEdited(text);
    });
    // An emptied selection is not reported, and neither is a row that is already m_selected. The
    // stored id is not changed here; that is left to setSelectedID().
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        if (selected.indexes().isEmpty()) return;
        const QString id = selected.indexes().first().data(PlazaKeyedListModel::KeyRole).toString();
        if (m_selected != id) emit selectionEdited(id);
    });
    // A press on a row that is already highlighted changes no selection, so this is what reports
    // it when the owner has not taken the id. When setSelectedID() has run since the press, the
    // ids match and nothing is sent twice.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.data(PlazaKeyedListModel::KeyRole).toString();
        if (m_selected != id) emit selectionEdited(id);
    });

    refreshList();
    refreshDetail();
}

void PlazaSOPBrowser::setSearch(const QString& search) {
    // Compared first because setText() moves the cursor to the end, which would disturb typing in
    // the middle when the owner echoes the text. It comes before the early return so that the
    // field follows the owner even when the search itself is unchanged.
    if (m_field->text() != search) m_field->setText(search);
    if (search == m_search && m_shownOnce) return;
    m_search = search;
    refreshList();
}

// Takes an id that the search has filtered out, too: the list then shows no selection while the
// detail shows the procedure. No selectionEdited() results, as syncSelection() blocks the signals.
void PlazaSOPBrowser::setSelectedID(const std::optional<QString>& id) {
    if (id == m_selected && m_shownOnce) return;
    m_selected = id;
    syncSelection();
    refreshDetail();
}

QStringList PlazaSOPBrowser::listedIDs() const { return m_model.keys(); }

// Reads the model's rows, so it has to be called after setRows(). The empty catalog is tested
// first, because it leaves the model without rows as well and would otherwise read as a search
// without matches.
std::optional<QPair<QString, QString>> PlazaSOPBrowser::listEmptyState() const {
    if (m_sops.isEmpty())
        return QPair<QString, QString>(QStringLiteral("No procedures yet"), QStringLiteral("The SOP catalog is missing from this build."));
    if (m_model.rowCount() == 0)
        return QPair<QString, QString>(QStringLiteral("No matches"),
                                       QStringLiteral("No procedure matches “") + m_search + QStringLiteral("”."));
    return std::nullopt;
}

void PlazaSOPBrowser::refreshList() {
    m_shownOnce = true;
    m_model.setRows(PlazaSOPCatalog::matches(m_sops, m_search));
    PlazaCompanyUi::clear(m_emptyHost);
    if (const auto empty = listEmptyState()) {
        const bool none = m_sops.isEmpty();
        m_emptyHost->addWidget(new PlazaEmptyState(empty->first, none ? QStringLiteral("book.closed") : QStringLiteral("magnifyingglass"),
                                                   empty->second));
        m_listStack->setCurrentIndex(1);
    } else {
        m_listStack->setCurrentIndex(0);
    }
    // New rows can move or drop the selected procedure, so the highlight is placed again from
    // m_selected.
    syncSelection();
}

void PlazaSOPBrowser::syncSelection() {
    // m_selected is kept when its row is missing, so the highlight returns once a wider search
    // lists it again.
    const int row = m_selected ? m_model.indexOf(*m_selected) : -1;
    QItemSelectionModel* sel = m_list->selectionModel();
    // Held until the method returns. Without it the selection made here would reach the handler
    // that reports user choices. It also keeps the view from hearing of the change, hence the
    // explicit scrollTo() and viewport update below.
    const QSignalBlocker block(sel);
    if (row < 0) {
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    const QModelIndex index = m_model.index(row);
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
    m_list->viewport()->update();
}

void PlazaSOPBrowser::refreshDetail() {
    // Looked up in the whole catalog, not in the filtered rows, so typing a search does not blank
    // the procedure being read. An unknown id gives null, the same as no id.
    const PlazaSOP* sop = PlazaSOPCatalog::find(m_sops, m_selected);
    const std::optional<QString> shown = sop ? std::optional<QString>(sop->id) : std::nullopt;
    // Skips a rebuild when the same procedure is shown. The count matters the first time: both ids
    // are none then, yet nothing has been built.
    if (shown == m_shownID && m_detailLayout->count() > 0) return;
    m_shownID = shown;
    PlazaCompanyUi::clear(m_detailLayout);
    if (!sop) {
        const QString message = m_variant == Variant::settings && !m_sops.isEmpty()
                                    ? QStringLiteral("Select a procedure to read its steps.")
                                    : QString();
        m_detailLayout->addWidget(new PlazaEmptyState(QStringLiteral("Choose a procedure"), QStringLiteral("book.closed"), message));
        return;
    }
    m_detailLayout->addWidget(buildDetail(*sop));
}

// Returns a page without a parent; adding it to m_detailLayout hands it to the detail pane. The
// variant decides more than sizes: settings adds the control text and the evidence, which the
// other design leaves out.
QWidget* PlazaSOPBrowser::buildDetail(const PlazaSOP& sop) {
    const bool settings = m_variant == Variant::settings;
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(settings ? 850 : 780);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(settings ? 24 : 16);
    // The column stops growing at 850, and the stretches on both sides then share the rest and
    // centre it.
    if (settings) centre->addStretch();
    centre->addWidget(column, 1);
    if (settings) centre->addStretch();

    // Title block.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(settings ? 6 : 4);
    auto* category = label(sop.category.toUpper(), PlazaTokens::Typeface::system(11, QFont::DemiBold), PlazaTokens::primary);
    titles->addWidget(category);
    auto* title = label(sop.title, PlazaTokens::Typeface::system(settings ? 26 : 20, QFont::Bold), PlazaTokens::foreground);
    title->setHeading(true);
    titles->addWidget(title);
    titles->addWidget(label(sop.outcome, PlazaTokens::Typeface::system(settings ? 17 : 13), PlazaTokens::mutedForeground));
    layout->addLayout(titles);

    // The pills keep their whole text and wrap onto another line when the row does not fit.
    auto pills = [](const QStringList& texts) {
        // Has no parent until addLayout() puts it in a card, which also gives the pills theirs.
        auto* row = new PlazaWrapLayout(nullptr, PlazaWrapLayout::Fill::centred, 8);
        for (const QString& t : texts) {
            auto* pill = new PlazaStatusPill(t, PlazaPillTone::neutral);
            pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            row->addWidget(pill);
        }
        return row;
    };

    if (!settings) {
        layout->addWidget(new PillStack({QStringLiteral("Owner: ") + sop.owner, sop.cadence, sop.time}));
    } else {
        auto* control = new PlazaCardSurface(14);
        control->setPadding(16);
        auto* c = new QVBoxLayout(control);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(10);
        c->addWidget(new PlazaSectionHeader(QStringLiteral("Operating control")));
        c->addWidget(label(sop.control, PlazaTokens::Typeface::system(13), PlazaTokens::foreground));
        c->addLayout(pills({QStringLiteral("Owner: ") + sop.owner, QStringLiteral("Cadence: ") + sop.cadence,
                            QStringLiteral("Time: ") + sop.time}));
        layout->addWidget(control);
    }
    layout->addWidget(stepsCard(sop, settings));
    // Without the second test a procedure with no evidence would get a card holding a title alone.
    if (settings && !sop.evidence.isEmpty()) {
        auto* evidence = new PlazaCardSurface(14);
        evidence->setPadding(16);
        auto* e = new QVBoxLayout(evidence);
        e->setContentsMargins(0, 0, 0, 0);
        e->setSpacing(8);
        e->addWidget(new PlazaSectionHeader(QStringLiteral("Evidence")));
        for (const QString& item : sop.evidence) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle"), 14, PlazaTokens::foreground), 0, Qt::AlignTop);
            row->addWidget(label(item, PlazaTokens::Typeface::system(13), PlazaTokens::foreground), 1);
            e->addLayout(row);
        }
        layout->addWidget(evidence);
    }
    // Takes up the spare height, so a short procedure stays at the top.
    layout->addStretch();
    return page;
}
