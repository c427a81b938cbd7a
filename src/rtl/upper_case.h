#pragma once
#include <string>

namespace morl {

// Changes the ASCII letters a..z into A..Z; every other byte is copied unchanged, whatever
// the locale, so accented letters and UTF-8 sequences pass through untouched.
inline std::string UpperCase(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

}  // namespace morl
