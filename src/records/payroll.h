// Payroll records: the payroll overview, pay periods with their lines, and the export.
// Money is integer cents; worked time is integer seconds.
#pragma once

#include "records/decode.h"

// The pay schedule.
struct PlazaPayrollSettings {
    QString frequency;  // "weekly" or "biweekly"
    QString anchor;
    bool confirmed = false;
    std::optional<QString> last_hours_sync;
    PLAZA_FIELDS(PlazaPayrollSettings, frequency, anchor, confirmed, last_hours_sync)

    // How the desk names the schedule: "Every two weeks" and "Weekly" for the two known
    // frequencies; a frequency the client does not know is shown as the service wrote it
    // rather than passed off as weekly.
    QString frequencyLabel() const {
        if (frequency == QLatin1String("biweekly")) return QStringLiteral("Every two weeks");
        if (frequency == QLatin1String("weekly")) return QStringLiteral("Weekly");
        return frequency;
    }
};

// One staff member's pay settings.
struct PlazaPayrollPerson {
    QString id;
    QString name;
    QString email;
    bool included = false;
    QString pay_type;  // "hourly" or "salary"
    qint64 rate_cents = 0;  // hourly rate, or annual salary
    QString hubstaff_name;
    std::optional<QString> start_date;
    PLAZA_FIELDS(PlazaPayrollPerson, id, name, email, included, pay_type, rate_cents, hubstaff_name, start_date)
    const QString& listID() const { return id; }
};

struct PlazaPayrollPeriodSummary {
    QString start;
    QString end;
    QString status;  // "Draft", "Approved", "Exported"
    bool current = false;
    PLAZA_FIELDS(PlazaPayrollPeriodSummary, start, end, status, current)
    const QString& listID() const { return start; }
};

// One person's pay in a period.
struct PlazaPayrollLine {
    // A bonus or commission on a pay line.
    struct Adjustment {
        QString id;
        QString user_id;
        QString kind;  // "Bonus" or "Commission"
        qint64 amount_cents = 0;
        QString note;
        std::optional<QString> deal_id;
        std::optional<QString> deal_title;
        PLAZA_FIELDS(Adjustment, id, user_id, kind, amount_cents, note, deal_id, deal_title)
        const QString& listID() const { return id; }
    };

    QString user_id;
    QString name;
    QString pay_type;
    qint64 rate_cents = 0;
    qint64 seconds = 0;
    qint64 regular_cents = 0;
    qint64 bonus_cents = 0;
    qint64 gross_cents = 0;
    bool needs_rate = false;
    std::optional<QList<Adjustment>> adjustments;
    PLAZA_FIELDS(PlazaPayrollLine, user_id, name, pay_type, rate_cents, seconds, regular_cents, bonus_cents,
                 gross_cents, needs_rate, adjustments)
    QList<Adjustment> adjustmentList() const { return adjustments.value_or(QList<Adjustment>{}); }
    const QString& listID() const { return user_id; }
};

struct PlazaPayrollTotals {
    qint64 seconds = 0;
    qint64 regular_cents = 0;
    qint64 bonus_cents = 0;
    qint64 gross_cents = 0;
    qint64 people = 0;
    PLAZA_FIELDS(PlazaPayrollTotals, seconds, regular_cents, bonus_cents, gross_cents, people)
};

// One pay period in full.
struct PlazaPayrollPeriod {
    QString start;
    QString end;
    QString frequency;
    QString status;
    QString notes;
    std::optional<QString> approved_at;
    std::optional<QString> exported_at;
    QList<PlazaPayrollLine> lines;
    PlazaPayrollTotals totals;
    PLAZA_FIELDS(PlazaPayrollPeriod, start, end, frequency, status, notes, approved_at, exported_at, lines, totals)
};

// GET /api/payroll
struct PlazaPayrollOverview {
    QString banner;
    PlazaPayrollSettings settings;
    QList<PlazaPayrollPerson> people;
    QList<PlazaPayrollPeriodSummary> periods;
    PlazaPayrollPeriod period;
    PLAZA_FIELDS(PlazaPayrollOverview, banner, settings, people, periods, period)
};

// Reply of an export: the service's file name, the CSV text and the period afterwards.
struct PlazaPayrollExport {
    QString filename;
    QString csv;
    PlazaPayrollPeriod period;
    PLAZA_FIELDS(PlazaPayrollExport, filename, csv, period)
};

// Worked seconds as hours with two decimals ("1.50"), computed in whole numbers.
inline QString plazaPayrollHours(qint64 seconds) {
    const bool negative = seconds < 0;
    const qint64 a = negative ? -seconds : seconds;
    const qint64 hundredths = (a * 100 + 1800) / 3600;  // half up
    return QStringLiteral("%1%2.%3")
        .arg(negative && hundredths ? QStringLiteral("-") : QString())
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

PLAZA_EXTERN_DECODERS(PlazaPayrollSettings, PlazaPayrollPerson, PlazaPayrollPeriodSummary, PlazaPayrollLine::Adjustment, PlazaPayrollLine, PlazaPayrollTotals, PlazaPayrollPeriod, PlazaPayrollOverview, PlazaPayrollExport)
