#include "forms/memo.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms/ansi_text.h"
#include "forms/form.h"
#include "forms/platform.h"

namespace morl {

TMemo::TMemo(TForm& owner) : owner_(owner) {}

TMemo::~TMemo() = default;

void TMemo::TLines::LoadFromFile(const std::string& name) {
    // A directory opens as a stream on some systems but gives no text: it is no file to open.
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) throw EFOpenError("Cannot open file " + name);
    std::ifstream file(name, std::ios::binary);
    if (!file) throw EFOpenError("Cannot open file " + name);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw EFOpenError("Cannot open file " + name);
    memo_.SetText(AnsiToUtf8(content));
}

std::string TMemo::Text() const { return native_ ? native_->Text() : text_; }

void TMemo::SetText(const std::string& text) {
    text_ = text;
    if (native_) native_->SetText(text);
}

bool TMemo::Focused() const { return native_ && native_->Focused(); }

void TMemo::CreateHandle() {
    if (native_ || !owner_.Native()) return;
    native_ = owner_.Native()->CreateMemo(*this);
    native_->SetText(text_);
}

}  // namespace morl
