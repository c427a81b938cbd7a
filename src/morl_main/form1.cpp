#include "morl_main/form1.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "plasma/plasma_engine.h"
#include "rtl/random.h"

namespace morl {

TForm1* Form1 = nullptr;

TForm1::TForm1(TApplication& application) : TForm(application) {
    BorderStyle = TBorderStyle::bsNone;
    WindowState = TWindowState::wsMaximized;
    Color = clBtnFace;
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnHide = [this](TObject* Sender) { FormHide(Sender); };
    // A monitor that comes while the saver shows gets its cover, one that goes loses it; a
    // change that leaves the monitors as they were leaves the covers too.
    OnMonitorsChange = [this](TObject*) {
        if (!Visible()) return;
        const std::vector<TMonitor> monitors = Screen->Monitors();
        // The saver's own monitor took another size (a new mode, a new scale): the saver
        // starts again at it, as a new run would, and its covers with it.
        if (monitors.front().Width() != ScreenW || monitors.front().Height() != ScreenH) {
            Hide();
            OnCreate(this);
            Show();
            return;
        }
        if (monitors != Covers.OpenedFor()) Covers.Open(monitors);
    };
    OnClick = [this](TObject* Sender) { FormClick(Sender); };

    Timer1 = &AddTimer();
    Timer1->SetEnabled(false);
    Timer1->SetInterval(25);
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

    muziek = &AddMediaPlayer();
    muziek->Visible = false;
    muziek->OnNotify = [this](TObject* Sender) { muziekNotify(Sender); };
}

TForm1::~TForm1() {
    // Releasing the player closes its device; a music file it held can go now.
    muziek->Close();
    RetryMusicFileDelete();
}

void TForm1::FormCreate(TObject*) {
    ScreenW = Screen->Width();
    ScreenH = Screen->Height();
    PlasmaBitmap = std::make_unique<TBitmap>();
    Plasma.FillPalette();
    Plasma.Level = 128;
    Plasma.LevelStep = 1;
    Canvas.Font.Name = "Arial";
    Canvas.Brush.Style = TBrushStyle::bsClear;
}

void TForm1::FormShow(TObject*) {
    LoadSoundSetting();
    WriteMusicFile();
    // A quarter of the screen, but no more than the wave table covers: on a larger screen the
    // tiles fill the screen from its top-left corner and leave the rest bare.
    PlasmaBitmap->SetWidth(std::min(ScreenW / 4, MaxPlasmaWidth));
    PlasmaBitmap->SetHeight(std::min(ScreenH / 4, MaxPlasmaHeight));
    PlasmaBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    Plasma.StartPlasma(*PlasmaBitmap);
    Plasma.FillWaveTable(32);
    RingPhase = 8;
    Random(ScreenH / 3);  // only advances the generator, shifting every later draw
    RingStep = 2;
    OpenMusic();
    StartCursor = GetCursorPos();
    Application().OnMessage = [this](TMsg& Msg, bool& Handled) { AppMessage(Msg, Handled); };
    // Opened before the cursor hides, so a backend that hides it window by window hides it
    // on the covers too.
    Covers.Open(Screen->Monitors());
    ShowCursor(false);
    Timer1->SetEnabled(true);
}

void TForm1::FormHide(TObject*) {
    StopMusic();
    Application().OnMessage = nullptr;
    Timer1->SetEnabled(false);
    ShowCursor(true);
    Covers.Close();
}

void TForm1::FormClick(TObject*) { Close(); }

void TForm1::AppMessage(TMsg& Msg, bool&) {
    if (Msg.message == wm::MouseMove) {
        const TPoint at = MovedTo(Msg);
        if (std::abs(at.x - StartCursor.x) > 5 || std::abs(at.y - StartCursor.y) > 5) Close();
        return;
    }
    switch (Msg.message) {
        case wm::KeyDown:
        // Activation closes the window only where a backend posts it into the queue: Windows
        // sends these messages straight to the window, so there they never reach this filter;
        // Wayland posts one when the keyboard or the active window goes to something not ours
        // (the overview, another window, a lock), and the offscreen backend when a test does.
        case wm::Activate:
        case wm::ActivateApp:
        case wm::NcActivate: Close(); break;
        default: break;
    }
}

TPoint TForm1::MovedTo(const TMsg& Msg) const {
    // A cover's client coordinates start at its monitor's corner: moved there, they give the
    // screen position, which may lie left of or above the primary monitor.
    if (const TForm* cover = Covers.Find(Msg.hwnd)) {
        const TPoint client = MousePoint(Msg);
        return TPoint{cover->Left() + client.x, cover->Top() + client.y};
    }
    // Any other window: unsigned 16-bit coordinates. The saver window covers the primary
    // monitor from (0, 0), so its client coordinates are screen coordinates.
    const auto bits = static_cast<std::uint32_t>(Msg.lParam);
    return TPoint{static_cast<std::int32_t>(bits & 0xFFFFu), static_cast<std::int32_t>((bits >> 16) & 0xFFFFu)};
}

void TForm1::Timer1Timer(TObject*) {
    KeepMusicPlaying();
    // While the display sleeps nobody sees a frame: the music goes on, and the animation
    // takes up where it stood at the first tick after the display wakes.
    if (Screen->DisplayOff()) return;
    Plasma.RenderPlasmaFrame(*PlasmaBitmap);
    DrawTiles();
    DrawRings();
    DrawGlyphs();
    Covers.DrawTiles(*PlasmaBitmap);
    Plasma.AdvancePhases();
    MoveRing();
}

void TForm1::DrawTiles() {
    for (std::int32_t i = 0; i <= 3; ++i) {
        for (std::int32_t j = 0; j <= 3; ++j) {
            Canvas.Draw(j * (Plasma.MaxX + 1), i * (Plasma.MaxY + 1), *PlasmaBitmap);
        }
    }
}

void TForm1::DrawRings() {
    const std::int32_t cx = ScreenW / 2;
    const std::int32_t cy = ScreenH / 2;

    Canvas.Pen.Color = Cream;
    std::int32_t r = (Plasma.MaxX * std::abs(24 - RingPhase % 48)) / 12;
    Canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);

    Canvas.Pen.Color = Black;
    r = (Plasma.MaxX * std::abs(40 - RingPhase % 80)) / 20;
    Canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
}

// One glyph: size, then the character (first + a draw below choices), then y before x.
void TForm1::DrawGlyph(char first, std::int32_t choices) {
    Canvas.Font.Size = Random(32) + 32;
    const std::string text(1, static_cast<char>(first + Random(choices)));
    const std::int32_t y = Random(ScreenH);
    const std::int32_t x = Random(ScreenW);
    Canvas.TextOut(x, y, text);
}

void TForm1::DrawGlyphs() {
    Canvas.Font.Color = Black;
    Canvas.Font.Style = TFontStyles{.Bold = true};
    DrawGlyph('0', 10);
    DrawGlyph('A', 3);

    Canvas.Font.Color = Cream;
    Canvas.Brush.Style = TBrushStyle::bsClear;
    Canvas.Font.Style = TFontStyles{.Bold = true};
    DrawGlyph('0', 10);
    DrawGlyph('A', 3);
}

void TForm1::MoveRing() {
    RingPhase = RingPhase + RingStep;
    if (RingPhase < 8 || RingPhase > ScreenW / 2) RingStep = -RingStep;
}

}  // namespace morl
