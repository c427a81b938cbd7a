#include "forms/win32/windows_api.h"
#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

// Paths are UTF-8 inside the program; the system's wide-character functions take them as
// UTF-16, so a path outside the ANSI code page (a user name in another script) works too.
std::wstring ToUtf16(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string ToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::string GetTempDir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length <= MAX_PATH) return ToUtf8(std::wstring(buffer, length));
    // A longer path: the system told the size it needs; ask again with that much room.
    std::wstring path(length, L'\0');
    const DWORD again = GetTempPathW(length, path.data());
    path.resize(again < length ? again : 0);
    return ToUtf8(path);
}

std::FILE* OpenTempFile(const std::string& path, const char* mode) {
    return _wfopen(ToUtf16(path).c_str(), ToUtf16(mode).c_str());
}

std::FILE* CreateTempFile(const std::string& path) { return OpenTempFile(path, "w+b"); }

DeleteResult DeleteTempFile(const std::string& path) {
    if (DeleteFileW(ToUtf16(path).c_str())) return DeleteResult::Deleted;
    return GetLastError() == ERROR_SHARING_VIOLATION ? DeleteResult::InUse : DeleteResult::Failed;
}

}  // namespace morl
