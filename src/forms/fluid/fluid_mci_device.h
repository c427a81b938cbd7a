#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/fluid/midi_timing.h"
#include "forms/media_player.h"

// FluidSynth's types, kept out of the framework's headers.
struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_audio_driver_t;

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
};

// A MIDI sequencer for the media player, on FluidSynth. Open reads the whole file, so the
// file may go right after; the synthesizer plays it from memory.
//
// Threads: every command runs on the window thread. The audio thread only renders; the end of
// a piece is noticed when the window thread next asks for the mode or the position (the
// saver asks at every 25 ms tick), and notifications go through post_notify on that same
// thread, never from the audio thread.
//
// Without a SoundFont or an audio output the device is silent: commands succeed and the
// mode follows them, and one line on standard error says why, once.
class FluidMciDevice : public MciDevice {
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
    bool Audible() const { return synth_ != nullptr && !silent_; }
    double SampleRate() const { return options_.sample_rate; }

    // MCI's result codes for a file that cannot be read and one that is no MIDI file.
    static constexpr std::uint32_t ErrorFileNotFound = 275;
    static constexpr std::uint32_t ErrorInvalidFile = 296;

private:
    bool StartSynth();
    bool StartAudioOutput();
    void GoSilent(const std::string& why);
    // Notices the end of the piece from the player's tick.
    void Poll();
    void Send(std::uint32_t code) { post_notify_(code); }
    std::uint32_t Tick() const;

    PostNotify post_notify_;
    FluidOptions options_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_player_t* player_ = nullptr;
    _fluid_audio_driver_t* driver_ = nullptr;
    bool synth_tried_ = false;
    bool silent_ = false;

    MidiTiming timing_;
    bool open_ = false;
    bool playing_ = false;
    bool at_end_ = false;          // played to the end; position equals length
    bool rewinding_ = false;       // a seek to the start that the player has not yet made
    bool notify_pending_ = false;  // the running play asked to be told when it ends
};

}  // namespace morl
