// A stand-in for a program that owns a window another one draws into (a saver daemon, a
// settings program's preview): it opens a plain X window and obeys commands on standard input.
//   host_window X Y WIDTH HEIGHT [input-only|managed]   prints the window's id in decimal and
//   in hexadecimal, then reads lines: "resize W H", "destroy" (answers "destroyed"), "quit".
//   With input-only the window is an InputOnly one, which nothing can be drawn into. With
//   managed it is a child of an ordinary top-level window (one a window manager would handle),
//   as a settings program's preview box is; otherwise it is override-redirect, as a saver
//   daemon's full-screen window is.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const bool input_only = argc == 6 && std::string(argv[5]) == "input-only";
    const bool managed = argc == 6 && std::string(argv[5]) == "managed";
    if (argc != 5 && !input_only && !managed) {
        std::fprintf(stderr, "usage: host_window X Y WIDTH HEIGHT [input-only|managed]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const auto width = static_cast<unsigned>(std::atoi(argv[3])), height = static_cast<unsigned>(std::atoi(argv[4]));
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;  // placed exactly where asked, with or without a manager
    Window window = input_only ? XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0,
                                               InputOnly, CopyFromParent, CWOverrideRedirect, &attributes)
                               : XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0,
                                                     BlackPixel(display, screen));
    if (managed) {
        // The top-level stays ordinary; the window drawn into is its child.
        const Window child = XCreateSimpleWindow(display, window, 0, 0, width, height, 0, 0, BlackPixel(display, screen));
        XMapWindow(display, child);
        XMapWindow(display, window);
        window = child;
    } else {
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
        XMapWindow(display, window);
    }
    XSync(display, False);
    std::printf("%lu 0x%lx\n", window, window);
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "resize") {
            unsigned new_width = 0, new_height = 0;
            words >> new_width >> new_height;
            XResizeWindow(display, window, new_width, new_height);
            XSync(display, False);
            std::printf("resized\n");
        } else if (command == "destroy") {
            XDestroyWindow(display, window);
            XSync(display, False);
            std::printf("destroyed\n");
        } else if (command == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
