// A stand-in for a program that owns a window another one draws into (a saver daemon, a
// settings program's preview): it opens a plain X window and obeys commands on standard input.
//   host_window X Y WIDTH HEIGHT   prints the window's id in decimal and in hexadecimal, then
//   reads lines: "resize W H", "destroy" (answers "destroyed"), "quit".
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: host_window X Y WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), std::atoi(argv[1]), std::atoi(argv[2]),
                                        static_cast<unsigned>(std::atoi(argv[3])),
                                        static_cast<unsigned>(std::atoi(argv[4])), 0, 0, BlackPixel(display, screen));
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;  // placed exactly where asked, with or without a manager
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu 0x%lx\n", window, window);
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "resize") {
            unsigned width = 0, height = 0;
            words >> width >> height;
            XResizeWindow(display, window, width, height);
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
