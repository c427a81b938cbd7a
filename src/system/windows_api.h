#pragma once
// <windows.h> for the Win32 backend, without the macros that would rename the framework's
// own members (TCanvas::TextOut would become TextOutW).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef TextOut

#include <string>

namespace morl {

// Texts are UTF-8 inside the program; the system takes and gives UTF-16. Widen also reads
// bytes of another code page (CP_ACP: the system's ANSI code page).
std::wstring Widen(const std::string& text, unsigned code_page = CP_UTF8);
std::string Narrow(const std::wstring& text);

}  // namespace morl
