#pragma once

// FluidSynth's types, kept out of the framework's headers.
struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

namespace morl {

// One synthesizer with its settings and the player of one open piece. Shared between the
// media device and its audio output, so whichever lets go last deletes it, and never while
// an audio driver still renders from it: the output lets go only after its driver is gone.
struct FluidEngine {
    FluidEngine() = default;
    ~FluidEngine();  // the player, the synthesizer, the settings, in that order
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    _fluid_hashtable_t* settings = nullptr;
    _fluid_synth_t* synth = nullptr;
    _fluid_player_t* player = nullptr;
};

}  // namespace morl
