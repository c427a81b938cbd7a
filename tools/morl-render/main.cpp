#include <iostream>
#include <string>
#include <vector>

#include "render_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return morl::RunMorlRender(args, std::cout, std::cerr);
}
