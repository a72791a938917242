// Writes the seeds of the business records fuzz target (fuzz_business_records) and its
// dictionary: one seed per record type it decodes (the selector byte, then an example reply
// built from the record's own field list, every field present, every list holding one
// element), and every field name of those records as a dictionary entry. Generated from the
// record definitions, so a field added to a record is in the next fuzz run's seeds.
//
//   business_seeds <seed folder> <dictionary file>
#include "records/books.h"
#include "records/brevane.h"
#include "records/decimal.h"
#include "records/documents.h"
#include "records/market.h"
#include "records/payments.h"
#include "records/payroll.h"
#include "records/portals.h"
#include "records/proposals.h"
#include "records/session.h"
#include "records/support.h"
#include "records/team.h"
#include "records/values.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Field names gathered while the examples are built. Every visitor call adds to this one set,
// nested records included, so a name shared by several records is kept once and main must read the
// set only after the last seed is made.
QSet<QByteArray> g_keys;

// A plausible text for a field of this name (addresses, days and e-mail addresses where the
// name says so; the decoders check their shape).
QString exampleText(const QByteArray& key) {
    // The tests run in order and the first match wins. "updated_at" also contains "date", so the
    // time test has to come before the day test, or the field would get "2026-12-16" instead of a
    // full instant.
    const QByteArray k = key.toLower();
    if (k.contains("email")) return QStringLiteral("ana@plaza.example");
    if (k.contains("url") || k.contains("link") || k.contains("href")) return QStringLiteral("https://plaza.example/x");
    if (k.endsWith("_at") || k.contains("time")) return QStringLiteral("2026-12-16T09:30:00Z");
    if (k.contains("date") || k.contains("day") || k == "start" || k == "end" || k.contains("month"))
        return QStringLiteral("2026-12-16");
    if (k.contains("amount") || k.contains("cents") || k.contains("total") || k.contains("balance"))
        return QStringLiteral("12.34");
    return QStringLiteral("x");
}

// Declared ahead because the visitor below calls example, and example in turn hands that visitor
// to nested records.
template <class T> QJsonValue example(const QByteArray& key);

// Fills the caller's object, one entry per visited field. Only the field's type T is used; its
// value is ignored, so a default-built record is enough to walk. It holds a reference, so the
// object must outlive the walk.
struct ObjectVisitor {
    QJsonObject& out;
    template <class T> void operator()(const char* name, const T&) const {
        g_keys.insert(QByteArray(name));
        out.insert(QLatin1StringView(name), example<T>(QByteArray(name)));
    }
};

// Builds the JSON for one field type by recursion. The key passes unchanged through optionals,
// maps and lists, so a list of strings named "emails" holds an e-mail address. Branch order
// matters: bool is also an integral type, QString also looks like a list of characters, and
// QJsonObject also has map types, so each is tested before the broader case.
template <class T> QJsonValue example(const QByteArray& key) {
    using namespace plaza::decode;
    if constexpr (IsOptional<T>::value) {
        // Unwrapped rather than left out, so an optional field is always present in the seed.
        return example<typename IsOptional<T>::type>(key);
    } else if constexpr (std::is_same_v<T, QString>) {
        return exampleText(key);
    } else if constexpr (std::is_same_v<T, bool>) {
        return true;
    } else if constexpr (std::is_same_v<T, qint64> || std::is_integral_v<T>) {
        return 1;
    } else if constexpr (std::is_same_v<T, double>) {
        return 1.5;
    } else if constexpr (std::is_same_v<T, PlazaDecimal>) {
        return 12.34;
    } else if constexpr (std::is_same_v<T, PlazaInstant>) {
        return QStringLiteral("2026-12-16T09:30:00Z");
    } else if constexpr (std::is_same_v<T, PlazaDay>) {
        return QStringLiteral("2026-12-16");
    } else if constexpr (DecodedEnum<T>) {
        // Takes the first text in the enum's own table, so the example follows the table when it
        // changes.
        return QString::fromLatin1(plazaEnumTexts(T{})[0].second);
    } else if constexpr (std::is_same_v<T, QJsonValue> || std::is_same_v<T, QJsonObject>) {
        return QJsonObject{};
    } else if constexpr (requires { typename T::key_type; typename T::mapped_type; }) {
        // One entry is enough to reach the decoder of the mapped type. The made-up key "k" is not
        // a field name and stays out of the dictionary.
        return QJsonObject{{QStringLiteral("k"), example<typename T::mapped_type>(key)}};
    } else if constexpr (requires { typename T::value_type; T().append(std::declval<typename T::value_type>()); }) {
        return QJsonArray{example<typename T::value_type>(key)};
    } else if constexpr (requires(const T& t) { t.visitFields(std::declval<ObjectVisitor>()); }) {
        QJsonObject o;
        // Recurses into every field's type, lists included, so a record that contained itself,
        // even through a list, would never finish.
        T().visitFields(ObjectVisitor{o});
        return o;
    } else {
        // The condition depends on T, so it fails only when a field type reaches this branch. A
        // new kind of field then stops the build until it is given an example.
        static_assert(sizeof(T) == 0, "no example for this field type");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the seed folder itself, with any missing parents.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    int written = 0;
    auto write = [&](const char* name, int selector, const QJsonValue& reply) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // A file that cannot be opened is skipped without a message here; the missing count shows
        // in the exit status.
        if (!f.open(QIODevice::WriteOnly)) return;
        const QByteArray json = reply.isObject() ? QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact);
        // The fuzz target takes its first byte modulo 24, so selectors 0 to 23 arrive unchanged:
        // 17 picks case 17, and the JSON after it is what gets decoded.
        f.write(QByteArray(1, char(selector)) + json);
        ++written;
    };
    int decoded = 0;
    // Writes the example of T; counts it when it decodes whole (an example text may not meet a
    // field's rule, and is a seed all the same).
    auto seed = [&]<class T>(const char* name, int selector, T*) {
        // T comes from the pointer's type alone, which is why callers can pass nullptr. The key is
        // empty because a whole record has no field name.
        const QJsonValue reply = example<T>({});
        write(name, selector, reply);
        try {
            (void)T::fromJson(reply);
            ++decoded;
        } catch (const PlazaDecodeError&) {
        }
    };
    // The selectors of fuzz_business_records.cpp, in its order.
    seed("books-overview", 0, static_cast<PlazaBooksOverview*>(nullptr));
    seed("books-report", 1, static_cast<PlazaBooksReport*>(nullptr));
    seed("books-register", 2, static_cast<PlazaBooksRegister*>(nullptr));
    seed("payroll-overview", 3, static_cast<PlazaPayrollOverview*>(nullptr));
    seed("payroll-period", 4, static_cast<PlazaPayrollPeriod*>(nullptr));
    seed("open-invoices", 5, static_cast<PlazaOpenInvoices*>(nullptr));
    seed("cards", 6, static_cast<PlazaCardsResponse*>(nullptr));
    seed("schedules", 7, static_cast<PlazaSchedules*>(nullptr));
    seed("refund-requests", 8, static_cast<PlazaRefundRequests*>(nullptr));
    seed("support-board", 9, static_cast<PlazaSupportBoard*>(nullptr));
    seed("support-task", 10, static_cast<PlazaSupportTaskDetail*>(nullptr));
    seed("support-client", 11, static_cast<PlazaSupportClientDetail*>(nullptr));
    seed("posts", 12, static_cast<PlazaPostsFeed*>(nullptr));
    seed("portal-dashboard", 13, static_cast<PlazaPortalDashboard*>(nullptr));
    seed("portal-report", 14, static_cast<PlazaPortalReport*>(nullptr));
    seed("portal-access", 15, static_cast<PlazaPortalAccess*>(nullptr));
    seed("documents-hub", 16, static_cast<PlazaDocumentsHub*>(nullptr));
    seed("google-signature", 17, static_cast<PlazaGoogleSignatureResult::Body*>(nullptr));
    seed("market-scan", 18, static_cast<PlazaMarketScan*>(nullptr));
    seed("proposal-catalog", 19, static_cast<PlazaProposalCatalog*>(nullptr));
    seed("proposal-built", 20, static_cast<PlazaProposalBuilt*>(nullptr));
    seed("brevane-session", 21, static_cast<BrevaneCloudSession*>(nullptr));
    seed("team-access", 22, static_cast<PlazaTeamAccessChanged*>(nullptr));
    // The matching record is private to the fuzz target, so this seed is written by hand and its
    // four names must follow that struct's fields. It goes through write alone and is not tried
    // for decoding.
    write("values-generated", 23,
          QJsonObject{{QStringLiteral("decimal"), 1234.56}, {QStringLiteral("at"), QStringLiteral("2026-12-16T09:30:00Z")},
                      {QStringLiteral("day"), QStringLiteral("2026-12-16")}, {QStringLiteral("count"), 3}});
    // No visitor runs for the hand-written seed, so its names are added here.
    for (const char* k : {"decimal", "at", "day", "count"}) g_keys.insert(k);

    QFile dict(QString::fromLocal8Bit(argv[2]));
    if (!dict.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QList<QByteArray> keys(g_keys.begin(), g_keys.end());
    // A QSet has no stable order; sorting keeps the dictionary the same from run to run.
    std::sort(keys.begin(), keys.end());
    // Quotes are escaped for the dictionary format: the key due_at becomes the line "\"due_at\":"
    // and the fuzzer inserts "due_at": with its quotes and colon.
    for (const QByteArray& k : keys) dict.write("\"\\\"" + k + "\\\":\"\n");
    for (const char* token : {"\"null\"", "\"true\"", "\"false\"", "\"[]\"", "\"{}\"", "\"\\\"2026-12-16\\\"\"",
                              "\"\\\"2026-12-16T09:30:00Z\\\"\"", "\"-0.00\"", "\"9223372036854775807\""})
        dict.write(QByteArray(token) + "\n");
    // One is taken off because the hand-written values seed is counted as written but never tried
    // for decoding.
    QTextStream(stdout) << written << " business record seeds, " << decoded << " of " << written - 1
                        << " record examples decode whole; " << keys.size() << " dictionary keys\n";
    // 23 record seeds plus the values seed. Adding a seed means raising this number too; an
    // example that fails to decode does not affect the status.
    return written == 24 ? 0 : 1;
}
