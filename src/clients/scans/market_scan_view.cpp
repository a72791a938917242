/*
 * Draws the scan list beside the selected scan's report and opens the dialog that starts a new
 * scan. State lives in one model: clicks and typing write to it or start its coroutines, its
 * changed signal comes back, and refresh() redraws the screen from what the model then holds. The
 * open dialog listens to the same signal, so each keystroke in it also runs refresh(); for that
 * reason the list and the report are rebuilt only when a key made from their contents differs.
 * Polling follows the widget's visibility through the show and hide events.
 */
#include "clients/scans/market_scan_view.h"

#include "clients/client_record_model.h"
#include "clients/client_widgets.h"
#include "design/components.h"
#include "design/shell_paint.h"
#include "platform/desktop_seams.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

using plaza::clients::callout;
using plaza::clients::caption;
using plaza::clients::headline;
using plaza::clients::text;

// Builds the fixed frame (list, header, and empty hosts for state, banner and content); refresh()
// fills the hosts. The model gets actions.signedOut before actions is moved into m_actions.
// Members initialise in the order the class declares them, so m_model has to stay declared ahead
// of m_actions, or the callback would be read from a moved-from object. The model is a child of
// this widget and is deleted with it.
NativeMarketScanView::NativeMarketScanView(PlazaAPI& api, Actions actions, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_model(new PlazaMarketScanModel(api, actions.signedOut, this)), m_actions(std::move(actions)),
      m_clipboard(clipboard) {
    setObjectName(QStringLiteral("NativeMarketScanView"));
    setAccessibleName(QStringLiteral("Market scans"));
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    // The scan list.
    auto* sidebar = new QWidget(this);
    sidebar->setMinimumWidth(260);
    sidebar->setMaximumWidth(380);
    sidebar->resize(300, sidebar->height());
    PlazaShellPaint::fillBackground(sidebar, PlazaTokens::sidebar);
    auto* scol = new QVBoxLayout(sidebar);
    scol->setContentsMargins(12, 16, 12, 12);
    scol->setSpacing(8);
    auto* scansTitle = text(QStringLiteral("Scans"), PlazaTokens::Typeface::system(12, QFont::DemiBold),
                            PlazaTokens::mutedForeground, sidebar);
    scansTitle->setHeading(true);
    scol->addWidget(scansTitle);
    m_list = new QListWidget(sidebar);
    m_list->setObjectName(QStringLiteral("scanList"));
    m_list->setAccessibleName(QStringLiteral("Scans"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    plaza::ui::styleScrollBars(m_list);
    // The style sheet holds the colours as fixed text, taken when it is built, so a theme change
    // needs the whole string built and set again. HexArgb keeps the alpha part, which a plain
    // colour name would drop.
    const auto listStyle = [this] {
        m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: none; border: none; }"
                                             "QListWidget::item { border-radius: 8px; padding: 2px; }"
                                             "QListWidget::item:selected { background: %1; }"
                                             "QListWidget:focus::item:selected { border: 2px solid %2; }")
                                  .arg(PlazaTokens::selectedRow.current().name(QColor::HexArgb),
                                       PlazaTokens::primary.current().name(QColor::HexArgb)));
    };
    listStyle();
    plaza::ui::onThemeChange(m_list, listStyle);
    scol->addWidget(m_list, 1);
    auto* stateHost = new QWidget(sidebar);
    m_sidebarState = new QVBoxLayout(stateHost);
    m_sidebarState->setContentsMargins(0, 0, 0, 0);
    scol->addWidget(stateHost);
    // A null item means that the list has no current row; the model then keeps its selection. Rows
    // carry the scan's ID in Qt::UserRole, so the row number is not used and the order of the list
    // may change between reads.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) m_model->select(item->data(Qt::UserRole).toString());
    });
    split->addWidget(sidebar);
    auto* line = new QWidget(this);
    line->setFixedWidth(1);
    PlazaShellPaint::fillBackground(line, PlazaTokens::border);
    split->addWidget(line);

    // The detail column.
    auto* detail = new QWidget(this);
    auto* dcol = new QVBoxLayout(detail);
    dcol->setContentsMargins(0, 0, 0, 0);
    dcol->setSpacing(0);
    auto* header = new PlazaPageHeader(QString(), QStringLiteral("Marketing"),
                                       QStringLiteral("Market scans for sales proposals, checked by Quill Plaza"), detail);
    m_quota = text(QString(), PlazaTokens::Typeface::system(12, QFont::Medium), PlazaTokens::mutedForeground, header);
    m_quota->setObjectName(QStringLiteral("scanQuota"));
    header->addAction(m_quota);
    auto* refreshButton = new PlazaButton(QStringLiteral("Refresh scans"), QStringLiteral("arrow.clockwise"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon}, header);
    refreshButton->setToolTip(QStringLiteral("Refresh scans"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { PlazaClientRecordModel::start(m_model->load()); });
    header->addAction(refreshButton);
    m_newScan = new PlazaButton(QStringLiteral("New scan"), QStringLiteral("plus"),
                                PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, header);
    m_newScan->setObjectName(QStringLiteral("newScan"));
    connect(m_newScan, &QPushButton::clicked, this, &NativeMarketScanView::openNewScan);
    header->addAction(m_newScan);
    dcol->addWidget(header);
    // The banner has a host of its own above the content, so an error can appear or go without the
    // report below being rebuilt.
    auto* bannerHost = new QWidget(detail);
    m_banner = new QVBoxLayout(bannerHost);
    m_banner->setContentsMargins(0, 0, 0, 0);
    dcol->addWidget(bannerHost);
    auto* contentHost = new QWidget(detail);
    m_content = new QVBoxLayout(contentHost);
    m_content->setContentsMargins(0, 0, 0, 0);
    dcol->addWidget(contentHost, 1);
    split->addWidget(detail, 1);

    connect(m_model, &PlazaMarketScanModel::changed, this, &NativeMarketScanView::refresh);
    // Nothing has been read yet, so this first call draws the loading states. Reading begins with
    // the polling in showEvent.
    refresh();
}

// Polling runs while the screen is shown and stops in hideEvent. Qt can also send these events
// when the window is minimised and restored, so a widget may go through the pair many times in its
// life.
void NativeMarketScanView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->startPolling();
}

void NativeMarketScanView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->stopPolling();
}

// Brings every part of the screen in line with the model. It runs on each changed signal, also for
// typing in the new scan dialog, so it must be cheap when nothing visible differs and must not
// itself change the model.
void NativeMarketScanView::refresh() {
    const auto& index = m_model->index();
    // The list: rebuilt when its rows change, the selection kept.
    {
        // Clearing the list and setting its current row would emit currentItemChanged, and the
        // handler would call select() as if the user had clicked. The block covers the whole
        // redraw of the list, including the loop that restores the selection.
        const QSignalBlocker block(m_list);
        // One text per row, from ID, status and title. A scan going from queued to running changes
        // its text and rebuilds the list; an unchanged poll leaves the rows, and with them the
        // scroll position, alone. The property is unset at first and reads as an empty list, which
        // equals the keys of a missing index, so nothing is built before the first answer.
        QStringList keys;
        if (index)
            for (const auto& s : index->scans) keys << s.id + s.status + PlazaMarketScanModel::listTitle(s);
        if (m_list->property("keys").toStringList() != keys) {
            m_list->clear();
            if (index) {
                for (const auto& s : index->scans) {
                    auto* item = new QListWidgetItem(m_list);
                    item->setData(Qt::UserRole, s.id);
                    const QString title = PlazaMarketScanModel::listTitle(s);
                    // The row's visible text sits in a separate widget and the item has no text of
                    // its own, so a screen reader gets title, status and date from here. The first
                    // ten characters of an ISO 8601 time are its date.
                    item->setData(Qt::AccessibleTextRole,
                                  title + QStringLiteral(", ") + PlazaMarketScanModel::statusText(s.status) +
                                      QStringLiteral(", ") + s.created_at.left(10));
                    auto* w = new QWidget;
                    auto* col = new QVBoxLayout(w);
                    col->setContentsMargins(8, 3, 8, 3);
                    col->setSpacing(4);
                    auto* name = text(title, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, w);
                    name->setSingleLine();
                    col->addWidget(name);
                    auto* r = new QHBoxLayout;
                    r->setSpacing(6);
                    r->addWidget(new PlazaStatusPill(PlazaMarketScanModel::statusText(s.status),
                                                     PlazaMarketScanModel::tone(s.status), w));
                    r->addWidget(text(s.created_at.left(10), caption(), PlazaTokens::mutedForeground, w), 1);
                    col->addLayout(r);
                    // The list sizes rows from the item's hint and does not measure the widget
                    // placed on it. The 6 extra pixels leave room around the widget: one that asks
                    // for 48 gets a row of 54.
                    item->setSizeHint(w->sizeHint() + QSize(0, 6));
                    // The list takes ownership of the widget, so clear() above removes it together
                    // with its item.
                    m_list->setItemWidget(item, w);
                }
            }
            m_list->setProperty("keys", keys);
        }
        // Runs after every refresh, rebuilt or not, so the highlight also follows a selection made
        // in the model and not by a click. If no row has the selected ID, the current row is left
        // as it is.
        for (int i = 0; i < m_list->count(); ++i)
            if (m_model->selectedID() && m_list->item(i)->data(Qt::UserRole).toString() == *m_model->selectedID())
                m_list->setCurrentRow(i);
    }
    // Three cases share this place under the list: no index and no error is the first load, no
    // index with an error offers Retry, and an index without scans is a true empty result. With
    // scans in the list nothing is added.
    plaza::clients::clear(m_sidebarState);
    if (!index && m_model->error().isEmpty()) {
        m_sidebarState->addWidget(new PlazaLoadingState(QStringLiteral("Loading scans…")));
    } else if (!index) {
        m_sidebarState->addWidget(new PlazaEmptyState(QStringLiteral("Scans could not load"), QStringLiteral("wifi.exclamationmark"),
                                                      QStringLiteral("Check your connection, then retry."),
                                                      QStringLiteral("Retry"),
                                                      [this] { PlazaClientRecordModel::start(m_model->load()); }));
    } else if (index->scans.isEmpty()) {
        m_sidebarState->addWidget(new PlazaEmptyState(QStringLiteral("No scans yet"), QStringLiteral("chart.bar.xaxis"),
                                                      QStringLiteral("Start a business or market scan to find proposal opportunities.")));
    }
    m_list->setVisible(index && !index->scans.isEmpty());

    // Without an index there is no quota to show, so the label stays hidden and does not claim a
    // count. With 3 used and a limit of 10 it reads "3 of 10 scans today".
    m_quota->setVisible(index.has_value());
    if (index) m_quota->setText(QStringLiteral("%1 of %2 scans today").arg(index->used_today).arg(index->daily_limit));
    // Off until an index is there and while the day's quota is used up. openNewScan() does not
    // test the quota itself, so whatever leads to it has to ask canOpenNewScan() first, as the
    // button in the empty content below does.
    m_newScan->setEnabled(m_model->canOpenNewScan());

    // An error can stand beside a list that is still filled, since a failed read keeps the old
    // one. The banner then reports the fault while the rows and the report stay usable.
    plaza::clients::clear(m_banner);
    if (!m_model->error().isEmpty())
        m_banner->addWidget(new PlazaErrorBanner(m_model->error(), [this] { PlazaClientRecordModel::start(m_model->load()); }));

    // The content: redrawn only when what it shows changes.
    const auto shown = m_model->shown();
    // A text that stands for what the content area shows. For a selected scan it joins ID, status,
    // error, whether the full record has arrived, the pitch and the number of competitors; 0x1F
    // separates them so that neighbouring values cannot run together. The other states are
    // "pending:" with the error, "loading", and "empty:1" or "empty:0" by whether a new scan may
    // be opened.
    QString key;
    if (!index) key = QStringLiteral("pending:") + m_model->error();
    else if (m_model->selectedID())
        key = shown ? QStringList{shown->id, shown->status, shown->error.value_or(QString()),
                                  m_model->detail() ? QStringLiteral("full") : QStringLiteral("entry"),
                                  shown->report ? shown->report->pitch + QString::number(shown->report->competitors.size())
                                                : QString()}
                          .join(QChar(0x1F))
                    : QStringLiteral("loading");
    else key = QStringLiteral("empty:%1").arg(m_model->canOpenNewScan());
    // Polling and typing end here when the content is the same. Building it again would give a new
    // scroll area and throw the reader back to the top of the report. None of the keys is an empty
    // text, so the first call passes while m_shownKey is still empty.
    if (key == m_shownKey) return;
    m_shownKey = key;
    plaza::clients::clear(m_content);
    if (!index) {
        m_content->addWidget(new PlazaPendingState(QStringLiteral("Loading market scans…"), m_model->error(),
                                                   QStringLiteral("Check your connection, then retry."),
                                                   [this] { PlazaClientRecordModel::start(m_model->load()); }));
    } else if (m_model->selectedID()) {
        // A scan is selected but neither its full record nor a list entry is at hand. As soon as
        // either one arrives the key changes from "loading" and the report is drawn.
        if (!shown) {
            m_content->addWidget(new PlazaLoadingState(QStringLiteral("Loading scan…")));
        } else {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            plaza::ui::styleScrollBars(scroll);
            scroll->setWidget(report(*shown, m_clipboard, [this] { PlazaClientRecordModel::start(m_model->load()); }, scroll));
            m_content->addWidget(scroll);
        }
    } else {
        // With the quota used up, the label and the action are both left out, so the empty state
        // has no button. The quota flag is part of the key, so the button comes and goes with it.
        const bool can = m_model->canOpenNewScan();
        m_content->addWidget(new PlazaEmptyState(QStringLiteral("Choose or start a scan"), QStringLiteral("chart.bar.xaxis"),
                                                 QStringLiteral("Scans stay in Plaza so the team can use the findings in proposals."),
                                                 can ? std::optional<QString>(QStringLiteral("New scan")) : std::nullopt,
                                                 can ? PlazaAction([this] { openNewScan(); }) : PlazaAction()));
    }
}

// Builds the report as a new widget tree under parent and keeps nothing of scan by reference:
// texts go into labels, and the copy button holds its own copy of the pitch. It uses no state of
// the view, so clipboard and refresh come in as arguments. The caller passes either a full record
// or a bare list entry, which is why error and report are both treated as optional.
QWidget* NativeMarketScanView::report(const PlazaMarketScan& scan, PlazaClipboard* clipboard,
                                      std::function<void()> refresh, QWidget* parent) {
    auto* host = new QWidget(parent);
    PlazaShellPaint::fillBackground(host, PlazaTokens::background);
    auto* outer = new QHBoxLayout(host);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* columnHost = new QWidget(host);
    columnHost->setMaximumWidth(900);
    auto* col = new QVBoxLayout(columnHost);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(24);
    outer->addWidget(columnHost, 1, Qt::AlignTop);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* title = text(scan.title(), PlazaTokens::Typeface::pageTitle(), PlazaTokens::foreground, columnHost, true);
    title->setObjectName(QStringLiteral("scanTitle"));
    title->setHeading(true);
    heading->addWidget(title);
    auto* sub = new QHBoxLayout;
    sub->setSpacing(8);
    sub->addWidget(text(scan.service + QStringLiteral(" · ") + scan.city, callout(), PlazaTokens::mutedForeground, columnHost));
    sub->addWidget(new PlazaStatusPill(PlazaMarketScanModel::statusText(scan.status), PlazaMarketScanModel::tone(scan.status),
                                       columnHost));
    sub->addStretch(1);
    heading->addLayout(sub);
    col->addLayout(heading);

    // Independent of the report below: a scan can show its error and the findings it has, or the
    // error alone.
    if (scan.error)
        col->addWidget(new PlazaNoticeBanner(*scan.error, QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn,
                                             columnHost));
    auto section = [&](const QString& t) {
        auto* h = text(t, headline(), PlazaTokens::foreground, columnHost);
        h->setHeading(true);
        col->addWidget(h);
    };
    // A report that is present is shown whatever the status says. The status decides only when
    // there is none: queued or running waits, done explains the gap and offers Refresh, and any
    // other status leaves the heading and the error banner, if there is one.
    if (const auto& r = scan.report) {
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(12);
        auto tile = [&](const QString& value, const QString& captionText) {
            auto* t = new PlazaMetricTile(value, captionText, PlazaPillTone::neutral, columnHost);
            t->setMinimumWidth(135);
            tiles->addWidget(t);
        };
        tile(QString::number(r->market.count), QStringLiteral("Businesses checked"));
        // A missing figure gets no tile, since a 0 would read as a measured value. The format
        // gives one decimal with a point in every locale: 4.26 becomes 4.3.
        if (r->market.avg_rating) tile(QString::asprintf("%.1f", *r->market.avg_rating), QStringLiteral("Average rating"));
        if (r->market.median_reviews) tile(QString::number(*r->market.median_reviews), QStringLiteral("Median reviews"));
        tiles->addStretch(1);
        col->addLayout(tiles);
        if (!r->opportunities.isEmpty()) {
            section(QStringLiteral("Proposal opportunities"));
            for (const auto& o : r->opportunities) {
                QVBoxLayout* c = nullptr;
                auto* card = plaza::clients::card(columnHost, 5, &c);
                c->setContentsMargins(14, 14, 14, 14);
                c->addWidget(text(o.title, headline(), PlazaTokens::foreground, card));
                c->addWidget(text(o.detail, callout(), PlazaTokens::foreground, card, true));
                // A finding without a named source is credited to "Plaza check", so the line never
                // ends in a bare separator for that reason.
                c->addWidget(text(o.service_name + QStringLiteral(" · ") + o.source.value_or(QStringLiteral("Plaza check")),
                                  caption(), PlazaTokens::mutedForeground, card));
                col->addWidget(card);
            }
        }
        if (!r->prospects.isEmpty()) {
            section(QStringLiteral("Companies to approach"));
            for (const auto& p : r->prospects) {
                QVBoxLayout* c = nullptr;
                auto* card = plaza::clients::card(columnHost, 5, &c);
                c->setContentsMargins(14, 14, 14, 14);
                c->addWidget(text(p.name, headline(), PlazaTokens::foreground, card));
                c->addWidget(text(p.summary, callout(), PlazaTokens::foreground, card, true));
                c->addWidget(text(QStringList(p.services).join(QStringLiteral(" · ")), caption(), PlazaTokens::mutedForeground, card));
                col->addWidget(card);
            }
        }
        if (!r->pitch.isEmpty()) {
            auto* h = new QHBoxLayout;
            auto* label = text(QStringLiteral("Proposal draft"), headline(), PlazaTokens::foreground, columnHost);
            label->setHeading(true);
            h->addWidget(label, 1);
            auto* copy = new PlazaButton(QStringLiteral("Copy draft"), QStringLiteral("doc.on.doc"),
                                         PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small},
                                         columnHost);
            copy->setObjectName(QStringLiteral("copyDraft"));
            // Copied because scan belongs to the caller and is gone by the time the button is
            // clicked; a reference caught in the handler would then dangle. The handler does
            // nothing with a null clipboard, and one that is given has to outlive the button.
            const QString pitch = r->pitch;
            QObject::connect(copy, &QPushButton::clicked, copy, [clipboard, pitch] {
                if (clipboard) clipboard->setText(pitch);
            });
            h->addWidget(copy);
            col->addLayout(h);
            QVBoxLayout* c = nullptr;
            auto* card = plaza::clients::card(columnHost, 5, &c);
            c->addWidget(text(r->pitch, callout(), PlazaTokens::foreground, card, true));
            col->addWidget(card);
        }
        if (!r->competitors.isEmpty()) {
            section(QStringLiteral("Businesses checked"));
            QVBoxLayout* c = nullptr;
            auto* card = plaza::clients::card(columnHost, 0, &c);
            c->setContentsMargins(12, 12, 12, 12);
            // Used to leave out the rule under the last row: three businesses with different IDs
            // get two rules. The test goes by listID() and not by position, so a row with the same
            // ID as the last one gets no rule either. last() needs a list with entries, which the
            // check above ensures.
            const QString lastID = r->competitors.last().listID();
            for (const auto& comp : r->competitors) {
                auto* line = new QHBoxLayout;
                line->setContentsMargins(0, 7, 0, 7);
                line->setSpacing(10);
                auto* pos = text(QStringLiteral("#%1").arg(comp.position), callout(), PlazaTokens::mutedForeground, card);
                pos->setFixedWidth(34);
                line->addWidget(pos);
                line->addWidget(text(comp.name, callout(), PlazaTokens::foreground, card), 1);
                // Rating and reviews are optional one by one, and a missing one adds no label. The
                // rating follows the user's locale, so 4.5 reads "4,5★" in German.
                if (comp.rating) line->addWidget(text(QLocale().toString(*comp.rating) + QStringLiteral("★"), callout(), PlazaTokens::foreground, card));
                if (comp.reviews)
                    line->addWidget(text(QString::number(*comp.reviews) + QStringLiteral(" reviews"), callout(),
                                         PlazaTokens::mutedForeground, card));
                c->addLayout(line);
                if (comp.listID() != lastID) {
                    auto* rule = new QWidget(card);
                    rule->setFixedHeight(1);
                    PlazaShellPaint::fillBackground(rule, PlazaTokens::border);
                    c->addWidget(rule);
                }
            }
            col->addWidget(card);
        }
        // Shown for each report, even with no sources, so the reader is told that none were
        // recorded and does not take the gap for a display fault.
        section(QStringLiteral("Sources"));
        QVBoxLayout* c = nullptr;
        auto* card = plaza::clients::card(columnHost, 10, &c);
        if (r->sources.isEmpty())
            c->addWidget(text(QStringLiteral("No sources were recorded for this scan."), callout(), PlazaTokens::mutedForeground, card));
        for (const auto& s : r->sources) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(text(s.label, callout(), PlazaTokens::foreground, card), 1);
            line->addWidget(new PlazaStatusPill(PlazaMarketScanModel::statusText(s.status), PlazaMarketScanModel::tone(s.status), card));
            line->addWidget(text(s.source, caption(), PlazaTokens::mutedForeground, card));
            c->addLayout(line);
            // A message may be absent or present but empty; both are skipped, as an empty label
            // would still take up a line's spacing.
            if (s.message && !s.message->isEmpty()) c->addWidget(text(*s.message, caption(), PlazaTokens::mutedForeground, card));
        }
        col->addWidget(card);
    } else if (scan.status == u"running" || scan.status == u"queued") {
        auto* loading = new PlazaLoadingState(QStringLiteral("Checking the market…"), columnHost);
        loading->setMinimumHeight(260);
        col->addWidget(loading);
    } else if (scan.status == u"done") {
        auto* empty = new PlazaEmptyState(QStringLiteral("No checked report available"), QStringLiteral("exclamationmark.triangle"),
                                          QStringLiteral("This scan finished without a readable report. Refresh and try again."),
                                          QStringLiteral("Refresh"), refresh, columnHost);
        empty->setMinimumHeight(260);
        col->addWidget(empty);
    }
    col->addStretch(1);
    return host;
}

// Opens the form as a dialog whose fields are the model's own. Cancel leaves the model untouched,
// so text typed before is there when the form is opened again. The call returns at once; the
// result arrives later through the Run handler.
void NativeMarketScanView::openNewScan() {
    // One dialog at a time. Nothing here resets m_sheet, so it has to be a guarded pointer that
    // turns null when WA_DeleteOnClose deletes the dialog; a plain pointer would keep the form
    // from opening a second time.
    if (m_sheet) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("newScanSheet"));
    sheet->setWindowTitle(QStringLiteral("New Market Scan"));
    sheet->setAccessibleName(QStringLiteral("New Market Scan"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(480);
    PlazaShellPaint::fillBackground(sheet, PlazaTokens::card);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(15);
    auto* title = text(QStringLiteral("New Market Scan"), PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, sheet);
    title->setHeading(true);
    col->addWidget(title);
    col->addWidget(text(QStringLiteral("Use a business scan for a proposal, or a market scan to find companies to approach."),
                        callout(), PlazaTokens::mutedForeground, sheet));
    auto* modes = new QHBoxLayout;
    auto* businessMode = new QRadioButton(QStringLiteral("Business"), sheet);
    auto* marketMode = new QRadioButton(QStringLiteral("Market"), sheet);
    auto* group = new QButtonGroup(sheet);
    group->addButton(businessMode);
    group->addButton(marketMode);
    for (auto* b : {businessMode, marketMode}) {
        plaza::clients::styleField(b);
        modes->addWidget(b);
    }
    modes->addStretch(1);
    col->addLayout(modes);
    PlazaMarketScanModel* m = m_model;
    // Makes a line edit tied to one text field of the model, named by a pointer to member. It
    // starts with the model's value and writes back on each change. The changed signal then lets
    // sync below work out anew whether Run is allowed. sync does not write to the line edits, so
    // typing neither loops nor moves the cursor.
    auto make = [&](const QString& placeholder, QString PlazaMarketScanModel::*member) {
        auto* f = new QLineEdit(m->*member, sheet);
        f->setPlaceholderText(placeholder);
        f->setAccessibleName(placeholder);
        plaza::clients::styleField(f);
        QObject::connect(f, &QLineEdit::textChanged, sheet, [m, member](const QString& t) {
            m->*member = t;
            emit m->changed();
        });
        col->addWidget(f);
        return f;
    };
    auto* business = make(QStringLiteral("Business name"), &PlazaMarketScanModel::business);
    auto* website = make(QStringLiteral("Website (optional)"), &PlazaMarketScanModel::website);
    auto* city = make(QStringLiteral("City and state"), &PlazaMarketScanModel::city);
    auto* service = make(QStringLiteral("Service, such as plumber"), &PlazaMarketScanModel::service);
    city->setObjectName(QStringLiteral("scanCity"));
    service->setObjectName(QStringLiteral("scanService"));
    business->setObjectName(QStringLiteral("scanBusiness"));
    auto* error = text(QString(), callout(), PlazaTokens::destructive, sheet);
    error->setObjectName(QStringLiteral("scanError"));
    col->addWidget(error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"),
                                   PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, sheet);
    // Run is the default button, so Enter in a field starts the scan. An auto-default Cancel would
    // take over that role whenever it had the focus.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    auto* run = new PlazaButton(QStringLiteral("Run scan"),
                                PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, sheet);
    run->setObjectName(QStringLiteral("runScan"));
    run->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(run);
    col->addLayout(buttons);

    // Sets the form from the model, for its first display and after each changed signal. It holds
    // plain pointers to the dialog's children; that works because the connection has the dialog as
    // its context and ends with it.
    auto sync = [m, businessMode, marketMode, business, website, error, run] {
        {
            // Without the block, setChecked() would emit toggled, whose handlers set the mode and
            // emit changed, which leads back here. In an exclusive group the checked button cannot
            // simply be unchecked: for mode "market" the first call may have no effect, and
            // checking Market then turns Business off.
            const QSignalBlocker a(businessMode), b(marketMode);
            businessMode->setChecked(m->mode == u"business");
            marketMode->setChecked(m->mode == u"market");
        }
        // Hiding the two fields does not clear them, so switching to Market and back brings the
        // typed business and website up again.
        business->setVisible(m->mode == u"business");
        website->setVisible(m->mode == u"business");
        error->setText(m->error().isEmpty() ? QString() : QStringLiteral("⚠ ") + m->error());
        error->setVisible(!m->error().isEmpty());
        run->setText(m->starting() ? QStringLiteral("Starting…") : QStringLiteral("Run scan"));
        run->setEnabled(m->canRun());
    };
    // Changing the mode toggles both buttons, one off and one on. Only the one turned on writes
    // the mode, so it is set once for each change.
    QObject::connect(businessMode, &QRadioButton::toggled, sheet, [m](bool on) {
        if (on) {
            m->mode = QStringLiteral("business");
            emit m->changed();
        }
    });
    QObject::connect(marketMode, &QRadioButton::toggled, sheet, [m](bool on) {
        if (on) {
            m->mode = QStringLiteral("market");
            emit m->changed();
        }
    });
    QObject::connect(m, &PlazaMarketScanModel::changed, sheet, sync);
    QPointer<QDialog> guard(sheet);
    // The lambda started here is a coroutine that outlives this handler. It captures nothing and
    // takes its pointers as parameters, because parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at its first suspension.
    QObject::connect(run, &QPushButton::clicked, sheet, [m, guard] {
        PlazaClientRecordModel::start([](QPointer<PlazaMarketScanModel> model, QPointer<QDialog> dialog) -> QCoro::Task<void> {
            if (!model) co_return;
            // The user may close the dialog, or the whole screen may go, while the answer is
            // awaited, so the guarded pointer is tested again before use. If the start fails, the
            // dialog stays open with its fields, and sync shows the model's error in it.
            const bool started = co_await model->startScan();
            if (started && dialog) dialog->accept();
        }(m, guard));
    });
    // No changed signal has arrived yet, so the radio buttons, the hidden fields and the Run
    // button are set here before the dialog appears.
    sync();
    m_sheet = sheet;
    // open() makes the dialog modal to its window and returns without an event loop of its own,
    // unlike exec(). Polling and refresh() carry on behind it.
    sheet->open();
}
