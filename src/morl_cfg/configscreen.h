#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "forms/application.h"
#include "forms/bitmap.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/memo.h"

namespace morl {

// The configuration dialog: a plasma-coloured background under embossed captions (a white
// label over four black copies of itself), a sound switch, a readme panel, and the Test,
// Cancel and OK commands.
class Tconfigscreen : public TForm {
public:
    explicit Tconfigscreen(TApplication& application);
    std::string ClassName() const override { return "Tconfigscreen"; }

    // Label[n] is the form's LabelN (1 to 50); Label[0] is unused.
    std::array<TLabel*, 51> Label{};
    TLabel* Label4 = nullptr;   // Cancel
    TLabel* Label5 = nullptr;   // OK
    TLabel* Label6 = nullptr;   // Test
    TLabel* Label40 = nullptr;  // Sound
    TLabel* Label45 = nullptr;  // View Readme.txt
    TLabel* Label50 = nullptr;  // Done
    TMemo* Memo1 = nullptr;
    // The window that the Test command shows: the saver window, which the program block
    // creates beside the dialog and connects here.
    TForm* SaverWindow = nullptr;

    void FormCreate(TObject* Sender);
    void FormPaint(TObject* Sender);
    void FormMouseMove(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);
    void Label4Click(TObject* Sender);
    void Label5Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Label6Click(TObject* Sender);
    void FormShow(TObject* Sender);
    void Label40Click(TObject* Sender);
    void Label45Click(TObject* Sender);
    void Label50Click(TObject* Sender);

private:
    void CreateLabel(int number);
    void SetSoundTexts();
};

extern Tconfigscreen* configscreen;

// The dialog's background image, 360 x 240 at 24 bits per pixel.
extern std::unique_ptr<TBitmap> ConfigBitmap;

// The readme the dialog shows: "morl.txt" in the current folder unless the program names
// another (the Linux program falls back to the installed one).
extern std::string ReadmeFileName;

// The palette entry of background pixel (x, y): the rounded sum of two half sine waves,
// from 64 at the corners through 128 at the middles of the edges to 192 in the centre.
std::int32_t BackgroundEntry(std::int32_t x, std::int32_t y);

constexpr TColor CaptionWhite = RgbColor(255, 255, 255);
constexpr TColor CaptionHover = RgbColor(128, 255, 0);
constexpr TColor CaptionSoundOff = RgbColor(128, 120, 104);

}  // namespace morl
