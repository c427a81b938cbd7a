/*
 * Checks how TIniFile treats paths that it cannot write as ordinary files, using real entries on
 * disk. Each test gets a fresh folder, made before it and removed after it. Reads give the stored
 * value or the caller's default, while writes must throw EIniFileException and leave the entry as
 * it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "forms/ini_file.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// Profile files given with a directory, in a folder of the test's own.
class IniFile : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs apart; a folder left by an earlier process
    // with the same id is cleared first.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("morl-ini-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(IniFile, WhatIsNoRegularFileReadsAsMissingAndCannotBeWritten) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> still_there;
    } cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / c.name;
        c.make(path);
        TIniFile ini(path.string());
        // Opening a FIFO for reading normally blocks until a writer appears, so the kind of entry
        // has to be noticed before a plain open, or the test would hang here.
        EXPECT_EQ(ini.ReadString("morl", "sound", "on"), "on") << c.name;
        try {
            ini.WriteString("morl", "sound", "off");
            ADD_FAILURE() << c.name << ": the write did not fail";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string()) << c.name;
        }
        EXPECT_TRUE(c.still_there(path)) << c.name << " was replaced";
    }
}

TEST_F(IniFile, AReadOnlyFileIsReadButNeverWritten) {
    const fs::path path = folder / "control.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // mode changes and the file is read.
    std::ofstream(path, std::ios::binary) << "[morl]\nsound=on\n";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    TIniFile ini(path.string());
    EXPECT_EQ(ini.ReadString("morl", "sound", "off"), "on");
    EXPECT_THROW(ini.WriteString("morl", "sound", "off"), EIniFileException);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "[morl]\nsound=on\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits, so a file made writable or
    // replaced under another mode would show.
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace morl
