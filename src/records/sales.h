// Sales lead and pipeline records of the lead dialer.
#pragma once

#include "records/decode.h"

// Settings where my_number alone may be absent: no number stays distinct from an empty one, while
// the other members start as false or an empty string.
struct PlazaSalesConfig {
    bool calls_active = false;
    std::optional<QString> my_number;
    bool my_number_enabled = false;
    QString my_cell;
    QString sales_number;
    bool texting_active = false;
    bool booking_enabled = false;
    PLAZA_FIELDS(PlazaSalesConfig, calls_active, my_number, my_number_enabled, my_cell, sales_number, texting_active,
                 booking_enabled)
};

// A lead as it stands in a list. listID() returns a reference to id, so that reference must not
// outlive the record.
struct PlazaSalesLead {
    QString id;
    QString name;
    QString board;
    QString phone;
    QString email;
    QString website;
    QString contact;
    QString city;
    QString state;
    QString status;
    QString follow_up;
    qint64 attempts = 0;
    // None and an empty string are different values here, so test for presence before reading
    // either optional.
    std::optional<QString> callback_at;
    std::optional<QString> last_outcome;
    PLAZA_FIELDS(PlazaSalesLead, id, name, board, phone, email, website, contact, city, state, status, follow_up,
                 attempts, callback_at, last_outcome)
    const QString& listID() const { return id; }
};

// The count total is held apart from leads, so it can differ from leads.size(); nothing here ties
// the two together.
struct PlazaSalesLeads {
    QList<PlazaSalesLead> leads;
    qint64 total = 0;
    qint64 offset = 0;
    qint64 callbacks_due = 0;
    PLAZA_FIELDS(PlazaSalesLeads, leads, total, offset, callbacks_due)
};

// Not a superset of PlazaSalesLead: it adds phones, details and can_edit but has no board,
// follow_up, attempts, callback_at or last_outcome, so neither record can fully replace the other.
struct PlazaSalesLeadDetail {
    QString id;
    QString name;
    QList<QString> phones;
    QString phone;
    QString email;
    QString website;
    QString contact;
    QString city;
    QString state;
    QString status;
    QString details;
    bool can_edit = false;
    PLAZA_FIELDS(PlazaSalesLeadDetail, id, name, phones, phone, email, website, contact, city, state, status, details,
                 can_edit)
};

struct PlazaSalesCallStarted {
    QString call_id;
    PLAZA_FIELDS(PlazaSalesCallStarted, call_id)
};

struct PlazaSalesOutcome {
    QString id;
    // Held by value, so PlazaSalesLeadDetail has to be defined above this struct.
    PlazaSalesLeadDetail lead;
    PLAZA_FIELDS(PlazaSalesOutcome, id, lead)
};

// A row of a CRM pipeline board; `value` is in dollars, a decimal.
struct PlazaPipelineRecord {
    QString id;
    QString name;
    QString board;
    QString status;
    QString stage_label;
    QString source_name;
    QString owner;
    QString phone;
    QString email;
    QString contact;
    QString city;
    QString state;
    QString follow_up;
    std::optional<QString> next_follow_up;
    qint64 attempts = 0;
    // A binary double, so an amount such as 0.10 is not held exactly; compare and total with
    // rounding in mind.
    double value = 0;
    PLAZA_FIELDS(PlazaPipelineRecord, id, name, board, status, stage_label, source_name, owner, phone, email, contact,
                 city, state, follow_up, next_follow_up, attempts, value)
    const QString& listID() const { return id; }
};

// Names the same seven types as the list in sales.cpp; keep both in step.
PLAZA_EXTERN_DECODERS(PlazaSalesConfig, PlazaSalesLead, PlazaSalesLeads, PlazaSalesLeadDetail, PlazaSalesCallStarted, PlazaSalesOutcome, PlazaPipelineRecord)
