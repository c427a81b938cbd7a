#include "morl/linux/saver_child.h"

#include <signal.h>

#include <cstdio>
#include <utility>

namespace morl {

SaverChild::SaverChild(std::vector<std::string> command, std::function<void()> ended)
    : command_(std::move(command)), ended_(std::move(ended)) {}

SaverChild::~SaverChild() {
    if (child_watch_) g_source_remove(child_watch_);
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
    if (pid_ > 0) kill(pid_, SIGTERM);
}

void SaverChild::Exited(GPid pid, gint, gpointer self_data) {
    auto* self = static_cast<SaverChild*>(self_data);
    g_spawn_close_pid(pid);
    self->pid_ = 0;
    self->child_watch_ = 0;
    self->ended_();
}

}  // namespace morl
