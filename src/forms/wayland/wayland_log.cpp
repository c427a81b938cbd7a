/*
 * Keeps libwayland's latest client message in one string for the whole process, each replacing the
 * last.
 */
#include "forms/wayland/wayland_log.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>

namespace morl {

namespace {

std::string last_wayland_log;

void RememberWaylandLog(const char* format, va_list arguments) {
    char text[512];
    // A longer message is cut to 511 characters, and the text stays terminated.
    std::vsnprintf(text, sizeof text, format, arguments);
    last_wayland_log = text;
    while (!last_wayland_log.empty() && (last_wayland_log.back() == '\n' || last_wayland_log.back() == ' ')) {
        last_wayland_log.pop_back();
    }
}

}  // namespace

void CaptureWaylandLog() { wl_log_set_handler_client(RememberWaylandLog); }

const std::string& LastWaylandLog() { return last_wayland_log; }

}  // namespace morl
