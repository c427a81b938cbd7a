// Fuzz target for the command line: up to three arguments (the program path, argument 1 and
// argument 2, split at NUL bytes of the input), read as the program block reads them, and the
// conversion of argument 2 that preview mode makes. What must hold for any arguments:
// - both arguments come back upper-cased in a..z only, every other byte and the length kept;
// - the mode follows the first one or two characters of argument 1 alone;
// - the conversion either gives a number that the text spells, or raises EConvertError with
//   the text in its message, and nothing else.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "morl/command_line.h"
#include "rtl/str_to_int.h"

namespace {

using namespace morl;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool UpperCased(const std::string& original, const std::string& upper) {
    if (original.size() != upper.size()) return false;
    for (std::size_t k = 0; k < original.size(); ++k) {
        const char ch = original[k];
        const char expected = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (upper[k] != expected) return false;
    }
    return true;
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The value the text spells under the conversion's rules, worked out another way: optional
// blanks, an optional sign, decimal digits or hexadecimal ones behind "$" or "0x", within
// the signed 32-bit range. False when the text spells no such number.
bool Spelled(const std::string& text, std::int64_t& value) {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) return false;
    const bool negative = text[pos] == '-';
    if (text[pos] == '+' || text[pos] == '-') ++pos;
    int base = 10;
    if (text.compare(pos, 1, "$") == 0) {
        base = 16;
        pos += 1;
    } else if (text.size() >= pos + 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    const std::string digits = text.substr(pos);
    if (digits.empty() || digits.find_first_of("+- ") != std::string::npos) return false;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (end != digits.data() + digits.size()) return false;
    if (error == std::errc::result_out_of_range) return false;
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (arguments.size() < 3 && start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    const CommandLine line = ReadCommandLine(arguments);
    Check(UpperCased(arguments.size() > 1 ? arguments[1] : "", line.Argument1));
    Check(UpperCased(arguments.size() > 2 ? arguments[2] : "", line.Argument2));

    const std::string& a = line.Argument1;
    const bool preview = StartsWith(a, "/P") || StartsWith(a, "-P") || StartsWith(a, "P");
    const bool configuration = StartsWith(a, "/C") || StartsWith(a, "-C") || StartsWith(a, "C") || a.empty();
    Check(line.RunMode == (preview ? rmPreview : configuration ? rmConfiguration : rmSaver));

    std::int64_t expected = 0;
    const bool spelled = Spelled(line.Argument2, expected);
    try {
        const std::int32_t value = StrToInt(line.Argument2);
        Check(spelled && value == expected);
    } catch (const EConvertError& error) {
        Check(!spelled && std::string(error.what()) == "'" + line.Argument2 + "' is not a valid integer value");
    }
    return 0;
}
