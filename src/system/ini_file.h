#pragma once
#include <string>

#include "rtl/errors.h"

namespace morl {

// A profile file that cannot be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A profile file, named as the system's profile functions take it: a bare name lives in the
// system's own place for such files (the Windows directory on Windows; elsewhere
// $XDG_CONFIG_HOME/morl, by default ~/.config/morl). Nothing is opened or cached: every call
// goes to the file itself.
class TIniFile {
public:
    explicit TIniFile(std::string file_name) : file_name_(std::move(file_name)) {}

    const std::string& FileName() const { return file_name_; }

    // The key's value, or the default when the file, the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& default_value) const;

    // Stores the value, creating the file, the section and the key where needed and leaving the
    // rest of the file as it was. Raises "Unable to write to <file name>" when the write fails;
    // the file then keeps its old content.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Whether the file holds the key: a missing key gives back whatever default is asked for,
    // a present one its own value, so two different defaults tell them apart.
    bool ValueExists(const std::string& section, const std::string& key) const {
        return !(ReadString(section, key, "0") == "0" && ReadString(section, key, "1") == "1");
    }

private:
    std::string file_name_;
};

}  // namespace morl
