#include "forms/cairo/font_files.h"

#include <array>

namespace morl {

namespace {

constexpr std::array kFontFiles{
    // The glyphs over the plasma.
    FontFile{"Arial", true, false, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
    // The dialog's readme.
    FontFile{"Courier New", false, false, "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
    // The dialog's captions.
    FontFile{"Comic Sans MS", true, true, "/usr/share/fonts/opentype/comic-neue/ComicNeue-BoldItalic.otf"},
};

}  // namespace

std::span<const FontFile> FontFiles() { return kFontFiles; }

const FontFile& FindFontFile(std::string_view family, bool bold, bool italic) {
    const FontFile* same_family = nullptr;
    for (const FontFile& file : kFontFiles) {
        if (file.family != family) continue;
        if (file.bold == bold && file.italic == italic) return file;
        if (!same_family) same_family = &file;
    }
    return same_family ? *same_family : kFontFiles.front();
}

}  // namespace morl
