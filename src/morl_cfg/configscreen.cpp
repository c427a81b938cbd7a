#include "morl_cfg/configscreen.h"

#include <cmath>
#include <numbers>

#include "morl_cfg/configscreen_data.h"
#include "sound_setting/sound_setting.h"
#include "plasma/plasma_engine.h"
#include "rtl/rounding.h"

namespace morl {

Tconfigscreen* configscreen = nullptr;
std::unique_ptr<TBitmap> ConfigBitmap;
std::string ReadmeFileName = "morl.txt";

namespace {

using namespace configscreen_data;

constexpr TColor clWindowText = 0x80000008u;  // the system's window-text colour

}  // namespace

std::int32_t BackgroundEntry(std::int32_t x, std::int32_t y) {
    const double s = 64 * std::sin(std::numbers::pi * x / 360) + 64 * std::sin(std::numbers::pi * y / 240);
    return RoundHalfEven(s) + 64;
}

Tconfigscreen::Tconfigscreen(TApplication& application) : TForm(application) {
    BorderStyle = TBorderStyle::bsSingle;
    Color = clBtnFace;
    // No scaling of its own: positions, sizes and font heights are pixels, and on a screen of
    // more dpi the system enlarges the whole dialog, as it does a program made for 96 dpi.
    PixelScaling = TPixelScaling::psSystemScaled;
    SetCaption("configscreen");
    SetBounds(288, 167, 360, 400);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnPaint = [this](TObject* Sender) { FormPaint(Sender); };
    OnMouseMove = [this](TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y) {
        FormMouseMove(Sender, Shift, X, Y);
    };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    for (int number : CreationOrder) CreateLabel(number);
    Label4 = Label[4];
    Label5 = Label[5];
    Label6 = Label[6];
    Label40 = Label[40];
    Label45 = Label[45];
    Label50 = Label[50];

    Memo1 = &AddMemo();
    Memo1->Left = 16;
    Memo1->Top = 248;
    Memo1->Width = 328;
    Memo1->Height = 120;
    Memo1->Font.Name = "Courier New";
    Memo1->Font.PixelHeight = 12;
    Memo1->Font.Color = clWindowText;
    Memo1->VerticalScrollBar = true;
    Memo1->WordWrap = true;
    Memo1->ReadOnly = false;
    Memo1->OnMouseMove = OnMouseMove;
    ActiveControl = Memo1;
}

// One label of the form data: its stack gives the text, size and font; a shadow sits at its
// offset from the top label and is black.
void Tconfigscreen::CreateLabel(int number) {
    for (const CaptionStack& stack : Stacks) {
        const Shadow* shadow = nullptr;
        for (const Shadow& candidate : stack.shadows) {
            if (candidate.label == number) shadow = &candidate;
        }
        if (number != stack.top_label && !shadow) continue;

        TLabel& label = AddLabel();
        label.Left = stack.left + (shadow ? shadow->dx : 0);
        label.Top = stack.top + (shadow ? shadow->dy : 0);
        label.Width = stack.width;
        label.Height = stack.height;
        label.Transparent = true;
        label.Alignment = TAlignment::taCenter;
        label.Font.Name = "Comic Sans MS";
        label.Font.PixelHeight = stack.font_height;
        label.Font.Style = TFontStyles{.Bold = true, .Italic = true};
        label.Font.Color = !shadow ? CaptionWhite : (stack.title ? clWindowText : RgbColor(0, 0, 0));
        label.SetCaption(stack.text);

        const Click click = shadow ? stack.shadow_click : stack.top_click;
        switch (click) {
            case Click::None: break;
            case Click::Label4Click: label.OnClick = [this](TObject* Sender) { Label4Click(Sender); }; break;
            case Click::Label5Click: label.OnClick = [this](TObject* Sender) { Label5Click(Sender); }; break;
            case Click::Label6Click: label.OnClick = [this](TObject* Sender) { Label6Click(Sender); }; break;
            case Click::Label40Click: label.OnClick = [this](TObject* Sender) { Label40Click(Sender); }; break;
            case Click::Label45Click: label.OnClick = [this](TObject* Sender) { Label45Click(Sender); }; break;
            case Click::Label50Click: label.OnClick = [this](TObject* Sender) { Label50Click(Sender); }; break;
        }
        if (stack.hover) label.OnMouseMove = OnMouseMove;
        Label[static_cast<std::size_t>(number)] = &label;
        return;
    }
}

void Tconfigscreen::FormCreate(TObject*) {
    SetClientSize(360, 240);
    SetCaption("Morl Saver v1.1b");
    ConfigBitmap = std::make_unique<TBitmap>();
    ConfigBitmap->SetWidth(360);
    ConfigBitmap->SetHeight(240);
    ConfigBitmap->SetPixelFormat(TPixelFormat::pf24bit);
}

void Tconfigscreen::FormShow(TObject*) {
    SetClientSize(360, 240);
    LoadSoundSetting();
    Label40->SetFontColor(SoundOn ? CaptionWhite : CaptionSoundOff);
    SetSoundTexts();

    for (std::int32_t y = 0; y <= 239; ++y) {
        std::uint8_t* row = ConfigBitmap->ScanLine(y);
        for (std::int32_t x = 0; x <= 359; ++x) {
            const PaletteEntry& colour = Plasma.Palette[static_cast<std::size_t>(BackgroundEntry(x, y))];
            row[3 * x + 2] = colour.red;
            row[3 * x + 1] = colour.green;
            row[3 * x] = colour.blue;
        }
    }

    Memo1->Lines.LoadFromFile(ReadmeFileName);
}

void Tconfigscreen::FormPaint(TObject*) {
    if (!ConfigBitmap) return;  // released at closing
    Canvas.Draw(0, 0, *ConfigBitmap);
    Canvas.Draw(0, 240, *ConfigBitmap);
}

void Tconfigscreen::FormMouseMove(TObject* Sender, TShiftState, std::int32_t, std::int32_t) {
    for (int number : ButtonLabels) {
        TLabel* label = Label[static_cast<std::size_t>(number)];
        const TColor rest = (label == Label40 && !SoundOn) ? CaptionSoundOff : CaptionWhite;
        label->SetFontColor(Sender == label ? CaptionHover : rest);
    }
}

void Tconfigscreen::Label4Click(TObject*) { Close(); }

void Tconfigscreen::Label5Click(TObject*) {
    SaveSoundSetting();
    Close();
}

void Tconfigscreen::FormClose(TObject*, TCloseAction&) { ConfigBitmap.reset(); }

void Tconfigscreen::Label6Click(TObject*) {
    SaveSoundSetting();
    if (SaverWindow) SaverWindow->Show();
}

void Tconfigscreen::Label40Click(TObject*) {
    SoundOn = !SoundOn;
    SetSoundTexts();
}

void Tconfigscreen::Label45Click(TObject*) {
    SetClientSize(360, 400);
    Invalidate();
}

void Tconfigscreen::Label50Click(TObject*) {
    SetClientSize(360, 240);
    Invalidate();
}

void Tconfigscreen::SetSoundTexts() {
    for (int number : SoundLabels) Label[static_cast<std::size_t>(number)]->SetCaption(SoundOn ? "Sound On" : "Sound Off");
}

}  // namespace morl
