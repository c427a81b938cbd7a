/*
 * Tests the desktop entry that starts the watcher at login, from pure text to real files. The
 * first tests cover where the entry lives, how its command is quoted and what the text holds,
 * without touching the disk. Those on the AutostartEntryFolder fixture write and remove entries
 * inside a fresh temporary folder. The writing and removing functions report success as an empty
 * string and failure as a message, which is why results are compared with "".
 */
#include "morl/linux/autostart_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace morl {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // Drops the file type bits and keeps the permission bits, so the result compares directly with
    // values such as 0700.
    return status.st_mode & 07777;
}

class AutostartEntryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morl-autostart-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and root can be set
        // from pattern only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // The folders in root, by name.
    std::vector<std::string> Names(const fs::path& folder) {
        // Lists whatever lies directly in the given folder, files included. The order is
        // unspecified, so a comparison with more than one name would need sorting first.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    fs::path root;
};

TEST(AutostartEntry, LivesInTheConfigFolderOfTheBaseDirectoryRules) {
    // A null pointer stands for an unset variable, and an empty string counts the same. With
    // "config" and no home, neither source gives an absolute folder, so the path is empty.
    const struct {
        const char* xdg_config_home;
        const char* home;
        std::string path;
    } cases[] = {
        {"/c", "/home/u", "/c/autostart/morl-watch.desktop"},
        {nullptr, "/home/u", "/home/u/.config/autostart/morl-watch.desktop"},
        {"", "/home/u", "/home/u/.config/autostart/morl-watch.desktop"},
        // A relative XDG_CONFIG_HOME is no folder at all.
        {"config", "/home/u", "/home/u/.config/autostart/morl-watch.desktop"},
        {"/c", nullptr, "/c/autostart/morl-watch.desktop"},
        {nullptr, nullptr, ""},
        {"config", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartEntryPath(c.xdg_config_home, c.home), c.path)
            << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(AutostartEntry, ExecArgumentsAreQuotedAndEscapedWhereTheyNeedIt) {
    // Two layers of escaping apply in turn. A double quote gets one backslash from the Exec
    // quoting, which the file layer doubles, so two stand before it; a single backslash becomes
    // two, then four. A newline is escaped by the file layer alone, giving one backslash and an n.
    // A percent sign is doubled because it starts a field code in Exec.
    const struct {
        std::string argument;
        std::string exec;
    } cases[] = {
        {"/usr/bin/morl", "/usr/bin/morl"},
        {"--watch", "--watch"},
        {"0.05", "0.05"},
        {"HDMI-A-1", "HDMI-A-1"},
        {"", "\"\""},
        {"/home/a b/morl", "\"/home/a b/morl\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say \\\\\"hi\\\\\"\""},
        {"$HOME", "\"\\\\$HOME\""},
        {"`x`", "\"\\\\`x\\\\`\""},
        // A backslash: one for the Exec line's quoting, each then doubled for the file.
        {"a\\b", "\"a\\\\\\\\b\""},
        {"100%", "\"100%%\""},
        {"two\nlines", "\"two\\nlines\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExecArgument(c.argument), c.exec) << c.argument;
}

TEST(AutostartEntry, TheEntryRunsTheCommandAndStaysOutOfMenus) {
    const std::string text = AutostartEntryText({"/opt/my morl/morl", "--watch", "5", "--no-sound"});
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The newlines around a pattern make it match a whole line. Name has none at its end, as its
    // value is left open.
    for (const char* line : {"\nType=Application\n", "\nExec=\"/opt/my morl/morl\" --watch 5 --no-sound\n",
                             "\nNoDisplay=true\n", "\nName="}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(AutostartEntryFolder, WritingMakesTheMissingFoldersForTheUserAloneAndLeavesNothingElse) {
    const fs::path entry = root / "config" / "autostart" / "morl-watch.desktop";
    ASSERT_EQ(WriteAutostartEntry(entry, "first\n"), "");
    EXPECT_EQ(ReadText(entry), "first\n");
    EXPECT_EQ(ModeOf(root / "config"), 0700u);
    EXPECT_EQ(ModeOf(root / "config" / "autostart"), 0700u);
    EXPECT_EQ(ModeOf(entry), 0644u);
    // Written again: replaced whole, and no draft left beside it.
    ASSERT_EQ(WriteAutostartEntry(entry, "second\n"), "");
    EXPECT_EQ(ReadText(entry), "second\n");
    EXPECT_EQ(Names(entry.parent_path()), std::vector<std::string>{"morl-watch.desktop"});
}

TEST_F(AutostartEntryFolder, AFolderThatExistsKeepsItsMode) {
    fs::create_directories(root / "autostart");
    // Set explicitly, since the mode create_directories gives depends on the umask.
    fs::permissions(root / "autostart", fs::perms(0755));
    ASSERT_EQ(WriteAutostartEntry(root / "autostart" / "morl-watch.desktop", "x\n"), "");
    EXPECT_EQ(ModeOf(root / "autostart"), 0755u);
}

TEST_F(AutostartEntryFolder, RemovingSaysWhetherThereWasAnEntry) {
    const fs::path entry = root / "autostart" / "morl-watch.desktop";
    ASSERT_EQ(WriteAutostartEntry(entry, "x\n"), "");
    bool removed = false;
    EXPECT_EQ(RemoveAutostartEntry(entry, removed), "");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(fs::exists(entry));
    // A missing entry is no error. The flag is still true from the first call, so this also shows
    // that it gets reset.
    EXPECT_EQ(RemoveAutostartEntry(entry, removed), "");
    EXPECT_FALSE(removed);
}

TEST_F(AutostartEntryFolder, WhatCannotBeDoneIsOneLineNamingThePath) {
    // A file where the folder should be.
    std::ofstream(root / "autostart") << "not a folder";
    const fs::path entry = root / "autostart" / "morl-watch.desktop";
    const std::string error = WriteAutostartEntry(entry, "x\n");
    EXPECT_NE(error.find((root / "autostart").string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Starts as true so that the check for false proves the failing call wrote to it.
    bool removed = true;
    const std::string not_removed = RemoveAutostartEntry(entry, removed);
    EXPECT_NE(not_removed.find(entry.string()), std::string::npos) << not_removed;
    EXPECT_FALSE(removed);
}

}  // namespace
}  // namespace morl
