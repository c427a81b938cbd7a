// The program block: reads the command line, keeps to a single instance, and hands over to
// preview mode or to the windows.
#include <exception>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/win32/win32_platform.h"
#include "forms/win32/windows_api.h"
// after windows.h
#include <shellapi.h>
#include "morl/command_line.h"
#include "morl/preview_mode.h"
#include "morl/single_instance.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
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

int ProgramBlock(HINSTANCE instance) {
    const CommandLine line = ReadCommandLine(ProgramArguments());

    SaverSemaphore semaphore;
    if (semaphore.AnotherInstanceRuns()) {
        semaphore.Close();
        return 0;
    }

    Win32Platform platform(instance);
    TApplication application(platform);
    application.Initialize();

    switch (line.RunMode) {
        case rmPreview:
            return RunPreviewMode(line.Argument2, semaphore);
        case rmSaver:
            application.Title = "Lorvane";
            application.CreateForm(Form1);
            application.CreateForm(configscreen);
            break;
        default:
            application.CreateForm(configscreen);
            application.CreateForm(Form1);
            break;
    }
    application.Run();
    return 0;
}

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
    try {
        return morl::ProgramBlock(instance);
    } catch (const std::exception& error) {
        return morl::ReportUnhandledError(error);
    }
}
