// A test program whose code writes preferences registers this environment once, so every test
// of it reads and writes a throwaway preferences file, never the user's.
#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class PlazaPrivatePreferences : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
