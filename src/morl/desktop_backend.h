#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/platform.h"
#include "forms/desktop/queued_platform.h"
#include "morl/hack_command_line.h"

namespace morl {

// A desktop backend brought up for this run: its window system, and the modes of the Linux
// program that draw into windows of other programs, which not every desktop has.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;
    virtual Platform& WindowSystem() = 0;
    // The Windows-style preview into the window with this id; returns the exit code.
    virtual int RunPreview(std::uint32_t window) = 0;
    // An X11 screen-saver hack mode (-root, --window-id, -window); returns the exit code.
    virtual int RunHackMode(const HackCommand& command) = 0;
    // Whether the window system ended the run because it could not go on (it said why).
    virtual bool EndedWithError() const = 0;
    // Ends the run as SIGTERM would; may be called from any thread.
    virtual void EndFromAnyThread() = 0;
    // Whether the hack mode draws into a settings program's preview box (a window inside an
    // ordinary, managed window) rather than a daemon's full-screen window.
    virtual bool DrawsIntoAPreviewBox(const HackCommand& /*command*/) { return false; }
};

// How a run sets its desktop up: the output the saver goes on (--output; where the desktop can
// tell outputs apart), the saver on the background layer.
struct DesktopOptions {
    std::string output;
    bool background = false;
};

// What a run of the program asks of its desktop.
enum class DesktopNeed {
    Saver,           // windows of its own: the saver, -window
    Dialog,          // the configuration dialog with its text box
    ForeignWindows,  // drawing into another program's window: /p, --window-id, -root
};

// The name of a need, as the one-line errors say it.
std::string DescribeNeed(DesktopNeed need);

// One backend of the build: its name (as MORL_BACKEND names it), what it can do, a probe that
// tells why it cannot run here (empty when it can), how to start it (throws when it cannot),
// and how its media devices are made.
struct DesktopBackend {
    std::string name;
    std::vector<DesktopNeed> serves;
    std::function<std::string()> probe;
    std::function<std::unique_ptr<DesktopSession>(const MediaDeviceFactory& media, const DesktopOptions& options)>
        start;
    MediaDeviceFactory media;
};

struct BackendChoice {
    const DesktopBackend* backend = nullptr;  // nullptr: error says why
    std::string error;                        // one line, without the program's name
};

// Picks the backend for this run: the one that forced names (the value of MORL_BACKEND; null
// or empty when unset), which must be in the table, serve the need and be able to run here;
// otherwise the first that serves the need and whose probe passes (the table is in order of
// preference). When none can, and another backend could run here, the error says what the run
// needs; when no backend can run at all, the last that serves the need (the most widely
// available) is taken, and its start reports why.
BackendChoice ChooseBackend(const std::vector<DesktopBackend>& backends, const char* forced,
                            DesktopNeed need = DesktopNeed::Saver);

}  // namespace morl
