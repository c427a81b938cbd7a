/*
 * Splits the arguments in one pass into the output's name, the rest and an error text. An error
 * does not stop the pass, and a later valid name does not clear it.
 */
#include "morl/output_option.h"

namespace morl {

OutputOption ReadOutputOption(const std::vector<std::string>& arguments) {
    OutputOption option;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // The program path at index 0 is kept whatever it spells.
        if (k > 0 && (argument == "--output" || argument == "-output")) {
            if (k + 1 >= arguments.size() || arguments[k + 1].empty()) {
                option.error = "option '" + argument + "' needs the name of an output";
                continue;
            }
            // The next argument is the name even if it starts with a dash, and the increment keeps
            // it out of remaining.
            option.output = arguments[++k];
        } else if (k > 0 && (argument.rfind("--output=", 0) == 0 || argument.rfind("-output=", 0) == 0)) {
            // Cuts at the first '=', so "--output=a=b" names "a=b".
            option.output = argument.substr(argument.find('=') + 1);
            if (option.output.empty()) option.error = "option '" + argument + "' needs the name of an output";
        } else {
            option.remaining.push_back(argument);
        }
    }
    return option;
}

}  // namespace morl
