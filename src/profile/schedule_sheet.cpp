/*
 * Books a calendar meeting with one client through a model that talks to the calendar service and
 * a modal dialog that shows it. User edits go to the model's setters, and its changed signal makes
 * sync() redraw the dialog from the model. The first show runs open(), which loads the calendars,
 * notes the events already there and follows up an earlier meeting whose answer was lost. create()
 * sends the event under a request key and a hold for the client; check() settles an unclear answer
 * by reading the calendar. The model's coroutines must test the shared alive flag after a co_await
 * before touching a member.
 */
#include "profile/schedule_sheet.h"

#include "profile/failures.h"
#include "profile/profile_widgets.h"

#include "api/calendar.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "crm/crm_edit.h"
#include "customer_record/customer_profile.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

using namespace plaza::profile;

// Model ---------------------------------------------------------------------------------------

PlazaProfileScheduleModel::PlazaProfileScheduleModel(PlazaAPI& api, Inputs inputs, QObject* parent)
    : QObject(parent), m_api(api), m_in(std::move(inputs)),
      m_key(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    // A clock passed in the inputs takes the place of the system's.
    const QDateTime now = m_in.now ? m_in.now() : QDateTime::currentDateTime();
    m_start = nextHour(now);
    m_end = m_start.addSecs(1800);
}

// Running coroutines hold their own copy of this pointer, so they can still read the flag after
// the model is gone and stop there.
PlazaProfileScheduleModel::~PlazaProfileScheduleModel() { *m_alive = false; }

// Adds an hour, then drops the minutes: 14:20 gives 15:00, 14:00 also gives 15:00, and 23:20 gives
// 00:00 the next day. The time zone is kept. If the rounded time is not valid, the unrounded one
// is used.
QDateTime PlazaProfileScheduleModel::nextHour(const QDateTime& now) {
    QDateTime later = now.addSecs(3600);
    if (!later.isValid()) later = now;
    const QDateTime top(later.date(), QTime(later.time().hour(), 0), later.timeZone());
    return top.isValid() ? top : later;
}

// Decides both whether the button is enabled and whether create() goes ahead. The end must be
// strictly after the start, a title of spaces counts as empty, and no calendar is chosen until
// open() has loaded the list.
bool PlazaProfileScheduleModel::canCreate() const {
    return !m_busy && !m_checking && !m_created && !m_calendarID.isEmpty() && m_end > m_start && !PlazaCRMEdit::trimSpaces(m_title).isEmpty();
}

// Builds the request from the form as it stands. meetingWrite() takes its title and times from
// here too, so what is sent and what is later looked for in the calendar agree.
QJsonObject PlazaProfileScheduleModel::createParams() const {
    QJsonArray attendees;
    for (const QString& address : PlazaCustomerProfile::emails(m_invitees)) attendees.append(QJsonObject{{QStringLiteral("email"), address}});
    // Whole seconds times 1000: milliseconds are dropped, so a start at 15:00:00.250 goes out as
    // 15:00:00.000.
    const auto ms = [](const QDateTime& t) { return t.toSecsSinceEpoch() * 1000; };
    return QJsonObject{{QStringLiteral("title"), PlazaCRMEdit::trimSpaces(m_title)},
                       {QStringLiteral("startMs"), ms(m_start)},
                       {QStringLiteral("endMs"), ms(m_end)},
                       {QStringLiteral("calendarId"), m_calendarID},
                       {QStringLiteral("timeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
                       {QStringLiteral("location"), QString()},
                       {QStringLiteral("description"), QString()},
                       {QStringLiteral("attendees"), attendees},
                       {QStringLiteral("addMeet"), m_meet},
                       {QStringLiteral("sendUpdates"), attendees.isEmpty() ? QStringLiteral("none") : QStringLiteral("all")},
                       {QStringLiteral("idempotencyKey"), m_key}};
}

// Like the other setters, returns without a signal when nothing changes, so a value echoed back by
// a widget does not start another round of redrawing.
void PlazaProfileScheduleModel::setTitle(const QString& text) {
    if (m_title == text) return;
    m_title = text;
    emit changed();
}

void PlazaProfileScheduleModel::setStart(const QDateTime& start) {
    if (!start.isValid() || m_start == start) return;
    // Measured before m_start is overwritten, so that the meeting keeps its length: moving
    // 15:00–15:30 to a 16:00 start shifts the end by 3600 seconds to 16:30.
    const qint64 moved = m_start.secsTo(start);
    m_start = start;
    m_end = m_end.addSecs(moved);
    emit changed();
}

// An end before the start is accepted here and leaves the start alone; canCreate() then refuses
// until the times are in order.
void PlazaProfileScheduleModel::setEnd(const QDateTime& end) {
    if (!end.isValid() || m_end == end) return;
    m_end = end;
    emit changed();
}

void PlazaProfileScheduleModel::setCalendarID(const QString& id) {
    if (m_calendarID == id) return;
    m_calendarID = id;
    emit changed();
}

void PlazaProfileScheduleModel::setInvitees(const QString& text) {
    if (m_invitees == text) return;
    m_invitees = text;
    emit changed();
}

void PlazaProfileScheduleModel::setMeet(bool on) {
    if (m_meet == on) return;
    m_meet = on;
    emit changed();
}

QCoro::Task<void> PlazaProfileScheduleModel::open() {
    m_title = QStringLiteral("Meeting with ") + m_in.clientName;
    if (!m_in.guests.isEmpty()) m_invitees = m_in.guests.first();
    // A meeting for this client whose answer was lost: the sheet says so, and the same meeting
    // goes out again under its first key.
    if (const auto held = m_api.holds().held(holdKey())) {
        // Taking over the first key makes a repeat recognisable as the same request. A held write
        // without a key leaves the one made in the constructor.
        if (!held->write.requestKey.isEmpty()) m_key = held->write.requestKey;
        m_error = heldMessage();
    }
    emit changed();
    const auto alive = m_alive;
    std::optional<PlazaCalendars> reply;
    std::exception_ptr error;
    try {
        auto request = ::calendars(m_api);
        reply = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // Tested before the error is looked at, because the handling below uses members.
    if (!*alive) co_return;
    if (error) {
        if (isSignedOut(error)) {
            if (m_in.signedOut) m_in.signedOut();
        } else if (!isCancellation(error)) {
            m_error = describe(error);
            emit changed();
        }
        co_return;
    }
    m_calendars.clear();
    for (const auto& c : reply->calendars)
        if (c.isWritable()) m_calendars << c;
    // The primary calendar is looked for among the writable ones only, so a read-only primary is
    // passed over and the first writable calendar is chosen instead.
    m_calendarID.clear();
    for (const auto& c : m_calendars)
        if (c.primary) {
            m_calendarID = c.id;
            break;
        }
    if (m_calendarID.isEmpty() && !m_calendars.isEmpty()) m_calendarID = m_calendars.first().id;
    if (m_calendars.isEmpty()) m_error = QStringLiteral("Connect Google Calendar in Calendar to schedule from Plaza.");
    // Sent before the events are read, so the form can be used while that read is under way.
    emit changed();
    if (m_calendars.isEmpty()) co_return;
    // The calendars as they stand now: what a read after a lost answer tells a new meeting from.
    auto before = readBefore();
    co_await std::move(before);
    if (!*alive) co_return;
    if (m_api.holds().isHeld(holdKey())) {
        auto checking = check();
        co_await std::move(checking);
    }
}

// One hold per client, whatever the title or time, so editing the form does not get round an
// unsettled meeting. Encoding keeps a slash in the client from looking like the separator: "a/b"
// becomes "a%2Fb".
QString PlazaProfileScheduleModel::holdKey() const {
    const QString client = m_in.clientKey.isEmpty() ? m_in.clientName : m_in.clientKey;
    return QStringLiteral("calendar.meeting/") + QString::fromLatin1(QUrl::toPercentEncoding(client));
}

// Names the list a meeting belongs to. meetingWrite() stores it and check() passes the stored name
// on with the events it read, so both sides must use the same form.
QString PlazaProfileScheduleModel::eventsList(const QString& calendarID) {
    return QStringLiteral("calendar.events/") + QString::fromLatin1(QUrl::toPercentEncoding(calendarID));
}

QCoro::Task<void> PlazaProfileScheduleModel::readBefore() {
    const auto alive = m_alive;
    QList<QString> ids;
    // Reads all writable calendars at once, so choosing another one in the form needs no second
    // read.
    for (const auto& c : m_calendars) ids << c.id;
    const QDateTime from = m_start.addDays(-kBeforeDays);
    const QDateTime to = m_start.addDays(kAfterDays);
    std::optional<PlazaCalendarEvents> read;
    try {
        auto request = ::calendarEvents(m_api, from, to, ids);
        read = co_await std::move(request);
    } catch (...) {
        // Not read: a meeting whose answer is lost then waits for the user's check.
    }
    if (!*alive || !read) co_return;
    // Create pressed before this read landed sends a meeting no read can tell (it waits for the
    // user's check if its answer is lost).
    m_before = plazaIdsOf(read->events);
    m_beforeFrom = from.toMSecsSinceEpoch();
    m_beforeTo = to.toMSecsSinceEpoch();
    m_beforeCalendars = ids;
}

// Describes the meeting so that a later read can recognise it: title, start and end to match, and
// the calendar in the detail.
PlazaWrite PlazaProfileScheduleModel::meetingWrite() const {
    // A new event of this title and time in the chosen calendar, among those read when the sheet
    // opened (when the meeting lies in what was read).
    const QJsonObject params = createParams();
    PlazaWrite w;
    w.key = holdKey();
    w.list = eventsList(m_calendarID);
    w.match = QJsonObject{{QStringLiteral("title"), params.value(QStringLiteral("title"))},
                          {QStringLiteral("startMs"), params.value(QStringLiteral("startMs"))},
                          {QStringLiteral("endMs"), params.value(QStringLiteral("endMs"))}};
    const qint64 start = params.value(QStringLiteral("startMs")).toInteger();
    const qint64 end = params.value(QStringLiteral("endMs")).toInteger();
    // The earlier read is of use only if it succeeded, covered the chosen calendar and spans the
    // whole meeting. A meeting moved past the end of that window, for instance, is marked as one
    // that a read cannot show.
    if (m_before && m_beforeCalendars.contains(m_calendarID) && start >= m_beforeFrom && end <= m_beforeTo)
        w.before = *m_before;
    else
        w.shows = PlazaWrite::Shows::nothing;
    w.requestKey = m_key;
    w.notice = heldMessage();
    w.happened = QStringLiteral("The meeting was added to your calendar.");
    w.missed = QStringLiteral("The meeting was not created. You can create it now.");
    w.detail = QJsonObject{{QStringLiteral("calendarId"), m_calendarID}};
    return w;
}

// Reads the calendar around the held meeting and brings the form in line with what it finds. Does
// nothing when the client has no hold.
QCoro::Task<void> PlazaProfileScheduleModel::check() {
    const auto held = m_api.holds().held(holdKey());
    if (!held) co_return;
    const auto alive = m_alive;
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    // Copied before the wait. The times and calendar come from this write and not from the form,
    // which the user may have changed since.
    const PlazaWrite first = held->write;
    const qint64 startMs = first.match.value(QStringLiteral("startMs")).toInteger();
    const qint64 endMs = first.match.value(QStringLiteral("endMs")).toInteger();
    const QString calendarID = first.detail.value(QStringLiteral("calendarId")).toString();
    m_checking = true;
    emit changed();
    // Taken before the request goes out, because it marks when the read began.
    const quint64 stamp = holds->readStarted();
    std::optional<PlazaCalendarEvents> read;
    std::exception_ptr error;
    try {
        // A minute is added on each side: a meeting from 15:00 to 15:30 is looked for between
        // 14:59 and 15:31.
        auto request = ::calendarEvents(m_api, QDateTime::fromMSecsSinceEpoch(startMs - 60000),
                                        QDateTime::fromMSecsSinceEpoch(endMs + 60000), {calendarID});
        read = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // The window read holds every event that overlaps it: a meeting made there is in it.
    QList<PlazaWriteReading> readings;
    // Comes before the alive test and uses only locals and the guarded pointer, so the result
    // reaches the holds even if the sheet has closed meanwhile.
    if (read && holds) readings = plazaReadList(*holds, first.list, stamp, read->events);
    if (!*alive) co_return;
    m_checking = false;
    if (error && isSignedOut(error)) {
        emit changed();
        if (m_in.signedOut) m_in.signedOut();
        co_return;
    }
    for (const PlazaWriteReading& r : readings) {
        // Skips readings that belong to other holds on the same calendar.
        if (r.key != holdKey()) continue;
        if (!r.happened) {
            // Not made: the same meeting goes out as a new one when Create is pressed.
            m_error = r.text;
        } else if (r.write.match == meetingWrite().match && r.write.detail == meetingWrite().detail) {
            // The meeting found is the one the form still describes, so the sheet can show it as
            // done. Had the user since moved it from 15:00 to 16:00, the branch below would apply.
            m_created = true;
            m_error.clear();
        } else {
            // The first meeting exists; this sheet now books another one only when asked.
            m_key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            // create() compares m_error with this exact text to stop after a check, so a second
            // meeting takes another press of Create. The new key keeps that one from passing as a
            // repeat of the first.
            m_error = madeBeforeMessage();
        }
    }
    // While the hold stands, as when the read failed, its message replaces whatever was set above.
    if (holds && holds->isHeld(holdKey())) m_error = heldMessage();
    emit changed();
}

QCoro::Task<void> PlazaProfileScheduleModel::create() {
    if (!canCreate()) co_return;
    const auto alive = m_alive;
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    if (holds->isHeld(holdKey())) {
        // A meeting whose answer was lost: nothing more goes out until the calendar, read now,
        // shows whether it was made.
        auto checking = check();
        co_await std::move(checking);
        // Stops if the sheet or the holds are gone, or the meeting is made, still unsettled or
        // different from the form. When the calendar shows the held meeting was not made, the same
        // press goes on to send it with m_key unchanged.
        if (!*alive || m_created || !holds || holds->isHeld(holdKey()) || m_error == madeBeforeMessage()) co_return;
    }
    const PlazaWrite write = meetingWrite();
    PlazaWriteFlight flight(*holds, write);
    // A refused flight sends nothing; its reason is shown and the form stays as it was.
    if (!flight) {
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    // Makes canCreate() false before the wait, so a second press returns at the top of create().
    m_busy = true;
    emit changed();
    // There is no co_await between meetingWrite() and here, so both describe the same state of the
    // form.
    const QJsonObject params = createParams();
    std::exception_ptr error;
    try {
        auto request = createCalendarEvent(m_api, params);
        co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // Held on the client, so a sheet shown again for this client still waits for the calendar.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!*alive) co_return;
    m_busy = false;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        m_created = true;
        m_error.clear();
        break;
    case PlazaWriteFlight::Landing::signedOut:
        // The signal goes first so the form leaves its busy state, and no member is touched after
        // the callback, which is free to close the sheet.
        emit changed();
        if (m_in.signedOut) m_in.signedOut();
        co_return;
    case PlazaWriteFlight::Landing::cancelled: break;
    case PlazaWriteFlight::Landing::refused: m_error = describe(error); break;
    case PlazaWriteFlight::Landing::unclear: {
        // The key stays: the calendar, read now, tells whether the meeting was made.
        m_error = plazaFailureCause(describe(error)) + QStringLiteral(" The event may have been created. Check your calendar before you try again.");
        emit changed();
        // m_busy is already off, but check() sets m_checking at once, so Create stays disabled
        // during the read.
        auto checking = check();
        co_await std::move(checking);
        co_return;
    }
    }
    emit changed();
}

// Dialog --------------------------------------------------------------------------------------

namespace {

// Puts a small title above a field and ties the two together for assistive technology. Adding the
// field to the layout makes it a child of the box, whatever parent it was built with.
QWidget* labelled(const QString& title, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = text(title, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, box);
    label->setBuddy(field);
    col->addWidget(label);
    col->addWidget(field);
    field->setAccessibleName(title);
    return box;
}

QDateTimeEdit* picker(QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setCalendarPopup(true);
    // The day and the hour and minute; seconds mean nothing for a meeting.
    QString format = QLocale().dateTimeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    edit->setDisplayFormat(format);
    edit->setFocusPolicy(Qt::StrongFocus);
    styleControl(edit);
    return edit;
}

}  // namespace

ProfileScheduleSheet::ProfileScheduleSheet(PlazaAPI& api, PlazaProfileScheduleModel::Inputs inputs, QWidget* parent)
    : QDialog(parent), m_model(new PlazaProfileScheduleModel(api, std::move(inputs), this)) {
    setObjectName(QStringLiteral("ProfileScheduleSheet"));
    setWindowTitle(QStringLiteral("Schedule a meeting"));
    setAccessibleName(QStringLiteral("Schedule with ") + m_model->clientName());
    setModal(true);
    setFixedWidth(480);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(14);
    auto* heading = text(QStringLiteral("Schedule with ") + m_model->clientName(), PlazaTokens::Typeface::dialogTitle(),
                         PlazaTokens::foreground, this);
    heading->setHeading(true);
    col->addWidget(heading);
    m_banner = new PlazaErrorBanner(QString(), {}, this);
    col->addWidget(m_banner);

    // The confirmation, once the event exists.
    m_done = new QWidget(this);
    auto* doneCol = new QVBoxLayout(m_done);
    doneCol->setContentsMargins(0, 0, 0, 0);
    doneCol->setSpacing(16);
    auto* added = new QHBoxLayout;
    added->setSpacing(8);
    added->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 18, PlazaTokens::success, m_done));
    auto* addedText = text(QStringLiteral("Added to your calendar"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::success, m_done);
    addedText->setAccessibleName(QStringLiteral("Added to your calendar"));
    added->addWidget(addedText, 1);
    doneCol->addLayout(added);
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto* doneButton = button(QStringLiteral("Done"), QString(), PlazaButtonStyle::Variant::primary, m_done);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    doneRow->addWidget(doneButton);
    doneCol->addLayout(doneRow);
    // Both this panel and the form stay in the layout; sync() shows one of them at a time.
    col->addWidget(m_done);

    // The form.
    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    m_title = new QLineEdit(m_form);
    styleControl(m_title);
    form->addWidget(labelled(QStringLiteral("Title"), m_title, m_form));
    auto* times = new QHBoxLayout;
    times->setSpacing(12);
    m_start = picker(m_form);
    m_end = picker(m_form);
    times->addWidget(labelled(QStringLiteral("Starts"), m_start, m_form), 1);
    times->addWidget(labelled(QStringLiteral("Ends"), m_end, m_form), 1);
    form->addLayout(times);
    m_calendar = new QComboBox(m_form);
    m_calendar->setFocusPolicy(Qt::StrongFocus);
    styleControl(m_calendar);
    form->addWidget(labelled(QStringLiteral("Calendar"), m_calendar, m_form));
    m_invitees = new QLineEdit(m_form);
    m_invitees->setPlaceholderText(QStringLiteral("name@example.com"));
    styleControl(m_invitees);
    form->addWidget(labelled(QStringLiteral("Guest emails, separated by commas"), m_invitees, m_form));
    m_meet = new QCheckBox(QStringLiteral("Add Google Meet link"), m_form);
    m_meet->setAccessibleName(QStringLiteral("Add Google Meet link"));
    m_meet->setFocusPolicy(Qt::StrongFocus);
    styleControl(m_meet);
    form->addWidget(m_meet);
    form->addWidget(text(QStringLiteral("Guests are invited only when you create the event."), PlazaTokens::Typeface::small(),
                         PlazaTokens::mutedForeground, m_form));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancel"), QString(), PlazaButtonStyle::Variant::secondary, m_form);
    // Cancel only closes the sheet; it does not call back a request already sent.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_create = button(QStringLiteral("Create event"), QString(), PlazaButtonStyle::Variant::primary, m_form);
    connect(m_create, &QPushButton::clicked, m_model, [m = m_model] {
        // The lambda captures nothing and takes the model as a parameter: parameters are copied
        // into the coroutine's frame, whereas captures would be gone with the lambda object at the
        // first suspension. The task is left to run by itself.
        [](QPointer<PlazaProfileScheduleModel> model) -> QCoro::Task<void> {
            try {
                auto task = model->create();
                co_await std::move(task);
            } catch (...) {
                // create() reports its own failures.
            }
        }(m);
    });
    buttons->addWidget(m_create);
    form->addLayout(buttons);
    col->addWidget(m_form);

    // textEdited and activated report the user's actions only. dateTimeChanged and toggled also
    // fire when code sets a value, which is why sync() blocks signals.
    connect(m_title, &QLineEdit::textEdited, m_model, &PlazaProfileScheduleModel::setTitle);
    connect(m_invitees, &QLineEdit::textEdited, m_model, &PlazaProfileScheduleModel::setInvitees);
    connect(m_start, &QDateTimeEdit::dateTimeChanged, m_model, &PlazaProfileScheduleModel::setStart);
    connect(m_end, &QDateTimeEdit::dateTimeChanged, m_model, &PlazaProfileScheduleModel::setEnd);
    connect(m_meet, &QCheckBox::toggled, m_model, &PlazaProfileScheduleModel::setMeet);
    connect(m_calendar, &QComboBox::activated, m_model, [this](int index) {
        // The id is stored with the item, so calendars with the same name stay distinct.
        m_model->setCalendarID(m_calendar->itemData(index).toString());
    });
    connect(m_model, &PlazaProfileScheduleModel::changed, this, &ProfileScheduleSheet::sync);
    plaza::ui::onThemeChange(this, [this] { update(); });
    sync();
}

void ProfileScheduleSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the sheet again must not run open() a second time, as that would reset the title and
    // guests the user typed.
    if (m_opened) return;
    m_opened = true;
    [](QPointer<PlazaProfileScheduleModel> model) -> QCoro::Task<void> {
        try {
            auto task = model->open();
            co_await std::move(task);
        } catch (...) {
            // open() reports its own failures.
        }
    }(m_model);
    m_title->setFocus(Qt::OtherFocusReason);
}

void ProfileScheduleSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

void ProfileScheduleSheet::sync() {
    const auto& m = *m_model;
    m_banner->setMessage(m.error());
    m_banner->setVisible(!m.error().isEmpty());
    m_done->setVisible(m.created());
    m_form->setVisible(!m.created());
    // Keeps a widget quiet while it is filled, so values from the model do not come back through
    // the setters in the middle of a redraw.
    const auto set = [](QWidget* w, auto apply) {
        const QSignalBlocker quiet(w);
        apply();
    };
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the title.
    if (m_title->text() != m.title()) set(m_title, [&] { m_title->setText(m.title()); });
    if (m_invitees->text() != m.invitees()) set(m_invitees, [&] { m_invitees->setText(m.invitees()); });
    if (m_start->dateTime() != m.start()) set(m_start, [&] { m_start->setDateTime(m.start()); });
    if (m_end->dateTime() != m.end()) set(m_end, [&] { m_end->setDateTime(m.end()); });
    if (m_meet->isChecked() != m.meet()) set(m_meet, [&] { m_meet->setChecked(m.meet()); });
    QStringList ids;
    for (const auto& c : m.calendars()) ids << c.id;
    set(m_calendar, [&] {
        // Filled again only when the list changed, so an open list is not pulled away.
        if (m_calendarIDs != ids) {
            m_calendar->clear();
            for (const auto& c : m.calendars()) m_calendar->addItem(c.summary, c.id);
            m_calendarIDs = ids;
        }
        // findData() gives -1 for an id that is not in the list, which leaves the box with nothing
        // selected.
        m_calendar->setCurrentIndex(m_calendar->findData(m.calendarID()));
    });
    m_calendar->setEnabled(!m.calendars().isEmpty());
    m_create->setText(m.busy() ? QStringLiteral("Creating…") : QStringLiteral("Create event"));
    // The accessible name stays fixed while the visible text switches to "Creating…".
    m_create->setAccessibleName(QStringLiteral("Create event"));
    m_create->setEnabled(m.canCreate());
    if (m.created()) {
        // The form that held the keyboard is now hidden, so focus moves to Done, the panel's one
        // button.
        for (auto* b : m_done->findChildren<PlazaButton*>()) b->setFocus(Qt::OtherFocusReason);
    }
    // The width is fixed at 480, so this fits the height to the banner and the panel now showing.
    adjustSize();
}
