#include <cstdio>
#include <cstdlib>

#include "smgrafd/temp_dir.h"

namespace morl {

std::string GetTempDir() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

std::FILE* OpenTempFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

DeleteResult DeleteTempFile(const std::string& path) {
    // Open files can be deleted here: nothing ever holds one against it.
    return std::remove(path.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

}  // namespace morl
