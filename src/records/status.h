// Status and team snapshot records: the read-only tabs of the work plan screen.
#pragma once

#include "records/decode.h"
#include "records/people.h"
#include "records/workplan.h"

// Only people is a plain list, empty by default; the other members are optional, so a reader must
// check each one before use.
struct PlazaTeamSnapshot {
    // Counters that start at zero; whether there are any figures at all is told by the optional
    // dialer member below.
    struct Dialer {
        qint64 logged = 0;
        qint64 placed = 0;
        qint64 talk_minutes = 0;
        qint64 appointments_set = 0;
        PLAZA_FIELDS(Dialer, logged, placed, talk_minutes, appointments_set)
    };

    QList<PlazaPerson> people;
    // A single person held as its own copy, independent of the people list; changing one does not
    // change the other.
    std::optional<PlazaPerson> person;
    std::optional<PlazaWorkPlan> plan;
    std::optional<Dialer> dialer;
    // None means no count was given, which is not the same as a count of 0.
    std::optional<qint64> posts_awaiting;
    PLAZA_FIELDS(PlazaTeamSnapshot, people, person, plan, dialer, posts_awaiting)
};

// The five sections are plain members, so they exist even in a default snapshot, with zero counts
// and empty text. A zero there does not prove that a figure was received.
struct PlazaStatusSnapshot {
    struct Sales {
        struct Period {
            qint64 calls = 0;
            qint64 connected_calls = 0;
            qint64 appointments = 0;
            qint64 proposals = 0;
            qint64 won = 0;
            PLAZA_FIELDS(Period, calls, connected_calls, appointments, proposals, won)
        };
        // Unlike the sections themselves, each period can be absent, so today may be set while
        // week is none.
        std::optional<Period> today;
        std::optional<Period> week;
        PLAZA_FIELDS(Sales, today, week)
    };
    struct Fulfillment {
        qint64 awaiting = 0;
        qint64 drafted_week = 0;
        qint64 approved_week = 0;
        qint64 live_week = 0;
        PLAZA_FIELDS(Fulfillment, awaiting, drafted_week, approved_week, live_week)
    };
    // The weekly money figures; `collected_week` is preformatted text, never read as a number.
    struct Money {
        QString collected_week;
        qint64 failed_count = 0;
        PLAZA_FIELDS(Money, collected_week, failed_count)
    };
    struct Clients {
        qint64 concern_count = 0;
        PLAZA_FIELDS(Clients, concern_count)
    };
    struct Quill {
        qint64 open = 0;
        qint64 failed_week = 0;
        std::optional<QString> note;
        PLAZA_FIELDS(Quill, open, failed_week, note)
    };

    QString date;
    Sales sales;
    Fulfillment fulfillment;
    Money money;
    Clients clients;
    Quill quill;
    PLAZA_FIELDS(PlazaStatusSnapshot, date, sales, fulfillment, money, clients, quill)
};

// Nested types are listed by qualified name, in the same order as in status.cpp.
PLAZA_EXTERN_DECODERS(PlazaTeamSnapshot::Dialer, PlazaTeamSnapshot, PlazaStatusSnapshot::Sales::Period, PlazaStatusSnapshot::Sales, PlazaStatusSnapshot::Fulfillment, PlazaStatusSnapshot::Money, PlazaStatusSnapshot::Clients, PlazaStatusSnapshot::Quill, PlazaStatusSnapshot)
