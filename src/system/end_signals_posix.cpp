#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "system/end_signals.h"

namespace morl {

namespace {

int signal_write_fd = -1;

// After an end signal the loop has this long to end the program. A wait inside a library that
// no signal interrupts (Xlib waiting for the reply of an X server that was stopped) would hold
// it for as long as the server stays stopped: the process then ends all the same, with the code
// of an ordinary end. What it leaves undone, the system does for it (the server drops its
// windows and grabs, the kernel its locks and its sound stream).
constexpr long GraceNanoseconds = 100'000'000;
timer_t grace_timer{};
bool grace_timer_made = false;
volatile std::sig_atomic_t grace_running = 0;

void OnGraceOver(int) { _exit(0); }

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (signal_write_fd >= 0) [[maybe_unused]] const auto written = write(signal_write_fd, &byte, 1);
    if (grace_timer_made && !grace_running) {
        grace_running = 1;
        itimerspec once{};
        once.it_value.tv_nsec = GraceNanoseconds;
        timer_settime(grace_timer, 0, &once, nullptr);
    }
    errno = saved;
}

// One timer for the process, made with the first catcher.
void MakeGraceTimer() {
    if (grace_timer_made) return;
    struct sigaction action {};
    action.sa_handler = OnGraceOver;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    grace_timer_made = timer_create(CLOCK_MONOTONIC, &event, &grace_timer) == 0;
}

}  // namespace

bool EndSignals::Catch() {
    if (pipe_[0] >= 0) return false;
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    signal_write_fd = pipe_[1];
    MakeGraceTimer();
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

void EndSignals::Request() const {
    const char byte = 1;
    if (pipe_[1] >= 0) [[maybe_unused]] const auto written = write(pipe_[1], &byte, 1);
}

void DrainPipe(int fd) {
    char buffer[64];
    while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace morl
