#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace morl {

// The whole of morl-render: parses the arguments, runs the saver window (or the preview's
// plasma) on the offscreen backend, prints the trace and writes the files. Returns the exit
// code: 0, or 2 for bad arguments and files that cannot be written.
int RunMorlRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morl
