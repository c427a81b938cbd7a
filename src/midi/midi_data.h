#pragma once
#include <array>
#include <cstdint>

namespace morl {

// The background music: one complete standard MIDI file (format 1, five tracks, 384 ticks
// a quarter note), composed by tools/compose/compose_music.py and embedded at build time.
extern const std::array<std::uint8_t, 8295> MidiData;

}  // namespace morl
