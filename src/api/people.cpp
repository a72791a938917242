/*
 * Sends a people search as one GET, escaping the text so "&" stays inside it.
 */
#include "api/people.h"

#include "api/verbs.h"

QCoro::Task<PlazaPeopleSearch> peopleSearch(PlazaAPI& api, QString text) {
    const QString path = QStringLiteral("/api/people-search?q=") + PlazaAPI::urlPiece(text);
    co_return co_await api.request<PlazaPeopleSearch>(path, plaza::verb::get);
}
