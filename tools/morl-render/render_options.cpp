/*
 * Turns the argument list into a RenderOptions or a one-line complaint. ParseRenderOptions reads
 * the arguments once from left to right, with small parsers refusing malformed numbers, sizes and
 * monitors on the spot. Rules that join several options wait until the list is read, because the
 * options may come in either order. CheckSize runs before CheckMonitors, which takes the screen as
 * a valid rectangle at (0, 0).
 */
#include "render_options.h"

#include <algorithm>

#include "rtl/str_to_int.h"

namespace morl {

const char* const RenderUsage =
    "usage: morl-render --screen WxH [--monitor WxH+X+Y ...] [--ticks N] [--trace] [--plasma FILE.ppm]\n"
    "                   [--png FILE.png]\n"
    "       morl-render --preview WxH [--ticks N] [--plasma FILE.ppm]\n"
    "       morl-render --dialog FILE.png [--unfolded]\n";

namespace {

// Largest plasma bitmap whose wave-table reads all stay inside the table.
constexpr std::int32_t MaxBitmapWidth = 8539;
// Also sets the tallest screen: CheckSize compares a quarter of the screen height with it.
constexpr std::int32_t MaxBitmapHeight = 6404;
// Largest image the screen can be exported as.
constexpr std::int32_t MaxScreenSide = 32767;

// The digit test comes before the conversion, so a sign, a blank or a prefix is refused here
// whatever TryStrToInt would make of it.
bool ParseDecimal(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
    }
    return TryStrToInt(text, value);
}

// Splits at the first 'x', so "10x20x30" fails on "20x30" and "x768" on its empty width. Zero
// passes here and is left to CheckSize and CheckMonitors. The width may already be written when
// the height fails.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const auto cross = text.find('x');
    return cross != std::string::npos && ParseDecimal(text.substr(0, cross), width) &&
           ParseDecimal(text.substr(cross + 1), height);
}

// A monitor as X geometry gives it: WxH+X+Y, each offset with its sign (+ or -).
bool ParseMonitor(const std::string& text, TRect& rect) {
    // The first sign ends the size and the second ends the left offset. In "1280x1024-1280+0" they
    // stand at 9 and 14, so the left offset is the 4 characters from 10. A third sign ends up
    // inside the top offset, where ParseDecimal refuses it.
    const auto sign = text.find_first_of("+-");
    if (sign == std::string::npos) return false;
    const auto second = text.find_first_of("+-", sign + 1);
    if (second == std::string::npos) return false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    if (!ParseSize(text.substr(0, sign), width, height) || !ParseDecimal(text.substr(sign + 1, second - sign - 1), left) ||
        !ParseDecimal(text.substr(second + 1), top)) {
        return false;
    }
    // A minus makes the coordinate itself negative; it is not a distance from the right or bottom
    // edge. The example above becomes the rectangle (-1280, 0, 0, 1024).
    if (text[sign] == '-') left = -left;
    if (text[second] == '-') top = -top;
    // Bounding all four numbers first keeps the sums below from overflowing: the largest right
    // edge is 32767 + 32767 = 65534.
    if (width > MaxScreenSide || height > MaxScreenSide || left < -MaxScreenSide || left > MaxScreenSide ||
        top < -MaxScreenSide || top > MaxScreenSide) {
        return false;
    }
    rect = TRect{left, top, left + width, top + height};
    return true;
}

// Writes a rectangle back in the form ParseMonitor reads, with a sign even for zero: (1920, 0,
// 3200, 1024) gives "1280x1024+1920+0".
std::string Geometry(const TRect& rect) {
    const auto offset = [](std::int32_t value) { return (value < 0 ? "-" : "+") + std::to_string(value < 0 ? -value : value); };
    return std::to_string(rect.Right - rect.Left) + "x" + std::to_string(rect.Bottom - rect.Top) + offset(rect.Left) +
           offset(rect.Top);
}

// Right and Bottom lie just outside the rectangle, so monitors that only touch do not overlap: one
// starting at 1920 fits beside a screen 1920 wide.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Monitors are at least 1x1, lie beside each other and the primary without overlapping, and
// the whole virtual screen fits in one image.
std::string CheckMonitors(const RenderOptions& options) {
    const TRect primary{0, 0, options.width, options.height};
    TRect whole = primary;
    for (std::size_t k = 0; k < options.monitors.size(); ++k) {
        const TRect& monitor = options.monitors[k];
        const std::string name = "monitor " + Geometry(monitor);
        if (monitor.Right - monitor.Left < 1 || monitor.Bottom - monitor.Top < 1) return name + " is smaller than 1x1";
        if (Overlap(monitor, primary)) return name + " overlaps the screen";
        // Looking only at earlier monitors compares each pair once, and the complaint starts with
        // the later one.
        for (std::size_t other = 0; other < k; ++other) {
            if (Overlap(monitor, options.monitors[other])) {
                return name + " overlaps monitor " + Geometry(options.monitors[other]);
            }
        }
        // Grows the smallest rectangle around all the monitors. Gaps between them are not refused,
        // but they count towards the span.
        whole = TRect{std::min(whole.Left, monitor.Left), std::min(whole.Top, monitor.Top),
                      std::max(whole.Right, monitor.Right), std::max(whole.Bottom, monitor.Bottom)};
    }
    // Monitors that are each small enough can still spread too far: 1024x768+32000+0 reaches
    // 33024, past 32767.
    if (whole.Right - whole.Left > MaxScreenSide || whole.Bottom - whole.Top > MaxScreenSide) {
        return "the monitors span more than " + std::to_string(MaxScreenSide) + "x" + std::to_string(MaxScreenSide);
    }
    return {};
}

std::string CheckSize(const RenderOptions& options) {
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (options.mode == RenderOptions::Mode::WholeScreen) {
        if (options.width < 4 || options.height < 4) return "screen " + size + " is smaller than 4x4";
        // The bitmap limits apply to a quarter of the screen. A height of 25619 gives 6404 and
        // passes, while 25620 gives 6405 and fails, hence the 4 * 6404 + 3 in the message. For the
        // width MaxScreenSide decides, as 32767 / 4 is only 8191.
        if (options.width > MaxScreenSide || options.height / 4 > MaxBitmapHeight ||
            options.width / 4 > MaxBitmapWidth) {
            return "screen " + size + " is larger than " + std::to_string(MaxScreenSide) + "x" +
                   std::to_string(4 * MaxBitmapHeight + 3);
        }
    } else {
        // A preview is drawn at its full size, so the bitmap limits apply without the division by
        // 4.
        if (options.width < 1 || options.height < 1) return "preview " + size + " is smaller than 1x1";
        if (options.width > MaxBitmapWidth || options.height > MaxBitmapHeight) {
            return "preview " + size + " is larger than " + std::to_string(MaxBitmapWidth) + "x" +
                   std::to_string(MaxBitmapHeight);
        }
    }
    return {};
}

}  // namespace

// The first problem found ends the parse. A repeated --ticks, --plasma or --png keeps the last
// value, --monitor adds to the list, and a second mode option is refused.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    bool have_mode = false;
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takes_value = arg == "--screen" || arg == "--preview" || arg == "--dialog" ||
                                 arg == "--ticks" || arg == "--plasma" || arg == "--png" || arg == "--monitor";
        // Every branch below that reads a value with ++i relies on this check to stay inside args.
        if (takes_value && i + 1 >= args.size()) return fail(arg + " needs a value");
        const bool takes_file = arg == "--dialog" || arg == "--plasma" || arg == "--png";
        // An empty name must not get through, because an empty plasma_file or png_file later means
        // that no file was asked for.
        if (takes_file && args[i + 1].empty()) return fail(arg + " needs a file name");
        if (arg == "--screen" || arg == "--preview") {
            if (have_mode) return fail("give one of --screen, --preview or --dialog, once");
            have_mode = true;
            options.mode = arg == "--screen" ? RenderOptions::Mode::WholeScreen : RenderOptions::Mode::Preview;
            // After ++i, args[i] is the value while arg still refers to the option, so the message
            // can quote both.
            if (!ParseSize(args[++i], options.width, options.height)) {
                return fail(arg + " wants a size such as 1024x768, not '" + args[i] + "'");
            }
        } else if (arg == "--dialog") {
            if (have_mode) return fail("give one of --screen, --preview or --dialog, once");
            have_mode = true;
            options.mode = RenderOptions::Mode::Dialog;
            // The dialog's picture shares png_file with --png, so "--dialog -" also counts as a
            // use of standard output below.
            options.png_file = args[++i];
        } else if (arg == "--monitor") {
            TRect monitor;
            if (!ParseMonitor(args[++i], monitor)) {
                return fail("--monitor wants a monitor such as 1280x1024+1920+0, not '" + args[i] + "'");
            }
            options.monitors.push_back(monitor);
        } else if (arg == "--unfolded") {
            options.unfolded = true;
        } else if (arg == "--ticks") {
            if (!ParseDecimal(args[++i], options.ticks)) {
                return fail("--ticks wants a whole number of 0 or more, not '" + args[i] + "'");
            }
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--plasma") {
            options.plasma_file = args[++i];
        } else if (arg == "--png") {
            options.png_file = args[++i];
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }

    // options.mode starts as WholeScreen, so only have_mode can tell that no mode was given.
    if (!have_mode) return fail("give --screen WxH, --preview WxH or --dialog FILE.png");
    // Standard output carries one thing at a time: the trace or one image.
    const int on_standard_output = (options.trace ? 1 : 0) + (options.plasma_file == "-" ? 1 : 0) +
                                   (options.png_file == "-" ? 1 : 0);
    if (on_standard_output > 1) return fail("only one of --trace, --plasma - and --png - can use standard output");
    if (options.mode == RenderOptions::Mode::Dialog) {
        // Counting the arguments catches what the fields cannot show: "--ticks 1" equals the
        // default, and png_file is already filled by --dialog itself.
        const bool extra = options.trace || !options.plasma_file.empty() || options.ticks != 1 ||
                           !options.monitors.empty() ||
                           std::count(args.begin(), args.end(), "--png") > 0 ||
                           std::count(args.begin(), args.end(), "--ticks") > 0;
        if (extra) return fail("--dialog takes only --unfolded");
        // Returns before the size checks, since a dialog has no size option and its width and
        // height are still 0.
        return ParsedOptions{options, {}};
    }
    if (options.unfolded) return fail("--unfolded goes with --dialog only");
    if (options.mode == RenderOptions::Mode::Preview && (options.trace || !options.png_file.empty())) {
        return fail("--trace and --png go with --screen only");
    }
    if (options.mode == RenderOptions::Mode::Preview && !options.monitors.empty()) {
        return fail("--monitor goes with --screen only");
    }
    // A preview passes both checks too; with no monitors, CheckMonitors only measures the
    // preview's own size.
    if (std::string problem = CheckSize(options); !problem.empty()) return fail(problem);
    if (std::string problem = CheckMonitors(options); !problem.empty()) return fail(problem);
    return ParsedOptions{options, {}};
}

}  // namespace morl
