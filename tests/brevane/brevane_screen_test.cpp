#include "brevane/brevane_model.h"
#include "brevane/brevane_screen.h"
#include "brevane/brevane_view.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <gtest/gtest.h>
#include <memory>

// The factory the shell uses: a titled Brevane screen aimed at the configured workspace,
// which asks for nothing until it is shown.
TEST(BrevaneScreen, FactoryBuildsTheScreenWithoutOpening) {
    PlazaTestClient c;
    FakeUrlOpener opener;
    std::unique_ptr<QWidget> screen(createBrevaneScreen(c.api, opener));
    auto* view = qobject_cast<NativeBrevaneWebView*>(screen.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Brevane"));
    EXPECT_EQ(view->model().addresses().home, BrevaneAddresses::configured().home);
    EXPECT_TRUE(view->model().url().isEmpty());
    EXPECT_EQ(view->webView(), nullptr);
    EXPECT_EQ(c.server.requestCount(), 0);
}
