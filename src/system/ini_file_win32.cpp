/*
 * Reads and writes single ini values through the Windows profile functions, naming the file by
 * file_name_ on each call and keeping no copy of its contents here.
 */
#include "system/ini_file.h"
#include "system/windows_api.h"

namespace morl {

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
    char buffer[2048] = {};
    // The returned length leaves out the terminating null, so it sizes the string exactly; a value
    // can fill at most 2047 bytes.
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(), buffer,
                                                  sizeof buffer, file_name_.c_str());
    return std::string(buffer, length);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file_name_.c_str())) {
        throw EIniFileException("Unable to write to " + file_name_);
    }
}

}  // namespace morl
