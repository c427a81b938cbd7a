#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "forms/fluid/midi_timing.h"
#include "midi/midi_data.h"

namespace morl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A standard MIDI file of format 1 with the given tracks and 96 ticks a quarter note.
Bytes MidiFile(const std::vector<Bytes>& tracks, std::uint16_t division = 96) {
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks.size()),
                  static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division & 0xFF)};
    for (const Bytes& track : tracks) {
        const auto size = static_cast<std::uint32_t>(track.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(size >> 24),
                                 static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
                                 static_cast<std::uint8_t>(size)});
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

const Bytes EndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

TEST(MidiTiming, LengthAndTimeFollowTheTracksAndTheTempoChanges) {
    // Conductor: 120 bpm, then at tick 192 (one second) 60 bpm; ends at tick 288.
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us a quarter
                             0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // +192: 1000000 us
                             0x60, 0xFF, 0x2F, 0x00};                          // +96: end
    // A note with running status and a program change, ending at tick 400 (two-byte delta).
    const Bytes notes = {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00,
                         0x82, 0x30, 0xFF, 0x2F, 0x00};  // 96 + 304 = 400
    const auto timing = ReadMidiTiming(MidiFile({conductor, notes}));
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->division, 96u);
    EXPECT_EQ(timing->length_ticks, 400u);
    const struct {
        std::uint32_t tick;
        double ms;
    } cases[] = {{0, 0}, {96, 500}, {192, 1000}, {288, 2000}, {400, 2000 + 112 * 1000.0 / 96}};
    for (const auto& c : cases) EXPECT_NEAR(timing->Milliseconds(c.tick), c.ms, 1e-6) << c.tick;
}

TEST(MidiTiming, FilesItCannotTimeGiveNothing) {
    const Bytes fine = MidiFile({EndOfTrack});
    Bytes cut = MidiFile({{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80}});
    Bytes not_midi = fine;
    not_midi[0] = 'X';
    const struct {
        const char* name;
        Bytes bytes;
        bool readable;
    } cases[] = {
        {"a plain file", fine, true},
        {"not a MIDI file", not_midi, false},
        {"empty", {}, false},
        {"a track cut short", cut, false},
        {"SMPTE time", MidiFile({EndOfTrack}, 0xE728), false},
        {"no tracks", MidiFile({}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadMidiTiming(c.bytes).has_value(), c.readable) << c.name;
}

TEST(MidiTiming, TheEmbeddedPieceLastsAboutOneHundredAndSevenSeconds) {
    const auto timing = ReadMidiTiming(Bytes(MidiData.begin(), MidiData.end()));
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->division, 384u);
    EXPECT_NEAR(timing->Milliseconds(timing->length_ticks) / 1000, 107, 3);
}

}  // namespace
}  // namespace morl
