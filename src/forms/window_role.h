#pragma once

namespace morl {

class TForm;

// What a form's window is to the desktop. Every backend asks this one rule, so that the saver
// and its covers are told from the other windows the same way everywhere.
enum class TWindowRole {
    Saver,     // borderless and maximised: the saver's own window, over the saver's monitor
    Cover,     // borderless and kept on top (not maximised): a cover over another monitor, at its bounds
    Ordinary,  // anything else: a window the desktop places, decorates and stacks as it likes
};

TWindowRole WindowRole(const TForm& form);

}  // namespace morl
