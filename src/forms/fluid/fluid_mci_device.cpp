#include "forms/fluid/fluid_mci_device.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>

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
// own why it is silent, so FluidSynth's messages are dropped.
void QuietFluidSynth() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, nullptr, nullptr);
}

// The ALSA library prints lines of its own when its output cannot open (no card, no
// configuration): the device's one line says it instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

FluidMciDevice::FluidMciDevice(PostNotify post_notify, FluidOptions options)
    : post_notify_(std::move(post_notify)), options_(std::move(options)) {}

FluidMciDevice::~FluidMciDevice() {
    Close();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void FluidMciDevice::GoSilent(const std::string& why) {
    if (!silent_) std::cerr << "morl: the music stays silent: " << why << '\n';
    silent_ = true;
}

bool FluidMciDevice::StartSynth() {
    if (synth_tried_) return synth_ != nullptr;
    synth_tried_ = true;
    QuietFluidSynth();
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.gain", options_.gain);
    fluid_settings_setnum(settings_, "synth.sample-rate", options_.sample_rate);
    // The player keeps time by the samples rendered, so the music and its position agree
    // whoever renders; and it keeps the instruments between rounds.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "player.reset-synth", 0);

    std::vector<std::string> candidates = options_.sound_fonts;
    if (candidates.empty()) {
        char* fluid_default = nullptr;
        if (fluid_settings_getstr_default(settings_, "synth.default-soundfont", &fluid_default) == FLUID_OK &&
            fluid_default) {
            candidates.emplace_back(fluid_default);
        }
        candidates.insert(candidates.end(), std::begin(DebianSoundFonts), std::end(DebianSoundFonts));
    }
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return false;
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) == 0 && fluid_synth_sfload(synth_, candidate.c_str(), 1) != FLUID_FAILED) {
            return true;
        }
    }
    delete_fluid_synth(synth_);
    synth_ = nullptr;
    GoSilent("no General MIDI SoundFont (looked for " + Joined(candidates) +
             "; Debian's timgm6mb-soundfont or fluid-soundfont-gm provides one)");
    return false;
}

bool FluidMciDevice::StartAudioOutput() {
    if (options_.audio_drivers.empty()) return true;  // rendered on request
    snd_lib_error_set_handler(IgnoreAlsaError);
    for (const std::string& name : options_.audio_drivers) {
        fluid_settings_setstr(settings_, "audio.driver", name.c_str());
        driver_ = new_fluid_audio_driver(settings_, synth_);
        if (driver_) return true;
    }
    GoSilent("no audio output could be opened (tried " + Joined(options_.audio_drivers) + ")");
    return false;
}

std::uint32_t FluidMciDevice::Open(const std::string& element) {
    Close();
    std::ifstream file(element, std::ios::binary);
    if (!file) return ErrorFileNotFound;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const auto timing = ReadMidiTiming(bytes);
    if (!timing) return ErrorInvalidFile;
    timing_ = *timing;
    open_ = true;
    at_end_ = false;
    rewinding_ = false;
    playing_ = false;

    if (silent_ || !StartSynth()) return 0;
    // The player takes a copy of the bytes: the file is no longer needed from here on.
    // It must exist before the audio output starts rendering, and go after it stops.
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK) {
        if (player_) delete_fluid_player(player_);
        player_ = nullptr;
        return ErrorInvalidFile;
    }
    if (!StartAudioOutput()) {
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    return 0;
}

std::uint32_t FluidMciDevice::Close() {
    if (!open_) return 0;
    if (driver_) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    if (player_) delete_fluid_player(player_);
    player_ = nullptr;
    if (synth_) fluid_synth_all_sounds_off(synth_, -1);
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    playing_ = false;
    open_ = false;
    return 0;
}

std::uint32_t FluidMciDevice::Tick() const {
    return player_ ? static_cast<std::uint32_t>(std::max(0, fluid_player_get_current_tick(player_))) : 0;
}

void FluidMciDevice::Poll() {
    if (!playing_ || !player_) return;
    const std::uint32_t tick = Tick();
    if (rewinding_) {
        // Until the player has made the seek, its tick still says where the last round ended.
        if (tick >= timing_.length_ticks) return;
        rewinding_ = false;
    }
    if (tick < timing_.length_ticks) return;
    // The piece's last tick: the sequencer's play ends here, while the last notes may still
    // ring in the synthesizer.
    playing_ = false;
    at_end_ = true;
    if (notify_pending_) {
        notify_pending_ = false;
        Send(mci::NotifySuccessful);
    }
}

std::uint32_t FluidMciDevice::StatusMode(std::uint32_t& mode) {
    Poll();
    mode = playing_ ? mci::ModePlay : mci::ModeStop;
    return 0;
}

std::uint32_t FluidMciDevice::StatusPosition(std::uint32_t& position) {
    Poll();
    const std::uint32_t tick = at_end_ ? timing_.length_ticks : rewinding_ ? 0 : std::min(Tick(), timing_.length_ticks);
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
    if (at_end_) {
        // Nothing left to play from the end: the play is over as soon as it starts.
        notify_pending_ = false;
        if (notify) Send(mci::NotifySuccessful);
        return 0;
    }
    if (!playing_ && player_) fluid_player_play(player_);
    playing_ = true;
    return 0;
}

std::uint32_t FluidMciDevice::SeekToStart() {
    Poll();
    if (player_) {
        fluid_player_stop(player_);
        fluid_player_seek(player_, 0);
        rewinding_ = true;
    }
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    playing_ = false;
    at_end_ = false;
    return 0;
}

std::uint32_t FluidMciDevice::Stop(bool notify) {
    Poll();
    if (player_ && playing_) {
        fluid_player_stop(player_);
        fluid_synth_all_sounds_off(synth_, -1);
    }
    if (notify_pending_) Send(mci::NotifyAborted);
    notify_pending_ = false;
    playing_ = false;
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
    if (synth_ && !driver_) {
        fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
        return;
    }
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
}

}  // namespace morl
