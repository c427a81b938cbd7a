#include "forms/win32/mci_device_win32.h"

// after windows.h
#include <mmsystem.h>

namespace morl {

namespace {
constexpr wchar_t NotifyClass[] = L"TMediaPlayerNotify";
}

Win32MciDevice::Win32MciDevice(HINSTANCE instance, TMediaPlayer& player) : player_(player) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32MciDevice::NotifyProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = NotifyClass;
    RegisterClassExW(&window_class);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, NotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32MciDevice::~Win32MciDevice() {
    Close();
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK Win32MciDevice::NotifyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32MciDevice*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == MM_MCINOTIFY && self && static_cast<UINT>(lparam) == self->device_) {
        self->player_.HandleNotify(static_cast<std::uint32_t>(wparam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The file's name and the error texts pass as UTF-16, the system's own text, so a path or a
// message outside ASCII arrives as it is.
std::uint32_t Win32MciDevice::Open(const std::string& element) {
    const std::wstring name = Widen(element);
    MCI_OPEN_PARMSW parameters{};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    parameters.lpstrElementName = name.c_str();
    const MCIERROR result =
        mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parameters));
    if (result == 0) device_ = parameters.wDeviceID;
    return result;
}

std::uint32_t Win32MciDevice::Close() {
    if (device_ == 0) return 0;
    MCI_GENERIC_PARMS parameters{};
    const MCIERROR result = mciSendCommandA(device_, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parameters));
    device_ = 0;
    return result;
}

std::uint32_t Win32MciDevice::Status(std::uint32_t item, std::uint32_t& value) {
    MCI_STATUS_PARMS parameters{};
    parameters.dwItem = item;
    const MCIERROR result =
        mciSendCommandA(device_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parameters));
    value = static_cast<std::uint32_t>(parameters.dwReturn);
    return result;
}

std::uint32_t Win32MciDevice::StatusMode(std::uint32_t& mode) { return Status(MCI_STATUS_MODE, mode); }

std::uint32_t Win32MciDevice::StatusPosition(std::uint32_t& position) { return Status(MCI_STATUS_POSITION, position); }

std::uint32_t Win32MciDevice::StatusLength(std::uint32_t& length) { return Status(MCI_STATUS_LENGTH, length); }

std::uint32_t Win32MciDevice::Play(bool notify) {
    MCI_PLAY_PARMS parameters{};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    return mciSendCommandA(device_, MCI_PLAY, notify ? MCI_NOTIFY : 0, reinterpret_cast<DWORD_PTR>(&parameters));
}

std::uint32_t Win32MciDevice::SeekToStart() {
    MCI_SEEK_PARMS parameters{};
    return mciSendCommandA(device_, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parameters));
}

std::uint32_t Win32MciDevice::Stop(bool notify) {
    MCI_GENERIC_PARMS parameters{};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    return mciSendCommandA(device_, MCI_STOP, MCI_WAIT | (notify ? MCI_NOTIFY : 0),
                           reinterpret_cast<DWORD_PTR>(&parameters));
}

std::string Win32MciDevice::ErrorText(std::uint32_t code) {
    wchar_t text[256] = {};
    if (!mciGetErrorStringW(code, text, 256)) return "MCI error " + std::to_string(code);
    return Narrow(text);
}

}  // namespace morl
