// The small facts the customer profile shows about a client, worked out from server records: its
// portal account, its health, the portal's monthly reports, the numbers and addresses it can be
// reached at, the custom fields worth listing and the e-mail addresses in a typed text (also the
// mail composer's recipient parser). Pure functions; none fails.
#pragma once

#include "customer_record/product_board_row.h"
#include "design/tones.h"
#include "records/crm_contacts.h"
#include "records/portals.h"
#include "records/rir360.h"
#include "records/support.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaCustomerProfile {

// "January" … "December".
const QStringList& monthNames();

// One line of the client-health section.
struct HealthItem {
    QString label;  // "Portal", "Assets", "Satisfaction", "Late tasks"
    QString value;
    PlazaTone tone = PlazaTone::neutral;
    bool operator==(const HealthItem&) const = default;
    const QString& listID() const { return label; }
};

struct Health {
    QList<HealthItem> items;  // always the four, in the order above
    QString label;            // "Healthy", "Needs attention", "At risk"
    PlazaTone tone = PlazaTone::success;
    QStringList reasons;
    bool operator==(const Health&) const = default;
};

struct Report {
    QString id;
    QString month;
    QString label;
    bool published = false;
    bool operator==(const Report&) const = default;
    const QString& listID() const { return id; }
};

struct Reach {
    QStringList phones;  // as typed; one per dialling form
    QStringList emails;  // trimmed; one per address ignoring case
    bool operator==(const Reach&) const = default;
};

// The account whose item_id equals the client's; else the first whose name equals the client's
// ignoring case; else none.
std::optional<PlazaPortalAccount> portal(const PlazaSupportClient& client, const QList<PlazaPortalAccount>& accounts);
// The four health lines and the verdict.
Health health(const PlazaProductBoards::ClientRow& row, const std::optional<PlazaPortalHealth>& portal);
// "2025-03" → "March 2025"; anything that does not read as a year and a month 1 to 12 unchanged.
QString monthLabel(const QString& id);
// Newest month first (stable for equal months).
QList<Report> reports(const QList<PlazaPortalReportSummary>& summaries);
// The phones and addresses of the contacts (primary first), then the client's own.
Reach reach(const QList<PlazaCRMContact>& contacts, const std::optional<PlazaRIR360Profile::Client>& client);
// The fields whose value is not blank, in order.
QList<PlazaRIR360Profile::Field> recordFields(const std::optional<QList<PlazaRIR360Profile::Field>>& fields);
// The pieces of `text` split at commas, semicolons and any white space that hold "@" and "." and
// no control character, in typing order (no case folding, duplicates kept).
QStringList emails(const QString& text);

}  // namespace PlazaCustomerProfile
