/*
 * Two thin request wrappers: a read of the proposal catalogue without a body, and a site check
 * that posts the address as JSON and returns the decoded result.
 */
#include "api/proposals.h"

QCoro::Task<PlazaProposalCatalog> proposalCatalog(PlazaAPI& api) {
    co_return co_await api.request<PlazaProposalCatalog>(QStringLiteral("/api/proposals/catalog"));
}

QCoro::Task<PlazaProposalSiteCheck> proposalSiteCheck(PlazaAPI& api, QString url) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("url"), url}};
    co_return co_await api.request<PlazaProposalSiteCheck>(QStringLiteral("/api/proposals/site-check"), QByteArrayLiteral("POST"),
                                                           payload);
}
