// The client record page's pure rules: the sheet and confirmation cases, the deal form, the
// input checks of every sheet, the texts and tones the cards draw, and the compose recipients.
// No widgets, no requests; the model and the views call these.
#pragma once

#include "crm/crm_edit.h"
#include "design/tones.h"
#include "records/rir360.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaClientRecord {

// What the compose sheet adds to the activity.
enum class ComposeKind { note, call, meeting, email, text };
QString name(ComposeKind kind);  // "note", "call", "meeting", "email", "text"
std::optional<ComposeKind> composeKindNamed(const QString& name);

struct ComposePreset {
    QString subject;
    QString body;
    std::optional<QString> suggestion;  // the suggestion that produced the draft
    std::optional<QString> threadID;    // the conversation a reply belongs to
    bool operator==(const ComposePreset&) const = default;
};

// What the compose sheet hands to the page's save.
struct ComposeForm {
    QString title;
    QString body;
    QString at;
    QString subject;
    QString recipient;
    bool operator==(const ComposeForm&) const = default;
};

// The page's sheets; one at a time. A value with another id replaces the sheet on screen.
struct ClientSheet {
    enum class Kind { details, customField, contact, task, compose, followUp, proposal, reminder };
    Kind kind = Kind::details;
    std::optional<PlazaRIR360Profile::Details> details;
    std::optional<QString> customKey;
    QString customValue;
    std::optional<PlazaCRMContact> contact;
    std::optional<PlazaRIR360Profile::Task> task;
    ComposeKind composeKind = ComposeKind::note;
    ComposePreset preset;
    std::optional<PlazaSalesRecordActions> actions;
    std::optional<PlazaProposalPrefill> prefill;

    QString id() const;
    static ClientSheet compose(ComposeKind kind, ComposePreset preset = {});
};

// The page's confirmed writes.
struct ClientConfirm {
    enum class Kind { archive, deleteTask, deleteFile, removeContact, removeCustom, sendDraft, discardDraft };
    Kind kind = Kind::archive;
    qint64 version = 0;
    std::optional<PlazaRIR360Profile::Task> task;
    std::optional<PlazaRIR360Profile::File> file;
    std::optional<PlazaCRMContact> contact;
    QString name;  // the custom value's name
    QString messageID;
    QString draftKind;
    QString recipient;

    QString title() const;
    QString message() const;
    QString actionTitle() const;
    bool destructive() const { return kind != Kind::sendDraft; }
};

// The seven edit fields of the deal card.
struct DealForm {
    QString dealValue;
    QString temperature;
    QString ownerID;
    QString nextAction;
    QString nextActionDate;
    QString closeDate;
    QString tagsInput;
    bool operator==(const DealForm&) const = default;

    static DealForm from(const PlazaRIR360Profile& profile);
};
// The first problem of the form, or none.
std::optional<QString> dealProblem(const DealForm& form);
// JSON key -> value of what the form changes against the profile; "owner_id" only with meta.
// Typed days are sent trimmed of blanks (what was checked is what is sent).
QJsonObject dealChanges(const DealForm& form, const PlazaRIR360Profile& profile, bool hasMeta);

// Record details sheet: the new name (blank runs folded) when it differs from the stored one.
std::optional<QString> renamedDetails(const QString& name, const PlazaRIR360Profile::Details& details);
std::optional<QString> detailsProblem(const QString& name, const QMap<QString, QString>& values,
                                      const PlazaRIR360Profile::Details& details);
// The details card's rows: fields with a value, or editable in the details block.
QList<PlazaRIR360Profile::Field> detailRows(const PlazaRIR360Profile& profile);

// Custom fields: at most 30; the name normalised (blank runs folded, 40 characters).
inline constexpr int kMaxCustomFields = 30;
QString normalisedFieldName(const QString& name);
// A name that normalises to an existing field's name (other than the one being edited)
// counts as a duplicate, so a near-duplicate cannot overwrite another field's value.
std::optional<QString> customFieldProblem(const QString& key, const QString& value,
                                          const std::optional<QString>& originalKey, const QSet<QString>& existing);
QMap<QString, QString> customFields(QMap<QString, QString> current, const std::optional<QString>& replacing,
                                    const QString& key, const QString& value);
// Names in plain code point order ("Zone" before "area").
QStringList sortedFieldNames(const QMap<QString, QString>& custom);

std::optional<QString> contactProblem(const QString& name, const QString& email);
std::optional<QString> taskProblem(const QString& name, const QString& due);
inline const QStringList kTaskStatuses{QStringLiteral("Todo"), QStringLiteral("Working on it"), QStringLiteral("Done"),
                                       QStringLiteral("Stuck")};
int openTaskCount(const QList<PlazaRIR360Profile::Task>& tasks);
// "Todo · Mina · Due 2025-03-07 · Board" (empty pieces left out).
QString taskDetailLine(const PlazaRIR360Profile::Task& task);

// Compose: the problem of the sheet's input (day and time as typed).
std::optional<QString> composeProblem(ComposeKind kind, const QString& body, const QString& recipient,
                                      const QString& day, const QString& time);
// The form the sheet hands over: body trimmed, at from day and time, recipient trimmed.
ComposeForm composeForm(const QString& title, const QString& body, const QString& day, const QString& time,
                        const QString& subject, const QString& recipient);
// Contacts' e-mails (phones for texts), repeats ignoring case dropped, in order.
QStringList recipients(const std::optional<PlazaRIR360Profile>& profile, ComposeKind kind);

// Follow-up and reminder days: spaces and tabs trimmed, a real day.
bool validDay(const QString& text);
QString followUpStartDay(const PlazaSalesRecordActions& actions);

// Header texts and tones.
PlazaPillTone stageTone(const QString& stage);
PlazaPillTone healthTone(const QString& health);
PlazaPillTone temperatureTone(const QString& temperature);
QString capitalizedWords(const QString& text);
QString healthLabel(const QString& key, const PlazaRIR360Meta* meta);
QString temperatureLabel(const PlazaRIR360Profile::Client& client);
QString lastContactText(const PlazaRIR360Profile::Client& client);
// Non-empty parts joined with " · ".
QString joinParts(const QStringList& parts);

// Activity.
struct TimelineKind {
    QString value;
    QString label;
};
const QList<TimelineKind>& timelineKinds();
QString eventSymbol(const QString& kind);
// The event's time for its row: the local day and time when it reads as a time, else the first
// 16 characters with "T" as a blank.
QString eventTimeText(const QString& at);
QString eventCaption(const PlazaRIR360Timeline::Event& event);
ClientSheet replySheet(const PlazaRIR360Timeline::Event& event);

// Files: "12 KB · Mina · 2025-03-05".
QString fileDetailLine(const PlazaRIR360Profile::File& file);

// Suggestions: the kind of work "Use" starts.
enum class SuggestionUse { none, draft, completeTask, createTask };
SuggestionUse suggestionUse(const PlazaRIR360Profile::Suggestion& suggestion);

// US dollars in the current locale.
QString dollars(double value);

}  // namespace PlazaClientRecord
