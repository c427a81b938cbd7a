/*
 * Runs the program from its arguments to its exit code, leaving what depends on the system to
 * ProgramSystem. ProgramBlock tests for another instance, builds the application, then either
 * hands the whole run to preview mode or creates both forms and enters the message loop. The forms
 * are reached through the globals Form1 and configscreen, which ResetProgramState clears between
 * runs.
 */
#include "morl/program.h"

#include "morl/command_line.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"
#include "sound_setting/sound_setting.h"

namespace morl {

namespace {

// The dialog's Test command shows the saver window, whichever of the two came first.
void ConnectDialogToSaver() { configscreen->SaverWindow = Form1; }

}  // namespace

int ProgramBlock(const std::vector<std::string>& arguments, ProgramSystem& system) {
    const CommandLine line = ReadCommandLine(arguments);

    // Comes before WindowSystem(), so a second instance ends without bringing up a display.
    if (system.AnotherInstanceRuns()) {
        system.CloseInstanceMarker();
        return 0;
    }

    TApplication application(system.WindowSystem());
    application.Initialize();

    switch (line.RunMode) {
        // Returns without creating forms or calling Run.
        case rmPreview: return system.RunPreviewMode(line.Argument2);
        case rmSaver: StartSaverMode(application); break;
        // Every mode other than preview and saver opens the dialog.
        default: StartConfigurationMode(application); break;
    }
    // Must stay between form creation and Run, since an override may use both forms before they
    // show.
    system.FormsCreated();
    application.Run();
    return 0;
}

void StartSaverMode(TApplication& application) {
    application.Title = "Lorvane";
    application.CreateForm(Form1);
    application.CreateForm(configscreen);
    // Needs both forms, so it follows the second CreateForm.
    ConnectDialogToSaver();
}

void StartConfigurationMode(TApplication& application) {
    application.CreateForm(configscreen);
    application.CreateForm(Form1);
    ConnectDialogToSaver();
}

void ResetProgramState() {
    RandomState = RandomGenerator{};
    Plasma = PlasmaEngine{};
    SoundOn = false;
    // Without this, one run's sound override would carry into the next.
    SetSoundOverride(std::nullopt);
    Form1 = nullptr;
    configscreen = nullptr;
    ConfigBitmap.reset();
    Application = nullptr;
    Screen = nullptr;
}

}  // namespace morl
