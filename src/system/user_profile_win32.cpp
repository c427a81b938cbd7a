/*
 * Builds the path of a program's profile file under the user's roaming application-data folder,
 * without creating the folder or the file.
 */
#include "system/user_profile.h"
#include "system/windows_api.h"
// after windows.h
#include <shlobj.h>

namespace morl {

std::optional<std::string> UserProfileFile(const std::string& program, const std::string& file_name) {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0]) {
        return std::nullopt;
    }
    return std::string(folder) + "\\" + program + "\\" + file_name;
}

}  // namespace morl
