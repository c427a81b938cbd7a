#include "forms/fluid/audio_output.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace morl {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds CheckEvery{250};
// A working output asks for a period every 186 ms; one that has taken nothing for this long
// is gone (a driver's thread ends when its sound server does).
constexpr milliseconds StallLimit{3000};
constexpr milliseconds FirstRetry{250};
constexpr milliseconds LongestRetry{2000};

// The ALSA library prints lines of its own when its output cannot open (no card, no
// configuration): the device's one line says it instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct AudioOutput::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool wanted = false;  // the music plays: an output should be open
    std::vector<Event> events;

    std::shared_ptr<FluidEngine> engine;
    std::vector<std::string> drivers;
    AudioBuffering buffering;
    // Frames the driver has asked for so far: the sign that the output still takes sound.
    std::atomic<std::uint64_t> rendered{0};

    void Report(Event event) {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
};

namespace {

// The driver's callback, on the driver's thread: the synthesizer's sound with its reverb and
// chorus mixed in, as fluid_synth_write_float gives it.
int RenderInto(void* data, int frames, int, float*[], int outputs, float* out[]) {
    auto& shared = *static_cast<AudioOutput::Shared*>(data);
    for (int i = 0; i < outputs; ++i) std::fill(out[i], out[i] + frames, 0.0f);
    float* effects[2] = {out[0], out[outputs > 1 ? 1 : 0]};
    const int result = fluid_synth_process(shared.engine->synth, frames, 2, effects, outputs, out);
    shared.rendered.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
    return result;
}

fluid_audio_driver_t* OpenDriver(AudioOutput::Shared& shared) {
    snd_lib_error_set_handler(IgnoreAlsaError);
    fluid_settings_t* settings = shared.engine->settings;
    fluid_settings_setint(settings, "audio.period-size", shared.buffering.period_frames);
    fluid_settings_setint(settings, "audio.periods", shared.buffering.periods);
    for (const std::string& name : shared.drivers) {
        fluid_settings_setstr(settings, "audio.driver", name.c_str());
        if (fluid_audio_driver_t* driver = new_fluid_audio_driver2(settings, RenderInto, &shared)) return driver;
    }
    return nullptr;
}

// The output's thread: holds its share of the state until the driver is closed.
void Keep(std::shared_ptr<AudioOutput::Shared> shared) {
    fluid_audio_driver_t* driver = nullptr;
    milliseconds retry = FirstRetry;
    Clock::time_point next_try = Clock::now();
    std::uint64_t seen = 0;
    Clock::time_point progressed = Clock::now();
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->quit) {
        const bool wanted = shared->wanted;
        lock.unlock();
        const Clock::time_point now = Clock::now();
        if (!wanted) {
            // Stopped: the stream goes, and with it what the server still holds of it, so the
            // music falls silent now and not a buffer later.
            if (driver) delete_fluid_audio_driver(driver);
            driver = nullptr;
            retry = FirstRetry;
            next_try = now;
        } else if (!driver && now >= next_try) {
            driver = OpenDriver(*shared);
            if (driver) {
                seen = shared->rendered.load(std::memory_order_relaxed);
                progressed = Clock::now();
                retry = FirstRetry;
                shared->Report(AudioOutput::Event::Opened);
            } else {
                next_try = now + retry;
                retry = std::min(retry * 2, LongestRetry);
                shared->Report(AudioOutput::Event::Failed);
            }
        } else if (driver) {
            const std::uint64_t count = shared->rendered.load(std::memory_order_relaxed);
            if (count != seen) {
                seen = count;
                progressed = now;
            } else if (now - progressed > StallLimit) {
                // Its thread has ended or hangs on a server that went away: closing waits for it
                // here, not on the window thread.
                delete_fluid_audio_driver(driver);
                driver = nullptr;
                next_try = Clock::now() + retry;
                shared->Report(AudioOutput::Event::Lost);
            }
        }
        lock.lock();
        if (shared->quit) break;
        if (shared->wanted != wanted) continue;  // asked again meanwhile: at once
        shared->wake.wait_for(lock, CheckEvery, [&] { return shared->quit || shared->wanted != wanted; });
    }
    lock.unlock();
    if (driver) delete_fluid_audio_driver(driver);
    shared->engine.reset();
}

}  // namespace

AudioOutput::AudioOutput(std::shared_ptr<FluidEngine> engine, std::vector<std::string> drivers,
                         AudioBuffering buffering)
    : shared_(std::make_shared<Shared>()) {
    shared_->engine = std::move(engine);
    shared_->drivers = std::move(drivers);
    shared_->buffering = buffering;
    std::thread(Keep, shared_).detach();
}

AudioOutput::~AudioOutput() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
}

void AudioOutput::SetPlaying(bool playing) {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->wanted = playing;
    }
    shared_->wake.notify_all();
}

std::vector<AudioOutput::Event> AudioOutput::TakeEvents() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<Event> taken;
    taken.swap(shared_->events);
    return taken;
}

}  // namespace morl
