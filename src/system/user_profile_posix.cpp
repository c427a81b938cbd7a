/*
 * Answers every request with nothing, whatever program or file is named.
 */
#include "system/user_profile.h"

namespace morl {

std::optional<std::string> UserProfileFile(const std::string&, const std::string&) { return std::nullopt; }

}  // namespace morl
