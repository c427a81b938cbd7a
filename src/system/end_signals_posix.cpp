#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "system/end_signals.h"

namespace morl {

namespace {

int signal_write_fd = -1;

void OnSignal(int) {
    const char byte = 1;
    if (signal_write_fd >= 0) {
        const int saved = errno;
        [[maybe_unused]] const auto written = write(signal_write_fd, &byte, 1);
        errno = saved;
    }
}

}  // namespace

bool EndSignals::Catch() {
    if (pipe_[0] >= 0) return false;
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    signal_write_fd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
    return true;
}

EndSignals::~EndSignals() {
    if (pipe_[0] < 0) return;
    if (signal_write_fd == pipe_[1]) signal_write_fd = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

void DrainPipe(int fd) {
    char buffer[64];
    while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace morl
