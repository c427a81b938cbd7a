#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/platform.h"
#include "forms/queued_platform.h"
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
};

// One backend of the build: its name (as MORL_BACKEND names it), a probe that tells why it
// cannot run here (empty when it can), how to start it (throws when it cannot), and how its
// media devices are made.
struct DesktopBackend {
    std::string name;
    std::function<std::string()> probe;
    std::function<std::unique_ptr<DesktopSession>(const MediaDeviceFactory& media)> start;
    MediaDeviceFactory media;
};

struct BackendChoice {
    const DesktopBackend* backend = nullptr;  // nullptr: error says why
    std::string error;                        // one line, without the program's name
};

// Picks the backend for this run: the one that forced names (the value of MORL_BACKEND; null
// or empty when unset), which must be in the table and able to run here; otherwise the first
// whose probe passes, or, when none does, the first, whose start then reports why.
BackendChoice ChooseBackend(const std::vector<DesktopBackend>& backends, const char* forced);

}  // namespace morl
