#pragma once
#include <cstdint>
#include <functional>

#include "forms/messages.h"

namespace morl {

// Root of everything that raises events; handlers receive the raiser as Sender.
class TObject {
public:
    virtual ~TObject() = default;
};

struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Left = false;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;

}  // namespace morl
