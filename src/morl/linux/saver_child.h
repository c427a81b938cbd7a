#pragma once
#include <glib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "morl/idle_watch.h"

namespace morl {

// How long a saver asked to end may take before it is killed: one that is stopped or hung must
// not keep the watcher from its own end.
constexpr std::chrono::milliseconds SaverEndGrace{3000};

// The saver as a child process (command: the program and its arguments), its end seen by the
// main loop and told to ended.
class SaverChild : public SaverProcess {
public:
    SaverChild(std::vector<std::string> command, std::function<void()> ended);
    ~SaverChild() override;

    bool Start() override;
    // SIGTERM, which the saver ends on as on input; SIGKILL when it has not ended after
    // SaverEndGrace.
    void Stop() override;

private:
    static void Exited(GPid pid, gint status, gpointer self);
    static gboolean GraceOver(gpointer self);

    std::vector<std::string> command_;
    std::function<void()> ended_;
    GPid pid_ = 0;
    guint child_watch_ = 0;
    guint grace_timer_ = 0;
};

}  // namespace morl
