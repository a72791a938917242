/*
 * Reads one JSON value twice, first for the board and then for its tasks' metas, so a failure in
 * the second pass leaves the first result whole.
 */
#include "records/product_boards.h"

PlazaProductBoardPayload PlazaProductBoardPayload::fromJson(const QJsonValue& v) {
    PlazaProductBoardPayload out;
    out.board = PlazaSupportBoard::fromJson(v);
    const QJsonObject o = plaza::decode::object(v);
    // Declared outside the try, so the loop below runs over nothing after a failure.
    QList<PlazaProductTaskMeta> metas;
    try {
        std::optional<QList<PlazaProductTaskMeta>> read;
        plaza::decode::field(o, QLatin1StringView("tasks"), read);
        if (read) metas = *read;
    } catch (const PlazaDecodeError&) {
        metas.clear();  // the board stands; its tasks go by their texts alone
    }
    for (const auto& m : metas)
        if (!out.meta.contains(m.id)) out.meta.insert(m.id, m);
    return out;
}
