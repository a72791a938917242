/*
 * Builds the calendar page and its booking links block, and keeps both in step with their state.
 * The page forwards clicks to its schedule model and redraws from it in refresh() at every
 * changed() signal; its widgets hold no state of their own beyond what was last shown. The booking
 * links block has no model: it reads the links from QSettings, keeps one draft, one edited row and
 * one message, and recreates its whole content in rebuild() after a change to them. Links to open
 * from either part go through openLink().
 */
#include "work_plan/schedule_view.h"
#include "screenkit/shell_tables.h"

#include "crm/dialer.h"
#include "design/components.h"
#include "design/metrics.h"
#include "design/pane_parts.h"
#include "design/shell_paint.h"
#include "plan/booking_links.h"
#include "plan/schedule_text.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "work_plan/plan_list.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace {

using Style = PlazaButtonStyle;
const Style kSchedulePrimary{Style::Variant::primary, Style::Size::small};
const Style kScheduleOutline{Style::Variant::outline, Style::Size::small};
const Style kGhost{Style::Variant::ghost, Style::Size::small};

// Plain text is forced because some labels show outside text, such as an account's email or a
// stored link; with Qt's automatic format, text that looks like markup would be rendered as such.
PlazaLabel* scheduleLabel(const QString& text, const QFont& font = PlazaTokens::Typeface::body(),
                  const PlazaColor& color = PlazaTokens::foreground) {
    auto* l = new PlazaLabel(text, font, color);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Read anew at each call, with no copy kept in the widget, so rebuild(), copy() and save() start
// from what is stored now. A setting that was never written gives an empty string.
QString storedLinks() { return QSettings().value(QLatin1String(PlazaBookingLinks::settingsKey)).toString(); }

}  // namespace

// ---- booking links

NativeBookingLinks::NativeBookingLinks(PlazaClipboard* clipboard, std::function<void(const QUrl&)> open, QWidget* parent)
    : QWidget(parent), m_clipboard(clipboard), m_open(std::move(open)) {
    setAccessibleName(QStringLiteral("Booking links"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    rebuild();
    // The rows' divider and field colours come from the appearance.
    plaza::ui::onThemeChange(this, [this] { rebuild(); });
}

QString NativeBookingLinks::stored() const { return storedLinks(); }

// Opens one row for editing with its stored link as the draft. The block has a single draft, so
// moving to another row drops what was typed in the first. The state is set before rebuild(),
// which fills the new field from the draft.
void NativeBookingLinks::edit(const QString& key) {
    m_draft = PlazaBookingLinks::parse(stored()).value(key);
    m_linkError.clear();
    m_editing = key;
    rebuild();
}

// Writes the link only when the draft is accepted. On a refusal the edited key and the draft stay
// as they are, so the rebuilt row still has its field with the typed text, under the message. On
// success the returned text replaces the whole setting, not just this key's part, which is why the
// stored text is passed in.
bool NativeBookingLinks::save(const QString& key) {
    const std::optional<QString> text = PlazaBookingLinks::saving(m_draft, key, stored());
    if (!text) {
        m_linkError = QStringLiteral("Use an https:// link, for example your Google booking page.");
        rebuild();
        return false;
    }
    QSettings().setValue(QLatin1String(PlazaBookingLinks::settingsKey), *text);
    m_linkError.clear();
    m_editing.reset();
    rebuild();
    return true;
}

void NativeBookingLinks::copy(const QString& key) {
    const QString link = PlazaBookingLinks::parse(stored()).value(key);
    // A key without a link leaves the clipboard's present content alone.
    if (m_clipboard && !link.isEmpty()) m_clipboard->setText(link);
}

// Recreates everything from the stored links, the edited key, the draft and the message, so
// callers change those first and call this last. Widgets from an earlier call are gone afterwards:
// keep no pointer to them.
void NativeBookingLinks::rebuild() {
    QWidget* focusRow = nullptr;
    plaza::ui::clearLayout(m_layout);
    auto* header = new QHBoxLayout;
    QFont semibold = PlazaTokens::Typeface::system(13, QFont::DemiBold);
    header->addWidget(scheduleLabel(QStringLiteral("Booking links"), semibold, PlazaTokens::mutedForeground), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    auto* create = new PlazaButton(QStringLiteral("Create in Google Calendar"), kGhost);
    create->setAccessibleName(QStringLiteral("Create in Google Calendar"));
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_open) m_open(NativeDialer::appointmentScheduleURL());
    });
    header->addWidget(create, 0, Qt::AlignVCenter);
    m_layout->addLayout(header);
    if (!m_linkError.isEmpty()) m_layout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_linkError));
    auto* card = new PlazaCardSurface(12);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Parsed once for all rows, so they show the same stored state.
    const QMap<QString, QString> links = PlazaBookingLinks::parse(stored());
    for (const PlazaBookingLinks::Kind& kind : PlazaBookingLinks::kinds) {
        const QString key = QString::fromLatin1(kind.key);
        const QString title = QString::fromUtf8(kind.title);
        auto* row = new QWidget;
        row->setAccessibleName(title);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(12);
        h->addWidget(new PlazaSymbolView(QStringLiteral("link"), 16, PlazaTokens::primary));
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        text->addWidget(scheduleLabel(title, PlazaTokens::Typeface::system(13, QFont::Medium)));
        // A kind without a stored link gives an empty string here, which selects both the hint
        // text below and the "Add link" button.
        const QString link = links.value(key);
        text->addWidget(scheduleLabel(link.isEmpty() ? QString::fromUtf8(kind.length) + QStringLiteral(" · add your Google booking page link")
                                             : link,
                              PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
        h->addLayout(text, 1);
        // A row takes one of three forms: the field with Save while it is edited, Copy and the
        // pencil when it has a link, or "Add link". An unset edited key equals no row's key, so
        // then no field appears.
        if (m_editing == key) {
            auto* field = new QLineEdit(m_draft);
            field->setPlaceholderText(QStringLiteral("https://calendar.app.google/…"));
            field->setAccessibleName(title + QStringLiteral(" link"));
            field->setFixedWidth(240);
            field->setStyleSheet(plaza::ui::fieldStyleSheet());
            // Keeps the draft current without a rebuild, which would replace the field under the
            // cursor. Because of this, a rebuild for another reason, such as a theme change in the
            // middle of typing, restores the text typed so far.
            connect(field, &QLineEdit::textEdited, this, [this](const QString& t) { m_draft = t; });
            connect(field, &QLineEdit::returnPressed, this, [this, key] { save(key); });
            h->addWidget(field);
            auto* saveButton = new PlazaButton(QStringLiteral("Save"), kSchedulePrimary);
            saveButton->setAccessibleName(QStringLiteral("Save ") + title + QStringLiteral(" link"));
            // The key is captured by value, as the click comes long after the loop's variables are
            // gone.
            connect(saveButton, &QPushButton::clicked, this, [this, key] { save(key); });
            h->addWidget(saveButton);
            focusRow = field;
        } else if (!link.isEmpty()) {
            auto* copyButton = new PlazaButton(QStringLiteral("Copy"), kScheduleOutline);
            copyButton->setAccessibleName(QStringLiteral("Copy ") + title + QStringLiteral(" link"));
            connect(copyButton, &QPushButton::clicked, this, [this, key] { copy(key); });
            h->addWidget(copyButton);
            auto* pencil = new PlazaButton(QString(), QStringLiteral("pencil"), Style{Style::Variant::ghost, Style::Size::iconSmall});
            pencil->setToolTip(QStringLiteral("Change link"));
            pencil->setAccessibleName(QStringLiteral("Change ") + title + QStringLiteral(" link"));
            connect(pencil, &QPushButton::clicked, this, [this, key] { edit(key); });
            h->addWidget(pencil);
        } else {
            auto* add = new PlazaButton(QStringLiteral("Add link"), kScheduleOutline);
            add->setAccessibleName(QStringLiteral("Add ") + title + QStringLiteral(" link"));
            // Does what edit() does, but with an empty draft, as there is no stored link to start
            // from.
            connect(add, &QPushButton::clicked, this, [this, key] {
                m_linkError.clear();
                m_draft.clear();
                m_editing = key;
                rebuild();
            });
            h->addWidget(add);
        }
        rows->addWidget(row);
        // The row with this key gets no divider under it; a new last kind would need this test
        // changed.
        if (key != QLatin1String("consult")) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1; margin-left: 52px;").arg(PlazaTokens::border.current().name()));
            rows->addWidget(line);
        }
    }
    m_layout->addWidget(card);
    // Focus waits until the field sits in the card and the card in this widget's layout. As
    // rebuild() made a new field, the keyboard would otherwise lose its place after a refused
    // save.
    if (focusRow) focusRow->setFocus();
}

// ---- calendar page

NativeScheduleView::NativeScheduleView(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut,
                                       PlazaScheduleModel::Clock clock, PlazaClipboard* clipboard,
                                       PlazaUrlOpener* urlOpener, QWidget* parent)
    : QWidget(parent), m_model(api, auth, std::move(signedOut), std::move(clock)), m_urlOpener(urlOpener) {
    setAccessibleName(QStringLiteral("Calendar"));
    // The day's column whole (760) with the page's margins and its scroll bar.
    PlazaPaneLayout::statePageRoom(this, 800);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    // Keeps the scroll area itself out of the tab order, so Tab moves between the page's controls.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(area);
    outer->addWidget(area);
    auto* page = new QWidget;
    // The page's own background, as its neighbours have it (not the scroll area's grey).
    PlazaShellPaint::fillBackground(area->viewport(), PlazaTokens::background);
    page->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(page);
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    centre->addStretch(1);
    // With stretches of 1, 100 and 1 the column takes nearly all the width of a narrow page. Once
    // it reaches its maximum of 760, the outer stretches share the rest equally, which centres it:
    // about 120 on each side of a page 1000 wide.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    area->setWidget(page);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(24);

    auto* head = new QVBoxLayout;
    head->setSpacing(4);
    auto* title = scheduleLabel(QStringLiteral("Calendar"), PlazaTokens::Typeface::pageTitle());
    title->setHeading(true);
    head->addWidget(title);
    head->addWidget(scheduleLabel(QStringLiteral("The next seven days from Google Calendar, and your booking links."),
                          PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground));
    v->addLayout(head);

    auto* shortcuts = new QHBoxLayout;
    shortcuts->setSpacing(8);
    auto* google = new PlazaButton(QStringLiteral("Open Google Calendar"), QStringLiteral("calendar"), kScheduleOutline);
    google->setAccessibleName(QStringLiteral("Open Google Calendar"));
    connect(google, &QPushButton::clicked, this, [this] { openLink(NativeDialer::calendarURL()); });
    auto* meet = new PlazaButton(QStringLiteral("New Google Meet"), QStringLiteral("video"), kScheduleOutline);
    meet->setAccessibleName(QStringLiteral("New Google Meet"));
    connect(meet, &QPushButton::clicked, this, [this] { openLink(NativeDialer::meetURL()); });
    m_refresh = new PlazaButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), kScheduleOutline);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    // The task object is dropped at once, but a QCoro coroutine runs on without it. Its result
    // comes back through changed(), not through the task.
    connect(m_refresh, &QPushButton::clicked, this, [this] { QCoro::Task<void> t = m_model.load(); });
    for (QWidget* b : {static_cast<QWidget*>(google), static_cast<QWidget*>(meet), static_cast<QWidget*>(m_refresh)})
        shortcuts->addWidget(b);
    shortcuts->addStretch(1);
    v->addLayout(shortcuts);

    auto* banner = new QWidget;
    m_banner = new QVBoxLayout(banner);
    m_banner->setContentsMargins(0, 0, 0, 0);
    // Hidden while there is no message, so the column does not get an empty item with spacing on
    // both sides.
    banner->hide();
    v->addWidget(banner);

    auto* card = new PlazaCardSurface(12);
    card->setAccessibleName(QStringLiteral("Google Calendar connection"));
    auto* c = new QHBoxLayout(card);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(12);
    c->addWidget(new PlazaSymbolView(QStringLiteral("calendar"), 24, PlazaTokens::primary));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(scheduleLabel(QStringLiteral("Google Calendar"), PlazaTokens::Typeface::system(14, QFont::DemiBold)));
    m_detail = scheduleLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground);
    text->addWidget(m_detail);
    c->addLayout(text, 1);
    m_trailing = new QHBoxLayout;
    c->addLayout(m_trailing);
    v->addWidget(card);

    m_upcoming = new QWidget;
    auto* u = new QVBoxLayout(m_upcoming);
    u->setContentsMargins(0, 0, 0, 0);
    u->setSpacing(8);
    u->addWidget(scheduleLabel(QStringLiteral("Next 7 days"), PlazaTokens::Typeface::system(13, QFont::DemiBold),
                       PlazaTokens::mutedForeground));
    m_emptyLine = scheduleLabel(QString(), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground);
    u->addWidget(m_emptyLine);
    m_events = new PlazaPlanList(QStringLiteral("Next 7 days"));
    m_events->setMinimumHeight(260);
    connect(m_events, &PlazaPlanList::actionTriggered, this, [this](const QString& key) {
        const auto row = m_events->rowModel().find(key);
        // The row's source is an index into the model's events, checked against the present list
        // before use. The link is then taken from the event itself and passed through the same
        // safeLink() that decided whether the row has a "Join" pill.
        if (!row || row->source < 0 || row->source >= m_model.events().size()) return;
        if (const auto link = PlazaScheduleText::safeLink(m_model.events().at(row->source).conferenceUrl)) openLink(*link);
    });
    u->addWidget(m_events);
    v->addWidget(m_upcoming);

    m_links = new NativeBookingLinks(clipboard, [this](const QUrl& url) { openLink(url); });
    v->addWidget(m_links);
    v->addStretch(1);

    connect(&m_model, &PlazaScheduleModel::changed, this, &NativeScheduleView::refresh);
    // Fills in the first state by hand, as no signal has come yet: the model starts as loading
    // without a status, so the card shows the progress bar and Refresh is disabled.
    refresh();
}

void NativeScheduleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the page comes back into view; only the first one loads.
    // Later loads come from Refresh or from a new connection.
    if (!m_appeared) {
        m_appeared = true;
        QCoro::Task<void> t = m_model.load();
    }
}

void NativeScheduleView::openLink(const QUrl& url) {
    if (m_urlOpener) m_urlOpener->open(url);
    else QDesktopServices::openUrl(url);
}

// Brings every changing part of the page in line with the model. It runs several times during one
// load, so the banner and the card's trailing part are rebuilt only when what they show differs
// from last time.
void NativeScheduleView::refresh() {
    const auto& google = m_model.google();
    const bool connected = m_model.connected();
    m_refresh->setEnabled(!m_model.loading());
    if (m_shownError != m_model.error()) {
        m_shownError = m_model.error();
        plaza::ui::clearLayout(m_banner);
        if (!m_shownError.isEmpty()) m_banner->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_shownError));
        m_banner->parentWidget()->setVisible(!m_shownError.isEmpty());
    }
    // Reading the status here is sound because connected() is true only when there is one. A
    // missing and an empty email both count as empty, so the address is read only when it has
    // text.
    m_detail->setText(connected ? google->email.value_or(QString()).isEmpty() ? QStringLiteral("Connected") : *google->email
                                : QStringLiteral("Connect once to see and book your calendar here."));
    // Names the state of the card's trailing part; the order of the tests decides. Progress shows
    // only before any status is known, so a later reload keeps "connected" in place. A first load
    // that failed leaves no status and ends at "connect".
    QString key;
    if (m_model.loading() && !google) key = QStringLiteral("progress");
    else if (connected) key = QStringLiteral("connected");
    else if (google && !google->configured) key = QStringLiteral("unconfigured");
    else key = m_model.connecting() ? QStringLiteral("opening") : QStringLiteral("connect");
    // Without this test each changed() signal would replace the Connect button, and with it the
    // keyboard focus it may hold.
    if (key != m_trailingKey) {
        m_trailingKey = key;
        plaza::ui::clearLayout(m_trailing);
        if (key == QLatin1String("progress")) {
            auto* bar = new QProgressBar;
            // An equal minimum and maximum make Qt show a busy bar without a percentage.
            bar->setRange(0, 0);
            bar->setFixedWidth(60);
            bar->setTextVisible(false);
            bar->setAccessibleName(QStringLiteral("Loading"));
            m_trailing->addWidget(bar);
        } else if (key == QLatin1String("connected")) {
            m_trailing->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 14, PlazaTokens::success), 0,
                                  Qt::AlignVCenter);
            m_trailing->addWidget(scheduleLabel(QStringLiteral("Connected"), PlazaTokens::Typeface::badge(), PlazaTokens::success),
                                  0, Qt::AlignVCenter);
        } else if (key == QLatin1String("unconfigured")) {
            m_trailing->addWidget(scheduleLabel(QStringLiteral("Google isn't set up for Plaza yet"), PlazaTokens::Typeface::small(),
                                        PlazaTokens::mutedForeground));
        } else {
            const bool opening = key == QLatin1String("opening");
            auto* button = new PlazaButton(opening ? QStringLiteral("Opening…") : QStringLiteral("Connect"), kSchedulePrimary);
            button->setAccessibleName(button->text());
            button->setEnabled(!opening);
            connect(button, &QPushButton::clicked, this, [this] { QCoro::Task<void> t = m_model.connect(); });
            m_trailing->addWidget(button);
        }
    }
    m_upcoming->setVisible(connected);
    const auto& events = m_model.events();
    m_emptyLine->setVisible(events.isEmpty());
    m_emptyLine->setText(m_model.loading() ? QStringLiteral("Loading…") : QStringLiteral("Nothing on your calendar this week."));
    m_events->setVisible(!events.isEmpty());
    QList<PlazaPlanRow> rows;
    // Taken once, so all rows agree on which day is today even if midnight passes during the loop.
    const QDateTime now = m_model.now();
    for (int i = 0; i < events.size(); ++i) {
        const PlazaCalendarEvent& e = events.at(i);
        PlazaPlanRow r;
        // Two chosen calendars may hold an event with the same id: a row is keyed by both.
        r.id = e.calendarId + QLatin1Char('\n') + e.id;
        // Valid because rows and events are matched again at each refresh; the click on "Join"
        // finds its event by it.
        r.source = i;
        r.title = e.title.isEmpty() ? QStringLiteral("Busy") : e.title;
        if (const auto place = PlazaScheduleText::placeLabel(e.location, e.conferenceUrl)) {
            r.subtitle = place->label;
            r.symbol = place->symbol;
        }
        r.lead = PlazaScheduleModel::day(e, now);
        r.leadDetail = PlazaScheduleModel::timeText(e);
        if (PlazaScheduleText::safeLink(e.conferenceUrl)) r.action = QStringLiteral("Join");
        rows.append(r);
    }
    m_events->setRows(std::move(rows));
    // Makes the list tall enough for its rows, so that the page scrolls rather than the list: 3
    // events give 3 * 52 + 8 = 164. The minimum of 52 counts only for an empty list, which would
    // give 8.
    m_events->setFixedHeight(std::max(52, int(events.size()) * 52 + 8));
}
