#include "forms/fluid/fluid_mci_device.h"

#include <fluidsynth.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>

#include "system/regular_file.h"

namespace morl {

namespace {

// Where Debian's General MIDI SoundFonts are (timgm6mb-soundfont, fluid-soundfont-gm).
const char* const DebianSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// FluidSynth reports its own troubles on standard error; the device says in one line of its
// own what the user should know, so FluidSynth's messages are kept from the terminal. Its
// errors are remembered, the first one since the last TakeFluidError being the reason. Any
// thread may log (the audio thread too, even while the process ends), so the record is
// never destroyed.
struct FluidErrors {
    std::mutex mutex;
    std::string first;
};

FluidErrors& Errors() {
    static FluidErrors* const errors = new FluidErrors;
    return *errors;
}

void KeepFluidError(int, const char* message, void*) {
    FluidErrors& errors = Errors();
    const std::lock_guard<std::mutex> lock(errors.mutex);
    if (errors.first.empty() && message) errors.first = message;
}

std::string TakeFluidError() {
    FluidErrors& errors = Errors();
    const std::lock_guard<std::mutex> lock(errors.mutex);
    std::string taken;
    taken.swap(errors.first);
    return taken;
}

void QuietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        Errors();
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
            fluid_set_log_function(level, level <= FLUID_ERR ? KeepFluidError : nullptr, nullptr);
        }
    });
}

// The libraries behind FluidSynth's SoundFont loader report a broken file through GLib's log
// (a dozen "CRITICAL" lines); while a SoundFont loads, those go nowhere.
void DropGlibMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

class QuietGlib {
public:
    QuietGlib() : previous_(g_log_set_default_handler(DropGlibMessage, nullptr)) {}
    ~QuietGlib() { g_log_set_default_handler(previous_, nullptr); }
    QuietGlib(const QuietGlib&) = delete;
    QuietGlib& operator=(const QuietGlib&) = delete;

private:
    GLogFunc previous_;
};

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

FluidEngine::~FluidEngine() {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
}

FluidMciDevice::FluidMciDevice(PostNotify post_notify, FluidOptions options)
    : post_notify_(std::move(post_notify)), options_(std::move(options)) {}

FluidMciDevice::~FluidMciDevice() { Close(); }

void FluidMciDevice::GoSilent(const std::string& line) {
    if (!silent_) std::cerr << "morl: " << line << '\n';
    silent_ = true;
}

std::shared_ptr<FluidEngine> FluidMciDevice::StartEngine() {
    QuietFluidSynth();
    auto engine = std::make_shared<FluidEngine>();
    engine->settings = new_fluid_settings();
    if (!engine->settings) return nullptr;
    fluid_settings_t* settings = engine->settings;
    fluid_settings_setnum(settings, "synth.gain", options_.gain);
    fluid_settings_setnum(settings, "synth.sample-rate", options_.sample_rate);
    // The player keeps time by the samples rendered, so the music and its position agree
    // whoever renders; and it keeps the instruments between rounds.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "player.reset-synth", 0);
    // Memory for what the piece uses: the samples of its few instruments, loaded when they are
    // chosen, instead of the whole General MIDI set (5.6 MB of the SoundFont's 6); and voices
    // for a calm piece (it sounds at most 18 at once) instead of 256.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.polyphony", 64);

    std::vector<std::string> candidates = options_.sound_fonts;
    if (candidates.empty()) {
        char* fluid_default = nullptr;
        if (fluid_settings_getstr_default(settings, "synth.default-soundfont", &fluid_default) == FLUID_OK &&
            fluid_default) {
            candidates.emplace_back(fluid_default);
        }
        candidates.insert(candidates.end(), std::begin(DebianSoundFonts), std::end(DebianSoundFonts));
    }
    engine->synth = new_fluid_synth(settings);
    if (!engine->synth) return nullptr;
    std::string broken;  // the first SoundFont that is there but does not load, and why
    for (const std::string& candidate : candidates) {
        // Only a regular file: the loader would wait on a FIFO and read a device without end.
        if (!IsRegularFile(candidate)) continue;
        TakeFluidError();
        int loaded = FLUID_FAILED;
        {
            const QuietGlib quiet;
            loaded = fluid_synth_sfload(engine->synth, candidate.c_str(), 1);
        }
        if (loaded != FLUID_FAILED) return engine;
        if (broken.empty()) {
            const std::string why = TakeFluidError();
            broken = candidate + ": " + (why.empty() ? "not a SoundFont FluidSynth can read" : why);
        }
    }
    if (!broken.empty()) {
        GoSilent("cannot load the SoundFont " + broken + "; the music stays silent");
    } else {
        GoSilent("the music stays silent: no General MIDI SoundFont (looked for " + Joined(candidates) +
                 "; Debian's timgm6mb-soundfont or fluid-soundfont-gm provides one)");
    }
    return nullptr;
}

std::uint32_t FluidMciDevice::Open(const std::string& element) {
    Close();
    // Only a regular file is read, and never waited on: the file's place may hold a FIFO.
    const std::optional<std::string> content = ReadRegularFile(element, MaxFileBytes);
    if (!content) return ErrorFileNotFound;
    const std::vector<std::uint8_t> bytes(content->begin(), content->end());
    const auto timing = ReadMidiTiming(bytes);
    if (!timing) return ErrorInvalidFile;
    timing_ = *timing;
    state_ = PieceState::Stopped;

    if (silent_) return 0;
    engine_ = StartEngine();
    if (!engine_) return 0;
    // The player takes a copy of the bytes: the file is no longer needed from here on.
    // It must exist before the audio output starts rendering, and go after it stops.
    engine_->player = new_fluid_player(engine_->synth);
    if (!engine_->player || fluid_player_add_mem(engine_->player, bytes.data(), bytes.size()) != FLUID_OK) {
        engine_.reset();
        return ErrorInvalidFile;
    }
    if (!options_.audio_drivers.empty()) {
        // Read by the PulseAudio library when the stream opens, on the output's thread; set
        // here, before that thread exists, as the environment must not change under a reader.
        const std::string latency = std::to_string(options_.buffering.server_buffer_ms);
        ::setenv("PULSE_LATENCY_MSEC", latency.c_str(), 0);
        output_ = std::make_unique<AudioOutput>(engine_, options_.audio_drivers, options_.buffering);
        output_state_ = OutputState::Opening;
    }
    return 0;
}

void FluidMciDevice::CheckOutput() {
    if (!output_) return;
    for (const AudioOutput::Event event : output_->TakeEvents()) {
        switch (event) {
            case AudioOutput::Event::Opened: output_state_ = OutputState::Open; break;
            case AudioOutput::Event::Failed:
                output_state_ = OutputState::Retrying;
                if (!said_no_output_ && !said_lost_) {
                    std::cerr << "morl: the music stays silent: no audio output could be opened (tried "
                              << Joined(options_.audio_drivers) << "); trying again now and then\n";
                }
                said_no_output_ = true;
                break;
            case AudioOutput::Event::Lost:
                output_state_ = OutputState::Retrying;
                if (!said_lost_) std::cerr << "morl: the music lost its audio output; trying again now and then\n";
                said_lost_ = true;
                break;
        }
    }
}

FluidMciDevice::OutputState FluidMciDevice::Output() {
    CheckOutput();
    return output_state_;
}

std::uint32_t FluidMciDevice::Close() {
    if (state_ == PieceState::Closed) return 0;
    CheckOutput();
    if (engine_) {
        if (engine_->player) fluid_player_stop(engine_->player);
        fluid_synth_all_sounds_off(engine_->synth, -1);
    }
    // The output closes its driver on its own thread and lets go of the engine after it.
    output_.reset();
    output_state_ = OutputState::None;
    engine_.reset();
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    state_ = PieceState::Closed;
    return 0;
}

std::uint32_t FluidMciDevice::Tick() const {
    return engine_ ? static_cast<std::uint32_t>(std::max(0, fluid_player_get_current_tick(engine_->player))) : 0;
}

void FluidMciDevice::Poll() {
    CheckOutput();
    if (!IsPlaying() || !engine_) return;
    const std::uint32_t tick = Tick();
    if (state_ == PieceState::PlayingRewound) {
        if (tick >= timing_.length_ticks) return;
        state_ = PieceState::Playing;
    }
    if (tick < timing_.length_ticks) return;
    // The piece's last tick: the sequencer's play ends here, while the last notes may still
    // ring in the synthesizer.
    state_ = PieceState::AtEnd;
    if (notify_pending_) {
        notify_pending_ = false;
        Send(mci::NotifySuccessful);
    }
}

std::uint32_t FluidMciDevice::StatusMode(std::uint32_t& mode) {
    Poll();
    mode = IsPlaying() ? mci::ModePlay : mci::ModeStop;
    return 0;
}

std::uint32_t FluidMciDevice::StatusPosition(std::uint32_t& position) {
    Poll();
    const bool rewound = state_ == PieceState::Rewound || state_ == PieceState::PlayingRewound;
    const std::uint32_t tick = state_ == PieceState::AtEnd ? timing_.length_ticks
                               : rewound                   ? 0
                                                           : std::min(Tick(), timing_.length_ticks);
    position = static_cast<std::uint32_t>(std::lround(timing_.Milliseconds(tick)));
    return 0;
}

std::uint32_t FluidMciDevice::StatusLength(std::uint32_t& length) {
    length = static_cast<std::uint32_t>(std::lround(timing_.Milliseconds(timing_.length_ticks)));
    return 0;
}

std::uint32_t FluidMciDevice::Play(bool notify) {
    Poll();
    if (notify_pending_) Send(mci::NotifySuperseded);
    notify_pending_ = notify;
    if (state_ == PieceState::AtEnd) {
        // Nothing left to play from the end: the play is over as soon as it starts.
        notify_pending_ = false;
        if (notify) Send(mci::NotifySuccessful);
        return 0;
    }
    if (!IsPlaying() && engine_) fluid_player_play(engine_->player);
    if (state_ == PieceState::Rewound) {
        state_ = PieceState::PlayingRewound;
    } else if (state_ != PieceState::PlayingRewound) {
        state_ = PieceState::Playing;
    }
    if (output_) output_->SetPlaying(true);
    return 0;
}

std::uint32_t FluidMciDevice::SeekToStart() {
    Poll();
    if (engine_) {
        fluid_player_stop(engine_->player);
        fluid_player_seek(engine_->player, 0);
    }
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    if (state_ != PieceState::Closed) state_ = engine_ ? PieceState::Rewound : PieceState::Stopped;
    return 0;
}

std::uint32_t FluidMciDevice::Stop(bool notify) {
    Poll();
    if (engine_ && IsPlaying()) {
        fluid_player_stop(engine_->player);
        fluid_synth_all_sounds_off(engine_->synth, -1);
    }
    if (output_) output_->SetPlaying(false);
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    // A stop keeps the place: at the end, at the start after a seek, or where the player is.
    if (state_ == PieceState::Playing) state_ = PieceState::Stopped;
    if (state_ == PieceState::PlayingRewound) state_ = PieceState::Rewound;
    if (notify) Send(mci::NotifySuccessful);
    return 0;
}

std::string FluidMciDevice::ErrorText(std::uint32_t code) {
    switch (code) {
        case ErrorFileNotFound: return "The specified file cannot be found";
        case ErrorInvalidFile: return "The specified file is not a MIDI file this device can play";
        default: return "MCI error " + std::to_string(code);
    }
}

void FluidMciDevice::Render(float* left, float* right, int frames) {
    if (engine_ && !output_) {
        fluid_synth_write_float(engine_->synth, frames, left, 0, 1, right, 0, 1);
        return;
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
}

}  // namespace morl
