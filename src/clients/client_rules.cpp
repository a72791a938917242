/*
 * Turns client record data into the texts, checks and change sets that the record's screens use,
 * with nothing remembered between calls. Each "problem" function returns the first complaint as a
 * sentence for the user, or nullopt when the input passes. The functions that build what is sent,
 * such as dealChanges, customFields and composeForm, do not repeat those checks, so a caller has
 * to run the matching check first. The same folding and trimming helpers serve both sides, so that
 * a value is compared in the form in which it is stored. The remaining functions map stored keys
 * to labels, tones, symbols and lines of text, with a fallback for keys they do not know.
 */
#include "records/text_rules.h"
#include "clients/client_rules.h"

#include "design/time_text.h"
#include "money/money_text.h"

#include <cmath>

#include "api/rir360.h"
#include "customer_record/customer_record.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

namespace PlazaClientRecord {

using PlazaCRMEdit::trimSpaces;
using PlazaCRMEdit::trimSpacesAndLineBreaks;

namespace {

// Splits at white space (blanks, tabs, line breaks), joins with single blanks.
QString foldBlanks(const QString& text) {
    // Works on whole code points, so a character outside the basic plane is not cut into two
    // halves. A word is stored only when it is not empty, which drops leading blanks and collapses
    // runs: "  Ann \t Lee" gives "Ann Lee".
    QStringList words;
    QString word;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || PlazaCRMEdit::isSpaceOrLineBreak(c)) {
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word += QString::fromUcs4(&c, 1);
        }
    }
    // The last word has no blank after it to trigger the append in the loop, so it is added here.
    if (!word.isEmpty()) words.append(word);
    return words.join(QLatin1Char(' '));
}

// The plain QString comparison works on UTF-16 units, where the surrogates of a character such as
// U+1F600 sort below U+FF21. Comparing code points puts U+1F600 after it.
bool lessByCodePoint(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

// The order must match the enumerators of ComposeKind: name() uses the enum value as an index
// here, and composeKindNamed() casts the index back.
const char* const kComposeNames[] = {"note", "call", "meeting", "email", "text"};

}  // namespace

QString name(ComposeKind kind) { return QString::fromLatin1(kComposeNames[int(kind)]); }

// The match is exact and case-sensitive, so "Call" gives nullopt while "call" gives the kind. The
// loop bound is written out, so a new entry in kComposeNames also needs a higher bound here.
std::optional<ComposeKind> composeKindNamed(const QString& n) {
    for (int i = 0; i < 5; ++i)
        if (n == QLatin1StringView(kComposeNames[i])) return ComposeKind(i);
    return std::nullopt;
}

// The id joins the kind of sheet with the record it edits, and ends in "new" when there is no such
// record. A contact that exists but carries no id also counts as new. For a compose sheet only the
// kind counts, not the preset: a reply by email and a blank email both give "compose-email".
QString ClientSheet::id() const {
    switch (kind) {
    case Kind::details: return QStringLiteral("details");
    case Kind::customField: return QStringLiteral("custom-") + customKey.value_or(QStringLiteral("new"));
    case Kind::contact:
        return QStringLiteral("contact-") + (contact && contact->id ? *contact->id : QStringLiteral("new"));
    case Kind::task: return QStringLiteral("task-") + (task ? task->id : QStringLiteral("new"));
    case Kind::compose: return QStringLiteral("compose-") + name(composeKind);
    case Kind::followUp: return QStringLiteral("follow-up");
    case Kind::proposal: return QStringLiteral("proposal");
    case Kind::reminder: return QStringLiteral("reminder");
    }
    // Reached only when kind matches no case. Because the switch has no default, a compiler that
    // checks enum switches can point out a new kind that was left out.
    return {};
}

ClientSheet ClientSheet::compose(ComposeKind kind, ComposePreset preset) {
    ClientSheet s;
    s.kind = Kind::compose;
    s.composeKind = kind;
    s.preset = std::move(preset);
    return s;
}

// The task, file or contact may be absent, in which case the question is still built, with an
// empty name. Removing a custom field uses the plain name member instead, as such a field has no
// record of its own here.
QString ClientConfirm::title() const {
    switch (kind) {
    case Kind::archive: return QStringLiteral("Archive this client?");
    case Kind::deleteTask: return QStringLiteral("Delete “%1”?").arg(task ? task->name : QString());
    case Kind::deleteFile: return QStringLiteral("Remove “%1”?").arg(file ? file->name : QString());
    case Kind::removeContact: return QStringLiteral("Remove %1?").arg(contact ? contact->name : QString());
    case Kind::removeCustom: return QStringLiteral("Remove the field “%1”?").arg(name);
    case Kind::sendDraft:
        // Every draft kind other than "text" is worded as an email.
        return draftKind == u"text" ? QStringLiteral("Send this text now?") : QStringLiteral("Send this email now?");
    case Kind::discardDraft: return QStringLiteral("Discard this draft?");
    }
    return {};
}

QString ClientConfirm::message() const {
    switch (kind) {
    case Kind::archive:
        return QStringLiteral(
            "The record leaves the pipeline and client list. It can be restored from the board's archive.");
    case Kind::deleteTask: return QStringLiteral("The task is removed from this client. This cannot be undone.");
    case Kind::deleteFile: return QStringLiteral("The file is removed from this record for everyone.");
    case Kind::removeContact:
        return QStringLiteral("The contact is removed from this CRM record. The source record stays.");
    case Kind::removeCustom: return QStringLiteral("The value is removed from this client.");
    case Kind::sendDraft:
        return QStringLiteral("It goes out from Plaza to %1 exactly as written, once.")
            .arg(recipient.isEmpty() ? QStringLiteral("the client") : recipient);
    case Kind::discardDraft: return QStringLiteral("The draft is deleted. Nothing was sent.");
    }
    return {};
}

QString ClientConfirm::actionTitle() const {
    switch (kind) {
    case Kind::archive: return QStringLiteral("Archive");
    case Kind::deleteTask: return QStringLiteral("Delete task");
    case Kind::deleteFile: return QStringLiteral("Remove file");
    case Kind::removeContact: return QStringLiteral("Remove contact");
    case Kind::removeCustom: return QStringLiteral("Remove field");
    case Kind::sendDraft: return QStringLiteral("Send");
    case Kind::discardDraft: return QStringLiteral("Discard");
    }
    return {};
}

// This is both the form's starting content and the baseline that dealChanges compares against, so
// any conversion made here applies to both sides and does not show up as an edit.
DealForm DealForm::from(const PlazaRIR360Profile& profile) {
    const auto& c = profile.client;
    DealForm f;
    f.dealValue = PlazaCRMEdit::valueText(c.value);
    // A derived temperature is an estimate, so the form starts empty instead of showing it as a
    // choice. Saving an untouched form therefore does not turn the estimate into a set value.
    f.temperature = c.temperature_derived.value_or(false) || !c.temperature ? QString() : *c.temperature;
    f.ownerID = c.owner_id.value_or(QString());
    f.nextAction = c.next_action.value_or(QString());
    f.nextActionDate = c.next_action_at.value_or(QString());
    f.closeDate = c.close_date.value_or(QString());
    // Joined with ", " for editing; dealChanges splits the text again through PlazaCRMEdit::tags.
    f.tagsInput = c.tags ? QStringList(*c.tags).join(QStringLiteral(", ")) : QString();
    return f;
}

// The checks run in the order value, next action date, close date, and the first failure is the
// one shown. For a refused value, dealValueInDigits decides between the message about the range
// and the one about how to write the number.
std::optional<QString> dealProblem(const DealForm& form) {
    if (!PlazaCRMEdit::validDealValue(form.dealValue))
        return PlazaCRMEdit::dealValueInDigits(form.dealValue)
                   ? QStringLiteral("Enter a value between $0 and $10,000,000.")
                   : QStringLiteral("Enter the value in digits, such as 12,500.");
    if (!PlazaCRMEdit::validOptionalDate(form.nextActionDate))
        return QStringLiteral("Use YYYY-MM-DD for the next action date.");
    if (!PlazaCRMEdit::validOptionalDate(form.closeDate)) return QStringLiteral("Use YYYY-MM-DD for the close date.");
    return std::nullopt;
}

// Collects only the fields that differ from the stored profile, so an empty object means there is
// nothing to save. A field the user has cleared is sent as an empty string and not left out. The
// value is compared as text, so the same amount written differently counts as a change.
QJsonObject dealChanges(const DealForm& form, const PlazaRIR360Profile& profile, bool hasMeta) {
    const DealForm stored = DealForm::from(profile);
    const auto& c = profile.client;
    QJsonObject out;
    if (form.nextAction != stored.nextAction) out.insert(QStringLiteral("next_action"), form.nextAction);
    // The day that was checked is the day that is sent: blanks around it are dropped.
    if (trimSpaces(form.nextActionDate) != stored.nextActionDate)
        out.insert(QStringLiteral("next_action_at"), trimSpaces(form.nextActionDate));
    if (trimSpaces(form.closeDate) != stored.closeDate)
        out.insert(QStringLiteral("close_date"), trimSpaces(form.closeDate));
    // Compared as parsed lists and not as text: typing that parses to the same tags is no change,
    // but a new order of the same tags is.
    const QStringList tags = PlazaCRMEdit::tags(form.tagsInput);
    if (tags != (c.tags ? QStringList(*c.tags) : QStringList()))
        out.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    const QString temperature = form.temperature.toLower();
    if (temperature != stored.temperature) out.insert(QStringLiteral("temperature"), temperature);
    if (form.dealValue != stored.dealValue) out.insert(QStringLiteral("value"), form.dealValue);
    // Without the meta the owner is left out, even when the form differs from the stored one.
    if (hasMeta && form.ownerID != stored.ownerID) out.insert(QStringLiteral("owner_id"), form.ownerID);
    return out;
}

// Returns the name to send, or nullopt when the name is unchanged. The typed name is folded first,
// so "Ann  Lee" over a stored "Ann Lee" is not a rename.
std::optional<QString> renamedDetails(const QString& n, const PlazaRIR360Profile::Details& details) {
    const QString folded = foldBlanks(n);
    if (folded == details.name) return std::nullopt;
    return folded;
}

// Checks the name first, then the fields in the order of details.fields, so the complaint concerns
// the first bad field in that order. Entries in values whose id is not among those fields are not
// looked at.
std::optional<QString> detailsProblem(const QString& n, const QMap<QString, QString>& values,
                                      const PlazaRIR360Profile::Details& details) {
    if (trimSpacesAndLineBreaks(n).isEmpty()) return QStringLiteral("Name the record.");
    if (plazaGraphemeCount(n) > 200) return QStringLiteral("Keep the name under 200 characters.");
    // Static, so the pattern is built once. Being anchored, it must match the whole value: one
    // "@", no white space, and a dot with text on both sides after the "@".
    static const QRegularExpression email(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    for (const auto& field : details.fields) {
        const QString v = trimSpacesAndLineBreaks(values.value(field.id));
        // An empty or absent value passes whatever the field's type, so a field can be left blank
        // or cleared.
        if (v.isEmpty()) continue;
        if (field.type == QStringLiteral("email") && !email.match(v).hasMatch())
            return QStringLiteral("Enter a valid email for %1.").arg(field.title);
        if (field.type == QStringLiteral("numbers")) {
            // Dollar signs and commas are dropped before parsing, so "$12,500" is read as 12500.
            // The C locale keeps the dot as the decimal sign whatever the system's language.
            QString plain = v;
            plain.remove(QLatin1Char(','));
            plain.remove(QLatin1Char('$'));
            bool ok = false;
            const double d = QLocale::c().toDouble(plain, &ok);
            // The parser also accepts words such as "inf" and "nan" and reports success, so the
            // finite check is needed to refuse them.
            if (!ok || !std::isfinite(d)) return QStringLiteral("Enter %1 as a number.").arg(field.title);
        }
    }
    return std::nullopt;
}

// Empty fields are hidden unless they can be edited, since an editable one needs its row to be
// filled in. Without details nothing counts as editable, and only filled fields remain. The
// profile's order is kept.
QList<PlazaRIR360Profile::Field> detailRows(const PlazaRIR360Profile& profile) {
    QSet<QString> editable;
    if (profile.details)
        for (const auto& f : profile.details->fields) editable.insert(f.id);
    QList<PlazaRIR360Profile::Field> out;
    if (!profile.fields) return out;
    for (const auto& f : *profile.fields)
        if (!f.value.isEmpty() || editable.contains(f.id)) out.append(f);
    return out;
}

// The form in which custom field names are stored and compared. Blanks are folded before the cut
// to 40, so extra blanks do not use up the length. Case is kept, so "Roof" and "roof" are
// different names.
QString normalisedFieldName(const QString& n) { return plazaFirstGraphemes(foldBlanks(n), 40); }

// A missing originalKey means a new field, which is always checked for a clash. An existing field
// is checked only when its normalised name changes, so editing just the value is not refused
// because of its own name. With "Roof type" present, a new field "Roof   type" is refused, as both
// normalise to the same name.
std::optional<QString> customFieldProblem(const QString& key, const QString& value,
                                          const std::optional<QString>& originalKey, const QSet<QString>& existing) {
    if (auto p = PlazaCRMEdit::customFieldNameProblem(key)) return p;
    const QString normalised = normalisedFieldName(key);
    const bool renaming = !originalKey || normalisedFieldName(*originalKey) != normalised;
    if (renaming) {
        for (const QString& name : existing) {
            if (originalKey && name == *originalKey) continue;
            if (normalisedFieldName(name) == normalised)
                return QStringLiteral("This client already has a field with that name.");
        }
    }
    if (plazaGraphemeCount(value) > 500) return QStringLiteral("Keep the value under 500 characters.");
    return std::nullopt;
}

// Works on its own copy of the map and returns it; the caller's map stays as it was. The old key
// has to go before the new one is inserted: in the other order, an edit that keeps the name would
// delete the value just written. A key that normalises to nothing inserts nothing, so together
// with replacing it removes the field.
QMap<QString, QString> customFields(QMap<QString, QString> current, const std::optional<QString>& replacing,
                                    const QString& key, const QString& value) {
    if (replacing) current.remove(*replacing);
    const QString n = normalisedFieldName(key);
    if (!n.isEmpty()) current.insert(n, plazaFirstGraphemes(trimSpacesAndLineBreaks(value), 500));
    return current;
}

// QMap already orders its keys by the QString comparison; this sort replaces that order with the
// one by code point.
QStringList sortedFieldNames(const QMap<QString, QString>& custom) {
    QStringList names = custom.keys();
    std::sort(names.begin(), names.end(), lessByCodePoint);
    return names;
}

std::optional<QString> contactProblem(const QString& n, const QString& email) {
    if (trimSpacesAndLineBreaks(n).isEmpty()) return QStringLiteral("Name the contact.");
    if (!PlazaCRMEdit::validEmail(trimSpaces(email))) return QStringLiteral("Enter a valid email.");
    return std::nullopt;
}

std::optional<QString> taskProblem(const QString& n, const QString& due) {
    if (trimSpacesAndLineBreaks(n).isEmpty()) return QStringLiteral("Name the task.");
    if (plazaGraphemeCount(n) > 300) return QStringLiteral("Keep the task under 300 characters.");
    if (!PlazaCRMEdit::validOptionalDate(due)) return QStringLiteral("Use YYYY-MM-DD for the due date.");
    return std::nullopt;
}

int openTaskCount(const QList<PlazaRIR360Profile::Task>& tasks) {
    return int(std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t.isDone(); }));
}

// Empty parts are dropped first, so no separator is left dangling: "Open", "" and "Ann" give "Open
// · Ann".
QString joinParts(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral(" · "));
}

QString taskDetailLine(const PlazaRIR360Profile::Task& task) {
    // The due date is tested before "Due " is put in front; otherwise the prefix alone would be a
    // non-empty part and joinParts would keep it.
    return joinParts({task.status, task.assignee,
                      task.due_date.isEmpty() ? QString() : QStringLiteral("Due ") + PlazaCustomerRecord::dayLabel(task.due_date),
                      task.where.value_or(QString())});
}

// What is required depends on the kind. A note needs only a body, a call or meeting a usable day
// and time but no body, and an email or text a recipient before a body. Only an email has the form
// of its recipient checked.
std::optional<QString> composeProblem(ComposeKind kind, const QString& body, const QString& recipient,
                                      const QString& day, const QString& time) {
    const bool bodyEmpty = trimSpacesAndLineBreaks(body).isEmpty();
    switch (kind) {
    case ComposeKind::note:
        if (bodyEmpty) return QStringLiteral("Write the note first.");
        return std::nullopt;
    case ComposeKind::meeting:
        // A day of only blanks is no day.
        if (trimSpaces(day).isEmpty()) return QStringLiteral("Choose the meeting date.");
        // A meeting has passed its own test for a day and now needs the same day and time check as
        // a call.
        [[fallthrough]];
    case ComposeKind::call:
        if (!PlazaCRMEdit::eventTime(day, time)) return QStringLiteral("Use YYYY-MM-DD and HH:MM (24-hour).");
        return std::nullopt;
    case ComposeKind::email:
    case ComposeKind::text: {
        const QString r = trimSpaces(recipient);
        if (r.isEmpty()) return QStringLiteral("Choose who it goes to.");
        if (kind == ComposeKind::email && !PlazaCRMEdit::validEmail(r)) return QStringLiteral("Enter a valid email.");
        if (bodyEmpty) return QStringLiteral("Write the message first.");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// A day and time that cannot be combined become an empty string here, without any error, so
// composeProblem has to run first for calls and meetings. Title and subject pass through
// untrimmed.
ComposeForm composeForm(const QString& title, const QString& body, const QString& day, const QString& time,
                        const QString& subject, const QString& recipient) {
    return ComposeForm{title, trimSpacesAndLineBreaks(body), PlazaCRMEdit::eventTime(day, time).value_or(QString()),
                       subject, trimSpaces(recipient)};
}

// Offers phone numbers for a text and email addresses for every other kind. Duplicates are found
// ignoring case, and the first spelling is kept in contact order. Phone numbers are compared as
// written, so the same number with other punctuation is listed twice.
QStringList recipients(const std::optional<PlazaRIR360Profile>& profile, ComposeKind kind) {
    QStringList out;
    if (!profile) return out;
    QSet<QString> seen;
    for (const auto& c : profile->contacts) {
        const std::optional<QString>& v = kind == ComposeKind::text ? c.phone : c.email;
        if (!v || v->isEmpty()) continue;
        const QString folded = v->toLower();
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        out << *v;
    }
    return out;
}

// Here the day is required: blanks alone are refused before the date check is made.
bool validDay(const QString& text) {
    const QString d = trimSpaces(text);
    return !d.isEmpty() && PlazaCRMEdit::validOptionalDate(d);
}

QString followUpStartDay(const PlazaSalesRecordActions& actions) {
    if (!actions.follow_up || !actions.follow_up->current) return {};
    // Keeps the first ten characters, which is the YYYY-MM-DD part when the text is an ISO date
    // with a time after it.
    return actions.follow_up->current->left(10);
}

PlazaPillTone stageTone(const QString& stage) {
    if (stage == u"won") return PlazaPillTone::good;
    if (stage == u"lost") return PlazaPillTone::bad;
    if (stage == u"proposal" || stage == u"appointment") return PlazaPillTone::info;
    return PlazaPillTone::neutral;
}

// Any key other than "good" or "risk", an empty one included, is shown as a warning and not as
// neutral.
PlazaPillTone healthTone(const QString& health) {
    if (health == u"good") return PlazaPillTone::good;
    if (health == u"risk") return PlazaPillTone::bad;
    return PlazaPillTone::warn;
}

PlazaPillTone temperatureTone(const QString& temperature) {
    if (temperature == u"hot") return PlazaPillTone::bad;
    if (temperature == u"warm") return PlazaPillTone::warn;
    return PlazaPillTone::info;
}

// Only white space starts a new word, and the rest of each word is lowered: "follow-up CALL"
// becomes "Follow-up Call".
QString capitalizedWords(const QString& text) {
    QString out;
    bool start = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            start = true;
            out += c;
        } else {
            out += start ? c.toUpper() : c.toLower();
            start = false;
        }
    }
    return out;
}

// The meta may be null. Without it, or when it has no label for the key, the key itself is
// capitalised and shown.
QString healthLabel(const QString& key, const PlazaRIR360Meta* meta) {
    if (meta) {
        if (const auto label = meta->healthLabel(key)) return *label;
    }
    return capitalizedWords(key);
}

// A derived temperature, which DealForm::from leaves empty in the form, is shown here but marked
// as an estimate.
QString temperatureLabel(const PlazaRIR360Profile::Client& client) {
    const QString t = capitalizedWords(client.temperature.value_or(QString()));
    return client.temperature_derived.value_or(false) ? t + QStringLiteral(" (estimated)") : t;
}

// A missing count means there was no contact at all and is kept apart from zero, which means
// today.
QString lastContactText(const PlazaRIR360Profile::Client& client) {
    if (!client.days_since) return QStringLiteral("Never");
    if (*client.days_since == 0) return QStringLiteral("Today");
    if (*client.days_since == 1) return QStringLiteral("Yesterday");
    return QString::number(*client.days_since) + QStringLiteral(" days ago");
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Documents, payments and portal events have a symbol in eventSymbol but no entry of
// their own here.
const QList<TimelineKind>& timelineKinds() {
    static const QList<TimelineKind> kinds{
        {"", "All"},          {"note", "Notes"},  {"call", "Calls"},         {"email", "Email"}, {"text", "Texts"},
        {"meeting", "Meetings"}, {"task", "Tasks"}, {"proposal", "Proposals"}, {"file", "Files"},
    };
    return kinds;
}

QString eventSymbol(const QString& kind) {
    static const QMap<QString, QString> symbols{
        {"note", "note.text"},     {"call", "phone.fill"},    {"text", "message.fill"},
        {"email", "envelope.fill"}, {"meeting", "calendar"},   {"task", "checklist"},
        {"proposal", "doc.text.fill"}, {"document", "doc.text.fill"}, {"payment", "dollarsign"},
        {"file", "paperclip"},     {"portal", "globe"},
    };
    return symbols.value(kind, QStringLiteral("clock"));
}

// A moment with a time is converted to the system's time zone for both the day and the clock time,
// so an event late in the evening in UTC can appear under the next day. A moment that is only a
// day gets no time.
QString eventTimeText(const QString& at) {
    if (const auto moment = PlazaCustomerRecord::parse(at)) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDate day = moment->dayIn(zone);
        QString text = plaza::ui::dayText(day, plaza::ui::DayForm::abbreviated);
        if (!moment->isDay()) text += QStringLiteral(" · ") + plaza::ui::shortTime(moment->instant.toTimeZone(zone).time());
        return text;
    }
    // Text that cannot be parsed is still shown: 16 characters cover YYYY-MM-DDTHH:MM, so seconds
    // and zone fall away and the "T" becomes a blank.
    return at.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QString eventCaption(const PlazaRIR360Timeline::Event& event) {
    const QString recipient = event.recipient.value_or(QString());
    return joinParts({event.actor, recipient.isEmpty() ? QString() : QStringLiteral("To ") + recipient});
}

// Carries the thread id over, so that the reply keeps its link to the event's thread. "Roof quote"
// becomes "Re: Roof quote", while a subject that is empty or already starts with "Re:" is left as
// it is. An event of any kind other than "text" is answered by email.
ClientSheet replySheet(const PlazaRIR360Timeline::Event& event) {
    ComposePreset preset;
    const QString subject = event.subject.value_or(QString());
    preset.subject = subject.isEmpty() || subject.startsWith(QStringLiteral("Re:")) ? subject
                                                                                    : QStringLiteral("Re: ") + subject;
    preset.threadID = event.thread_id;
    return ClientSheet::compose(event.kind == u"text" ? ComposeKind::text : ComposeKind::email, preset);
}

QString fileDetailLine(const PlazaRIR360Profile::File& file) {
    const QString size = plaza::ui::fileSizeText(file.size);
    return joinParts({size, file.author.value_or(QString()), PlazaCustomerRecord::dayLabel(file.created_at.value_or(QString()))});
}

// The order settles suggestions that fit more than one use: a draft comes first, and completing an
// existing task comes before creating one. A "draft" action that carries no draft falls through to
// the task tests.
SuggestionUse suggestionUse(const PlazaRIR360Profile::Suggestion& s) {
    if (s.action == u"draft" && s.draft) return SuggestionUse::draft;
    if (s.task_id) return SuggestionUse::completeTask;
    if (s.task) return SuggestionUse::createTask;
    return SuggestionUse::none;
}

// Rounding is needed because the product can land just under the cent: 19.99 * 100.0 is slightly
// less than 1999, and cutting it off would lose a cent.
QString dollars(double value) {
    // The service sends dollars as a number; the text is made from whole cents, exactly.
    return plazaMoneyText(std::llround(value * 100.0));
}

}  // namespace PlazaClientRecord
