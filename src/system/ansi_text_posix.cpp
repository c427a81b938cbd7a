/*
 * Supplies the text conversion as a plain copy.
 */
#include "system/ansi_text.h"

namespace morl {

// Bytes are not validated; malformed UTF-8 comes back as is.
std::string AnsiToUtf8(const std::string& bytes) { return bytes; }

}  // namespace morl
