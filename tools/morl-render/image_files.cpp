#include "image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace morl {

namespace {

std::string WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return "cannot write " + path + ": " + std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    const int saved_errno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return {};
    const std::string reason = std::strerror(errno ? errno : saved_errno);
    std::remove(temporary.c_str());
    return "cannot write " + path + ": " + reason;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string WritePpm(const TBitmap& bitmap, const std::string& path) {
    const std::string header =
        "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    bytes.reserve(header.size() + 3 * static_cast<std::size_t>(bitmap.Width()) * bitmap.Height());
    for (std::int32_t row = 0; row < bitmap.Height(); ++row) {
        const std::uint8_t* pixel = bitmap.ScanLine(row);
        for (std::int32_t column = 0; column < bitmap.Width(); ++column, pixel += 3) {
            bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return WriteWhole(path, bytes);
}

std::string WritePng(cairo_surface_t* surface, const std::string& path) {
    std::vector<unsigned char> bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    if (status != CAIRO_STATUS_SUCCESS) return "cannot encode " + path + ": " + cairo_status_to_string(status);
    return WriteWhole(path, bytes);
}

}  // namespace morl
