/*
 * Keeps a text box's content available before and after its native box exists. SetText stores a
 * copy and forwards it, CreateHandle hands that copy to the new box, and from then on Text reads
 * the box itself.
 */
#include "forms/memo.h"

#include <optional>

#include "system/ansi_text.h"
#include "forms/form.h"
#include "forms/platform.h"
#include "system/regular_file.h"

namespace morl {

TMemo::TMemo(TForm& owner) : owner_(owner) {}

TMemo::~TMemo() = default;

void TMemo::TLines::LoadFromFile(const std::string& name) {
    const std::optional<std::string> content = ReadRegularFile(name, MaxLoadBytes);
    if (!content) throw EFOpenError("Cannot open file " + name);
    memo_.SetText(AnsiToUtf8(*content));
}

std::string TMemo::Text() const { return native_ ? native_->Text() : text_; }

void TMemo::SetText(const std::string& text) {
    text_ = text;
    if (native_) native_->SetText(text);
}

bool TMemo::Focused() const { return native_ && native_->Focused(); }

void TMemo::CreateHandle() {
    // Returns quietly while the form has no native window, so a later call can still create the
    // box.
    if (native_ || !owner_.Native()) return;
    native_ = owner_.Native()->CreateMemo(*this);
    native_->SetText(text_);
}

}  // namespace morl
