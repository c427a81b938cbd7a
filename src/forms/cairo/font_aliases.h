#pragma once

namespace morl {

// Adds the program's font aliases (fonts.conf, built into the program) to fontconfig's
// current configuration. Must run before any font is looked up: cairo and Xft keep what
// they matched. False when fontconfig refused the file.
bool LoadFontAliases();

}  // namespace morl
