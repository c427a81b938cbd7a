/*
 * Tests how the program's Linux arguments are read and what is answered for them on the terminal.
 * Mostly rows of arguments go through ReadLinuxCommandLine, the program's name first; a test then
 * checks the fields of the result, or hands the result to AnswerOnTerminal and compares the exit
 * code and the text of both streams. XScreenSaver's window comes in as a plain parameter, so no
 * test here sets an environment variable. The option table is checked against the parser and the
 * usage text, which ties the three together.
 */
#include "morl/linux_command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace morl {
namespace {

struct Answer {
    // Empty when there is nothing to answer and the program should go on to run. An empty code
    // equals neither 0 nor 1, so a test expecting an exit code also fails when no answer was
    // given.
    std::optional<int> code;
    std::string out;
    std::string err;
};

// What a refused window id says is wanted instead.
const std::string WantedId = " (decimal, or hexadecimal after 0x)\n";

// Reads the arguments and answers them in one go, with string streams in place of the terminal. A
// null window stands for XSCREENSAVER_WINDOW not being set.
Answer AnswerFor(const std::vector<std::string>& arguments, const char* xscreensaver_window = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    // This has to come before the streams are read below, as the call is what fills them.
    const std::optional<int> code = AnswerOnTerminal(ReadLinuxCommandLine(arguments, xscreensaver_window), out, err);
    return {code, out.str(), err.str()};
}

TEST(LinuxCommandLine, HelpAndVersionPrintOnStandardOutputAndExit0) {
    // Help is met in any place the reading reaches: after a mode, after another option, and before
    // an unknown one. In the last row -h comes first, so --bogus is not refused; with the two
    // swapped, the refusal wins (see the cases of the refusal test).
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"morl", "-h"}, {"morl", "--help"}, {"morl", "-help"}, {"morl", "/s", "--help"},
             {"morl", "--no-sound", "-h", "--bogus"}}) {
        const Answer answer = AnswerFor(arguments);
        EXPECT_EQ(answer.code, 0) << arguments.back();
        EXPECT_EQ(answer.out, LinuxUsage()) << arguments.back();
        // Help that was asked for is no error: nothing may go to standard error, so that the usage
        // can be piped.
        EXPECT_EQ(answer.err, "") << arguments.back();
    }
    const Answer version = AnswerFor({"morl", "--version"});
    EXPECT_EQ(version.code, 0);
    // The std::string makes the + join text; two bare literals could not be added.
    EXPECT_EQ(version.out, std::string("morl ") + MORL_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(LinuxCommandLine, UsageNamesEveryModeAndOption) {
    const std::string usage = LinuxUsage();
    // The space after a word keeps a longer one from passing for it: "-window " is not found in
    // "--window-id ID". Likewise "--watch MINUTES" is not met by the row of --watch-at-login,
    // where "-at-login" follows "--watch".
    for (const char* word : {"/s ", "/c ", "/p ID", "-root ", "-window ", "--window-id ID", "--sound ", "--no-sound ",
                             "-fps", "--watch MINUTES", "--watch-at-login MINUTES", "--no-watch-at-login",
                             "-h, --help", "--version", "--add-to-xscreensaver", "Exit status"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    std::istringstream lines(usage);
    // At most 79 characters keeps each line within a terminal of 80 columns. The size is counted
    // in bytes, so a character outside ASCII would count for more than the one column it takes.
    for (std::string text; std::getline(lines, text);) EXPECT_LE(text.size(), 79u) << text;
}

TEST(LinuxCommandLine, EverySpellingInTheOptionTableIsTakenAndTheUsageShowsEveryRow) {
    const std::string usage = LinuxUsage();
    // Walks the parser's own table, so a new option is tested as soon as it has a row there.
    for (const LinuxOption& option : LinuxOptions()) {
        // The two spaces before and the one after tie the match to a row of its own in the usage,
        // not to a mention inside a sentence.
        EXPECT_NE(usage.find("  " + std::string(option.usage) + " "), std::string::npos) << option.usage;
        for (const std::string_view spelling : option.spellings) {
            std::vector<std::string> arguments = {"morl", std::string(spelling)};
            // An option that takes a value gets one.
            if (option.id == LinuxOptionId::WindowId) arguments.push_back("42");
            // A new option that takes a value needs a line like these: without one it would stand
            // last on the line with its value missing, and be refused below.
            if (option.id == LinuxOptionId::Output) arguments.push_back("DP-1");
            if (option.id == LinuxOptionId::Watch || option.id == LinuxOptionId::WatchAtLogin) arguments.push_back("5");
            const LinuxCommandLine line = ReadLinuxCommandLine(arguments, nullptr);
            // Only a refusal is ruled out, since the table mixes options that run the saver with
            // ones that print, watch or set something up.
            EXPECT_NE(line.start, LinuxStart::Refuse) << spelling << ": " << line.error.message;
            // Compares addresses, not contents: the lookup must return the very row of the table.
            // This holds only while LinuxOptions gives out the same lasting table each time, not a
            // copy.
            EXPECT_EQ(FindLinuxOption(spelling), &option) << spelling;
        }
    }
    // A value after "=" is found only for an option that takes one, so --no-watch-at-login=5 and
    // --sound=on find nothing. --outputs shows that a name merely beginning like an option is not
    // that option.
    EXPECT_EQ(FindLinuxOption("--output=DP-1")->id, LinuxOptionId::Output);
    EXPECT_EQ(FindLinuxOption("--watch=5")->id, LinuxOptionId::Watch);
    EXPECT_EQ(FindLinuxOption("--no-watch-at-login=5"), nullptr);
    EXPECT_EQ(FindLinuxOption("--sound=on"), nullptr);
    EXPECT_EQ(FindLinuxOption("--outputs"), nullptr);
}

TEST(LinuxCommandLine, RefusesWhatItCannotRunInOneLineAndExits1) {
    // The cut rows keep at most 64 bytes: "--" and 62 x are 64 of the 100002. In the row with "é",
    // "-" and 62 x make 63 bytes and "é" is bytes 64 and 65, so the cut falls after 63 of the 67.
    // For the minutes, 0.01 and 1441 lie just outside the range at either end. -rooted shows that
    // an option's beginning is not enough, and -sound that not every option may be written with a
    // single dash.
    const struct {
        std::vector<std::string> arguments;
        // Set in one row only, where -root has to look at the window and finds junk; the message
        // then names the variable, not an argument.
        const char* xscreensaver_window;
        // The whole of standard error, with its "morl: " and last line break, so a second message
        // would fail the row.
        std::string err;
    } cases[] = {
        {{"morl", "--bogus"}, nullptr, "morl: unrecognised option '--bogus'\nTry 'morl --help' for more information.\n"},
        {{"morl", "/s", "-x"}, nullptr, "morl: unrecognised option '-x'\nTry 'morl --help' for more information.\n"},
        {{"morl", "-rooted"}, nullptr, "morl: unrecognised option '-rooted'\nTry 'morl --help' for more information.\n"},
        {{"morl", "-sound"}, nullptr, "morl: unrecognised option '-sound'\nTry 'morl --help' for more information.\n"},
        {{"morl", "--bogus", "--help"}, nullptr,
         "morl: unrecognised option '--bogus'\nTry 'morl --help' for more information.\n"},
        {{"morl", "/p", "abc"}, nullptr, "morl: 'abc' is not a window id" + WantedId},
        {{"morl", "-p", "12ab"}, nullptr, "morl: '12ab' is not a window id" + WantedId},
        {{"morl", "/p"}, nullptr, "morl: '' is not a window id" + WantedId},
        {{"morl", "/p", "0"}, nullptr, "morl: '0' is not a window id" + WantedId},
        {{"morl", "/p", "-1"}, nullptr, "morl: '-1' is not a window id" + WantedId},
        // A huge argument is cut, not echoed whole.
        {{"morl", "--" + std::string(100000, 'x')}, nullptr,
         "morl: unrecognised option '--" + std::string(62, 'x') +
             "...' (100002 bytes, cut)\nTry 'morl --help' for more information.\n"},
        {{"morl", "/p", std::string(70, '7')}, nullptr,
         "morl: '" + std::string(64, '7') + "...' (70 bytes, cut) is not a window id" + WantedId},
        // Never inside a character: "é" is two bytes, and the 64th would split one.
        {{"morl", "-" + std::string(62, 'x') + "\xC3\xA9zz"}, nullptr,
         "morl: unrecognised option '-" + std::string(62, 'x') +
             "...' (67 bytes, cut)\nTry 'morl --help' for more information.\n"},
        {{"morl", "--window-id", "abc"}, nullptr, "morl: 'abc' is not a window id" + WantedId},
        {{"morl", "--window-id"}, nullptr, "morl: --window-id needs a window id\n"},
        {{"morl", "-root"}, "junk", "morl: XSCREENSAVER_WINDOW is not a window id: 'junk'\n"},
        {{"morl", "/s", "--output"}, nullptr, "morl: --output needs the name of an output\n"},
        {{"morl", "--output=", "/s"}, nullptr, "morl: --output needs the name of an output\n"},
        {{"morl", "--output", "A", "/s", "--output"}, nullptr, "morl: --output needs the name of an output\n"},
        {{"morl", "--output", ""}, nullptr, "morl: --output needs the name of an output\n"},
        // The watch's minutes: a plain decimal number in its range.
        {{"morl", "--watch"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch="}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "0"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "0.01"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "-5"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "1441"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "5m"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "0,5"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "1e2"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch", "nan"}, nullptr, "morl: --watch needs minutes: a number from 0.02 to 1440\n"},
        {{"morl", "--watch-at-login", "inf"}, nullptr,
         "morl: --watch-at-login needs minutes: a number from 0.02 to 1440\n"},
        // The watch shows /s itself: no other mode beside it.
        // Adding Morl to XScreenSaver's list is a command of its own.
        {{"morl", "--add-to-xscreensaver", "/s"}, nullptr, "morl: --add-to-xscreensaver goes on a command line of its own\n"},
        {{"morl", "-root", "--add-to-xscreensaver"}, nullptr,
         "morl: --add-to-xscreensaver goes on a command line of its own\n"},
        {{"morl", "--add-to-xscreensaver", "--watch", "5"}, nullptr,
         "morl: --add-to-xscreensaver goes on a command line of its own\n"},
        {{"morl", "--no-sound", "--add-to-xscreensaver"}, nullptr,
         "morl: --add-to-xscreensaver goes on a command line of its own\n"},
        {{"morl", "--watch", "5", "/s"}, nullptr, "morl: --watch takes no mode: the saver it shows is /s\n"},
        {{"morl", "-root", "--watch", "5"}, nullptr, "morl: --watch takes no mode: the saver it shows is /s\n"},
        {{"morl", "--background", "--watch", "5"}, nullptr, "morl: --watch takes no mode: the saver it shows is /s\n"},
        {{"morl", "/c", "--no-watch-at-login"}, nullptr,
         "morl: --no-watch-at-login takes no mode: the saver it shows is /s\n"},
        {{"morl", "--watch", "5", "--no-watch-at-login"}, nullptr,
         "morl: --watch and --no-watch-at-login go on separate command lines\n"},
        {{"morl", "--watch-at-login", "5", "--watch", "5"}, nullptr,
         "morl: --watch-at-login and --watch go on separate command lines\n"},
    };
    for (const auto& c : cases) {
        const Answer answer = AnswerFor(c.arguments, c.xscreensaver_window);
        EXPECT_EQ(answer.code, 1) << c.err;
        // A refusal leaves standard output empty, so a script reading it never takes an error for
        // a result.
        EXPECT_EQ(answer.out, "") << c.err;
        EXPECT_EQ(answer.err, c.err);
    }
}

TEST(LinuxCommandLine, ARefusalSaysWhatKindOfMistakeItIs) {
    // BadValue covers a value that is missing as well as one that is wrong; Conflict is for
    // options that are each valid but may not stand together. The last row is the counterpart: a
    // line that runs carries None.
    const struct {
        std::vector<std::string> arguments;
        LinuxErrorKind kind;
    } cases[] = {
        {{"morl", "--bogus"}, LinuxErrorKind::UnknownOption},
        {{"morl", "/s", "-x"}, LinuxErrorKind::UnknownOption},
        {{"morl", "/p", "abc"}, LinuxErrorKind::BadValue},
        {{"morl", "--window-id"}, LinuxErrorKind::BadValue},
        {{"morl", "/s", "--output"}, LinuxErrorKind::BadValue},
        {{"morl", "--watch", "0"}, LinuxErrorKind::BadValue},
        {{"morl", "--watch", "5", "/s"}, LinuxErrorKind::Conflict},
        {{"morl", "--watch", "5", "--no-watch-at-login"}, LinuxErrorKind::Conflict},
        {{"morl", "--add-to-xscreensaver", "/s"}, LinuxErrorKind::Conflict},
        {{"morl", "/s"}, LinuxErrorKind::None},
    };
    for (const auto& c : cases) {
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, nullptr);
        EXPECT_EQ(line.error.kind, c.kind) << c.arguments.back() << ": " << line.error.message;
        // Holds both ways: a refusal must name its kind, and a line that is not refused must not
        // carry one.
        EXPECT_EQ(line.start == LinuxStart::Refuse, c.kind != LinuxErrorKind::None) << c.arguments.back();
    }
}

TEST(LinuxCommandLine, WindowsStyleLettersAndHackOptionsRunAsBefore) {
    const struct {
        std::vector<std::string> arguments;
        // What is left for the reading of the Windows-style letters. The sound options are taken
        // out, while the hack options such as -fps and --root stay in; letters keep the case and
        // dash they were typed with.
        std::vector<std::string> windows_arguments;
        HackMode hack;
    } cases[] = {
        {{"morl"}, {"morl"}, HackMode::Off},
        {{"morl", "/s"}, {"morl", "/s"}, HackMode::Off},
        {{"morl", "-S"}, {"morl", "-S"}, HackMode::Off},
        {{"morl", "/c:1234"}, {"morl", "/c:1234"}, HackMode::Off},
        {{"morl", "-c:1234"}, {"morl", "-c:1234"}, HackMode::Off},
        {{"morl", "/a"}, {"morl", "/a"}, HackMode::Off},
        {{"morl", "x"}, {"morl", "x"}, HackMode::Off},
        {{"morl", "-"}, {"morl", "-"}, HackMode::Off},
        {{"morl", "Settings"}, {"morl", "Settings"}, HackMode::Off},
        // The preview's window in any form the conversion takes.
        {{"morl", "/p", "+5"}, {"morl", "/p", "+5"}, HackMode::Off},
        {{"morl", "p", "$1F"}, {"morl", "p", "$1F"}, HackMode::Off},
        {{"morl", "--no-sound", "/s", "--sound"}, {"morl", "/s"}, HackMode::Off},
        {{"morl", "-fps", "--root"}, {"morl", "-fps", "--root"}, HackMode::Root},
        {{"morl", "-window"}, {"morl", "-window"}, HackMode::Window},
        {{"morl", "--window-id", "-0"}, {"morl", "--window-id", "-0"}, HackMode::WindowId},
    };
    for (const auto& c : cases) {
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, nullptr);
        // The first row has only the program's name, so there is no second argument to name it by.
        const std::string label = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        // This row leaves the loop before its other columns are compared. The message is checked
        // without the "morl: " in front, which is there only in what AnswerOnTerminal prints.
        if (c.hack == HackMode::WindowId) {
            // "-0" is taken as the window, and refused as one: never as an option.
            EXPECT_EQ(line.error.message + "\n", "'-0' is not a window id" + WantedId);
            continue;
        }
        EXPECT_EQ(line.start, LinuxStart::Run) << label << ": " << line.error.message;
        EXPECT_EQ(line.arguments, c.windows_arguments) << label;
        EXPECT_EQ(line.hack.mode, c.hack) << label;
    }
}

TEST(LinuxCommandLine, MusicOnlyInTheSaverItselfAndPreviewsAlwaysSilent) {
    // Two results that can differ: sound is the choice as made, empty when none was, and
    // plays_music is whether this mode plays at all. So "/c --sound" keeps true but plays nothing,
    // while a preview turns even --sound into false. A background without --sound also gets false,
    // not empty.
    const struct {
        std::vector<std::string> arguments;
        bool plays_music;
        std::optional<bool> sound;
    } cases[] = {
        {{"morl", "/s"}, true, std::nullopt},
        {{"morl", "/s", "--sound"}, true, true},
        {{"morl", "-root"}, true, std::nullopt},
        {{"morl", "-root", "--no-sound"}, true, false},
        {{"morl", "-window"}, true, std::nullopt},
        {{"morl"}, false, std::nullopt},
        {{"morl", "/c", "--sound"}, false, true},
        {{"morl", "/p", "1234", "--sound"}, false, false},
        {{"morl", "--window-id", "0x600005", "--sound"}, false, false},
        // The settings application's command line for the preview of "morl --root --sound".
        {{"morl", "--root", "--sound", "--window-id", "0x600005"}, false, false},
        {{"morl", "--root", "--window-id", "0x600005"}, false, false},
        // A background plays only when asked to.
        {{"morl", "--background"}, false, false},
        {{"morl", "--background", "--sound"}, true, true},
        {{"morl", "--no-sound", "--background", "x"}, false, false},
    };
    for (const auto& c : cases) {
        // Every row gets a window from XScreenSaver, yet -root still plays: that window does not
        // make a preview. A --window-id on the line does, even after --root and --sound.
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, "0x600005");
        std::string label;
        // The label takes the whole line, as several rows begin with the same argument.
        for (const std::string& argument : c.arguments) label += argument + " ";
        EXPECT_EQ(line.start, LinuxStart::Run) << label;
        EXPECT_EQ(line.plays_music, c.plays_music) << label;
        EXPECT_EQ(line.sound, c.sound) << label;
    }
}

TEST(LinuxCommandLine, OutputAndBackgroundAreTakenOutOfTheLine) {
    // The last --output counts: eDP-1 and then DP-3 gives DP-3. The argument after --output is
    // always its value, so in "--output /s" no mode is left and only "morl" remains. A background
    // adds the /s that was not typed, so it runs as the saver with the background flag set.
    const struct {
        std::vector<std::string> arguments;
        // Empty when no output was named.
        std::string output;
        bool background;
        std::vector<std::string> windows_arguments;
    } cases[] = {
        {{"morl", "/s", "--output", "HDMI-A-1"}, "HDMI-A-1", false, {"morl", "/s"}},
        {{"morl", "-output", "DP-2", "/s"}, "DP-2", false, {"morl", "/s"}},
        {{"morl", "--output=eDP-1", "/s", "--output", "DP-3"}, "DP-3", false, {"morl", "/s"}},
        {{"morl", "--output", "/s"}, "/s", false, {"morl"}},  // a name may look like anything
        {{"morl", "--background"}, "", true, {"morl", "/s"}},
        {{"morl", "-background", "--output", "DP-1"}, "DP-1", true, {"morl", "/s"}},
    };
    for (const auto& c : cases) {
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, nullptr);
        EXPECT_EQ(line.start, LinuxStart::Run) << line.error.message;
        EXPECT_EQ(line.output, c.output);
        EXPECT_EQ(line.background, c.background);
        EXPECT_EQ(line.arguments, c.windows_arguments);
    }
}

TEST(LinuxCommandLine, CommandsBesideTheModesTakeTheirMinutesAndPassTheSaversOptionsOn) {
    using std::chrono::milliseconds;
    // The idle time is the minutes times 60000: 0.05 gives 3000 ms, and the limits 0.02 and 1440
    // give 1200 and 86400000. When --watch is given twice the last counts, so 2.5 and then 3 gives
    // 180000.
    const struct {
        std::vector<std::string> arguments;
        LinuxStart start;
        // Kept as the text that was typed, so the phrase says "0.05 minutes" without a number
        // being rounded on the way.
        std::string minutes;
        milliseconds idle_time;
        // The options to hand on to the saver, whether they stood before or after the watch's own;
        // neither the program's name nor the watch option is among them.
        std::vector<std::string> saver_options;
        // The minutes as the program's lines say them (for a watch).
        std::string phrase;
    } cases[] = {
        {{"morl", "--watch", "5"}, LinuxStart::Watch, "5", milliseconds(300000), {}, "5 minutes"},
        {{"morl", "--watch=0.05"}, LinuxStart::Watch, "0.05", milliseconds(3000), {}, "0.05 minutes"},
        {{"morl", "--watch", "0.02"}, LinuxStart::Watch, "0.02", milliseconds(1200), {}, "0.02 minutes"},
        {{"morl", "--watch", "1440"}, LinuxStart::Watch, "1440", milliseconds(86400000), {}, "1440 minutes"},
        {{"morl", "--watch", "2.5", "--watch", "3"}, LinuxStart::Watch, "3", milliseconds(180000), {}, "3 minutes"},
        {{"morl", "--no-sound", "--watch", "1"}, LinuxStart::Watch, "1", milliseconds(60000), {"--no-sound"}, "1 minute"},
        {{"morl", "--watch", "1", "--sound", "--output", "DP-1"},
         LinuxStart::Watch,
         "1",
         milliseconds(60000),
         {"--sound", "--output", "DP-1"},
         "1 minute"},
        {{"morl", "--watch", "1.5"}, LinuxStart::Watch, "1.5", milliseconds(90000), {}, "1.5 minutes"},
        {{"morl", "--watch-at-login", "10"}, LinuxStart::WatchAtLogin, "10", milliseconds(600000), {}, "10 minutes"},
        {{"morl", "--watch-at-login=1"}, LinuxStart::WatchAtLogin, "1", milliseconds(60000), {}, "1 minute"},
        {{"morl", "--watch-at-login=0.5", "--no-sound"},
         LinuxStart::WatchAtLogin,
         "0.5",
         milliseconds(30000),
         {"--no-sound"},
         "0.5 minutes"},
        {{"morl", "--no-watch-at-login"}, LinuxStart::NoWatchAtLogin, "", milliseconds(0), {}, ""},
        {{"morl", "--add-to-xscreensaver"}, LinuxStart::AddToXScreenSaver, "", milliseconds(0), {}, ""},
    };
    for (const auto& c : cases) {
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, nullptr);
        const std::string label = c.arguments[1];
        EXPECT_EQ(line.start, c.start) << label << ": " << line.error.message;
        EXPECT_EQ(line.watch_minutes, c.minutes) << label;
        EXPECT_EQ(line.idle_time, c.idle_time) << label;
        EXPECT_EQ(SaverOptions(line), c.saver_options) << label;
        // The last two commands take no minutes, so they have no phrase to ask for. Only "1" is
        // said in the singular; 0.5 and 1.5 are "minutes".
        if (!c.phrase.empty()) {
            EXPECT_EQ(WatchMinutesPhrase(line), c.phrase) << label;
        }
        // Nothing to answer on the terminal: the program carries it out.
        std::ostringstream out;
        std::ostringstream err;
        // An empty answer is what tells these commands from help, which gives 0, and from a
        // refusal, which gives 1.
        EXPECT_EQ(AnswerOnTerminal(line, out, err), std::nullopt) << label;
    }
}

}  // namespace
}  // namespace morl
