#pragma once
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/platform.h"

namespace morl {

// What the program block needs of the system it runs on, beyond the window framework.
class ProgramSystem {
public:
    virtual ~ProgramSystem() = default;
    // Takes the system-wide single-instance marker; true when another instance already
    // holds it, and this one must end at once.
    virtual bool AnotherInstanceRuns() = 0;
    // Gives this instance's hold on the marker back.
    virtual void CloseInstanceMarker() = 0;
    // The windowing system, brought up once the single-instance test has passed.
    virtual Platform& WindowSystem() = 0;
    // Preview mode into the host window that argument 2 names; ends the run and returns the
    // process's exit code.
    virtual int RunPreviewMode(const std::string& argument2) = 0;
    // The saver and dialog forms exist and nothing has shown yet: the system's chance to
    // fit the saver window to it.
    virtual void FormsCreated() {}
};

// The program block: reads the command line (the program path first, as the system passes
// it), keeps to a single instance, initialises the application and hands over to preview
// mode or to the windows. Returns the process's exit code. Errors that nothing handles (an
// unconvertible preview handle) leave it as exceptions for the platform's report.
int ProgramBlock(const std::vector<std::string>& arguments, ProgramSystem& system);

// Saver mode: the title "Lorvane", then the saver window Form1, the main window, then the
// dialog configscreen, hidden.
void StartSaverMode(TApplication& application);

// Configuration mode: the dialog configscreen first, the main window, then Form1, hidden;
// the application keeps its default title.
void StartConfigurationMode(TApplication& application);

// Returns every program-wide object to its state at process start: the random generator's
// seed, the plasma, the sound setting, the two forms' references, the dialog's background
// and the application and screen objects. For a new run in the same process (tests,
// morl-render); no application may be alive when it is called.
void ResetProgramState();

}  // namespace morl
