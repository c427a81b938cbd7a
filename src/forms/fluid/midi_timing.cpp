/*
 * Turns the bytes of a standard MIDI file into a tempo map and a length in ticks, and converts
 * ticks to milliseconds with that map. ReadMidiTiming checks the header, then hands each track
 * chunk to ReadTrack through a Reader bounded to that chunk, so a damaged track can't read into
 * the next one. The tracks add to one shared tempo list, which is sorted at the end because
 * Milliseconds walks it in tick order.
 */
#include "forms/fluid/midi_timing.h"

#include <algorithm>

namespace morl {

namespace {

constexpr std::uint32_t DefaultTempo = 500000;  // 120 quarter notes a minute

// Reads big-endian numbers and variable-length quantities, failing past the end.
class Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), at_(begin), end_(end) {}
    bool AtEnd() const { return at_ >= end_; }
    bool Byte(std::uint32_t& value) {
        if (at_ >= end_) return false;
        value = bytes_[at_++];
        return true;
    }
    // Shifts each byte in from the right, so 07 A1 20 with size 3 gives 500000. A size above 4
    // would push the first bytes out of the 32-bit value.
    bool Number(int size, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < size; ++i) {
            std::uint32_t byte = 0;
            if (!Byte(byte)) return false;
            value = (value << 8) | byte;
        }
        return true;
    }
    // Each byte adds seven bits, high group first, and a set top bit means another follows: 81 48
    // gives (1 << 7) | 0x48 = 200. A fourth byte with its top bit still set fails the read.
    bool VariableLength(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t byte = 0;
            if (!Byte(byte)) return false;
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    bool Skip(std::uint32_t count) {
        // at_ never passes end_, so the subtraction can't wrap, whereas at_ + count could overflow
        // for a huge count where size_t has 32 bits.
        if (count > end_ - at_) return false;
        at_ += count;
        return true;
    }
    std::size_t Offset() const { return at_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_;
    std::size_t end_;
};

// Walks one track's events; adds its tempo changes and returns the tick where it ends.
bool ReadTrack(Reader track, MidiTiming& timing, std::uint32_t& end_tick) {
    std::uint32_t tick = 0;
    // Zero means no status byte yet; a real one has its top bit set.
    std::uint32_t running_status = 0;
    while (!track.AtEnd()) {
        std::uint32_t delta = 0;
        std::uint32_t status = 0;
        if (!track.VariableLength(delta) || !track.Byte(status)) return false;
        // Deltas count from the previous event of the same track, so every track starts again at
        // tick 0.
        tick += delta;
        if (status == 0xFF) {
            std::uint32_t type = 0;
            std::uint32_t length = 0;
            if (!track.Byte(type) || !track.VariableLength(length)) return false;
            if (type == 0x51 && length == 3) {
                std::uint32_t tempo = 0;
                if (!track.Number(3, tempo)) return false;
                timing.tempi.push_back({tick, tempo});
            } else if (!track.Skip(length)) {
                return false;
            }
            if (type == 0x2F) break;  // end of track
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!track.VariableLength(length) || !track.Skip(length)) return false;
        } else {
            std::uint32_t data_bytes = 0;
            if (status & 0x80) {
                running_status = status;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other
                // channel messages carry two.
                data_bytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            } else {
                // Running status: this byte was already the first data byte.
                if (running_status == 0) return false;
                // One less than above, since a data byte is already consumed: after 0x90 one is
                // left, after 0xC0 none.
                data_bytes = ((running_status & 0xF0) == 0xC0 || (running_status & 0xF0) == 0xD0) ? 0 : 1;
            }
            if (!track.Skip(data_bytes)) return false;
        }
    }
    end_tick = tick;
    return true;
}

}  // namespace

// Adds up the stretches between tempo changes, each at its own tempo. With division 96 and a
// change to 250000 at tick 96, tick 192 gives 500 ms at the default tempo plus 250 ms, so 750.
double MidiTiming::Milliseconds(std::uint32_t tick) const {
    double milliseconds = 0;
    std::uint32_t from = 0;
    std::uint32_t tempo = DefaultTempo;
    for (const Tempo& change : tempi) {
        // A change at the tick itself would add no time. Stopping here also keeps from at or below
        // tick, so the unsigned subtraction after the loop can't wrap.
        if (change.tick >= tick) break;
        milliseconds += double(change.tick - from) * tempo / division / 1000.0;
        from = change.tick;
        tempo = change.microseconds_per_quarter;
    }
    return milliseconds + double(tick - from) * tempo / division / 1000.0;
}

std::optional<MidiTiming> ReadMidiTiming(const std::vector<std::uint8_t>& bytes) {
    Reader file(bytes, 0, bytes.size());
    std::uint32_t id = 0;
    std::uint32_t header_length = 0;
    std::uint32_t format = 0;
    std::uint32_t tracks = 0;
    MidiTiming timing;
    if (!file.Number(4, id) || id != 0x4D546864 /* MThd */ || !file.Number(4, header_length) || header_length < 6 ||
        !file.Number(2, format) || !file.Number(2, tracks) || !file.Number(2, timing.division) ||
        !file.Skip(header_length - 6)) {
        return std::nullopt;
    }
    // A zero division would make Milliseconds divide by zero.
    if (timing.division == 0 || (timing.division & 0x8000) || tracks == 0) return std::nullopt;  // no SMPTE time
    for (std::uint32_t i = 0; i < tracks; ++i) {
        std::uint32_t length = 0;
        if (!file.Number(4, id) || !file.Number(4, length)) return std::nullopt;
        const std::size_t begin = file.Offset();
        // Moves past the whole chunk before its contents are read, so the next chunk is found even
        // when the track's events end early.
        if (!file.Skip(length)) return std::nullopt;
        if (id != 0x4D54726B /* MTrk */) continue;  // unknown chunks are skipped
        std::uint32_t end_tick = 0;
        if (!ReadTrack(Reader(bytes, begin, begin + length), timing, end_tick)) return std::nullopt;
        timing.length_ticks = std::max(timing.length_ticks, end_tick);
    }
    // Stable, so changes at the same tick keep their reading order and the last one read takes
    // effect.
    std::stable_sort(timing.tempi.begin(), timing.tempi.end(),
                     [](const MidiTiming::Tempo& a, const MidiTiming::Tempo& b) { return a.tick < b.tick; });
    return timing;
}

}  // namespace morl
