#include "render_options.h"

#include <algorithm>

#include "rtl/str_to_int.h"

namespace morl {

const char* const RenderUsage =
    "usage: morl-render --screen WxH [--ticks N] [--trace] [--plasma FILE.ppm] [--png FILE.png]\n"
    "       morl-render --preview WxH [--ticks N] [--plasma FILE.ppm]\n"
    "       morl-render --dialog FILE.png [--unfolded]\n";

namespace {

// Largest plasma bitmap whose wave-table reads all stay inside the table.
constexpr std::int32_t MaxBitmapWidth = 8539;
constexpr std::int32_t MaxBitmapHeight = 6404;
// Largest image the screen can be exported as.
constexpr std::int32_t MaxScreenSide = 32767;

bool ParseDecimal(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
    }
    return TryStrToInt(text, value);
}

bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const auto cross = text.find('x');
    return cross != std::string::npos && ParseDecimal(text.substr(0, cross), width) &&
           ParseDecimal(text.substr(cross + 1), height);
}

std::string CheckSize(const RenderOptions& options) {
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (options.mode == RenderOptions::Mode::Screen) {
        if (options.width < 4 || options.height < 4) return "screen " + size + " is smaller than 4x4";
        if (options.width > MaxScreenSide || options.height / 4 > MaxBitmapHeight ||
            options.width / 4 > MaxBitmapWidth) {
            return "screen " + size + " is larger than " + std::to_string(MaxScreenSide) + "x" +
                   std::to_string(4 * MaxBitmapHeight + 3);
        }
    } else {
        if (options.width < 1 || options.height < 1) return "preview " + size + " is smaller than 1x1";
        if (options.width > MaxBitmapWidth || options.height > MaxBitmapHeight) {
            return "preview " + size + " is larger than " + std::to_string(MaxBitmapWidth) + "x" +
                   std::to_string(MaxBitmapHeight);
        }
    }
    return {};
}

}  // namespace

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    bool have_mode = false;
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takes_value = arg == "--screen" || arg == "--preview" || arg == "--dialog" ||
                                 arg == "--ticks" || arg == "--plasma" || arg == "--png";
        if (takes_value && i + 1 >= args.size()) return fail(arg + " needs a value");
        const bool takes_file = arg == "--dialog" || arg == "--plasma" || arg == "--png";
        if (takes_file && args[i + 1].empty()) return fail(arg + " needs a file name");
        if (arg == "--screen" || arg == "--preview") {
            if (have_mode) return fail("give one of --screen, --preview or --dialog, once");
            have_mode = true;
            options.mode = arg == "--screen" ? RenderOptions::Mode::Screen : RenderOptions::Mode::Preview;
            if (!ParseSize(args[++i], options.width, options.height)) {
                return fail(arg + " wants a size such as 1024x768, not '" + args[i] + "'");
            }
        } else if (arg == "--dialog") {
            if (have_mode) return fail("give one of --screen, --preview or --dialog, once");
            have_mode = true;
            options.mode = RenderOptions::Mode::Dialog;
            options.png_file = args[++i];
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

    if (!have_mode) return fail("give --screen WxH, --preview WxH or --dialog FILE.png");
    // Standard output carries one thing at a time: the trace or one image.
    const int on_standard_output = (options.trace ? 1 : 0) + (options.plasma_file == "-" ? 1 : 0) +
                                   (options.png_file == "-" ? 1 : 0);
    if (on_standard_output > 1) return fail("only one of --trace, --plasma - and --png - can use standard output");
    if (options.mode == RenderOptions::Mode::Dialog) {
        const bool extra = options.trace || !options.plasma_file.empty() || options.ticks != 1 ||
                           std::count(args.begin(), args.end(), "--png") > 0 ||
                           std::count(args.begin(), args.end(), "--ticks") > 0;
        if (extra) return fail("--dialog takes only --unfolded");
        return ParsedOptions{options, {}};
    }
    if (options.unfolded) return fail("--unfolded goes with --dialog only");
    if (options.mode == RenderOptions::Mode::Preview && (options.trace || !options.png_file.empty())) {
        return fail("--trace and --png go with --screen only");
    }
    if (std::string problem = CheckSize(options); !problem.empty()) return fail(problem);
    return ParsedOptions{options, {}};
}

}  // namespace morl
