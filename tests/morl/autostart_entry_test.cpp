/*
 * Tests the desktop entry that starts the idle watch at login, from the choice of its path to its
 * removal. The plain tests run tables of inputs through the path, quoting, text and
 * folder-permission functions without making files. The fixture tests write and remove entries
 * under a fresh temporary folder, then look at contents, modes and messages. There an empty string
 * from a write or a removal means success, and other text is a one-line error that names the path.
 */
#include "morl/linux/autostart_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
// folder made with 0700 compares equal to 0700. If stat fails, the zeroed status gives 0 and the
// test goes on, already marked as failed.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class AutostartEntryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
        // writable string and root is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "morl-autostart-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // The folders in root, by name.
    std::vector<std::string> Names(const fs::path& folder) {
        // Lists files as well as folders, one level deep. The iterator's order is unspecified, so
        // a comparison with more than one expected name would need sorting first.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    fs::path root;
};

TEST(AutostartEntry, LivesInTheConfigFolderOfTheBaseDirectoryRules) {
    // An empty value counts as unset, and a relative XDG_CONFIG_HOME falls back to HOME. With
    // neither usable, as for "config" and an empty HOME, the path is empty.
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
    // The expected texts are escaped once more for C++. In the file itself, $HOME becomes
    // "\\$HOME" in quotes: one backslash for the Exec quoting, doubled for the desktop file's own
    // string escapes. By the same two steps the single backslash of a\b ends up as four. A percent
    // sign is doubled because Exec reads % as the start of a field code.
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
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The line breaks around each text make it match a whole line and not a part of one. Name= has
    // none at its end, so the entry may have any name.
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
    // 0755 differs from the 0700 that newly made folders get, so a write that reset the mode of an
    // existing folder would show up here.
    fs::permissions(root / "autostart", fs::perms(0755));
    ASSERT_EQ(WriteAutostartEntry(root / "autostart" / "morl-watch.desktop", "x\n"), "");
    EXPECT_EQ(ModeOf(root / "autostart"), 0755u);
}

// Removal takes away only text it recognises as its own, so tests that expect a removal write this
// entry and not a filler such as "x\n".
const std::string OwnEntry = AutostartEntryText({"/usr/bin/morl", "--watch", "5"});

TEST_F(AutostartEntryFolder, RemovingSaysWhetherThereWasAnEntry) {
    const fs::path entry = root / "autostart" / "morl-watch.desktop";
    ASSERT_EQ(WriteAutostartEntry(entry, OwnEntry), "");
    bool removed = false;
    EXPECT_EQ(RemoveAutostartEntry(entry, removed), "");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(fs::exists(entry));
    // A missing entry is no error. The flag is still true from the first removal, so this also
    // shows that the call itself sets it to false.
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
    // Starts as true, so that the check below proves the call cleared it. A path that leads
    // through a plain file is an error here, unlike an entry that is merely missing.
    bool removed = true;
    const std::string not_removed = RemoveAutostartEntry(entry, removed);
    EXPECT_NE(not_removed.find(entry.string()), std::string::npos) << not_removed;
    EXPECT_FALSE(removed);
}

TEST(AutostartEntry, AFolderOthersCanChangeIsToldWhy) {
    // Owner and mode are filled in by hand, so the cases with uid 4242 need no root. The owner is
    // judged whatever the mode: 01777 passes for root or the user, but not for 4242, since a
    // folder's owner can rename and remove entries despite the sticky bit. Where both group and
    // others can write, as with 0777, the message speaks of every user.
    constexpr uid_t User = 1000;
    const struct {
        uid_t owner;
        mode_t mode;
        std::string why;  // empty: only the user or the system can change it
    } cases[] = {
        {User, 0700, ""},
        {User, 0755, ""},
        {0, 0755, ""},
        // /tmp: everyone writes, no one removes or renames what another owns.
        {0, 01777, ""},
        {User, 01777, ""},
        {User, 0777, "every user can write to it"},
        {User, 0770, "its group can write to it"},
        {0, 0757, "every user can write to it"},
        {4242, 0755, "it belongs to another user (uid 4242)"},
        {4242, 01777, "it belongs to another user (uid 4242)"},
    };
    for (const auto& c : cases) {
        struct stat folder {};
        folder.st_uid = c.owner;
        folder.st_mode = S_IFDIR | c.mode;
        EXPECT_EQ(OthersCanChange(folder, User), c.why) << c.owner << " " << std::oct << c.mode;
    }
}

TEST_F(AutostartEntryFolder, AFolderOnTheWayThatOthersCanChangeIsRefusedInOneLineAndNothingIsWritten) {
    const struct {
        const char* what;
        const char* folder;  // made under root before the entry is written, with owner and mode
        uid_t owner;         // -1: the user's
        mode_t mode;
        bool refused;
    } cases[] = {
        {"a config folder every user can write to", "config", static_cast<uid_t>(-1), 0777, true},
        {"an autostart folder its group can write to", "config/autostart", static_cast<uid_t>(-1), 0770, true},
        {"a config folder of another user", "config", 4242, 0755, true},
        {"an autostart folder of another user that is open to all", "config/autostart", 4242, 0777, true},
        {"a config folder with the sticky bit", "config", static_cast<uid_t>(-1), 01777, false},
    };
    for (const auto& c : cases) {
        const fs::path folder = root / c.folder;
        fs::create_directories(folder);
        // The mode is set in a separate step because the umask would take bits such as group write
        // away from a folder as it is created.
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << c.what;
        // An owner of -1 keeps the folder with the user running the test. Giving it to uid 4242
        // takes root, and without root the case is reported as a failure, not passed over in
        // silence.
        if (c.owner != static_cast<uid_t>(-1) && chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
            ADD_FAILURE() << c.what << ": giving a folder to another user takes root (" << std::strerror(errno) << ")";
            continue;
        }
        const fs::path entry = root / "config" / "autostart" / "morl-watch.desktop";
        const std::string error = WriteAutostartEntry(entry, OwnEntry);
        if (c.refused) {
            EXPECT_NE(error.find("will not write into " + folder.string() + ": "), std::string::npos)
                << c.what << ": " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(entry)) << c.what;
            // Nothing made inside a folder that was refused.
            if (std::string(c.folder) == "config") {
                EXPECT_FALSE(fs::exists(root / "config" / "autostart")) << c.what;
            }
        } else {
            EXPECT_EQ(error, "") << c.what;
            EXPECT_TRUE(fs::exists(entry)) << c.what;
        }
        fs::remove_all(root / "config");
    }
}

TEST_F(AutostartEntryFolder, RemovingLeavesAnEntryThatIsNotOurOwnAndSaysSo) {
    const fs::path entry = root / "autostart" / "morl-watch.desktop";
    // The first two resemble an entry of ours only in part: one runs a different program, the
    // other runs morl --watch 5 under a different name. Neither may be deleted.
    const std::string others[] = {
        "[Desktop Entry]\nType=Application\nName=Morl idle watch\nExec=/usr/bin/backup --all\n",
        "[Desktop Entry]\nType=Application\nName=My own watch\nExec=/usr/bin/morl --watch 5\n",
        "not a desktop entry at all\n",
        "",
    };
    for (const std::string& text : others) {
        fs::create_directories(entry.parent_path());
        std::ofstream(entry) << text;
        bool removed = true;
        const std::string error = RemoveAutostartEntry(entry, removed);
        EXPECT_FALSE(removed) << text;
        EXPECT_NE(error.find(entry.string()), std::string::npos) << text << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(ReadText(entry), text);
    }
    // Ours, whatever the path of the program and its options.
    const std::vector<std::string> commands[] = {
        {"/usr/bin/morl", "--watch", "5"},
        {"/opt/my morl/morl", "--watch", "0.5", "--no-sound", "--output", "HDMI-A-1"},
    };
    for (const auto& command : commands) {
        ASSERT_EQ(WriteAutostartEntry(entry, AutostartEntryText(command)), "");
        // Reading the command back has to undo the quoting: /opt/my morl/morl is written in quotes
        // because of its space and must return as one argument, not two.
        EXPECT_EQ(AutostartEntryCommand(ReadText(entry)), command);
        bool removed = false;
        EXPECT_EQ(RemoveAutostartEntry(entry, removed), "");
        EXPECT_TRUE(removed);
        EXPECT_FALSE(fs::exists(entry));
    }
}

}  // namespace
}  // namespace morl
