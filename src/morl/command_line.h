#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morl {

// The start mode: 1 preview, 2 configuration, 3 saver (kept when no rule matches).
enum RunModes : std::uint8_t { rmPreview = 1, rmConfiguration = 2, rmSaver = 3 };

struct CommandLine {
    std::string Argument1;  // upper case; empty when missing
    std::string Argument2;
    std::uint8_t RunMode = rmSaver;
};

// Only the first one or two characters of argument 1 count: "/P", "-P" or "P..." preview;
// "/C", "-C", "C..." or nothing at all configuration; anything else saver.
std::uint8_t ChooseRunMode(const std::string& argument1);

// Reads arguments 1 and 2 (after the program path) upper-cased, and the mode they select.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace morl
