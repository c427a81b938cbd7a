#pragma once
#include <cstdint>
#include <string>

#include "rtl/errors.h"

namespace morl {

// Converts text to a signed 32-bit integer: optional leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits behind "$" or "0X" (either case of x). Anything else,
// the empty text included, and any value outside the signed 32-bit range raise EConvertError
// with the message "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

// The same conversion, reporting failure through the result instead of an error.
bool TryStrToInt(const std::string& text, std::int32_t& value);

}  // namespace morl
