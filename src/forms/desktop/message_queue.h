#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>

#include "forms/messages.h"

namespace morl {

// The message queue of a backend whose system has none in the framework's terms (the
// offscreen platform, the Linux desktop): messages in the order they were posted, and the
// questions the platform asks of it (is a tick or a paint for this window already waiting, drop
// a stopped timer's ticks, drop everything of a window that is gone).
class MessageQueue {
public:
    void Push(const TMsg& msg) { messages_.push_back(msg); }
    bool Empty() const { return messages_.empty(); }
    // The oldest message; false when none waits.
    bool Take(TMsg& msg) {
        if (messages_.empty()) return false;
        msg = messages_.front();
        messages_.pop_front();
        return true;
    }
    // Whether a message with this number for this window waits (with this wParam, when given).
    bool Waiting(WindowHandle window, std::uint32_t message, std::optional<std::uintptr_t> wparam = {}) const {
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const TMsg& msg) { return Matches(msg, window, message, wparam); });
    }
    void Drop(WindowHandle window, std::uint32_t message, std::optional<std::uintptr_t> wparam = {}) {
        std::erase_if(messages_, [&](const TMsg& msg) { return Matches(msg, window, message, wparam); });
    }
    void DropWindow(WindowHandle window) {
        std::erase_if(messages_, [&](const TMsg& msg) { return msg.hwnd == window; });
    }

private:
    static bool Matches(const TMsg& msg, WindowHandle window, std::uint32_t message,
                        std::optional<std::uintptr_t> wparam) {
        return msg.hwnd == window && msg.message == message && (!wparam || msg.wParam == *wparam);
    }

    std::deque<TMsg> messages_;
};

}  // namespace morl
