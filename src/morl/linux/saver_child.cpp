#include "morl/linux/saver_child.h"

#include <signal.h>

#include <cstdio>
#include <utility>

namespace morl {

SaverChild::SaverChild(std::vector<std::string> command, std::function<void()> ended)
    : command_(std::move(command)), ended_(std::move(ended)) {}

SaverChild::~SaverChild() {
    if (child_watch_) g_source_remove(child_watch_);
    if (grace_timer_) g_source_remove(grace_timer_);
}

bool SaverChild::Start() {
    std::vector<gchar*> argv;
    for (std::string& argument : command_) argv.push_back(argument.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    // The child keeps our standard streams and nothing else of ours.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &error)) {
        std::fprintf(stderr, "morl: cannot start the saver: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    child_watch_ = g_child_watch_add(pid_, &Exited, this);
    return true;
}

void SaverChild::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!grace_timer_) grace_timer_ = g_timeout_add(static_cast<guint>(SaverEndGrace.count()), &GraceOver, this);
}

gboolean SaverChild::GraceOver(gpointer self_data) {
    auto* self = static_cast<SaverChild*>(self_data);
    self->grace_timer_ = 0;
    // Not reaped yet (Exited has not run), so the pid is still the saver's.
    if (self->pid_ > 0) {
        std::fprintf(stderr, "morl: the saver had not ended %lld ms after it was asked to: killed\n",
                     static_cast<long long>(SaverEndGrace.count()));
        kill(self->pid_, SIGKILL);
    }
    return G_SOURCE_REMOVE;
}

void SaverChild::Exited(GPid pid, gint, gpointer self_data) {
    auto* self = static_cast<SaverChild*>(self_data);
    g_spawn_close_pid(pid);
    self->pid_ = 0;
    self->child_watch_ = 0;
    if (self->grace_timer_) g_source_remove(std::exchange(self->grace_timer_, 0));
    self->ended_();
}

}  // namespace morl
