#include "documents/documents_board.h"

#include "design/avatars.h"
#include "design/cards.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/tones.h"
#include "design/metrics.h"
#include "design/widgets.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

using namespace plaza::ui;

namespace {

constexpr int kPad = 10;     // inside the card
constexpr int kAvatar = 28;
constexpr int kGap = 6;      // between the card's rows
constexpr int kMetaHeight = 16;

QFont clientFont() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }
QFont titleFont() { return PlazaTokens::Typeface::system(12); }
QFont metaFont() { return PlazaTokens::Typeface::system(11); }
QFont valueFont() {
    QFont f = PlazaTokens::Typeface::system(11, QFont::DemiBold);
    return f;
}

// `text` broken into lines at a width, at most `most` of them (the last elided).
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int most) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == most - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The title's lines at a width, at most three.
QStringList titleLines(const QString& title, qreal width) { return wrappedLines(title, titleFont(), width, 3); }

// The width of a status badge, 0 when the card shows none.
qreal badgeWidth(const PlazaDocumentSummary& s) {
    if (!PlazaDocumentRules::showsStatusBadge(s)) return 0;
    return QFontMetricsF(PlazaTokens::Typeface::badge()).horizontalAdvance(s.status) + 16;
}

// The card's first row: the client's name beside the avatar and the status badge, on one line,
// or up to three when a narrow column would cut it; where the badge would leave the name too
// little room, the badge goes under the name.
struct ClientRow {
    QStringList lines;
    qreal badge = 0;  // the badge's width, 0 for none
    bool badgeBelow = false;
    qreal height = kAvatar;
};

ClientRow clientRow(const PlazaDocumentSummary& s, qreal innerWidth) {
    ClientRow row;
    row.badge = badgeWidth(s);
    const qreal room = innerWidth - kAvatar - 8;
    qreal width = room;
    if (row.badge > 0) {
        row.badgeBelow = room - row.badge - 8 < 72;
        if (!row.badgeBelow) width -= row.badge + 8;
    }
    row.lines = wrappedLines(PlazaDocumentRules::cardClient(s), clientFont(), width, 3);
    const qreal text = QFontMetricsF(clientFont()).lineSpacing() * qreal(std::max<qsizetype>(1, row.lines.size())) +
                       (row.badgeBelow ? 24 : 0);
    row.height = std::max<qreal>(kAvatar, text);
    return row;
}

QString accessibleText(const PlazaDocumentSummary& s) {
    return s.title + QStringLiteral(", ") + PlazaDocumentRules::cardClient(s) + QStringLiteral(", ") +
           PlazaMoneyHome::typeLabel(s);
}

}  // namespace

// ---- model

int PlazaDocumentCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PlazaDocumentCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PlazaDocumentSummary s = card(index.row());
    switch (role) {
    case Qt::DisplayRole: return s.title;
    case Qt::AccessibleTextRole: return accessibleText(s);
    case Qt::AccessibleDescriptionRole: return QStringLiteral("Opens the document");
    case Qt::ToolTipRole: return QStringLiteral("Open the document");
    case IdRole: return s.id;
    default: return {};
    }
}

PlazaDocumentSummary PlazaDocumentCardModel::card(int row) const {
    return m_compact ? m_cards.at(m_rows.at(row)).summary() : m_summaries.at(m_rows.at(row));
}

const QString& PlazaDocumentCardModel::title(int row) const {
    return m_compact ? m_cards.at(m_rows.at(row)).title : m_summaries.at(m_rows.at(row)).title;
}

QList<PlazaDocumentSummary> PlazaDocumentCardModel::cards() const {
    QList<PlazaDocumentSummary> out;
    for (int i = 0; i < m_rows.size(); ++i) out.push_back(card(i));
    return out;
}

template <class T>
static bool sameCards(const QList<T>& a, const QList<qsizetype>& ar, const QList<T>& b, const QList<qsizetype>& br) {
    if (ar.size() != br.size()) return false;
    for (qsizetype i = 0; i < ar.size(); ++i) {
        const T& x = a.at(ar.at(i));
        const T& y = b.at(br.at(i));
        if (x.id != y.id || x.title != y.title || x.status != y.status || x.client_name != y.client_name ||
            x.signer_name != y.signer_name || x.kind != y.kind || x.template_ != y.template_ || x.value != y.value ||
            x.updated_at != y.updated_at)
            return false;
    }
    return true;
}

void PlazaDocumentCardModel::setCards(QList<PlazaDocumentSummary> items, QList<qsizetype> rows) {
    if (m_compact) {
        beginResetModel();
        m_cards.clear();
        m_rows.clear();
        m_compact = false;
        endResetModel();
    }
    show(m_summaries, std::move(items), std::move(rows));
}

void PlazaDocumentCardModel::setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows) {
    if (!m_compact) {
        beginResetModel();
        m_summaries.clear();
        m_rows.clear();
        m_compact = true;
        endResetModel();
    }
    show(m_cards, std::move(items), std::move(rows));
}

template <class List> void PlazaDocumentCardModel::show(List& mine, List items, QList<qsizetype> rows) {
    if (sameCards(items, rows, mine, m_rows)) {
        // The same cards: keep the rows (and the view's scroll and focus), share the new list.
        mine = std::move(items);
        m_rows = std::move(rows);
        return;
    }
    beginResetModel();
    mine = std::move(items);
    m_rows = std::move(rows);
    endResetModel();
}

// ---- delegate

PlazaDocumentCardDelegate::PlazaDocumentCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString PlazaDocumentCardDelegate::dateText(const PlazaDocumentSummary& summary) const {
    return PlazaMoneyHome::shortDate(summary.updated_at, m_today);
}

QStringList PlazaDocumentCardDelegate::clientText(const PlazaDocumentSummary& summary, int cardWidth) {
    const QRectF card = PlazaCardChrome::cardRect(QRectF(0, 0, cardWidth, 100));
    return clientRow(summary, card.width() - 2 * kPad).lines;
}

QSize PlazaDocumentCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    const int width = option.rect.width() > 0 ? option.rect.width() : 200;
    int lines = 1;
    qreal firstRow = kAvatar;
    if (model && index.row() < model->rowCount()) {
        const QRectF card = PlazaCardChrome::cardRect(QRectF(0, 0, width, 100));
        lines = std::max<int>(1, int(titleLines(model->title(index.row()), card.width() - 2 * kPad).size()));
        firstRow = clientRow(model->card(index.row()), card.width() - 2 * kPad).height;
    }
    const int titleHeight = int(std::ceil(QFontMetricsF(titleFont()).lineSpacing() * lines));
    const int inner = kPad + int(std::ceil(firstRow)) + kGap + titleHeight + kGap + kMetaHeight + kPad;
    return {width, inner + kPlazaCardShadowMargins.top() + kPlazaCardShadowMargins.bottom()};
}

void PlazaDocumentCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const PlazaDocumentSummary s = model->card(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = PlazaCardChrome::cardRect(QRectF(option.rect));
    const bool hovered = option.state & QStyle::State_MouseOver;
    PlazaCardChrome::paint(p, card, false, hovered ? 1.0 : 0.0);
    if (option.state & QStyle::State_HasFocus) paintFocusRing(p, card, PlazaRadius::card);

    const QRectF inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    // Row 1: avatar, client, status badge.
    const QString client = PlazaDocumentRules::cardClient(s);
    const ClientRow first = clientRow(s, inner.width());
    const qreal firstRow = first.height;
    NativeContactAvatar::paint(*p, QRectF(inner.left(), inner.top() + (firstRow - kAvatar) / 2.0, kAvatar, kAvatar), client);
    const qreal nameLeft = inner.left() + kAvatar + 8;
    const qreal nameLine = QFontMetricsF(clientFont()).lineSpacing();
    const qreal textHeight = nameLine * qreal(first.lines.size()) + (first.badgeBelow ? 24 : 0);
    qreal nameTop = inner.top() + (firstRow - textHeight) / 2.0;
    qreal right = inner.right();
    if (first.badge > 0) {
        const QFont badge = PlazaTokens::Typeface::badge();
        const QRectF pill = first.badgeBelow
                                ? QRectF(nameLeft, nameTop + nameLine * qreal(first.lines.size()) + 4, first.badge, 20)
                                : QRectF(right - first.badge, inner.top() + (firstRow - 20) / 2.0, first.badge, 20);
        QPainterPath shape;
        shape.addRoundedRect(pill, 10, 10);
        p->fillPath(shape, plaza::tone::background(PlazaTone::destructive).current());
        p->setFont(badge);
        p->setPen(plaza::tone::foreground(PlazaTone::destructive).current());
        p->drawText(pill, Qt::AlignCenter, s.status);
        if (!first.badgeBelow) right = pill.left() - 8;
    }
    p->setFont(clientFont());
    p->setPen(PlazaTokens::foreground.current());
    for (const QString& name : first.lines) {
        p->drawText(QRectF(nameLeft, nameTop, std::max<qreal>(0, right - nameLeft), nameLine), Qt::AlignVCenter | Qt::AlignLeft,
                    name);
        nameTop += nameLine;
    }

    // Row 2: the title.
    qreal y = inner.top() + firstRow + kGap;
    const QStringList lines = titleLines(s.title, inner.width());
    const qreal lineHeight = QFontMetricsF(titleFont()).lineSpacing();
    p->setFont(titleFont());
    for (const QString& line : lines) {
        p->drawText(QRectF(inner.left(), y, inner.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight;
    }
    if (lines.isEmpty()) y += lineHeight;
    y += kGap;

    // Row 3: type, date, value.
    const QRectF meta(inner.left(), y, inner.width(), kMetaHeight);
    const QColor muted = PlazaTokens::mutedForeground.current();
    qreal valueLeft = meta.right();
    if (const std::optional<QString> value = PlazaDocumentRules::cardValue(s)) {
        const qreal w = QFontMetricsF(valueFont()).horizontalAdvance(*value);
        valueLeft = meta.right() - w;
        p->setFont(valueFont());
        p->setPen(PlazaTokens::foreground.current());
        p->drawText(QRectF(valueLeft, meta.top(), w, meta.height()), Qt::AlignVCenter | Qt::AlignRight, *value);
        valueLeft -= 8;
    }
    qreal x = meta.left();
    const QFontMetricsF fm(metaFont());
    auto item = [&](const QString& symbol, const QString& text, qreal right) {
        if (x + 15 >= right) return;
        PlazaIcons::paint(p, QRectF(x, meta.center().y() - 6, 12, 12), symbol, muted);
        x += 15;
        p->setFont(metaFont());
        p->setPen(muted);
        const QString shown = fm.elidedText(text, Qt::ElideRight, std::max<qreal>(0, right - x));
        p->drawText(QRectF(x, meta.top(), std::max<qreal>(0, right - x), meta.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += fm.horizontalAdvance(shown) + 8;
    };
    // The date keeps its room; the type label gives way first.
    const QString date = dateText(s);
    const qreal dateWidth = date.isEmpty() ? 0 : 15 + fm.horizontalAdvance(date) + 8;
    item(PlazaDocumentRules::typeSymbol(s), PlazaMoneyHome::typeLabel(s), std::max(meta.left() + 40, valueLeft - dateWidth));
    if (!date.isEmpty()) item(QStringLiteral("calendar"), date, valueLeft);
    p->restore();
}

// ---- column

NativeDocumentsBoardColumn::NativeDocumentsBoardColumn(PlazaDocumentStage stage, PlazaDocumentCardDelegate* delegate,
                                                       QWidget* parent)
    : QWidget(parent), m_stage(stage), m_model(new PlazaDocumentCardModel(this)), m_list(new QListView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(6, 4, 6, 0);
    row->setSpacing(6);
    auto* dot = new QWidget(header);
    dot->setFixedSize(7, 7);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleHidden(dot);
    const PlazaTone tone = PlazaDocumentRules::stageTone(stage);
    auto* name = new PlazaLabel(PlazaDocumentRules::stageName(stage), PlazaTokens::Typeface::system(13, QFont::DemiBold),
                                PlazaTokens::foreground, header);
    name->setHeading(true);
    QFont countFont = PlazaTokens::Typeface::system(11, QFont::Medium);
    m_count = new PlazaLabel(QStringLiteral("0"), countFont, PlazaTokens::mutedForeground, header);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFixedHeight(18);
    m_count->setContentsMargins(7, 0, 7, 0);
    m_count->setObjectName(QStringLiteral("count"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(name);
    row->addWidget(m_count);
    row->addStretch(1);
    layout->addWidget(header);
    // The dot and the count capsule are painted by the column (see paintEvent).
    dot->setProperty("plazaTone", int(tone));
    dot->setObjectName(QStringLiteral("dot"));

    m_list->setModel(m_model);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(0);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setContentsMargins(2, 3, 2, 3);
    m_list->setAccessibleName(PlazaDocumentRules::stageName(stage) + QStringLiteral(" cards"));
    layout->addWidget(m_list, 1);

    m_empty = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 24, 0, 24);
    emptyLayout->setSpacing(6);
    auto* tray = new PlazaSymbolView(QStringLiteral("tray"), 18, PlazaTokens::faint, m_empty);
    auto* text = new PlazaLabel(QStringLiteral("Drag a card here"), PlazaTokens::Typeface::system(12), PlazaTokens::faint, m_empty);
    text->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(tray, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(m_empty);
    layout->addStretch(0);

    auto open = [this](const QModelIndex& index) {
        if (index.isValid()) emit openRequested(index.data(PlazaDocumentCardModel::IdRole).toString());
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    onThemeChange(this, [this] { update(); });
    setCards(QList<PlazaDocumentCard>(), {});
}

void NativeDocumentsBoardColumn::setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows) {
    const qsizetype n = rows.size();
    m_model->setCards(std::move(items), std::move(rows));
    m_count->setText(QString::number(n));
    m_list->setVisible(n > 0);
    m_empty->setVisible(n == 0);
    m_list->setFocusPolicy(n > 0 ? Qt::StrongFocus : Qt::NoFocus);
    const QString name = PlazaDocumentRules::stageName(m_stage) + QStringLiteral(", ") + QString::number(n) +
                         (n == 1 ? QStringLiteral(" document") : QStringLiteral(" documents"));
    setAccessibleName(name);
    m_list->setAccessibleName(name);
    layout()->invalidate();
}

void NativeDocumentsBoardColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor well = PlazaTokens::muted.current();
    well.setAlphaF(0.45f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(shape, well);
    if (auto* dot = findChild<QWidget*>(QStringLiteral("dot"))) {
        const QRectF r(dot->mapTo(this, QPoint(0, 0)), dot->size());
        p.setPen(Qt::NoPen);
        p.setBrush(plaza::tone::foreground(PlazaDocumentRules::stageTone(m_stage)).current());
        p.drawEllipse(r);
    }
    const QRectF capsule(m_count->mapTo(this, QPoint(0, 0)), m_count->size());
    QColor bg = PlazaTokens::background.current();
    bg.setAlphaF(0.7f);
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(pill, bg);
}

// ---- board

NativeDocumentsBoard::NativeDocumentsBoard(QWidget* parent)
    : QWidget(parent), m_delegate(new PlazaDocumentCardDelegate(this)), m_scroll(new QScrollArea(this)) {
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    styleScrollBars(m_scroll);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(24, 0, 24, 24);
    m_rowLayout->setSpacing(12);
    for (PlazaDocumentStage stage : {PlazaDocumentStage::draft, PlazaDocumentStage::sent, PlazaDocumentStage::opened,
                                     PlazaDocumentStage::signed_}) {
        auto* column = new NativeDocumentsBoardColumn(stage, m_delegate, m_row);
        connect(column, &NativeDocumentsBoardColumn::openRequested, this, &NativeDocumentsBoard::openRequested);
        m_rowLayout->addWidget(column);
        m_columns.push_back(column);
    }
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);

    m_emptyText = new PlazaLabel({}, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyText->hide();
    layoutColumns();
}

void NativeDocumentsBoard::setColumns(const QList<PlazaDocumentCard>& items,
                                      const QList<QPair<PlazaDocumentStage, QList<qsizetype>>>& columns,
                                      const QString& emptyText, const QString& today) {
    m_delegate->setToday(today);
    for (NativeDocumentsBoardColumn* column : m_columns) {
        QList<qsizetype> rows;
        for (const auto& [stage, list] : columns)
            if (stage == column->stage()) rows = list;
        column->setCards(items, std::move(rows));
    }
    m_emptyText->setText(emptyText);
    m_emptyText->setVisible(!emptyText.isEmpty());
    m_emptyText->raise();
    layoutColumns();
}

void NativeDocumentsBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

void NativeDocumentsBoard::layoutColumns() {
    m_columnWidth = PlazaDocumentRules::columnWidth(width(), int(m_columns.size()));
    for (NativeDocumentsBoardColumn* column : m_columns) column->setFixedWidth(m_columnWidth);
    const int w = std::min(width() - 48, 480);
    m_emptyText->setGeometry((width() - w) / 2, height() / 2 - 30, std::max(0, w), 60);
}
