#pragma once
#include <optional>

#include "morl/linux_command_line.h"

namespace morl {

// Carries out --watch (for the rest of the session), --watch-at-login and --no-watch-at-login,
// and gives the exit code; nothing for any other command line.
std::optional<int> RunWatchCommand(const LinuxCommandLine& line);

}  // namespace morl
