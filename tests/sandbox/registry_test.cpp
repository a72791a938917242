// The sandbox's route sets are installed in the order of their names, whatever order the program
// ran their registrations in (that follows the link order, which batched compiles change): where
// two sets answer one path (the inbox's and the CRM record's message send), the same one answers
// in every build.
#include "core/httpd.h"
#include "core/registry.h"

#include <gtest/gtest.h>

namespace {

QStringList installedSets;
void installSecond(PlazaHttpServer&, PlazaSandboxState&) { installedSets << QStringLiteral("b"); }
void installFirst(PlazaHttpServer&, PlazaSandboxState&) { installedSets << QStringLiteral("a"); }

}  // namespace

TEST(SandboxRegistry, RouteSetsAreInstalledByNameWhateverTheirRegistrationOrder) {
    QList<QPair<const char*, PlazaRouteInstaller>>& sets = PlazaSandboxRegistry::all();
    const QList<QPair<const char*, PlazaRouteInstaller>> registered = sets;
    ASSERT_FALSE(registered.isEmpty());
    sets = {{"test_b", &installSecond}, {"test_a", &installFirst}};
    PlazaHttpServer server;
    PlazaSandboxState state;
    PlazaSandboxRegistry::installAll(server, state);
    sets = registered;
    EXPECT_EQ(installedSets, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}
