/*
 * Draws the time clock card and the team list, and runs the read that fills the list. The card
 * holds no shifts of its own: a press decodes the stored text, changes the list, saves it and
 * redraws from the store, and a timer redraws while the card is visible. The team goes from
 * showEvent() through the coroutine in load() into the members model, and sync() then picks one of
 * three stacked pages and sets the heights. A shared alive flag and a generation number keep a
 * late answer from touching the page.
 */
#include "company/hr_page.h"

#include "api/errors.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "company/company_settings_model.h"
#include "company/company_widgets.h"
#include "company/company_writes.h"
#include "design/components.h"
#include "platform/desktop_seams.h"

#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>

// ---- time clock ----------------------------------------------------------------------------

PlazaTimeClockCard::PlazaTimeClockCard(const QString& userID, PlazaClock* clock, QTimeZone zone, QWidget* parent)
    : QWidget(parent), m_key(PlazaLocalLists::timeClockKey(userID)), m_clock(clock), m_zone(std::move(zone)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new PlazaCompanyCard(16);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new PlazaSectionHeader(QStringLiteral("Time clock")));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    QFont figure = PlazaTokens::Typeface::system(28, QFont::DemiBold);
    m_worked = new PlazaLabel(QString(), figure);
    figures->addWidget(m_worked);
    m_status = new PlazaLabel(QString(), PlazaTokens::Typeface::system(11));
    figures->addWidget(m_status);
    row->addLayout(figures);
    row->addStretch();
    m_button = new PlazaButton(QStringLiteral("Clock in"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
    row->addWidget(m_button);
    column->addLayout(row);
    column->addWidget(new PlazaLabel(QStringLiteral("Kept on this computer for now."), PlazaTokens::Typeface::system(10),
                                     PlazaTokens::mutedForeground));
    // The interval is set here but the timer starts in showEvent(), so the worked time on a
    // visible card lags by up to about 30 seconds.
    m_timer = new QTimer(this);
    m_timer->setInterval(30000);
    connect(m_timer, &QTimer::timeout, this, &PlazaTimeClockCard::refresh);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The direction comes from the stored shifts at the press, not from the button's label,
        // which may be older.
        if (PlazaDailyPlan::isClockedIn(shifts())) clockOut();
        else clockIn();
    });
    refresh();
}

QDateTime PlazaTimeClockCard::now() const { return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc(); }

// Gives an empty list both for nothing stored and for a text that does not decode. A caller about
// to overwrite the text has to tell the two apart, as save() does.
QList<PlazaDailyPlan::Shift> PlazaTimeClockCard::shifts() const {
    return PlazaLocalLists::decodeShifts(PlazaLocalLists::read(m_key)).value_or(QList<PlazaDailyPlan::Shift>());
}

void PlazaTimeClockCard::save(const QList<PlazaDailyPlan::Shift>& shifts) {
    // Decoded once more because shifts() hides a failure behind an empty list. With false here,
    // write() sets the old text aside first, so clocking in over a damaged text does not destroy
    // it.
    const bool readable = PlazaLocalLists::decodeShifts(PlazaLocalLists::read(m_key)).has_value();
    PlazaLocalLists::write(m_key, PlazaLocalLists::encodeShifts(PlazaLocalLists::pruned(shifts, now(), m_zone)), readable);
    refresh();
}

void PlazaTimeClockCard::clockIn() { save(PlazaDailyPlan::clockIn(shifts(), now())); }

void PlazaTimeClockCard::clockOut() { save(PlazaDailyPlan::clockOut(shifts(), now())); }

QString PlazaTimeClockCard::workedText() const { return m_worked->text(); }
QString PlazaTimeClockCard::statusText() const { return m_status->text(); }

void PlazaTimeClockCard::refresh() {
    const QList<PlazaDailyPlan::Shift> list = shifts();
    const QDateTime at = now();
    m_worked->setText(PlazaDailyPlan::durationLabel(double(PlazaLocalLists::workedToday(list, at, m_zone))));
    const bool in = PlazaDailyPlan::isClockedIn(list);
    if (in) {
        // last() needs a non-empty list, which rests on isClockedIn() being false for an empty
        // one. Seconds are cut from the locale's short format, so "HH:mm:ss" becomes "HH:mm".
        m_status->setText(QStringLiteral("● Clocked in since ") +
                          QLocale().toString(list.last().start.toTimeZone(m_zone).time(),
                                            QLocale().timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss"))));
        m_status->setColor(PlazaTokens::success);
    } else {
        m_status->setText(QStringLiteral("Worked today"));
        m_status->setColor(PlazaTokens::mutedForeground);
    }
    m_button->setText(in ? QStringLiteral("Clock out") : QStringLiteral("Clock in"));
    m_button->setButtonStyle(PlazaButtonStyle{in ? PlazaButtonStyle::Variant::outline : PlazaButtonStyle::Variant::primary,
                                              PlazaButtonStyle::Size::standard});
}

void PlazaTimeClockCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    m_timer->start();
}

void PlazaTimeClockCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

// ---- team rows -----------------------------------------------------------------------------

namespace {

// Used for the row's size hint and for the list height in sync(). The two have to agree: the list
// shows no scroll bar of its own, so taller rows would be cut off at the bottom.
constexpr int kRowHeight = 48;

// Paints one pill at the right end of `right` and moves that edge in, so successive calls line up
// from right to left. With a text 40 wide and the edge at 299, the pill is 56 wide from x 243 and
// the edge moves to 237.
void paintPill(QPainter* p, QRect& right, const QString& text, PlazaPillTone tone) {
    const QFont& font = PlazaTokens::Typeface::badge();
    const int w = plaza::ui::textWidth(font, text) + 16;
    const QRect pill(right.right() - w, right.center().y() - 10, w, 20);
    const PlazaTone t = plaza::tone::fromPill(tone);
    plaza::ui::paintRoundedBox(p, QRectF(pill), 10, plaza::tone::background(t).current(), Qt::transparent, 0);
    p->setFont(font);
    p->setPen(plaza::tone::foreground(t).current());
    p->drawText(pill, Qt::AlignCenter, text);
    right.setRight(pill.left() - 6);
}

// Paints a member straight from the model's record rather than through data(). The cast in paint()
// is unchecked, so the view's model has to be a PlazaHRMembersModel itself and not a proxy in
// front of one.
class MemberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const PlazaHRMembersModel*>(index.model());
        const PlazaTeamMember& m = model->members().at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (index.row() > 0) p->fillRect(QRect(r.left() + 44, r.top(), r.width() - 44, 1), PlazaTokens::border.current());
        // Initials.
        const QRect avatar(r.left(), r.center().y() - 16, 32, 32);
        p->setPen(Qt::NoPen);
        p->setBrush(PlazaTokens::muted.current());
        p->drawEllipse(avatar);
        p->setPen(PlazaTokens::mutedForeground.current());
        p->setFont(PlazaTokens::Typeface::system(12, QFont::Medium));
        p->drawText(avatar, Qt::AlignCenter, PlazaInitials::letters(m.name));
        // Pills from the trailing edge.
        QRect right(r.left(), r.top(), r.width(), r.height());
        // Off wins over Online, so an inactive member who is online gets no Online pill; data()
        // makes the same choice. The role pill follows for everyone, further left when a status
        // pill was drawn.
        if (!m.active) paintPill(p, right, QStringLiteral("Off"), PlazaPillTone::warn);
        else if (m.online) paintPill(p, right, QStringLiteral("Online"), PlazaPillTone::good);
        paintPill(p, right, PlazaHRMembersModel::roleText(m), PlazaHRMembersModel::roleIsInfo(m) ? PlazaPillTone::info : PlazaPillTone::neutral);
        // Name and e-mail.
        const int textLeft = r.left() + 44;
        // `right` now ends before the last pill, so a long name or e-mail is elided instead of
        // running under it. With r.left() at 0 and the edge at 237, the text gets 237 - 44 - 8 =
        // 185.
        const int textWidth = right.right() - textLeft - 8;
        QFontMetrics nameMetrics(PlazaTokens::Typeface::bodyStrong());
        p->setFont(PlazaTokens::Typeface::bodyStrong());
        p->setPen(PlazaTokens::foreground.current());
        p->drawText(QRect(textLeft, r.top() + 6, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(m.name, Qt::ElideRight, textWidth));
        QFontMetrics smallMetrics(PlazaTokens::Typeface::small());
        p->setFont(PlazaTokens::Typeface::small());
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(QRect(textLeft, r.top() + 26, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(m.email, Qt::ElideRight, textWidth));
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, QRectF(r.adjusted(1, 1, -1, -1)), 6);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, kRowHeight}; }
};

}  // namespace

void PlazaHRMembersModel::setMembers(QList<PlazaTeamMember> members) {
    beginResetModel();
    m_members = std::move(members);
    endResetModel();
}

int PlazaHRMembersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_members.size()); }

QVariant PlazaHRMembersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_members.size()) return {};
    const PlazaTeamMember& m = m_members.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts{m.name, m.email, roleText(m)};
        if (!m.active) parts << QStringLiteral("Off");
        else if (m.online) parts << QStringLiteral("Online");
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

QString PlazaHRMembersModel::roleText(const PlazaTeamMember& m) {
    return m.owner ? QStringLiteral("Owner") : PlazaCompanySettingsModel::capitalised(m.role);
}

// Compares the stored role, before roleText() capitalises it; "Admin" would not match.
bool PlazaHRMembersModel::roleIsInfo(const PlazaTeamMember& m) { return m.owner || m.role == QLatin1String("admin"); }

// ---- page ----------------------------------------------------------------------------------

PlazaHRPage::PlazaHRPage(PlazaAPI& api, const QString& userID, std::function<void()> signedOut, PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_api(api), m_signedOut(std::move(signedOut)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(scroll);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 16, 24, 24);
    auto* columnHost = new QWidget;
    columnHost->setMaximumWidth(780);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    centre->addWidget(columnHost, 1);
    centre->addStretch(0);
    scroll->setWidget(content);

    // No zone is passed, so the card takes the system's. `clock` may be null and is kept as a bare
    // pointer, so it has to outlive the card.
    m_clock = new PlazaTimeClockCard(userID, clock);
    column->addWidget(m_clock);

    auto* card = new PlazaCompanyCard(16);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    m_header = new PlazaSectionHeader(QStringLiteral("Team"));
    cardColumn->addWidget(m_header);
    m_stack = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new PlazaSpinner(14));
    loadingRow->addWidget(new PlazaLabel(QStringLiteral("Loading team…"), PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground));
    loadingRow->addStretch();
    // sync() counts on the order in which pages join the stack: 0 is the spinner, 1 the refusal, 2
    // the list.
    m_stack->addWidget(loading);
    m_refused = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground);
    m_refused->setWordWrap(true);
    m_stack->addWidget(m_refused);
    m_members = new PlazaHRMembersModel(this);
    m_list = new QListView;
    m_list->setModel(m_members);
    m_list->setItemDelegate(new MemberDelegate(m_list));
    m_list->setAccessibleName(QStringLiteral("Team"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_stack->addWidget(m_list);
    cardColumn->addWidget(m_stack);
    column->addWidget(card);
    column->addStretch();
    sync();
}

// A running load() holds its own share of the flag, so it can still read it after the page is gone
// and stop there.
PlazaHRPage::~PlazaHRPage() { *m_alive = false; }

void PlazaHRPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A loaded team is not read again on a later show, nor is a refused one. A cancelled or
    // signed-out read sets neither field, so the next show tries again.
    if (!m_loaded && m_teamError.isEmpty()) load();
}

QString PlazaHRPage::headerDetail() const {
    if (!m_loaded) return {};
    int active = 0;
    for (const PlazaTeamMember& m : m_members->members()) active += m.active ? 1 : 0;
    return QString::number(active) + QStringLiteral(" active");
}

void PlazaHRPage::load() {
    m_teamError.clear();
    const quint64 generation = ++m_generation;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, whereas captures live in the lambda object, which is destroyed
    // at the end of this statement while the coroutine may still be waiting.
    [](PlazaHRPage* self, std::shared_ptr<bool> alive, quint64 generation) -> QCoro::Task<void> {
        std::exception_ptr error;
        std::optional<PlazaTeamOverview> team;
        PlazaWriteHolds& holds = self->m_api.holds();
        // Taken before the request goes out, so it marks when the read began and not when the
        // answer arrived.
        const quint64 stamp = holds.readStarted();
        try {
            team = co_await teamOverview(self->m_api);
        } catch (...) {
            error = std::current_exception();
        }
        // The team tells about held writes to it (the settings screen shows what it told).
        if (team) PlazaCompanyWrites::readTeam(holds, stamp, *team);
        // The flag is tested first, since m_generation can be read only on a living page. A read
        // dropped here has already been handed to the holds above, so what it tells about held
        // writes still counts.
        if (!*alive || generation != self->m_generation) co_return;
        if (team) {
            self->m_members->setMembers(team->members);
            self->m_loaded = true;
        } else if (isCancellation(error)) {
            // No sync() here: the page stays on the spinner and the error stays empty, which lets
            // showEvent() load again.
            co_return;
        } else if (PlazaAPIError::isSignedOut(error)) {
            if (self->m_signedOut) self->m_signedOut();
            co_return;
        } else {
            self->m_teamError = QStringLiteral("Only the business owner can see the team list.");
        }
        self->sync();
    }(this, m_alive, generation);
}

void PlazaHRPage::sync() {
    m_header->setDetail(headerDetail());
    if (m_loaded) {
        m_stack->setCurrentIndex(2);
        m_list->setFixedHeight(std::max(0, int(m_members->rowCount()) * kRowHeight));
    } else if (!m_teamError.isEmpty()) {
        m_refused->setText(m_teamError);
        m_stack->setCurrentIndex(1);
    } else {
        m_stack->setCurrentIndex(0);
    }
    // A stacked widget's size hint follows its largest page, so the height is fixed to that of the
    // page on show.
    m_stack->setFixedHeight(m_stack->currentWidget()->sizeHint().height());
    // Replaces the height just set, since a list view's size hint does not grow with its rows.
    // Five members give 5 * 48 = 240, and an empty team gives 0.
    if (m_loaded) m_stack->setFixedHeight(std::max(0, int(m_members->rowCount()) * kRowHeight));
}
