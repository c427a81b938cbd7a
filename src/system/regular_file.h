#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace morl {

// The first `limit` bytes of a regular file (all of it when it is shorter), by the path as the
// system's file functions take it; std::nullopt when it cannot be opened or is not a regular
// file. Whatever stands in the file's place (a FIFO, a device, a directory) never holds the
// caller up: it is opened without waiting for a writer, and nothing but a regular file is read.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace morl
