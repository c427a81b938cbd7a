#include "system/ansi_text.h"
#include "system/windows_api.h"

namespace morl {

// Through UTF-16, the system's own text: ANSI code page to UTF-16 to UTF-8.
std::string AnsiToUtf8(const std::string& bytes) { return Narrow(Widen(bytes, CP_ACP)); }

}  // namespace morl
