/*
 * Checks how Morl gets into XScreenSaver's list of programs, first on plain text and then on
 * files. The text tests give MorlInList, WithMorlAdded and NewUserFileWithMorl small files and
 * compare what comes back, byte for byte where the layout matters. The fixture's tests run
 * AddMorlToXScreenSaver on a temporary home folder of their own and look at the exit code, the
 * messages, and the text, mode and names of the files left there. One test reads the defaults of
 * an installed xscreensaver and is skipped where there are none.
 */
#include "morl/linux/xscreensaver_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace morl {
namespace {

namespace fs = std::filesystem;

// Ends in a backslash and the letter n, the two characters that close an entry, and not in a line
// break. What follows depends on the place: a backslash and a line break where the value goes on,
// a line break alone where it ends.
const std::string MorlLine = "\t\t\t\tmorl --root\t\t\t\t    \\n";

// A small defaults file as the daemon's package lays it out: comments, settings, the list.
const std::string Defaults =
    "! XScreenSaver defaults\n"
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\n"
    "\n"
    "*hacks.maze.name: Maze\n";

// An entry that was last must now go on into Morl's, so it gains what it lacks: "maze --root" gets
// a space, the two characters \n, a backslash and a line break, while an entry already closed by
// \n gets only the backslash and the break. Where a blank line ended the list, Morl goes in before
// that line and itself ends in a backslash.
TEST(XScreenSaverList, MorlIsAddedAtTheEndOfTheListAndEveryOtherLineStays) {
    const struct {
        const char* label;
        std::string user;
        std::string added;
    } cases[] = {
        {"the list ends in a blank line, as a file written by hand does",
         "mode:\tone\nprograms:\t\\\n\tmaze --root \\n\\\n\n# after\nlock:\tFalse\n",
         "mode:\tone\nprograms:\t\\\n\tmaze --root \\n\\\n" + MorlLine + "\\\n\n# after\nlock:\tFalse\n"},
        {"the list ends on its last entry, as the daemon writes it",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\n-\t\tqix --root\t\\n\ntimeout:\t0:05:00\n",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\n-\t\tqix --root\t\\n\\\n" + MorlLine + "\ntimeout:\t0:05:00\n"},
        {"the last entry has no \\n", "programs: maze --root\n",
         "programs: maze --root \\n\\\n" + MorlLine + "\n"},
        {"the list is empty", "programs:\nmode:\tone\n", "programs:\t\\\n" + MorlLine + "\nmode:\tone\n"},
        {"no list: the defaults' list follows the user's lines",
         "# mine\nmode:\tone\n",
         "# mine\nmode:\tone\n\nprograms:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
         "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n" +
             MorlLine + "\n"},
        {"a setting whose value goes on is no list, nor is a comment",
         "textLiteral:\tone \\\nprograms: not this\n! programs: nor this\nprograms:\t\\\n\tqix --root \\n\n",
         "textLiteral:\tone \\\nprograms: not this\n! programs: nor this\nprograms:\t\\\n\tqix --root \\n\\\n" +
             MorlLine + "\n"},
    };
    // Each text is asked before and after: No first, so that the On afterwards can only come from
    // the added line.
    for (const auto& c : cases) {
        EXPECT_EQ(MorlInList(c.user), MorlListed::No) << c.label;
        const std::string added = WithMorlAdded(c.user, Defaults);
        EXPECT_EQ(added, c.added) << c.label;
        EXPECT_EQ(MorlInList(added), MorlListed::On) << c.label;
    }
    // With a list neither in the user's text nor in the defaults there is nothing to add to, and
    // the empty string says so.
    EXPECT_EQ(WithMorlAdded("mode:\tone\n", "! no list here\n"), "");
}

// What counts is the program an entry runs, after an optional "-", a visual such as "GL:" and a
// quoted name, and without its folder. So "/opt/bin/morl --root" is found, while "morl2", a hack
// merely titled "morl" and a "morl" among another hack's arguments are not.
TEST(XScreenSaverList, MorlIsFoundByItsCommandOnOrOffAndNotByItsLooks) {
    const struct {
        const char* entry;
        MorlListed listed;
    } cases[] = {
        {"morl --root", MorlListed::On},
        {"\t\t/usr/bin/morl --root --sound", MorlListed::On},
        {"GL: morl -root", MorlListed::On},
        {"\"Morl\" morl --root", MorlListed::On},
        {"- morl --root", MorlListed::Off},
        {"-\t\tdefault: \"My Morl\"  /opt/bin/morl --root", MorlListed::Off},
        {"morlx --root", MorlListed::No},
        {"/usr/bin/morl2 --root", MorlListed::No},
        {"\"morl\" maze --root", MorlListed::No},
        {"maze --root -label morl", MorlListed::No},
    };
    for (const auto& c : cases) {
        // The entry comes second, after qix and a tab, so it must be found beyond the first entry
        // and its "-" seen away from the start of the line.
        const std::string text = "programs:\t\\\n\tqix --root \\n\\\n\t" + std::string(c.entry) + " \\n\\\n\n";
        EXPECT_EQ(MorlInList(text), c.listed) << c.entry;
    }
    // On anywhere counts; only off leaves it off.
    EXPECT_EQ(MorlInList("programs: - morl --root \\n\\\n morl --root\n"), MorlListed::On);
    EXPECT_EQ(MorlInList("! programs: morl --root\nprograms: maze --root\n"), MorlListed::No);
    // The daemon's defaults name no Morl: the package cannot add itself there.
    EXPECT_EQ(MorlInList(Defaults), MorlListed::No);
}

TEST(XScreenSaverList, ANewFileHasTheDaemonsHeadingAndEveryHackOfItsDefaultsBeforeMorl) {
    std::ifstream installed(XScreenSaverDefaultsPath);
    if (!installed) GTEST_SKIP() << XScreenSaverDefaultsPath << " is not here (no xscreensaver installed)";
    std::stringstream read;
    read << installed.rdbuf();
    const std::string defaults = read.str();
    const std::string made = NewUserFileWithMorl(defaults, "morl 1.0 for someone on Mon Jan  4 12:00:00 2027");
    ASSERT_TRUE(made.starts_with("# XScreenSaver Preferences File\n"
                                 "# Written by morl 1.0 for someone on Mon Jan  4 12:00:00 2027.\n\nprograms:"))
        << made.substr(0, 200);
    // The defaults' list, line for line, its last entry now going on into Morl's.
    const std::size_t from = defaults.find("\n*programs:") + 2;
    // "from" has skipped the line break and the star, since a user's file writes "programs:"
    // without one. The loop moves "to" to the start of the next line for as long as the current
    // one ends in a backslash; the find after it stops at the break that ends the last entry, so
    // the list is cut without that break.
    std::size_t to = from;
    while (defaults.find('\n', to) != std::string::npos && defaults[defaults.find('\n', to) - 1] == '\\') {
        to = defaults.find('\n', to) + 1;
    }
    to = defaults.find('\n', to);
    const std::string list = defaults.substr(from, to - from);
    EXPECT_EQ(made.substr(made.find("programs:")), list + "\\\n" + MorlLine + "\n");
    // Guards the comparison above against passing on a list of a few lines.
    EXPECT_GT(std::count(list.begin(), list.end(), '\n'), 100);
    EXPECT_EQ(MorlInList(made), MorlListed::On);
}

// A home folder made anew for each test, with a defaults file but no .xscreensaver: each test
// writes the one it needs, or none.
class XScreenSaverHome : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a string it can write to, and the
        // folder's real name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "morl-xss-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        defaults = home / "XScreenSaver";
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // anything reads it.
        std::ofstream(defaults) << Defaults;
        file = home / ".xscreensaver";
    }
    void TearDown() override { fs::remove_all(home); }

    std::string Text(const fs::path& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs it; the exit code, with what it said kept.
    int Add(const char* in_home) {
        // New streams for each run: out and err hold what the last run said and nothing from those
        // before.
        std::ostringstream out_stream;
        std::ostringstream err_stream;
        const int code = AddMorlToXScreenSaver(in_home, defaults.string(), out_stream, err_stream);
        out = out_stream.str();
        err = err_stream.str();
        return code;
    }
    int Add() { return Add(home.c_str()); }
    // The folder's names, to see that no draft is left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home)) names.push_back(entry.path().filename().string());
        // A directory is listed in no set order. Sorted by bytes, "." comes before capitals and
        // capitals before small letters, the order the expected lists use.
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t ModeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        // Drops the file type and keeps the permission bits: 0100644 becomes 0644. stat follows
        // links, so a link gives its target's mode.
        return status.st_mode & 07777;
    }
    static ino_t InodeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_ino;
    }

    fs::path home;
    fs::path defaults;
    fs::path file;
    std::string out;
    std::string err;
};

TEST_F(XScreenSaverHome, WithNoFileOneIsMadeFromTheDefaultsAndASecondRunChangesNothing) {
    ASSERT_EQ(Add(), 0) << err;
    EXPECT_EQ(out, "morl: Morl added to XScreenSaver's list in " + file.string() +
                       ", a new file with the daemon's list from " + defaults.string() + "\n");
    EXPECT_EQ(err, "");
    const std::string made = Text(file);
    EXPECT_TRUE(made.starts_with("# XScreenSaver Preferences File\n# Written by morl ")) << made;
    EXPECT_NE(made.find("programs:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root"), std::string::npos) << made;
    EXPECT_TRUE(made.ends_with("noseguy --root\t\t\t\t    \\n\\\n" + MorlLine + "\n")) << made;
    EXPECT_EQ(made.find("timeout"), std::string::npos) << "a setting the daemon keeps was copied";
    EXPECT_EQ(ModeOf(file), 0644u);
    EXPECT_EQ(Names(), (std::vector<std::string>{".xscreensaver", "XScreenSaver"}));

    // A file replaced by a new one of the same text would pass the text check but have another
    // inode.
    const ino_t first = InodeOf(file);
    ASSERT_EQ(Add(), 0) << err;
    EXPECT_EQ(out, "morl: Morl is in XScreenSaver's list already (" + file.string() + "), nothing changed\n");
    EXPECT_EQ(Text(file), made);
    EXPECT_EQ(InodeOf(file), first) << "the file was written again";
}

TEST_F(XScreenSaverHome, AUsersFileKeepsItsLinesItsModeAndItsLink) {
    // Kept elsewhere and linked, readable by the user alone.
    const fs::path kept = home / "dotfiles-xscreensaver";
    const std::string mine = "mode:\tone\nprograms:\t\\\n\tqix --root \\n\\\n\n";
    std::ofstream(kept) << mine;
    // Set by hand, as the mode of a newly made file depends on the umask.
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    fs::create_symlink(kept, file);
    ASSERT_EQ(Add(), 0) << err;
    EXPECT_EQ(out, "morl: Morl added to XScreenSaver's list in " + kept.string() + "\n");
    // Writing a new file over the link's own name would leave a plain file here and the linked one
    // unchanged. The message above likewise names the target.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Text(kept), "mode:\tone\nprograms:\t\\\n\tqix --root \\n\\\n" + MorlLine + "\\\n\n");
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(Names(), (std::vector<std::string>{".xscreensaver", "XScreenSaver", "dotfiles-xscreensaver"}));
}

// Off still counts as listed: the run succeeds, adds no second entry and does not turn the first
// one on.
TEST_F(XScreenSaverHome, MorlTurnedOffThereIsLeftAsTheUserLeftIt) {
    const std::string mine = "programs:\t\\\n-\tmorl --root \\n\\\n\tqix --root \\n\n";
    std::ofstream(file) << mine;
    ASSERT_EQ(Add(), 0) << err;
    EXPECT_EQ(out, "morl: Morl is in XScreenSaver's list already (" + file.string() + "), turned off there; "
                   "nothing changed\n");
    EXPECT_EQ(Text(file), mine);
}

TEST_F(XScreenSaverHome, AFileWithoutAListGetsTheDefaultsListAfterItsOwnLines) {
    std::ofstream(file) << "mode:\tone\n";
    ASSERT_EQ(Add(), 0) << err;
    EXPECT_EQ(out, "morl: Morl added to XScreenSaver's list in " + file.string() + ", after the daemon's list from " +
                       defaults.string() + "\n");
    // The user's line stays first, with a blank line between it and the list.
    EXPECT_TRUE(Text(file).starts_with("mode:\tone\n\nprograms:")) << Text(file);
    EXPECT_EQ(MorlInList(Text(file)), MorlListed::On);
}

TEST_F(XScreenSaverHome, WhatCannotBeDoneIsSaidAndNothingIsWritten) {
    EXPECT_EQ(Add(nullptr), 1);
    EXPECT_EQ(err, "morl: no home folder for ~/.xscreensaver: HOME is not set to one\n");
    // A relative home is refused just like a missing one.
    EXPECT_EQ(Add("relative/home"), 1);
    EXPECT_EQ(err, "morl: no home folder for ~/.xscreensaver: HOME is not set to one\n");

    fs::remove(defaults);
    EXPECT_EQ(Add(), 1);
    EXPECT_EQ(err, "morl: cannot read XScreenSaver's defaults " + defaults.string() +
                       ": No such file or directory (is xscreensaver installed?)\n");
    // Now the defaults can be read but hold no list, which has a message of its own.
    std::ofstream(defaults) << "! a defaults file with no list\n*timeout: 0:10:00\n";
    EXPECT_EQ(Add(), 1);
    EXPECT_EQ(err, "morl: XScreenSaver's defaults " + defaults.string() + " have no list of programs\n");
    EXPECT_EQ(out, "");
    // No .xscreensaver and no draft is left after any of the failed runs above.
    EXPECT_EQ(Names(), (std::vector<std::string>{"XScreenSaver"}));

    // A folder where the file would be cannot be read as one.
    fs::create_directory(file);
    // Linux lets a folder be opened for reading and fails only at the read. The reason's wording
    // is the system's, so only the start of the message is compared.
    EXPECT_EQ(Add(), 1);
    EXPECT_TRUE(err.starts_with("morl: cannot read " + file.string() + ": ")) << err;
}

}  // namespace
}  // namespace morl
