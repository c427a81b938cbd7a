#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "forms/media_player.h"
#include "forms/desktop/queued_platform.h"
#include "forms/types.h"

namespace morl {

// What the offscreen media device answers, and what it was asked: a test sets the results,
// plays pieces to their end, and reads the log of commands.
struct MciScript {
    std::uint32_t open_result = 0;
    std::uint32_t status_result = 0;
    std::uint32_t play_result = 0;
    std::uint32_t mode = mci::ModeStop;
    std::uint32_t position = 0;
    std::uint32_t length = 53000;
    bool open = false;
    bool play_pending_notify = false;
    WindowHandle notify_window = 0;
    // The commands, newest last; only the latest LogLimit are kept, so a long run (morl-render
    // with sound on asks for the mode on every tick) does not grow without end.
    std::deque<std::string> log;
    static constexpr std::size_t LogLimit = 1000;
    void Record(std::string command) {
        log.push_back(std::move(command));
        if (log.size() > LogLimit) log.pop_front();
    }
};

// A media device that follows MciScript: playing sets the mode to play, a play asked to
// notify is aborted by a stop and superseded by another play, as the system's are.
class ScriptedMciDevice : public MciDevice {
public:
    ScriptedMciDevice(MciScript& script, MediaNotifier notify);

    std::uint32_t Open(const std::string& element) override;
    std::uint32_t Close() override;
    std::uint32_t StatusMode(std::uint32_t& mode) override;
    std::uint32_t StatusPosition(std::uint32_t& position) override;
    std::uint32_t StatusLength(std::uint32_t& length) override;
    std::uint32_t Play(bool notify) override;
    std::uint32_t SeekToStart() override;
    std::uint32_t Stop(bool notify) override;
    std::string ErrorText(std::uint32_t code) override { return "MCI error " + std::to_string(code); }

private:
    void Notify(std::uint32_t code);

    MciScript& script_;
    MediaNotifier notify_;
};

}  // namespace morl
