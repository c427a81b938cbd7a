/*
 * Checks the embedded MIDI bytes in two ways: by parsing them as a Standard MIDI File, and by
 * running the composer script again and comparing its output. The parse reads the header, then
 * steps from chunk to chunk by each declared length while WalkTrack steps through the events
 * inside. The facts gathered per track are compared at the end, so tracks that drift apart in
 * length show up there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/midi_data.h"

namespace morl {
namespace {

// Each byte is widened to 32 unsigned bits before its shift; as a plain int, a first byte of 0x80
// or more would be shifted into the sign bit.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Reads seven bits per byte, high group first, and moves p past what it read. For 0x83 0x00 the
// value goes 3, then 3 << 7 = 384, one quarter note in this file.
std::uint32_t ReadVlq(const std::uint8_t*& p, const std::uint8_t* end) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4 && p < end; ++k) {
        const std::uint8_t byte = *p++;
        value = (value << 7) | (byte & 0x7F);
        // A clear high bit marks the last byte. Four bytes without one, or data that stops early,
        // fall through to the failure below.
        if (!(byte & 0x80)) return value;
    }
    ADD_FAILURE() << "bad variable-length quantity";
    return value;
}

struct TrackFacts {
    std::uint32_t end_tick = 0;
    int notes_on = 0;
    bool ends_with_end_of_track = false;
};

// Walks one track's events; fails on anything after the end-of-track event.
TrackFacts WalkTrack(const std::uint8_t* p, const std::uint8_t* end) {
    TrackFacts facts;
    std::uint8_t status = 0;
    while (p < end) {
        facts.end_tick += ReadVlq(p, end);
        // Running status: a byte with its high bit clear is already data, so it stays unread and
        // the previous event's status applies again.
        if (*p & 0x80) status = *p++;
        if (status == 0xFF) {
            const std::uint8_t kind = *p++;
            const std::uint32_t length = ReadVlq(p, end);
            p += length;
            if (kind == 0x2F) {
                facts.ends_with_end_of_track = true;
                EXPECT_EQ(length, 0u);
                EXPECT_EQ(p, end) << "events after the end of the track";
                return facts;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            p += ReadVlq(p, end);
        } else {
            // Program change and channel pressure carry one data byte, the other channel messages
            // two. Masking with 0xF0 drops the channel number.
            const int data_bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            // A note-on with velocity 0 means note-off, so it is not counted.
            if ((status & 0xF0) == 0x90 && p[1] > 0) ++facts.notes_on;
            p += data_bytes;
        }
    }
    return facts;
}

TEST(MidiData, IsOneStandardMidiFileOfFiveTracksEndingExactlyAtItsSize) {
    const std::uint8_t* data = MidiData.data();
    ASSERT_EQ(MidiData.size(), 8295u);
    EXPECT_EQ(std::string(data, data + 4), "MThd");
    EXPECT_EQ(Be32(data + 4), 6u);
    EXPECT_EQ(Be16(data + 8), 1);    // format 1
    EXPECT_EQ(Be16(data + 10), 5);   // tracks
    EXPECT_EQ(Be16(data + 12), 384); // ticks per quarter note

    std::size_t position = 14;
    std::vector<TrackFacts> tracks;
    while (position < MidiData.size()) {
        // The eight bytes of chunk name and length must fit before they are read; the second
        // assertion does the same for the chunk's body.
        ASSERT_LE(position + 8, MidiData.size());
        EXPECT_EQ(std::string(data + position, data + position + 4), "MTrk");
        const std::uint32_t length = Be32(data + position + 4);
        ASSERT_LE(position + 8 + length, MidiData.size());
        tracks.push_back(WalkTrack(data + position + 8, data + position + 8 + length));
        position += 8 + length;
    }
    EXPECT_EQ(position, 8295u);
    ASSERT_EQ(tracks.size(), 5u);
    for (const TrackFacts& track : tracks) {
        EXPECT_TRUE(track.ends_with_end_of_track);
        EXPECT_EQ(track.end_tick, tracks[0].end_tick);  // every track ends where the loop ends
    }
    EXPECT_EQ(tracks[0].notes_on, 0);  // the conductor track plays nothing
    for (std::size_t k = 1; k < 5; ++k) EXPECT_GT(tracks[k].notes_on, 0) << "track " << k;
}

TEST(MidiData, TheComposerWritesTheSameBytesAgain) {
    const auto file = std::filesystem::temp_directory_path() / "morl-composed-again.mid";
    const std::string command = std::string("python3 '") + MORL_COMPOSER + "' '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> again((std::istreambuf_iterator<char>(in)), {});
    // The bytes are in memory by now, so the file goes before the comparison and a mismatch leaves
    // nothing behind.
    std::filesystem::remove(file);
    EXPECT_EQ(again, std::vector<std::uint8_t>(MidiData.begin(), MidiData.end()));
}

}  // namespace
}  // namespace morl
