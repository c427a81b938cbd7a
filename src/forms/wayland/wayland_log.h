#pragma once
#include <string>

namespace morl {

// libwayland prints its reasons for a broken connection on standard error, where our own one
// line already says it: from here on they are kept for that line instead.
void CaptureWaylandLog();
// What libwayland last said, without its line end; empty while it said nothing.
const std::string& LastWaylandLog();

}  // namespace morl
