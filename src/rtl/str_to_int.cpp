/*
 * Parses the text in one pass: blanks, sign, base prefix, then digits gathered as an unsigned
 * magnitude that gets its sign last. StrToInt is TryStrToInt with failure turned into an
 * exception.
 */
#include "rtl/str_to_int.h"

namespace morl {

namespace {

int DigitValue(char ch, int base) {
    int value = -1;
    if (ch >= '0' && ch <= '9') value = ch - '0';
    else if (ch >= 'a' && ch <= 'f') value = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
    // Turns away letters in decimal too: 'a' gives 10, which is not below 10.
    return value < base ? value : -1;
}

}  // namespace

bool TryStrToInt(const std::string& text, std::int32_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }

    // A sign or prefix with no digits behind it, such as "-" or "0x", ends here.
    if (pos == text.size()) return false;

    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0) return false;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checked after each digit, so the product above cannot overflow 64 bits however long the
        // text is.
        if (magnitude > limit) return false;
    }

    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation also covers "-2147483648": 0u - 0x80000000 is 0x80000000 again, the lowest
    // int32.
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

std::int32_t StrToInt(const std::string& text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw EConvertError("'" + text + "' is not a valid integer value");
    }
    return value;
}

}  // namespace morl
