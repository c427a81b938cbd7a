// The Linux program: the Windows-style command line through the portable program block on
// the X11 window system, the X11 screen-saver hack modes beside it, a lock file as the
// single-instance marker, and the runtime's report of an error that nothing handled.
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/x11/x11_platform.h"
#include "morl/hack_command_line.h"
#include "morl/hack_modes_x11.h"
#include "morl/preview_x11.h"
#include "morl/program.h"
#include "morl/single_instance.h"
#include "rtl/errors.h"
#include "rtl/str_to_int.h"

namespace morl {
namespace {

class LinuxProgramSystem : public ProgramSystem {
public:
    bool AnotherInstanceRuns() override {
        semaphore_ = std::make_unique<SaverSemaphore>();
        return semaphore_->AnotherInstanceRuns();
    }
    void CloseInstanceMarker() override { semaphore_->Close(); }
    Platform& WindowSystem() override { return Display(); }
    // The preview's window id in the runtime's conversion: decimal, "$" or "0x" hexadecimal.
    int RunPreviewMode(const std::string& argument2) override {
        const std::int32_t PreviewWnd = StrToInt(argument2);
        const int code = RunX11Preview(Display(), static_cast<std::uint32_t>(PreviewWnd), PreviewResize::KeepSize);
        semaphore_->Close();
        return code;
    }

    X11Platform& Display() {
        if (!platform_) {
            platform_ = std::make_unique<X11Platform>();
            platform_->EndOnSignals();
        }
        return *platform_;
    }
    bool DisplayOpen() const { return platform_ != nullptr; }

private:
    std::unique_ptr<SaverSemaphore> semaphore_;  // held for the life of the process
    std::unique_ptr<X11Platform> platform_;
};

// What the runtime does with an error nothing handled: the report on standard error and,
// when there is a display, in a box titled "Application Error"; then exit code 1.
int ReportUnhandledError(const std::exception& error, bool display_open) {
    const std::string kind = dynamic_cast<const EConvertError*>(&error) ? "EConvertError" : "Exception";
    const std::string text = "Exception " + kind + " in module morl.\n" + error.what() + ".";
    std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    if (display_open) {
        fl_message_title("Application Error");
        fl_alert("%s", text.c_str());
    }
    return 1;
}

}  // namespace
}  // namespace morl

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const morl::HackCommand hack = morl::ReadHackCommand(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (!hack.error.empty()) {
        std::fprintf(stderr, "morl: %s\n", hack.error.c_str());
        return 1;
    }
    morl::LinuxProgramSystem system;
    try {
        // Hack modes keep no single instance: a daemon runs one per monitor, and each must draw.
        if (hack.mode != morl::HackMode::Off) return morl::RunHackMode(hack, system.Display());
        return morl::ProgramBlock(arguments, system);
    } catch (const std::exception& error) {
        return morl::ReportUnhandledError(error, system.DisplayOpen());
    }
}
