/*
 * Upper-cases the arguments at index 1 and 2, then picks the run mode from how the first begins.
 */
#include "morl/command_line.h"

#include "rtl/upper_case.h"

namespace morl {

// Expects upper case, since a lower-case "/p" would fall through to rmSaver; "/C:12" matches on
// "/C" alone.
std::uint8_t ChooseRunMode(const std::string& argument1) {
    const std::string first_two = argument1.substr(0, 2);
    const char first = argument1.empty() ? '\0' : argument1[0];
    if (first_two == "/P" || first_two == "-P" || first == 'P') return rmPreview;
    if (first_two == "/C" || first_two == "-C" || first == 'C' || argument1.empty()) return rmConfiguration;
    return rmSaver;
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // A missing argument becomes empty, which selects rmConfiguration.
    line.Argument1 = UpperCase(arguments.size() > 1 ? arguments[1] : std::string());
    line.Argument2 = UpperCase(arguments.size() > 2 ? arguments[2] : std::string());
    line.RunMode = ChooseRunMode(line.Argument1);
    return line;
}

}  // namespace morl
