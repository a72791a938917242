// Call log, recordings and calling-line records of the calls family. The call, the recording
// and the employee are read leniently (a field that is missing, null or of another kind takes
// its fallback; only a missing text `id` fails); the intake and the settings strictly.
#pragma once

#include "records/decode.h"

#include <QList>
#include <QString>
#include <optional>

// What a caller left when the call was missed.
struct PlazaCallIntake {
    std::optional<QString> name;
    std::optional<QString> callback;
    std::optional<QString> purpose;
    PLAZA_FIELDS(PlazaCallIntake, name, callback, purpose)
    bool operator==(const PlazaCallIntake&) const = default;
};
PLAZA_HASHABLE(PlazaCallIntake)

// One recording or voicemail of a call.
struct PlazaCallRecording {
    QString id;
    QString status;
    QString kind = QStringLiteral("call");
    std::optional<QString> expires_at;

    static PlazaCallRecording fromJson(const QJsonValue& v);
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("status", status); v("kind", kind); v("expires_at", expires_at);
    }
    bool operator==(const PlazaCallRecording&) const = default;
    bool isVoicemail() const { return kind == QLatin1String("voicemail"); }
    // The card offers a player only for this exact status.
    bool isAvailable() const { return status == QLatin1String("Available"); }
};
PLAZA_HASHABLE(PlazaCallRecording)

// One call of the company's call log.
struct PlazaCustomerCall {
    QString id;
    std::optional<QString> client_id;
    QString business_number;
    QString customer_number;
    QString direction;
    QString status;
    QString created_at;
    qint64 duration = 0;
    std::optional<QString> employee;
    std::optional<QString> client_name;
    QList<PlazaCallRecording> recordings;
    std::optional<PlazaCallIntake> intake;

    static PlazaCustomerCall fromJson(const QJsonValue& v);
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("client_id", client_id); v("business_number", business_number);
        v("customer_number", customer_number); v("direction", direction); v("status", status);
        v("created_at", created_at); v("duration", duration); v("employee", employee);
        v("client_name", client_name); v("recordings", recordings); v("intake", intake);
    }
    bool operator==(const PlazaCustomerCall&) const = default;

    // "—" below one second, else "<m>m <s>s" (hours are never formed).
    QString durationLabel() const;
    // A recording of kind exactly "voicemail".
    bool hasVoicemail() const;
    // Direction exactly "inbound" and status, lower-cased, not "completed".
    bool isMissed() const;
    bool isInbound() const { return direction == QLatin1String("inbound"); }
    // The caller's name when it is a genuine one (not blank, not a telephony placeholder such
    // as "JustCall Contact #12" or "Unknown caller"), as received; none otherwise.
    std::optional<QString> genuineName() const;
    // The genuine name, else the formatted customer number.
    QString displayName() const;

    // The calls page's list filter: view "missed" or "voicemail" (anything else keeps all),
    // then the lower-cased query (not trimmed) against name, number, employee and status.
    static QList<PlazaCustomerCall> filter(const QList<PlazaCustomerCall>& calls, const QString& view,
                                           const QString& query);
    // True when `name`, trimmed of spaces and tabs, is not empty and is no placeholder name.
    static bool isGenuineName(const QString& name);
};
PLAZA_HASHABLE(PlazaCustomerCall)

// One user's calling line.
struct PlazaCallEmployee {
    QString id;
    QString name;
    std::optional<QString> email;
    std::optional<QString> number;
    bool enabled = false;
    std::optional<QString> cell;

    static PlazaCallEmployee fromJson(const QJsonValue& v);
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("name", name); v("email", email); v("number", number); v("enabled", enabled); v("cell", cell);
    }
    bool operator==(const PlazaCallEmployee&) const = default;
};
PLAZA_HASHABLE(PlazaCallEmployee)

// Reply of GET and POST /api/calls/settings.
struct PlazaCallSettings {
    bool active = false;
    QString self_id;
    QList<PlazaCallEmployee> employees;
    PLAZA_FIELDS(PlazaCallSettings, active, self_id, employees)
    bool operator==(const PlazaCallSettings&) const = default;

    // The first employee whose id is self_id.
    std::optional<PlazaCallEmployee> mine() const;
};
