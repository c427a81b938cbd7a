#pragma once
#include <string>

namespace morl {

// Text the system hands over as bytes in its ANSI code page (a text file such as the readme),
// as the UTF-8 the program keeps its texts in. On Windows the bytes are decoded with the
// system's ANSI code page (1252 in Western Europe and the Americas, so the byte E9 is "é");
// elsewhere text files are UTF-8 already and pass unchanged.
std::string AnsiToUtf8(const std::string& bytes);

}  // namespace morl
