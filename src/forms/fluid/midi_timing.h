#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace morl {

// The timing of a standard MIDI file: what the media device needs to tell its length and
// position in milliseconds, as the system's MIDI sequencer does.
struct MidiTiming {
    struct Tempo {
        std::uint32_t tick;
        std::uint32_t microseconds_per_quarter;
    };
    std::uint32_t division = 0;      // ticks per quarter note
    std::uint32_t length_ticks = 0;  // where the longest track ends
    std::vector<Tempo> tempi;        // in tick order; 120 quarter notes a minute before the first

    // The time from the start to a tick, following the tempo changes.
    double Milliseconds(std::uint32_t tick) const;
};

// Reads the header and walks every track of a standard MIDI file with a ticks-per-quarter
// division; std::nullopt for anything else or a file cut short.
std::optional<MidiTiming> ReadMidiTiming(const std::vector<std::uint8_t>& bytes);

}  // namespace morl
