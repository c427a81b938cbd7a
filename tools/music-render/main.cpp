// Renders the saver's music, one loop of it, into a WAV file for the places that cannot run
// the synthesizer themselves (the browser build encodes it for the page). It is rendered by
// the same FluidSynth device, with the same SoundFont, gain and effects, as the native saver
// plays it. The piece is rendered twice in a row, as the saver restarts it at its end, and the
// second time is kept: so the start of the loop carries the reverb's tail of its end, and the
// loop joins without a seam.
//
// Usage: morl-music-render OUT.wav
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "forms/fluid/fluid_mci_device.h"
#include "midi/midi_data.h"

namespace {

constexpr double SampleRate = 48000;  // Opus's own rate: nothing is resampled on the way

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::int16_t ToSample(float value) {
    const float clipped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lrint(clipped * 32767.0f));
}

// 16-bit stereo PCM, interleaved.
std::string Wave(const std::vector<std::int16_t>& samples) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    PutLittleEndian(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);  // PCM
    PutLittleEndian(out, 2, 2);  // channels
    PutLittleEndian(out, static_cast<std::uint32_t>(SampleRate), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(SampleRate) * 4, 4);
    PutLittleEndian(out, 4, 2);   // bytes a frame
    PutLittleEndian(out, 16, 2);  // bits a sample
    out += "data";
    PutLittleEndian(out, data_bytes, 4);
    for (const std::int16_t sample : samples) PutLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morl-music-render OUT.wav\n");
        return 2;
    }
    char path[] = "/tmp/morl-music-XXXXXX.mid";
    const int fd = mkstemps(path, 4);
    const bool written =
        fd >= 0 && write(fd, morl::MidiData.data(), morl::MidiData.size()) == ssize_t(morl::MidiData.size());
    if (fd >= 0) close(fd);
    if (!written) {
        std::perror("morl-music-render");
        if (fd >= 0) unlink(path);
        return 1;
    }
    morl::FluidOptions options;
    options.audio_drivers.clear();  // rendered here, into memory
    options.sample_rate = SampleRate;
    morl::FluidMciDevice device([](std::uint32_t) {}, options);
    const bool opened = device.Open(path) == 0;
    unlink(path);
    std::uint32_t length_ms = 0;
    device.StatusLength(length_ms);
    if (!opened || !device.Audible() || length_ms == 0) {
        std::fprintf(stderr, "morl-music-render: the piece cannot be rendered here (no SoundFont?)\n");
        return 1;
    }
    const auto frames = static_cast<long>(std::lround(double(length_ms) / 1000.0 * SampleRate));
    constexpr int Block = 1024;
    std::vector<float> left(Block), right(Block);
    std::vector<std::int16_t> loop;
    loop.reserve(static_cast<std::size_t>(frames) * 2);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) device.SeekToStart();
        device.Play(false);
        for (long done = 0; done < frames; done += Block) {
            const int now = static_cast<int>(std::min<long>(Block, frames - done));
            device.Render(left.data(), right.data(), now);
            if (pass == 0) continue;
            for (int k = 0; k < now; ++k) {
                loop.push_back(ToSample(left[static_cast<std::size_t>(k)]));
                loop.push_back(ToSample(right[static_cast<std::size_t>(k)]));
            }
        }
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::string wave = Wave(loop);
    out.write(wave.data(), static_cast<std::streamsize>(wave.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "morl-music-render: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%ld frames at %.0f Hz (%u ms)\n", frames, SampleRate, length_ms);
    return 0;
}
