/*
 * Checks reading and saving a setting through TIniFile on real files, each test in a folder of its
 * own. A test typically writes a file byte for byte, calls ReadString or WriteString with its full
 * path, and then compares contents, mode and folder entries, so that a stray temporary file or a
 * replaced link shows up. File size limit, signal handling and umask belong to the whole process,
 * so the tests that change them put them back before checking results.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "system/ini_file.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// Profile files given with a directory, in a folder of the test's own.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs that go on at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("morl-ini-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// Reading falls back to the default and writing throws, for a directory as for a FIFO. An open
// that waits for the FIFO's other end would hang the test.
TEST_F(IniFile, WhatIsNoRegularFileReadsAsMissingAndCannotBeWritten) {
    const struct {
        const char* name;
        // Returns void because ASSERT_EQ is used inside, and that macro returns without a value.
        // It leaves only the lambda and not the test.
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
        // The file holds no such key, so "on" can only be the default that was passed in.
        EXPECT_EQ(ini.ReadString("morl", "sound", "on"), "on") << c.name;
        try {
            ini.WriteString("morl", "sound", "off");
            ADD_FAILURE() << c.name << ": the write did not fail";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string()) << c.name;
        }
        // A save that renames a new file over the path would replace the FIFO, so the path must
        // still be of its own kind after the failed write.
        EXPECT_TRUE(c.still_there(path)) << c.name << " was replaced";
    }
}

// Binary mode keeps CR LF as it is. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(IniFile, OnlyTheHeadOfAHugeFileIsReadAndASaveKeepsTheRestAsItWas) {
    // 5 MB of another program's section, past what is read.
    std::string filler;
    // Numbered keys, each on a line of its own, until 5,242,880 bytes are reached.
    for (int line = 0; filler.size() < 5 * 1024 * 1024; ++line) filler += "key" + std::to_string(line) + "=value\r\n";
    // In the first case the same key in [last] must survive untouched. In the second, [morl] lies
    // beyond the part that is read, so a new section goes in ahead of [other] and the old one
    // stays where it is.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"the key in the head", "[morl]\r\nsound=off\r\n[other]\r\n" + filler + "[last]\r\nsound=kept\r\n",
         "[morl]\r\nsound=on\r\n[other]\r\n" + filler + "[last]\r\nsound=kept\r\n"},
        // Where the next read finds it: before the first section.
        {"no section in the head", "; a comment\r\n[other]\r\n" + filler + "[morl]\r\nsound=off\r\n",
         "; a comment\r\n[morl]\r\nsound=on\r\n[other]\r\n" + filler + "[morl]\r\nsound=off\r\n"},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / "control.ini";
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before TIniFile opens the file.
        std::ofstream(path, std::ios::binary) << c.before;
        TIniFile ini(path.string());
        ini.WriteString("morl", "sound", "on");
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 5 MB.
        EXPECT_TRUE(ReadAll(path) == c.after) << c.name;
        EXPECT_EQ(ini.ReadString("morl", "sound", "?"), "on") << c.name;
    }
}

TEST_F(IniFile, AValueBeyondTheHeadOfAHugeSparseFileIsNotReached) {
    // A gigabyte that costs no disk: read whole it took seconds and gigabytes of memory.
    const fs::path path = folder / "control.ini";
    // The leading line end closes the run of zero bytes before it, so the section would be
    // recognised if the reader got that far.
    const std::string tail = "\n[morl]\nsound=off\n";
    {
        std::ofstream(path, std::ios::binary) << "";
    }
    // Growing the file leaves a hole that reads as zeros.
    fs::resize_file(path, 1024ull * 1024 * 1024);
    // Opened for reading and writing, because output alone would truncate the file to nothing.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // The size is unsigned, so it is made signed before it is negated. The 18 bytes of tail
    // overwrite the last 18 of the file, which keeps its length.
    file.seekp(-static_cast<std::streamoff>(tail.size()), std::ios::end);
    file << tail;
    file.close();
    EXPECT_EQ(TIniFile(path.string()).ReadString("morl", "sound", "default"), "default");
}

// The file is over 64 KiB and the limit is 16 KiB, so rewriting it must fail partway. The old
// contents have to survive that.
TEST_F(IniFile, ASaveThatPassesTheFileSizeLimitFailsAndLeavesNoTemporaryFile) {
    const fs::path path = folder / "control.ini";
    const std::string before = "[other]\n" + std::string(64 * 1024, 'x') + "\n";
    std::ofstream(path, std::ios::binary) << before;
    // As under "ulimit -f", in a program that ignores SIGXFSZ as ours do.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    // Only the soft limit is lowered. With the hard limit unchanged, the old value can be set
    // again without privileges.
    limit.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool refused = false;
    try {
        TIniFile(path.string()).WriteString("morl", "sound", "on");
    } catch (const EIniFileException&) {
        refused = true;
    }
    // Put back before the checks, so that nothing they write meets the limit.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(ReadAll(path) == before);
    // The folder may hold control.ini and nothing else.
    for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path(), path) << "left behind";
}

// The folder stays writable, so a save that swaps in a new file would succeed whatever the old
// file's mode says. The test expects the mode to be respected all the same.
TEST_F(IniFile, AReadOnlyFileIsReadButNeverWritten) {
    const fs::path path = folder / "control.ini";
    std::ofstream(path, std::ios::binary) << "[morl]\nsound=on\n";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    TIniFile ini(path.string());
    EXPECT_EQ(ini.ReadString("morl", "sound", "off"), "on");
    EXPECT_THROW(ini.WriteString("morl", "sound", "off"), EIniFileException);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "[morl]\nsound=on\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Follows links, so a link's path gives the mode of its target. A missing file gives 0, which
// matches none of the modes expected here.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The setting must end up in the file the link names, also when that file is still to be created.
TEST_F(IniFile, ASavedLinkStaysALinkAndItsTargetGetsTheSetting) {
    // (how the link names its target, whether the target exists yet)
    const struct {
        const char* name;
        bool relative;
        bool target_exists;
    } cases[] = {{"absolute", false, true}, {"relative", true, true}, {"dangling", true, false}};
    for (const auto& c : cases) {
        // The target has a folder apart from the link's, so a temporary file left next to it can
        // be counted below.
        const fs::path kept = folder / c.name / "kept";
        fs::create_directories(kept);
        const fs::path target = kept / "settings.ini";
        if (c.target_exists) {
            std::ofstream(target, std::ios::binary) << "[morl]\nsound=on\n";
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        const fs::path link = folder / c.name / "control.ini";
        // A relative target is resolved from the folder the link is in, not from the current one,
        // so here it means c.name/kept/settings.ini.
        fs::create_symlink(c.relative ? fs::path("kept/settings.ini") : target, link);
        TIniFile(link.string()).WriteString("morl", "sound", "off");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << c.name << ": the link was replaced";
        // One text fits all three cases: the existing files had sound=on changed, and the dangling
        // one is made from nothing.
        EXPECT_EQ(Contents(target), "[morl]\nsound=off\n") << c.name;
        if (c.target_exists) {
            EXPECT_EQ(ModeOf(target), 0640u) << c.name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(kept), {}), 1) << c.name << ": a temporary file was left";
    }
}

// A new file gets 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and 002 gives
// 0664.
TEST_F(IniFile, ANewFileHonoursTheUmaskAndAnOldOneKeepsItsMode) {
    for (const mode_t mask : {022, 077, 002}) {
        const fs::path path = folder / ("new-" + std::to_string(mask) + ".ini");
        const mode_t saved = umask(mask);
        TIniFile(path.string()).WriteString("morl", "sound", "off");
        umask(saved);
        EXPECT_EQ(ModeOf(path), 0666u & ~mask) << "umask " << std::oct << mask;
    }
    const fs::path old = folder / "old.ini";
    std::ofstream(old, std::ios::binary) << "[morl]\nsound=on\n";
    ASSERT_EQ(chmod(old.c_str(), 0604), 0);
    // Under umask 077 a freshly made file would lose the read bit that others have in 0604, so
    // keeping the mode takes an explicit step during the save.
    const mode_t saved = umask(077);
    TIniFile(old.string()).WriteString("morl", "sound", "off");
    umask(saved);
    EXPECT_EQ(ModeOf(old), 0604u);
}

}  // namespace
}  // namespace morl
