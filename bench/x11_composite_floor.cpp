// The least an X11 saver's frame costs, for bench/run_all.py: the quarter-size tile's pixels
// written once, uploaded once (through shared memory where the server has it) into a pixmap,
// and the window filled from it by one XRender composite with a repeating source, 40 times a
// second, and nothing else. Runs until killed.
//
// Usage: x11_composite_floor WIDTH HEIGHT   (on $DISPLAY)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floor_screen.h"

int main(int argc, char** argv) {
    const std::optional<FloorScreen> asked = ReadFloorScreen(argc, argv, "x11_composite_floor");
    if (!asked) return 2;
    const auto [width, height, tile_width, tile_height] = *asked;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_composite_floor: no display\n");
        return 1;
    }
    int render_event = 0;
    int render_error = 0;
    if (!XRenderQueryExtension(display, &render_event, &render_error)) {
        std::fprintf(stderr, "x11_composite_floor: the server has no RENDER\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, depth,
                                        InputOutput, visual, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display, window);
    const Pixmap tile = XCreatePixmap(display, window, tile_width, tile_height, depth);
    const GC gc = XCreateGC(display, tile, 0, nullptr);

    // The tile's pixels, in memory the server reads directly where it can.
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    const bool shared = XShmQueryExtension(display);
    if (shared) {
        image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, tile_width, tile_height);
        segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * tile_height, IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        if (segment.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &segment)) {
            std::fprintf(stderr, "x11_composite_floor: no shared memory\n");
            return 1;
        }
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
    } else {
        image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, tile_width, tile_height, 32, 0);
        image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * tile_height));
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * tile_height;

    XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
    XRenderPictureAttributes repeat{};
    repeat.repeat = RepeatNormal;
    const Picture source = XRenderCreatePicture(display, tile, format, CPRepeat, &repeat);
    const Picture target = XRenderCreatePicture(display, window, format, 0, nullptr);

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned frame = 0;; ++frame) {
        // New pixels in every frame, as the plasma's are: each written once.
        std::memset(image->data, static_cast<int>(frame & 0xFF), bytes);
        if (shared) {
            XShmPutImage(display, tile, gc, image, 0, 0, 0, 0, tile_width, tile_height, False);
        } else {
            XPutImage(display, tile, gc, image, 0, 0, 0, 0, tile_width, tile_height);
        }
        XRenderComposite(display, PictOpSrc, source, None, target, 0, 0, 0, 0, 0, 0, 4 * tile_width, 4 * tile_height);
        // The server has read the shared pixels before the next frame writes them.
        XSync(display, False);
        next.tv_nsec += 25'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
