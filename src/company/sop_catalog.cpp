/*
 * Decodes the procedure catalogue and searches it. catalog() loads the embedded resource once
 * through decode() and shares that one list; the other functions keep no state and work on the
 * list or step they are given.
 */
#include "company/sop_catalog.h"

#include "company/company_text.h"

#include <QFile>

// The catalogue is a resource of this static library: registered here, where it is read.
static void plazaInitCompanyResources() { Q_INIT_RESOURCE(company); }

namespace PlazaSOPCatalog {

std::optional<QList<PlazaSOP>> decode(const QByteArray& bytes) {
    try {
        return plaza::decode::fromBytes<QList<PlazaSOP>>(bytes);
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

const QList<PlazaSOP>& catalog() {
    // A function-local static: initialised exactly once, other threads wait for it.
    static const QList<PlazaSOP> sops = [] {
        // Must run before the open: a static library's resource is found only once registered.
        plazaInitCompanyResources();
        QFile file(QStringLiteral(":/company/SOPs.json"));
        if (!file.open(QIODevice::ReadOnly)) return QList<PlazaSOP>();
        return decode(file.readAll()).value_or(QList<PlazaSOP>());
    }();
    return sops;
}

// The result points into `sops`, so it holds only while that list lives unchanged.
const PlazaSOP* find(const QList<PlazaSOP>& sops, const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const PlazaSOP& s : sops)
        if (s.id == *id) return &s;
    return nullptr;
}

QList<PlazaSOP> matches(const QList<PlazaSOP>& sops, const QString& search) {
    if (search.isEmpty()) return sops;
    QList<PlazaSOP> out;
    for (const PlazaSOP& s : sops)
        if (PlazaCompanyText::containsIgnoringCase(s.title, search) || PlazaCompanyText::containsIgnoringCase(s.category, search))
            out << s;
    return out;
}

QString stepHeading(const QList<QString>& step) { return step.isEmpty() ? QString() : step.first(); }

// {"a", "b", "c"} gives "b c"; a step with one text or none gives an empty string.
QString stepDetail(const QList<QString>& step) { return step.mid(1).join(QLatin1Char(' ')); }

}  // namespace PlazaSOPCatalog
