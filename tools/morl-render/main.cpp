#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "render_run.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails and is reported (exit 2, no partial file) instead
    // of the signal ending the program halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return morl::RunMorlRender(args, std::cout, std::cerr);
}
