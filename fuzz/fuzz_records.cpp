// Feeds arbitrary bytes to the strict record decoder and to the error-body reader. Every
// input must either decode or fail with PlazaDecodeError; nothing may crash, and decoding
// must give the same record twice.
#include "api/errors.h"
#include "records/common.h"
#include "records/decode.h"
#include "records/session.h"

#include "decode_twice.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Deep {
    struct Inner {
        qint64 n = 0;
        double d = 0;
        std::optional<bool> b;
        QList<QString> tags;
        PLAZA_FIELDS(Inner, n, d, b, tags)
        bool operator==(const Inner&) const = default;
    };
    QString id;
    std::optional<Inner> inner;
    QMap<QString, QList<Inner>> groups;
    PLAZA_FIELDS(Deep, id, inner, groups)
    bool operator==(const Deep&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 9) {
    case 0: decodeTwice<PlazaSession>(bytes); break;
    case 1: decodeTwice<PlazaTeamOverview>(bytes); break;
    case 2: decodeTwice<PlazaGoogleConnectionStatus>(bytes); break;
    case 3: decodeTwice<QList<PlazaTeamMember>>(bytes); break;
    case 4: decodeTwice<QMap<QString, bool>>(bytes); break;
    case 5: decodeTwice<PlazaOK>(bytes); break;
    case 6: decodeTwice<Deep>(bytes); break;
    case 7: decodeTwice<QList<QList<qint64>>>(bytes); break;
    default: {
        // The error-body reader: a text when `error` is a string, else nothing.
        const std::optional<QString> text = plazaErrorBodyText(bytes);
        if (text != plazaErrorBodyText(bytes)) std::abort();
        break;
    }
    }
    return 0;
}
