// Sandbox: the company's call log, each user's calling line, and recordings as short WAV
// tones made on the fly. Data: calls.json ({active, calls, employees}).
#include "routes/route_helpers.h"

#include <QtEndian>
#include <cmath>

namespace {
const QString kCallsFile = QStringLiteral("calls");

// A mono 16-bit WAV of `seconds` of a soft tone at `hz` (8 kHz sampling).
QByteArray toneWav(double hz, double seconds) {
    // The two tones used below come to 12000 samples for 1.5 s and 20000 for 2.5 s, two bytes
    // each.
    const int rate = 8000;
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // Ramps the volume over 400 samples (50 ms) at both ends so the tone does not click:
        // sample 0 is silent, sample 200 is at half volume, and everything from 400 in to 400
        // before the end is at full volume.
        const double fade = std::min(1.0, std::min(i, samples - i) / 400.0);
        // The peak of 6000 stays well inside the 16-bit range, so the cast cannot overflow.
        const qint16 v = qint16(6000.0 * fade * std::sin(2 * M_PI * hz * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    QByteArray out;
    auto u32 = [&out](quint32 v) { char b[4]; qToLittleEndian<quint32>(v, b); out.append(b, 4); };
    auto u16 = [&out](quint16 v) { char b[2]; qToLittleEndian<quint16>(v, b); out.append(b, 2); };
    out.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data header, then the samples. A 1.5 s tone gives 24036.
    u32(36 + pcm.size());
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(pcm.size());
    out.append(pcm);
    return out;
}

// A missing "active" counts as true, while a missing employee list leaves its key out of the
// answer.
QJsonObject settingsFor(const PlazaSandboxState& state, const QString& user) {
    const QJsonObject d = sandbox::object(state, kCallsFile);
    return QJsonObject{{"active", d.value("active").toBool(true)}, {"self_id", user}, {"employees", d.value("employees")}};
}
}  // namespace

PLAZA_SANDBOX_ROUTES(calls) {
    using namespace sandbox;

    server.route("GET", "/api/calls", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(object(state, kCallsFile).value("calls").toArray());
    });

    server.route("GET", "/api/calls/settings", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(settingsFor(state, state.userFor(req)));
    });

    server.route("POST", "/api/calls/settings", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        const QString user = body.value("user_id").toString();
        const QString cell = body.value("cell").toString().trimmed();
        if (user != state.userFor(req)) return PlazaHttpResponse::error(403, QStringLiteral("You can only change your own line."));
        if (cell.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter the phone to ring first."));
        QJsonObject d = object(state, kCallsFile);
        QJsonArray employees = d.value("employees").toArray();
        const qsizetype i = indexOf(employees, user);
        if (i < 0) return PlazaHttpResponse::error(404, QStringLiteral("You have no calling line yet."));
        // JSON values are copies, so the changed employee goes back into the array, the array into
        // the object and the object into the store; skipping one of these steps loses the change.
        QJsonObject e = employees[i].toObject();
        e.insert("cell", cell);
        employees[i] = e;
        d.insert("employees", employees);
        store(state, kCallsFile, d);
        return PlazaHttpResponse::json(settingsFor(state, user));
    });

    server.route("GET", "/api/calls/recordings/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        for (const QJsonValue& c : object(state, kCallsFile).value("calls").toArray())
            for (const QJsonValue& r : c.toObject().value("recordings").toArray())
                if (r.toObject().value("id").toString() == id) {
                    // The sound depends on the kind alone: a voicemail is shorter and higher, and
                    // two recordings of the same kind sound alike.
                    const bool voicemail = r.toObject().value("kind").toString() == QLatin1String("voicemail");
                    return PlazaHttpResponse::raw(200, "audio/wav", toneWav(voicemail ? 523.25 : 440.0, voicemail ? 1.5 : 2.5));
                }
        return PlazaHttpResponse::error(404, QStringLiteral("That recording is no longer available."));
    });
}
