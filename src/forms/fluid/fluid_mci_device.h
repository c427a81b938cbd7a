#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/fluid/audio_output.h"
#include "forms/fluid/fluid_engine.h"
#include "forms/fluid/midi_timing.h"
#include "forms/media_player.h"

namespace morl {

// FluidSynth's "synth.gain" for the piece: loud enough to be heard comfortably, with headroom
// left below full scale (see the level test, which measures it).
constexpr double MusicGain = 2.5;

struct FluidOptions {
    // Audio outputs tried in order: the desktop's sound server first (PipeWire serves the
    // pulseaudio interface too), then ALSA. Empty: no audio output at all; the sound is only
    // rendered when Render asks for it, so tests and tools run without sound hardware.
    std::vector<std::string> audio_drivers{"pulseaudio", "alsa"};
    // General MIDI SoundFonts tried in order; empty: FluidSynth's own default, then Debian's.
    std::vector<std::string> sound_fonts;
    double gain = MusicGain;
    double sample_rate = 44100;
    AudioBuffering buffering;
};

// A MIDI sequencer for the media player, on FluidSynth. Open reads the whole file, so the
// file may go right after; the synthesizer plays it from memory.
//
// Threads: every command runs on the window thread and none of them waits on the sound path:
// the audio output is opened, watched and closed on a thread of its own (see AudioOutput).
// The audio thread only renders; the end of a piece is noticed when the window thread next
// asks for the mode or the position (the saver asks at every 25 ms tick), and notifications
// go through post_notify on that same thread, never from the audio thread.
//
// Without a SoundFont the device is silent: commands succeed and the mode follows them, and
// one line on standard error says why, once. Without an audio output, or when it goes away
// (the sound server ended), the output is tried again and again with a growing pause, and the
// music is heard as soon as one opens; one line says that it could not open or was lost, once.
//
// Final: the destructor closes the piece through Close, which a derived class could not take
// part in.
class FluidMciDevice final : public MciDevice {
public:
    // post_notify(code) must deliver the notification through the message loop to
    // TMediaPlayer::HandleNotify.
    using PostNotify = std::function<void(std::uint32_t code)>;

    explicit FluidMciDevice(PostNotify post_notify, FluidOptions options = {});
    ~FluidMciDevice() override;
    FluidMciDevice(const FluidMciDevice&) = delete;
    FluidMciDevice& operator=(const FluidMciDevice&) = delete;

    std::uint32_t Open(const std::string& element) override;
    std::uint32_t Close() override;
    std::uint32_t StatusMode(std::uint32_t& mode) override;
    std::uint32_t StatusPosition(std::uint32_t& position) override;
    std::uint32_t StatusLength(std::uint32_t& length) override;
    std::uint32_t Play(bool notify) override;
    std::uint32_t SeekToStart() override;
    std::uint32_t Stop(bool notify) override;
    std::string ErrorText(std::uint32_t code) override;

    // Without an audio output: renders the next frames of sound (silence when silent).
    void Render(float* left, float* right, int frames);
    // Whether the music can be heard: a SoundFont loaded, and an audio output or Render.
    bool Audible() const { return engine_ != nullptr && !silent_; }

    // The audio output as last reported by its thread (checked at every status request).
    enum class OutputState {
        None,      // none asked for (Render gives the sound) or nothing open
        Opening,   // asked for, not yet answered
        Open,      // the sound goes out
        Retrying,  // none could be opened, or the open one was lost: tried again shortly
    };
    OutputState Output();
    double SampleRate() const { return options_.sample_rate; }

    // MCI's result codes for a file that cannot be read and one that is no MIDI file.
    static constexpr std::uint32_t ErrorFileNotFound = 275;
    static constexpr std::uint32_t ErrorInvalidFile = 296;

    // The longest file Open reads: far beyond any piece of background music.
    static constexpr std::size_t MaxFileBytes = 4 * 1024 * 1024;

private:
    std::shared_ptr<FluidEngine> StartEngine();
    void GoSilent(const std::string& why);
    // Takes the output's news and says what the user should know, once each.
    void CheckOutput();
    // Notices the end of the piece from the player's tick.
    void Poll();
    void Send(std::uint32_t code) { post_notify_(code); }
    std::uint32_t Tick() const;

    PostNotify post_notify_;
    FluidOptions options_;
    // Made at every open and let go at every close (the output may still hold it then), so a
    // driver closing late never renders from the engine of the next piece.
    std::shared_ptr<FluidEngine> engine_;
    std::unique_ptr<AudioOutput> output_;
    OutputState output_state_ = OutputState::None;
    bool silent_ = false;
    bool said_no_output_ = false;
    bool said_lost_ = false;

    // Where the piece stands. "Rewound": after a seek to the start that the player has not yet
    // made; until it has, its tick still says where the last round ended.
    enum class PieceState {
        Closed,          // no piece open
        Stopped,         // stopped where the player stands
        Rewound,         // stopped at the start
        Playing,         // the player plays
        PlayingRewound,  // playing from the start
        AtEnd,           // played to the end: the position equals the length
    };
    bool IsPlaying() const { return state_ == PieceState::Playing || state_ == PieceState::PlayingRewound; }

    MidiTiming timing_;
    PieceState state_ = PieceState::Closed;
    bool notify_pending_ = false;  // the running play asked to be told when it ends
};

}  // namespace morl
