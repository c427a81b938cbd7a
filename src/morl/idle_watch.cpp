/*
 * Two flags carry the state: once ending_ is set no saver starts, and finished_ is called at once
 * if none runs, otherwise from SaverEnded.
 */
#include "morl/idle_watch.h"

#include <utility>

namespace morl {

IdleWatch::IdleWatch(IdleSource& source, SaverProcess& saver, std::function<void()> finished)
    : source_(source), saver_(saver), finished_(std::move(finished)) {}

void IdleWatch::UserIdle() {
    if (ending_ || saver_runs_ || source_.Inhibited()) return;
    // A failed start leaves the flag false, so the next idle turn tries again.
    saver_runs_ = saver_.Start();
}

void IdleWatch::DesktopGone() { End(); }

void IdleWatch::SaverEnded() {
    saver_runs_ = false;
    if (ending_) finished_();
}

void IdleWatch::End() {
    if (ending_) return;
    // Set before Stop, so that SaverEnded finds it whenever it comes.
    ending_ = true;
    if (saver_runs_) {
        saver_.Stop();
    } else {
        finished_();
    }
}

}  // namespace morl
