#pragma once
#include <string>
#include <vector>

namespace morl {

struct OutputOption {
    std::string output;                  // --output NAME (or --output=NAME): the saver's monitor
    std::vector<std::string> remaining;  // the other arguments, in their order
    std::string error;                   // not empty when --output has no name
};

// Takes --output NAME out of the program's arguments (one dash or two); the last one counts.
OutputOption ReadOutputOption(const std::vector<std::string>& arguments);

}  // namespace morl
