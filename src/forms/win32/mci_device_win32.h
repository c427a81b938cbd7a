#pragma once
#include "forms/media_player.h"
#include "system/windows_api.h"

namespace morl {

// An MCI device driven through mciSendCommandA. Its notifications go to a message-only window
// of its own, which hands them to the player.
class Win32MciDevice : public MciDevice {
public:
    Win32MciDevice(HINSTANCE instance, TMediaPlayer& player);
    ~Win32MciDevice() override;

    std::uint32_t Open(const std::string& element) override;
    std::uint32_t Close() override;
    std::uint32_t StatusMode(std::uint32_t& mode) override;
    std::uint32_t StatusPosition(std::uint32_t& position) override;
    std::uint32_t StatusLength(std::uint32_t& length) override;
    std::uint32_t Play(bool notify) override;
    std::uint32_t SeekToStart() override;
    std::uint32_t Stop(bool notify) override;
    std::string ErrorText(std::uint32_t code) override;

private:
    std::uint32_t Status(std::uint32_t item, std::uint32_t& value);
    static LRESULT CALLBACK NotifyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    TMediaPlayer& player_;
    HWND window_ = nullptr;
    UINT device_ = 0;
};

}  // namespace morl
