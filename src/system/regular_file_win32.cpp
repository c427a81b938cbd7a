#include <filesystem>
#include <fstream>

#include "system/regular_file.h"

namespace morl {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
    // A directory opens as a stream with some runtimes but gives no text: it is no file.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string content(limit, '\0');
    file.read(content.data(), static_cast<std::streamsize>(limit));
    if (file.bad()) return std::nullopt;
    content.resize(static_cast<std::size_t>(file.gcount()));
    return content;
}

}  // namespace morl
