// Proposal records: the service catalog, the website check and the built proposal.
#pragma once

#include "records/decimal.h"
#include "records/decode.h"

// One service offered in proposals. `price` is in US dollars (exact decimal).
struct PlazaProposalService {
    QString id;  // the ads management service is "ppc"
    QString name;
    std::optional<PlazaDecimal> price;
    QString billing;
    std::optional<QString> requires_;  // JSON key "requires" (a C++ keyword)
    std::optional<double> percent_of_budget;
    QString description;
    QList<QString> scope;
    PLAZA_FIELDS(PlazaProposalService, id, name, price, billing, PLAZA_KEY(requires_, "requires"), percent_of_budget,
                 description, scope)
    // The fee in percent of the monthly ads budget; 20 when the catalog gives none.
    double budgetPercent() const { return percent_of_budget.value_or(20.0); }
    const QString& listID() const { return id; }
};

// GET /api/proposals/catalog
struct PlazaProposalCatalog {
    QList<PlazaProposalService> services;
    QString today;
    PLAZA_FIELDS(PlazaProposalCatalog, services, today)
};

// What the service found on a prospect's website.
struct PlazaProposalSiteCheck {
    struct Facts {
        QString url;
        qint64 status = 0;
        bool https = false;
        std::optional<double> load_seconds;
        std::optional<bool> mobile;
        std::optional<bool> tap_to_call;
        PLAZA_FIELDS(Facts, url, status, https, load_seconds, mobile, tap_to_call)
    };
    Facts facts;
    QList<QString> issues;
    PLAZA_FIELDS(PlazaProposalSiteCheck, facts, issues)
};

// Reply of POST /api/proposals/build. `monthly` is in US dollars (exact decimal).
struct PlazaProposalBuilt {
    QString id;
    PlazaDecimal monthly;
    QList<QString> findings;
    PLAZA_FIELDS(PlazaProposalBuilt, id, monthly, findings)
};

PLAZA_EXTERN_DECODERS(PlazaProposalService, PlazaProposalCatalog, PlazaProposalSiteCheck::Facts, PlazaProposalSiteCheck, PlazaProposalBuilt)
