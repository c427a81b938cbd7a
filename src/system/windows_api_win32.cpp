/*
 * Converts text to and from UTF-16 with two system calls each way: the first only measures the
 * result, the second fills a string of that size.
 */
#include "system/windows_api.h"

namespace morl {

std::wstring Widen(const std::string& text, unsigned code_page) {
    // The system call treats a length of zero as an error, so empty text returns early.
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    // With the length given explicitly, no terminating null is counted or written.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace morl
