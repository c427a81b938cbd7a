#pragma once
#include <memory>
#include <string>
#include <vector>

#include "forms/fluid/fluid_engine.h"

namespace morl {

// What a background piece needs of the sound card: its sound rendered in large blocks, a tenth
// of a second and more at a time, so the synthesizer wakes seldom and its cost stays close to
// that of the synthesis itself. Latency does not matter here: the piece starts with the saver
// and ends with the process, whose stream the sound server drops at once.
struct AudioBuffering {
    // Frames rendered and written at a time: 186 ms at 44.1 kHz. Measured on PulseAudio 16,
    // 4096 and 8192 cost about the same in the saver and 8192 less in the server, while 16384
    // set both spinning (a third of a core): more is not better.
    int period_frames = 8192;
    // How much the sound server holds ahead (its latency, PULSE_LATENCY_MSEC unless the user
    // set that): with a second its client library wakes a few times a second instead of some
    // twenty, and the music costs what its synthesis does.
    int server_buffer_ms = 1000;
    int periods = 2;           // periods buffered, for the drivers that take a count (ALSA)
};

// The engine's sound sent to an audio output (FluidSynth's audio driver), kept on a thread of
// the output's own, so that the window thread never waits on the sound path: opening the
// output, noticing that it went away (the sound server ended), opening it again with a
// growing pause between tries, and closing it, which waits for the driver's thread, which may
// wait for the sound server.
//
// The output is open only while the music plays: stopping closes the stream, so the sound
// server drops what it still holds and the music falls silent at once, however long the
// buffer. Destroying the output returns at once: its thread closes the driver and lets go of
// the engine when it can. A process that ends meanwhile does not wait for it.
class AudioOutput {
public:
    enum class Event {
        Opened,  // an output is open (again)
        Failed,  // no output could be opened; tried again later
        Lost,    // the open output stopped taking sound; tried again later
    };

    AudioOutput(std::shared_ptr<FluidEngine> engine, std::vector<std::string> drivers, AudioBuffering buffering);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether the music plays, so an output should be open; at first it does not.
    void SetPlaying(bool playing);

    // What happened since the last call, oldest first; for the window thread to report.
    std::vector<Event> TakeEvents();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace morl
