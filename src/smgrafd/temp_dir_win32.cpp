#include "forms/win32/windows_api.h"
#include "smgrafd/temp_dir.h"

namespace morl {

std::string GetTempDir() {
    char buffer[255];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length < sizeof buffer) return std::string(buffer, length);
    // A longer path: the system told the size it needs; ask again with that much room.
    std::string path(length, '\0');
    const DWORD again = GetTempPathA(length, path.data());
    path.resize(again < length ? again : 0);
    return path;
}

std::FILE* CreateTempFile(const std::string& path) { return std::fopen(path.c_str(), "w+b"); }

DeleteResult DeleteTempFile(const std::string& path) {
    if (DeleteFileA(path.c_str())) return DeleteResult::Deleted;
    return GetLastError() == ERROR_SHARING_VIOLATION ? DeleteResult::InUse : DeleteResult::Failed;
}

}  // namespace morl
