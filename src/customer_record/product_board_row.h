// One client row of the product boards, as the boards hand it to the customer profile, and the
// summary of the client's connected assets. The boards build the rows; the profile's health
// section reads them.
#pragma once

#include <QString>
#include <optional>

namespace PlazaProductBoards {

struct ClientRow {
    QString key;  // the support client's key, never empty
    QString name;
    std::optional<QString> disposition;
    std::optional<QString> stage;
    std::optional<QString> services;
    std::optional<QString> appointment;
    std::optional<QString> portalDomain;
    std::optional<bool> portalActive;
    std::optional<qint64> assetsConnected;
    std::optional<qint64> assetsTotal;
    std::optional<QString> lastCommunication;
    std::optional<QString> satisfaction;
    qint64 openTasks = 0;
    qint64 lateTasks = 0;
    bool operator==(const ClientRow&) const = default;
    const QString& listID() const { return key; }
};

// "<connected> of <total> connected" when both counts are known and the total is above 0.
std::optional<QString> assetsSummary(const ClientRow& row);

}  // namespace PlazaProductBoards
