// The least an X11 saver's frame costs, for bench/x11_pair_cpu.py: a full-screen window, and
// 40 times a second a quarter-size 32-bit tile put into a pixmap (through shared memory where
// the server offers it) and one XRender composite of that pixmap, repeating, over the 4x4 tiles'
// box. No conversion, rings or glyphs. Runs until killed.
//
// Usage: x11_repeat_floor   (on $DISPLAY, at the size of its default screen)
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

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_repeat_floor: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const int tile_width = width / 4;
    const int tile_height = height / 4;
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
    if (depth != 24 || !format) {
        std::fprintf(stderr, "x11_repeat_floor: needs a 24-bit true-colour screen with XRender\n");
        return 1;
    }

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, depth,
                                        InputOutput, visual, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    const Pixmap tile = XCreatePixmap(display, window, tile_width, tile_height, depth);
    XRenderPictureAttributes repeat{};
    repeat.repeat = RepeatNormal;
    const Picture source = XRenderCreatePicture(display, tile, format, CPRepeat, &repeat);
    const Picture target = XRenderCreatePicture(display, window, format, 0, nullptr);
    const GC gc = XCreateGC(display, tile, 0, nullptr);

    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    if (XShmQueryExtension(display)) {
        image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, tile_width, tile_height);
        segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * tile_height,
                               IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
    } else {
        image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, tile_width, tile_height, 32, 0);
        image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * tile_height));
    }

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned frame = 0;; ++frame) {
        // New pixels every frame, as a plasma's: a cheap pattern that moves.
        for (int row = 0; row < tile_height; ++row) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line);
            for (int column = 0; column < tile_width; ++column) pixels[column] = (row + column + frame) * 0x010203u;
        }
        if (segment.shmaddr) {
            XShmPutImage(display, tile, gc, image, 0, 0, 0, 0, tile_width, tile_height, False);
        } else {
            XPutImage(display, tile, gc, image, 0, 0, 0, 0, tile_width, tile_height);
        }
        XRenderComposite(display, PictOpSrc, source, None, target, 0, 0, 0, 0, 0, 0, 4 * tile_width, 4 * tile_height);
        // The next tile is written only once the server has read this one.
        XSync(display, False);
        next.tv_nsec += 25'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
