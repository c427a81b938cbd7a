#pragma once
#include <span>
#include <string_view>

namespace morl {

// A font file and the face of the program it stands for.
struct FontFile {
    std::string_view family;  // as the program asks for it: "Arial", "Courier New", ...
    bool bold;
    bool italic;
    std::string_view path;  // where the build puts the file: the path Debian installs it at
};

// The faces the program draws with, each given the file fontconfig picks for it on Debian
// with the program's aliases (fonts.conf): Liberation for Arial and Courier New, Comic Neue
// for Comic Sans MS. The build carries exactly these files.
std::span<const FontFile> FontFiles();

// The file for a face: the exact family and style; else the family's first file; else the
// first file of all (every face the program asks for is in the table).
const FontFile& FindFontFile(std::string_view family, bool bold, bool italic);

}  // namespace morl
