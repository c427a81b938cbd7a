#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "scoped_env.h"

namespace morl::testing {

// A private configuration directory (XDG_CONFIG_HOME) and working directory for one test, so
// that control.ini and morl.txt are the test's own.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("morl-settings-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "work");
        config_env.emplace("XDG_CONFIG_HOME", (root / "config").string());
        previous_directory = std::filesystem::current_path();
        std::filesystem::current_path(root / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(previous_directory);
        MakeWritable();
        config_env.reset();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path SettingsPath() const { return root / "config" / "morl" / "control.ini"; }
    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(SettingsPath().parent_path());
        std::ofstream(SettingsPath(), std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream file(SettingsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Makes the settings directory refuse new files: immutable when running as root (whom
    // permissions do not stop), read-only otherwise. False when the system cannot do it.
    bool MakeUnwritable() {
        const auto dir = SettingsPath().parent_path();
        std::filesystem::create_directories(dir);
        unwritable = geteuid() == 0 ? std::system(("chattr +i '" + dir.string() + "' 2>/dev/null").c_str()) == 0
                                    : ::chmod(dir.c_str(), 0555) == 0;
        return unwritable;
    }
    void MakeWritable() {
        if (!unwritable) return;
        const auto dir = SettingsPath().parent_path();
        if (geteuid() == 0) {
            // Best effort: a folder that stays immutable only leaves a scratch folder behind.
            [[maybe_unused]] const int status = std::system(("chattr -i '" + dir.string() + "' 2>/dev/null").c_str());
        } else {
            ::chmod(dir.c_str(), 0755);
        }
        unwritable = false;
    }

    std::filesystem::path root;
    std::filesystem::path previous_directory;
    bool unwritable = false;
    std::optional<ScopedEnv> config_env;
};

}  // namespace morl::testing
