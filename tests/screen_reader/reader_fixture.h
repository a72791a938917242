// The client as main.cpp assembles it, against the sandbox, read by a screen reader outside
// the process. Skipped where there is no display and session bus to read it on.
#pragma once

#include "app/shipped_client.h"
#include "screen_reader.h"

#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X display and session bus: nothing reaches a screen reader";
        client.serveSandbox("u-1");
        client.start();
        ASSERT_TRUE(client.signedIn());
        client.window()->resize(1280, 820);
        ASSERT_TRUE(reader.start()) << reader.error().toStdString();
    }

    // Reads until `done` holds of the tree (of the windows named `window` only, when given);
    // the tree last read is in `tree`, for the failure message.
    bool readUntil(const std::function<bool(const PlazaReadElement&)>& done, const QString& window = {}) {
        return reader.waitForTree(done, &tree, window);
    }
    std::string lastTree() const { return (reader.error() + u'\n' + tree.dump()).toStdString(); }

    PlazaShippedClient client;
    PlazaScreenReader reader;
    PlazaReadElement tree;
};
