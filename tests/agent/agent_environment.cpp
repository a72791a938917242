// Every agent test runs with its own preferences file (run mode, panel flag), never the user's.
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

}  // namespace
