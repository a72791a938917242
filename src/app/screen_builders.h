// The screens the shell itself provides (the embedded Brevane workspace, loaded on first use,
// and the work overview placeholder) and the installation's hosted websites.
#pragma once

#include "screenkit/screen_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

// One hosted website of the support board: display name, public host, editor host.
struct PlazaHostedWebsite {
    QString name;
    QString host;
    QString editorHost;
    bool operator==(const PlazaHostedWebsite&) const = default;
};

namespace PlazaHostedWebsites {
// The installation's hosted websites, in the configured order: the build setting
// PLAZA_HOSTED_WEBSITES, rows of "name|public host|editor host" separated by commas.
QList<PlazaHostedWebsite> configured();
QList<PlazaHostedWebsite> parse(const QStringList& rows);
}  // namespace PlazaHostedWebsites

// Registers the shell's own screens (Brevane, the overview placeholder).
void plazaRegisterShellScreens(PlazaScreenRegistry& registry);
