/*
 * Runs morl-render inside the test process and checks its exit code, its two output streams and
 * the files it writes. Each call goes through Render, which resets the program's global state
 * first, so equal arguments must give equal bytes and runs can be compared with each other. The
 * pictures are checked against a plasma computed separately with the reference renderer, against
 * the trace of drawing calls, or against a run with other options.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morl/program.h"
#include "plasma/plasma_engine.h"
#include "plasma/reference_plasma.h"
#include "render_run.h"
#include "rtl/random.h"
#include "scoped_env.h"
#include "sound_setting/sound_setting.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

struct RenderRun {
    int exit_code;
    std::string out;
    std::string err;
};

// Each run starts as a new process would: generator at its start seed, a fresh plasma.
RenderRun Render(const std::vector<std::string>& args) {
    // RunMorlRender works on globals such as the random generator, so without this a run would
    // depend on the ones before it.
    ResetProgramState();
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunMorlRender(args, out, err);
    return RenderRun{code, out.str(), err.str()};
}

// Reads until end of file. On a pipe that means waiting until a writer has opened it and closed it
// again.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class MorlRender : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morl-render-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "temp");
        // Mode 0700 whatever the umask, because a runtime folder that others may enter is not
        // used.
        fs::permissions(dir / "temp", fs::perms::owner_all, fs::perm_options::replace);
        // The saver writes its music file and reads its setting: keep both to this test.
        temp_env.emplace("XDG_RUNTIME_DIR", (dir / "temp").string());
        // The folder is not created here, so a run finds no setting file unless the test writes
        // one.
        config_env.emplace("XDG_CONFIG_HOME", (dir / "config").string());
    }
    void TearDown() override {
        temp_env.reset();
        config_env.reset();
        fs::remove_all(dir);
        // Leaves the globals at their start values for the tests that follow in the same process.
        ResetProgramState();
    }
    fs::path dir;
    std::optional<testing::ScopedEnv> temp_env;
    std::optional<testing::ScopedEnv> config_env;
};

// A run that morl-render refuses: exit code 2, nothing on standard output, one line of complaint.
RenderRun ExpectRefused(const std::vector<std::string>& args) {
    const RenderRun run = Render(args);
    // The arguments in one string, so that a failure tells which case of a table it was.
    std::string joined;
    for (const auto& arg : args) joined += arg + " ";
    EXPECT_EQ(run.exit_code, 2) << joined;
    EXPECT_TRUE(run.out.empty()) << joined;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << joined << ": " << run.err;
    return run;
}

// Covers missing and malformed sizes, sizes out of range, modes that exclude each other, options
// that a mode does not take, empty file names, and two outputs that would both go to standard
// output.
TEST_F(MorlRender, BadArgumentsGiveOneLineAndExitCode2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--screen"},
        {"--screen", "640"},
        {"--screen", "640x"},
        {"--screen", "-640x480"},
        {"--screen", "3x480"},
        {"--screen", "640x3"},
        {"--preview", "0x10"},
        {"--screen", "40000x480"},
        {"--screen", "640x480", "--ticks", "-1"},
        {"--screen", "640x480", "--ticks", "many"},
        {"--screen", "640x480", "--preview", "10x10"},
        {"--preview", "10x10", "--trace"},
        {"--preview", "10x10", "--png", "x.png"},
        {"--screen", "640x480", "--colour"},
        {"--screen", "640x480", "--png", ""},
        {"--screen", "640x480", "--plasma", ""},
        {"--dialog", ""},
        {"--screen", "640x480", "--trace", "--png", "-"},
        {"--screen", "640x480", "--plasma", "-", "--png", "-"},
    };
    for (const auto& args : cases) {
        const RenderRun run = ExpectRefused(args);
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(run.err.rfind("morl-render: ", 0), 0u) << run.err;
    }
}

// The screen's plasma has a quarter of its width and height, rounded down, so 4x4 gives a single
// pixel and 3 in either direction would give none. The preview's plasma is drawn at full size, so
// there 1x1 will do.
TEST_F(MorlRender, SmallestSizesAreAccepted) {
    EXPECT_EQ(Render({"--screen", "4x4", "--ticks", "2"}).exit_code, 0);
    EXPECT_EQ(Render({"--preview", "1x1", "--ticks", "2"}).exit_code, 0);
}

TEST_F(MorlRender, TraceGivesTheTickHeaderAndEveryDrawingCallInOrder) {
    const RenderRun run = Render({"--screen", "640x480", "--ticks", "2", "--trace"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Each tick gives 23 lines: the header, 16 draws of the 160x120 plasma in 4 columns and 4
    // rows, 2 ellipses and 4 characters.
    ASSERT_EQ(lines.size(), 2u * 23);
    EXPECT_EQ(lines[0], "tick 0 phases 64 182 167 288 level 128 ring 8");
    EXPECT_EQ(lines[1], "draw 0 0");
    EXPECT_EQ(lines[16], "draw 480 360");
    // The last of the 16 tiles, at 3 * 160 and 3 * 120.
    EXPECT_EQ(lines[17], "ellipse 108 28 532 452 pen 255,240,208");
    // Both ellipses are centred on the screen: (108 + 532) / 2 is 320 and (28 + 452) / 2 is 240.
    EXPECT_EQ(lines[18], "ellipse 66 -14 574 494 pen 0,0,0");
    EXPECT_EQ(lines[19], "text 188 151 size 53 color 0,0,0 \"5\"");
    EXPECT_EQ(lines[22], "text 420 236 size 55 color 255,240,208 \"A\"");
    EXPECT_EQ(lines[23], "tick 1 phases 65 179 0 284 level 129 ring 10");
    EXPECT_EQ(lines[40], "ellipse 135 55 505 425 pen 255,240,208");

    EXPECT_EQ(Render({"--screen", "640x480", "--ticks", "2", "--trace"}).out, run.out);  // deterministic
}

// The PPM must hold exactly the frame the straightforward plasma gives after the same draws.
TEST_F(MorlRender, PlasmaFilesMatchTheStraightforwardFrame) {
    // The expected plasma sizes are written out: 1366 / 4 rounds down to 341, and 7x5 shrinks to
    // 1x1. A preview keeps the size it was given.
    const struct {
        std::vector<std::string> mode;
        std::int32_t width, height, ticks;
        bool screen;
    } cases[] = {
        {{"--screen", "1024x768"}, 256, 192, 3, true},
        {{"--screen", "1366x768"}, 341, 192, 2, true},
        {{"--screen", "7x5"}, 1, 1, 4, true},
        {{"--preview", "153x113"}, 153, 113, 5, false},
        {{"--preview", "9x1"}, 9, 1, 3, false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "plasma.ppm";
        auto args = c.mode;
        args.insert(args.end(), {"--ticks", std::to_string(c.ticks), "--plasma", file.string()});
        const RenderRun run = Render(args);
        ASSERT_EQ(run.exit_code, 0) << run.err;

        // From here the test replays the program's run by hand from the same seed. Frames agree
        // only if every number is drawn from the generator in the same order, so these steps must
        // follow the program's own.
        RandomState.RandSeed = 0;
        PlasmaEngine engine;
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        engine.StartPlasma(bitmap);
        engine.FillPalette();
        engine.FillWaveTable(c.screen ? 32 : 64);
        engine.Level = 128;
        engine.LevelStep = 1;
        // Takes the height from the text after the x, so "1024x768" gives 768. A preview has no
        // use for it.
        const std::int32_t screen_height = c.screen ? std::stoi(c.mode[1].substr(c.mode[1].find('x') + 1)) : 0;
        // Called only to move the generator on; the result is dropped. For a height of 768 it
        // draws from a range of 256.
        if (c.screen) Random(screen_height / 3);
        for (std::int32_t tick = 0; tick < c.ticks; ++tick) {
            testing::ReferenceRenderPlasmaFrame(engine, bitmap);
            if (c.screen) {
                // The screen draws 16 numbers per tick between painting the plasma and advancing
                // it. The preview draws none, so leaving these out would throw off only the screen
                // cases.
                for (int glyph_draw = 0; glyph_draw < 16; ++glyph_draw) Random(2);
            }
            // Advancing changes the phases but not the bitmap, so after the loop the bitmap still
            // holds the frame of the last tick, the one the file should contain.
            engine.AdvancePhases();
        }
        std::string expected = "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        for (std::int32_t row = 0; row < c.height; ++row) {
            for (std::int32_t column = 0; column < c.width; ++column) {
                const std::uint8_t* p = bitmap.ScanLine(row) + 3 * column;
                // The bitmap stores blue, green, red and a PPM wants red, green, blue, so the
                // three bytes are taken in reverse.
                expected += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            }
        }
        EXPECT_EQ(ReadFile(file), expected) << c.mode[0] << " " << c.mode[1];
    }
}

TEST_F(MorlRender, PngHoldsTheWholeScreen) {
    const fs::path file = dir / "screen.png";
    const RenderRun run = Render({"--screen", "320x200", "--png", file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string png = ReadFile(file);
    // A PNG starts with 8 signature bytes, then the length and the name of its first chunk, 4
    // bytes each. The width therefore starts at byte 16 and the height at byte 20, and 24 bytes
    // are needed to read both.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers have their high byte first. Going through uint8_t keeps bytes above 127 from
    // turning negative: 320 is stored as 0, 0, 1, 64 and comes out as 256 + 64.
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 200u);
}

// Two ways to fail, a folder that does not exist and a directory in the file's place. Both must
// end in exit code 2 without a partial or temporary file.
TEST_F(MorlRender, AFileThatCannotBeWrittenLeavesNothingBehind) {
    const fs::path missing = dir / "no-such-folder" / "plasma.ppm";
    RenderRun run = Render({"--screen", "64x64", "--plasma", missing.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find(missing.string()), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

    const fs::path occupied = dir / "folder.png";  // a directory where the file should go
    fs::create_directories(occupied);
    run = Render({"--screen", "64x64", "--png", occupied.string()});
    EXPECT_EQ(run.exit_code, 2);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path());
    // The fixture made this one itself. What is left must be the occupied directory alone, which
    // also shows that the missing folder was not created along the way.
    std::erase(left, dir / "temp");
    EXPECT_EQ(left, std::vector<fs::path>{occupied});
    EXPECT_TRUE(fs::is_empty(occupied));
}

TEST_F(MorlRender, TheScreenRunsWithSoundOffWhateverTheSettingSays) {
    fs::create_directories(dir / "config" / "morl");
    std::ofstream(dir / "config" / "morl" / "control.ini") << "[morl]\nsound=on\n";
    ASSERT_EQ(Render({"--screen", "64x48", "--ticks", "3"}).exit_code, 0);
    // The program ran in this process and Render resets only before a run, so the global still
    // shows what the run left in it.
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(ReadFile(dir / "config" / "morl" / "control.ini"), "[morl]\nsound=on\n");
}

// Only a regular file (or a name not yet taken) is replaced whole; whatever else the path
// names is written through and stays what it was.
TEST_F(MorlRender, PathsThatAreNotRegularFilesAreWrittenThroughNotReplaced) {
    // The reference picture for all the cases below. A failed run gives an empty string, which the
    // assertion after it turns into a stop.
    const std::string png = Render({"--screen", "64x48", "--png", (dir / "reference.png").string()}).exit_code == 0
                                ? ReadFile(dir / "reference.png")
                                : std::string();
    ASSERT_FALSE(png.empty());

    // A symbolic link: its target gets the picture, the link stays a link.
    const fs::path target = dir / "target.png";
    std::ofstream(target) << "old";
    fs::create_symlink(target, dir / "link.png");
    EXPECT_EQ(Render({"--screen", "64x48", "--png", (dir / "link.png").string()}).exit_code, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(ReadFile(target), png);

    // A pipe: a reader gets the picture, the pipe stays a pipe.
    const fs::path pipe = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe waits for the other end, so the reader needs a thread of its own; reading
    // after the run would leave both sides stuck. The string is looked at only after the join.
    std::thread reader([&] { received = ReadFile(pipe); });
    EXPECT_EQ(Render({"--screen", "64x48", "--png", pipe.string()}).exit_code, 0);
    reader.join();
    EXPECT_EQ(received, png);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    // A device stays a device.
    EXPECT_EQ(Render({"--screen", "64x48", "--png", "/dev/null"}).exit_code, 0);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);

    // "-" is standard output.
    const RenderRun to_output = Render({"--screen", "64x48", "--png", "-"});
    EXPECT_EQ(to_output.exit_code, 0);
    EXPECT_EQ(to_output.out, png);
    // A program that took the dash for a file name would have left such a file in the current
    // folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
}

TEST_F(MorlRender, MonitorsMustBeGeometriesBesideTheScreen) {
    // The screen covers columns 0 to 639, so a monitor at 639 shares one column with it. At 32600
    // a width of 320 ends at 32920, more than the 32767 pixels a cairo image can be wide.
    const std::vector<std::vector<std::string>> cases = {
        {"--screen", "640x480", "--monitor"},
        {"--screen", "640x480", "--monitor", "320x240"},
        {"--screen", "640x480", "--monitor", "320x240+640"},
        {"--screen", "640x480", "--monitor", "320x240+-640+0"},
        {"--screen", "640x480", "--monitor", "0x240+640+0"},
        {"--screen", "640x480", "--monitor", "320x240+639+0"},                                // overlaps the screen
        {"--screen", "640x480", "--monitor", "320x240-320-240", "--monitor", "10x10-5-5"},  // overlap each other
        {"--screen", "640x480", "--monitor", "320x240+32600+0"},                            // wider than an image
        {"--preview", "10x10", "--monitor", "10x10+10+0"},
        {"--dialog", "x.png", "--monitor", "10x10+1024+0"},
        {"--monitor", "10x10+640+0"},
    };
    for (const auto& args : cases) ExpectRefused(args);
    // Touching edges are no overlap; offsets may be negative.
    EXPECT_EQ(Render({"--screen", "640x480", "--monitor", "320x240+640+0", "--monitor", "320x240-320-240"}).exit_code, 0);
}

// getline drops the line ends, and a final line end does not add an empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Monitors are numbered from 1 in the order given, and each is tiled from its own top left corner,
// which may have negative coordinates.
TEST_F(MorlRender, TraceGivesTheCoversDrawsAfterTheScreensInVirtualScreenCoordinates) {
    const std::vector<std::string> screen = {"--screen", "640x480", "--ticks", "2", "--trace"};
    std::vector<std::string> args = screen;
    args.insert(args.end(), {"--monitor", "320x240+640+0", "--monitor", "200x100-200-100"});
    const RenderRun run = Render(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto lines = Lines(run.out);
    // A tile is 160x120, so the 320x240 monitor takes 2 by 2 tiles. The 200x100 one takes 2 by 1,
    // the second of them cut off at its edge.
    ASSERT_EQ(lines.size(), 2u * (23 + 4 + 2));
    const std::vector<std::string> covers(lines.begin() + 23, lines.begin() + 29);
    EXPECT_EQ(covers, (std::vector<std::string>{"monitor 1 draw 640 0", "monitor 1 draw 800 0", "monitor 1 draw 640 120",
                                                "monitor 1 draw 800 120", "monitor 2 draw -200 -100",
                                                "monitor 2 draw -40 -100"}));
    EXPECT_EQ(lines[29].rfind("tick 1 ", 0), 0u);

    // Without the cover lines, the trace is the screen's alone.
    std::vector<std::string> screen_lines;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(screen_lines),
                 [](const std::string& line) { return line.rfind("monitor ", 0) != 0; });
    // Equal traces over both ticks show that the covers neither draw random numbers nor otherwise
    // disturb the screen's animation.
    EXPECT_EQ(screen_lines, Lines(Render(screen).out));
}

// Renders the same three ticks without and with monitors, then checks the larger picture against
// the smaller one and against the plasma file.
TEST_F(MorlRender, PngHoldsTheWholeVirtualScreenWithTheCoversTiles) {
    const fs::path alone_png = dir / "alone.png";
    const fs::path png = dir / "virtual.png";
    const fs::path ppm = dir / "plasma.ppm";
    ASSERT_EQ(Render({"--screen", "640x480", "--ticks", "3", "--png", alone_png.string()}).exit_code, 0);
    const RenderRun run = Render({"--screen", "640x480", "--ticks", "3", "--monitor", "300x250+640+0", "--monitor",
                                  "200x100-200-100", "--png", png.string(), "--plasma", ppm.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    cairo_surface_t* alone = cairo_image_surface_create_from_png(alone_png.c_str());
    cairo_surface_t* whole = cairo_image_surface_create_from_png(png.c_str());
    // From (-200, -100) to (940, 480).
    ASSERT_EQ(cairo_image_surface_get_width(whole), 1140);
    ASSERT_EQ(cairo_image_surface_get_height(whole), 580);
    // Cairo pads its rows, so they are found by the stride and not by the width. A pixel is one
    // 32-bit number with red, green and blue in the lower 24 bits; the mask drops the top byte.
    const auto pixel = [](cairo_surface_t* surface, int x, int y) {
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };
    const std::string plasma = ReadFile(ppm);
    const std::size_t header = std::string("P6\n160 120\n255\n").size();
    // The plasma for a 640x480 screen is 160x120 with 3 bytes per pixel. An exact size rules out a
    // different header, which would shift every offset below.
    ASSERT_EQ(plasma.size(), header + 160 * 120 * 3);
    const auto plasma_pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(plasma.data() + header + 3 * (y * 160 + x));
        // Packed in the same order as the values from pixel, so the two can be compared directly.
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    };

    // The screen exactly as without monitors.
    bool same = true;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) same = same && pixel(whole, x + 200, y + 100) == pixel(alone, x, y);
    }
    EXPECT_TRUE(same);
    // Each cover tiled from its own corner, to its last row and column.
    const struct {
        // The sizes are not multiples of a tile, so the last tiles are cut at the right and bottom
        // edges.
        int left, top, width, height;
    } monitors[] = {{640, 0, 300, 250}, {-200, -100, 200, 100}};
    for (const auto& m : monitors) {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{m.width - 1, 0}, std::pair{0, m.height - 1},
                                   std::pair{m.width - 1, m.height - 1}, std::pair{m.width / 2, m.height / 2}}) {
            // The four corners and the middle are sampled. The remainder gives the place within a
            // tile: on the first monitor column 299 is 139 and row 249 is 9.
            EXPECT_EQ(pixel(whole, m.left + x + 200, m.top + y + 100), plasma_pixel(x % 160, y % 120))
                << m.left << "," << m.top << " at " << x << "," << y;
        }
    }
    // Black where no monitor is.
    EXPECT_EQ(pixel(whole, 1139, 579), 0u);
    EXPECT_EQ(pixel(whole, 0, 579), 0u);
    cairo_surface_destroy(alone);
    cairo_surface_destroy(whole);
}

}  // namespace
}  // namespace morl
