// The Windows program: the system's command line, the named semaphore, the Win32 window
// system and preview mode behind the portable program block, and the runtime's report of an
// error that nothing handled.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/win32/win32_platform.h"
#include "system/windows_api.h"
// after windows.h
#include <shellapi.h>
#include "morl/win32/preview_mode.h"
#include "morl/program.h"
#include "morl/single_instance.h"
#include "rtl/errors.h"

namespace morl {
namespace {

// The program path and its arguments, split by the system's own rules.
std::vector<std::string> ProgramArguments() {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int k = 0; k < count; ++k) arguments.push_back(Narrow(split[k]));
    LocalFree(split);
    return arguments;
}

class Win32ProgramSystem : public ProgramSystem {
public:
    explicit Win32ProgramSystem(HINSTANCE instance) : instance_(instance) {}

    bool AnotherInstanceRuns() override {
        semaphore_ = std::make_unique<SaverSemaphore>();
        return semaphore_->AnotherInstanceRuns();
    }
    void CloseInstanceMarker() override { semaphore_->Close(); }
    Platform& WindowSystem() override {
        if (!platform_) platform_ = std::make_unique<Win32Platform>(instance_);
        return *platform_;
    }
    int RunPreviewMode(const std::string& argument2) override { return morl::RunPreviewMode(argument2, *semaphore_); }

private:
    HINSTANCE instance_;
    std::unique_ptr<SaverSemaphore> semaphore_;  // held for the life of the process
    std::unique_ptr<Win32Platform> platform_;
};

// What the runtime does with an error nothing handled: a task-modal box, then exit code 1.
int ReportUnhandledError(const std::exception& error) {
    const std::string kind = dynamic_cast<const EConvertError*>(&error) ? "EConvertError" : "Exception";
    const std::wstring text = Widen("Exception " + kind + " in module morl.scr.\n" + error.what() + ".");
    MessageBoxW(nullptr, text.c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
}

}  // namespace
}  // namespace morl

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    morl::Win32ProgramSystem system(instance);
    try {
        return morl::ProgramBlock(morl::ProgramArguments(), system);
    } catch (const std::exception& error) {
        return morl::ReportUnhandledError(error);
    }
}
