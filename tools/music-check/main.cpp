// Plays the embedded piece through the FluidSynth device on the real audio output for a few
// seconds, the way the saver drives it (a 25 ms tick that asks the mode), then stops and
// exits. The PulseAudio end-to-end harness records what it plays.
//
// Usage: morl-music-check SECONDS
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "forms/fluid/fluid_mci_device.h"
#include "midi/midi_data.h"
#include "smgrafd/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: morl-music-check SECONDS\n");
        return 2;
    }
    const auto duration = std::chrono::duration<double>(std::atof(argv[1]));

    const std::string path = morl::GetTempDir() + "tmp.mid";
    std::FILE* file = morl::CreateTempFile(path);
    if (!file || std::fwrite(morl::MidiData.data(), 1, morl::MidiData.size(), file) != morl::MidiData.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "morl-music-check: cannot write %s\n", path.c_str());
        return 1;
    }

    int restarts = 0;
    morl::FluidMciDevice device([&](std::uint32_t code) { restarts += code == morl::mci::NotifySuccessful; });
    const std::uint32_t opened = device.Open(path);
    std::remove(path.c_str());
    if (opened != 0) {
        std::fprintf(stderr, "morl-music-check: %s\n", device.ErrorText(opened).c_str());
        return 1;
    }
    device.Play(true);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < duration) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::uint32_t mode = 0;
        device.StatusMode(mode);
    }
    device.Stop(false);
    std::printf("played %.1f s, %s\n", duration.count(), device.Audible() ? "audible" : "silent");
    return 0;
}
