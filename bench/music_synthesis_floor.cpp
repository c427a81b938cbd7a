// The synthesis floor of the music: the CPU time the media device's FluidSynth needs to render
// the whole piece into memory, with the device's own settings (SoundFont, gain, reverb and
// chorus), per second of music. Printed as "floor <percent of a core> <seconds of music>
// <cpu seconds>" for bench/music_cpu.py.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/fluid/fluid_mci_device.h"
#include "midi/midi_data.h"

namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main() {
    char path[] = "/tmp/morl-floor-XXXXXX.mid";
    const int fd = mkstemps(path, 4);
    if (fd < 0 || write(fd, morl::MidiData.data(), morl::MidiData.size()) != ssize_t(morl::MidiData.size())) {
        std::perror("morl-floor");
        return 1;
    }
    close(fd);
    morl::FluidOptions options;
    options.audio_drivers.clear();  // rendered here, into memory
    morl::FluidMciDevice device([](std::uint32_t) {}, options);
    const bool opened = device.Open(path) == 0;
    unlink(path);
    std::uint32_t length_ms = 0;
    device.StatusLength(length_ms);
    if (!opened || !device.Audible() || length_ms == 0) {
        std::fprintf(stderr, "morl-floor: the piece cannot be rendered here\n");
        return 1;
    }
    device.Play(false);
    constexpr int Block = 4096;
    std::vector<float> left(Block), right(Block);
    const long frames = long(double(length_ms) / 1000.0 * device.SampleRate());
    const double start = ProcessCpuSeconds();
    for (long done = 0; done < frames; done += Block) device.Render(left.data(), right.data(), Block);
    const double cpu = ProcessCpuSeconds() - start;
    const double music = double(length_ms) / 1000.0;
    std::printf("floor %.3f %.3f %.3f\n", 100.0 * cpu / music, music, cpu);
    return 0;
}
