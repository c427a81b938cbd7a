#pragma once
#include <optional>
#include <string>

namespace morl {

// Where a program keeps a profile file of its own for the current user, when the system's
// place for a bare file name is shared by every user and may be closed to them: on Windows
// the user's roaming application-data folder (%APPDATA%\<program>\<file>). Elsewhere there is
// none: a bare name already resolves to the user's own configuration folder.
std::optional<std::string> UserProfileFile(const std::string& program, const std::string& file_name);

}  // namespace morl
