// Feeds arbitrary bytes to the bank statement reader as a chosen file. It must never read
// outside the bytes, refuse with a message or give rows that keep its promises, give the same
// answer twice, and stay linear (scripts/fuzz runs it under a short per-input time limit with
// inputs up to the file limit, seeded with the shapes that once made it quadratic).
#include "books/bank_statement.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Every row as the reader promises it: a real day, a trimmed description of some length, a
// nonzero amount within the limit.
bool kept(const PlazaBankCSV::Row& r) {
    if (!PlazaBankCSV::isDay(r.date)) return false;
    if (r.description.isEmpty() || r.description != r.description.trimmed()) return false;
    if (r.reference != r.reference.trimmed()) return false;
    return r.amount != 0 && r.amount <= PlazaBankCSV::maxCents && r.amount >= -PlazaBankCSV::maxCents;
}

QString read(const QByteArray& bytes, QList<PlazaBankCSV::Row>* rows) {
    try {
        *rows = PlazaBankCSV::parseFile(bytes);
        return {};
    } catch (const PlazaBankCSV::ParseError& e) {
        if (e.message.isEmpty()) std::abort();
        return e.message;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<PlazaBankCSV::Row> first, second;
    const QString refused = read(bytes, &first);
    if (read(bytes, &second) != refused || first != second) std::abort();
    if (refused.isEmpty()) {
        if (first.isEmpty() || first.size() > PlazaBankCSV::maxRows) std::abort();
        for (const PlazaBankCSV::Row& r : first)
            if (!kept(r)) std::abort();
    }
    return 0;
}
