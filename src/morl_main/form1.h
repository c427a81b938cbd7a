#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/application.h"
#include "forms/bitmap.h"
#include "forms/form.h"
#include "forms/media_player.h"
#include "forms/timer.h"
#include "morl_main/cover_windows.h"
#include "sound_setting/sound_setting.h"  // SoundOn, shared with the dialog

namespace morl {

// The saver window: a borderless, maximised window that composes a frame on every tick of its
// 25 ms timer and closes itself on the first key, click or mouse movement of more than 5 pixels.
class TForm1 : public TForm {
public:
    explicit TForm1(TApplication& application);
    ~TForm1() override;
    std::string ClassName() const override { return "TForm1"; }

    TTimer* Timer1 = nullptr;
    TMediaPlayer* muziek = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void FormClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void muziekNotify(TObject* Sender);
    // Installed as the application's message filter while the window runs.
    void AppMessage(TMsg& Msg, bool& Handled);

    // The window's state, read by the frame composition.
    std::int32_t ScreenW = 0;
    std::int32_t ScreenH = 0;
    std::unique_ptr<TBitmap> PlasmaBitmap;
    TPoint StartCursor;
    std::int32_t RingPhase = 0;
    std::int32_t RingStep = 0;
    // The other monitors' covers, open while the window runs.
    SaverCovers Covers{*this};

    // The music: written to a temporary file at every show, opened from it, and the file
    // deleted at once; kept playing while the window runs.
    void WriteMusicFile();
    void OpenMusic();
    void KeepMusicPlaying();
    void StopMusic();

private:
    // Deletes the music file, or, when the open device still holds it, remembers to delete it
    // as soon as the device lets go.
    void DeleteMusicFile(const std::string& path);
    void RetryMusicFileDelete();
    std::string pending_delete_;

    void DrawTiles();
    void DrawRings();
    void DrawGlyphs();
    void DrawGlyph(char first, std::int32_t choices);
    void MoveRing();
    // Where a mouse move went, to compare with StartCursor.
    TPoint MovedTo(const TMsg& Msg) const;
};

extern TForm1* Form1;

// Colours of the rings and glyphs.
constexpr TColor Cream = RgbColor(255, 240, 208);
constexpr TColor Black = RgbColor(0, 0, 0);

}  // namespace morl
