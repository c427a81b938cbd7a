/*
 * Encodes a bitmap or a cairo surface completely in memory, then passes the bytes to one shared
 * routine that delivers them. That routine picks the way by destination: the given stream, an
 * existing path that is not a regular file, or a temporary file renamed over the target. Since
 * encoding ends before the path is opened, a failed encoding leaves the target as it was. Errors
 * travel up as text, and an empty string means success.
 */
#include "image_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace morl {

namespace {

// Writes the bytes into the file at `path` as it opens it; an error number, or 0.
int WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return errno;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands before `&& ok`, so flush and close run even after a short write and the
    // stream is closed on every path.
    ok = std::fflush(file) == 0 && ok;
    const int write_errno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok) return 0;
    // fclose may change errno, hence the copy taken before it; EIO keeps a failure from returning
    // 0.
    return errno ? errno : (write_errno ? write_errno : EIO);
}

std::string WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes,
                       std::ostream& standard_output) {
    if (path == StandardOutputName) {
        standard_output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        standard_output.flush();
        return standard_output ? std::string() : "cannot write to standard output";
    }
    // A link, a pipe or a device is written through, into what it names, and stays itself.
    struct stat existing {};
    // lstat looks at the link itself, so a link to a regular file comes here too. A path that does
    // not exist fails lstat and takes the rename route.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        const int error = WriteFile(path, bytes);
        return error ? "cannot write " + path + ": " + std::strerror(error) : std::string();
    }
    // A regular file is replaced whole, or not at all.
    const std::string temporary = path + ".partial";
    int error = WriteFile(temporary, bytes);
    if (!error && std::rename(temporary.c_str(), path.c_str()) == 0) return {};
    // Taken before remove, which can set errno itself.
    if (!error) error = errno;
    std::remove(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
}

// cairo hands over the PNG in pieces, in order; each is added at the end.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string WritePpm(const TBitmap& bitmap, const std::string& path, std::ostream& standard_output) {
    const std::string header =
        "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    bytes.reserve(header.size() + 3 * static_cast<std::size_t>(bitmap.Width()) * bitmap.Height());
    for (std::int32_t row = 0; row < bitmap.Height(); ++row) {
        const std::uint8_t* pixel = bitmap.ScanLine(row);
        for (std::int32_t column = 0; column < bitmap.Width(); ++column, pixel += 3) {
            // The scan line holds blue, green, red; PPM wants red first.
            bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return WriteWhole(path, bytes, standard_output);
}

std::string WritePng(cairo_surface_t* surface, const std::string& path, std::ostream& standard_output) {
    std::vector<unsigned char> bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    if (status != CAIRO_STATUS_SUCCESS) return "cannot encode " + path + ": " + cairo_status_to_string(status);
    return WriteWhole(path, bytes, standard_output);
}

}  // namespace morl
