#pragma once
#include <string>

#include "morl/single_instance.h"

namespace morl {

// Draws the plasma into the host's preview window, named by argument 2 in decimal, until the
// host hides it; returns the process's exit code. An argument 2 that is not a number raises
// EConvertError, which nothing handles.
int RunPreviewMode(const std::string& argument2, SaverSemaphore& semaphore);

}  // namespace morl
