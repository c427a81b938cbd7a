#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "forms/canvas.h"
#include "forms/events.h"
#include "rtl/errors.h"

namespace morl {

class TForm;
class NativeMemo;

// A file that cannot be opened for reading or writing.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// The multi-line text box: the one control with a native window of its own.
class TMemo : public TObject {
public:
    explicit TMemo(TForm& owner);
    ~TMemo() override;

    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TFont Font;
    bool WordWrap = true;
    bool ReadOnly = false;
    bool VerticalScrollBar = false;

    TMouseMoveEvent OnMouseMove;

    // The memo's lines, as one text with line breaks.
    class TLines {
    public:
        explicit TLines(TMemo& memo) : memo_(memo) {}
        // Replaces the text with the file's content, read in the system's ANSI code page;
        // "Cannot open file <name>" when it cannot be opened or is not a regular file (a FIFO
        // or a device is never waited on nor read). The name is used as given, so a bare name
        // is looked for in the current directory. Only the first MaxLoadBytes are loaded: more
        // than anyone reads in the box, and still shown within a second.
        void LoadFromFile(const std::string& name);
        static constexpr std::size_t MaxLoadBytes = 4 * 1024 * 1024;

    private:
        TMemo& memo_;
    } Lines{*this};

    std::string Text() const;
    void SetText(const std::string& text);
    bool Focused() const;

    // For the form and the backends.
    void CreateHandle();
    NativeMemo* Native() const { return native_.get(); }
    TForm& Owner() const { return owner_; }

private:
    TForm& owner_;
    std::unique_ptr<NativeMemo> native_;
    std::string text_;  // kept until the native box exists
};

}  // namespace morl
