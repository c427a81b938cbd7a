#include "system/windows_api.h"
#include "smgrafd/temp_dir.h"

namespace morl {

std::string GetTempDir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length <= MAX_PATH) return Narrow(std::wstring(buffer, length));
    // A longer path: the system told the size it needs; ask again with that much room.
    std::wstring path(length, L'\0');
    const DWORD again = GetTempPathW(length, path.data());
    path.resize(again < length ? again : 0);
    return Narrow(path);
}

std::FILE* OpenTempFile(const std::string& path, const char* mode) {
    return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

std::FILE* CreateTempFile(const std::string& path) { return OpenTempFile(path, "w+b"); }

DeleteResult DeleteTempFile(const std::string& path) {
    if (DeleteFileW(Widen(path).c_str())) return DeleteResult::Deleted;
    return GetLastError() == ERROR_SHARING_VIOLATION ? DeleteResult::InUse : DeleteResult::Failed;
}

}  // namespace morl
