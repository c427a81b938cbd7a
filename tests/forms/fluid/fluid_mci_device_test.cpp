#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "forms/fluid/fluid_mci_device.h"
#include "midi/midi_data.h"
#include "exit_code_within.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

constexpr int TickMs = 25;  // the saver's timer

// The device with no audio output, driven as the saver drives it: every 25 ms of rendered
// sound is one timer tick that asks the mode. The rendered samples are the clock.
class FluidDevice : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morl-fluid-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(Piece(), std::ios::binary)
            .write(reinterpret_cast<const char*>(MidiData.data()), static_cast<std::streamsize>(MidiData.size()));
    }
    void TearDown() override {
        device.reset();
        fs::remove_all(dir);
    }
    void Make(FluidOptions options = NoAudioOutput()) {
        device.reset();
        rendered_ms = 0;
        device = std::make_unique<FluidMciDevice>([this](std::uint32_t code) { notifications.push_back(code); },
                                                  std::move(options));
    }
    static FluidOptions NoAudioOutput() {
        FluidOptions options;
        options.audio_drivers.clear();
        return options;
    }
    std::string Piece() const { return (dir / "tmp.mid").string(); }

    // Renders one tick of sound and returns its loudest sample and its sum of squares.
    struct Block {
        float peak = 0;
        double energy = 0;
        int frames = 0;
    };
    Block RenderTick() {
        const double rate = device->SampleRate();
        const int frames = static_cast<int>(std::llround((rendered_ms + TickMs) * rate / 1000) -
                                            std::llround(rendered_ms * rate / 1000));
        rendered_ms += TickMs;
        std::vector<float> left(frames), right(frames);
        device->Render(left.data(), right.data(), frames);
        Block block{0, 0, frames};
        for (int i = 0; i < frames; ++i) {
            block.peak = std::max({block.peak, std::fabs(left[i]), std::fabs(right[i])});
            block.energy += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        return block;
    }
    std::uint32_t Mode() {
        std::uint32_t mode = 0;
        EXPECT_EQ(device->StatusMode(mode), 0u);
        return mode;
    }
    std::uint32_t Position() {
        std::uint32_t position = 0;
        device->StatusPosition(position);
        return position;
    }
    std::uint32_t Length() {
        std::uint32_t length = 0;
        device->StatusLength(length);
        return length;
    }

    fs::path dir;
    std::unique_ptr<FluidMciDevice> device;
    std::vector<std::uint32_t> notifications;
    long long rendered_ms = 0;

    void Restart(int late_ms);

    // Waits until the device's output (if it has one) has failed to open this many times.
    void WaitForOutputTries(int tries) {
        for (int i = 0; i < tries; ++i) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (device->Output() == FluidMciDevice::OutputState::Opening &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (device->Output() != FluidMciDevice::OutputState::Retrying) return;
            // After a failure the next try comes within the longest pause between tries.
            std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 300 : 600));
        }
    }
};

TEST_F(FluidDevice, PlaysThePieceAudiblyToItsEndAndSaysSoWithinOneTick) {
    Make();
    ASSERT_EQ(device->Open(Piece()), 0u);
    ASSERT_TRUE(device->Audible());
    const std::uint32_t length = Length();
    EXPECT_GT(length, 100000u);  // the piece lasts about 107 seconds
    EXPECT_LT(length, 115000u);
    ASSERT_EQ(device->Play(true), 0u);

    float peak = 0;
    double energy = 0;
    long long frames = 0;
    double last_second_energy = 0;
    long long ended_at = -1;
    while (rendered_ms < length + 2000) {
        const Block block = RenderTick();
        peak = std::max(peak, block.peak);
        energy += block.energy;
        frames += block.frames;
        if (rendered_ms > length - 1000) last_second_energy += block.energy;
        if (Mode() != mci::ModePlay) {
            ended_at = rendered_ms;
            break;
        }
        ASSERT_TRUE(notifications.empty()) << "at " << rendered_ms << " ms";
    }
    ASSERT_GE(ended_at, 0) << "the play never ended";
    EXPECT_LE(std::llabs(ended_at - static_cast<long long>(length)), TickMs);
    EXPECT_EQ(notifications, std::vector<std::uint32_t>{mci::NotifySuccessful});
    EXPECT_EQ(Position(), length);

    // The level: clearly heard, never clipped.
    const double rms = std::sqrt(energy / (2.0 * double(frames)));
    std::printf("level at gain %.2f: peak %.3f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", MusicGain, peak,
                20 * std::log10(peak), rms, 20 * std::log10(rms));
    EXPECT_LT(peak, 0.9f);
    EXPECT_GT(peak, 0.25f);
    EXPECT_GT(rms, 0.04);
    EXPECT_GT(last_second_energy, 0.0);  // still sounding as the piece ends
}

TEST_F(FluidDevice, TheRestartAtTheEndBeginsThePieceAgainAtOnce) {
    // At once, as the saver does, or late, after the synthesizer's own player has finished too.
    for (const int late_ms : {0, 4000}) {
        SCOPED_TRACE(late_ms);
        Restart(late_ms);
    }
}

void FluidDevice::Restart(int late_ms) {
    Make();
    ASSERT_EQ(device->Open(Piece()), 0u);
    const std::uint32_t length = Length();
    device->Play(true);
    while (Mode() == mci::ModePlay && rendered_ms < length + 2000) RenderTick();
    for (int waited = 0; waited < late_ms; waited += TickMs) RenderTick();
    ASSERT_EQ(Position(), length);

    // What the player does for the notification: at the end, rewind and play again.
    notifications.clear();
    device->SeekToStart();
    device->Play(true);
    EXPECT_EQ(Mode(), mci::ModePlay);  // the old round's tick does not end the new one
    double energy = 0;
    for (int i = 0; i < 4; ++i) {
        energy += RenderTick().energy;
        EXPECT_EQ(Mode(), mci::ModePlay);
    }
    EXPECT_GT(energy, 0.0);
    EXPECT_LE(Position(), 4u * TickMs);
    EXPECT_TRUE(notifications.empty());
    notifications.clear();
}

TEST_F(FluidDevice, AFileDeletedRightAfterOpenStillPlays) {
    Make();
    ASSERT_EQ(device->Open(Piece()), 0u);
    fs::remove(Piece());
    device->Play(true);
    double energy = 0;
    for (int i = 0; i < 80; ++i) energy += RenderTick().energy;  // two seconds
    EXPECT_GT(energy, 0.0);
    EXPECT_EQ(Mode(), mci::ModePlay);
    EXPECT_GE(Position(), 1900u);
}

TEST_F(FluidDevice, StopAbortsAWaitingPlayAndSilencesAtOnceAndPlayGoesOn) {
    Make();
    device->Open(Piece());
    device->Play(true);
    float playing_peak = 0;
    for (int i = 0; i < 80; ++i) playing_peak = std::max(playing_peak, RenderTick().peak);
    device->Play(true);  // a second play supersedes the first one's notification
    EXPECT_EQ(notifications, std::vector<std::uint32_t>{mci::NotifySuperseded});
    device->Stop(false);
    EXPECT_EQ(notifications, (std::vector<std::uint32_t>{mci::NotifySuperseded, mci::NotifyAborted}));
    EXPECT_EQ(Mode(), mci::ModeStop);
    const std::uint32_t stopped_at = Position();
    // No note sounds on; only the reverb's echo fades, below a hundredth within a second (FluidSynth
    // 2.3's echo falls there within half a second, 2.4's a quarter of a second later).
    for (int i = 0; i < 40; ++i) RenderTick();
    float peak = 0;
    for (int i = 0; i < 20; ++i) peak = std::max(peak, RenderTick().peak);
    EXPECT_LT(peak, playing_peak / 100);
    EXPECT_EQ(Position(), stopped_at);

    device->Play(true);  // from where it stopped
    for (int i = 0; i < 8; ++i) RenderTick();
    EXPECT_GT(Position(), stopped_at);
    device->Close();
    EXPECT_EQ(notifications.back(), mci::NotifyAborted);
}

TEST_F(FluidDevice, FilesItCannotPlayFailTheOpen) {
    Make();
    EXPECT_EQ(device->Open((dir / "missing.mid").string()), FluidMciDevice::ErrorFileNotFound);
    std::ofstream(dir / "text.mid") << "not music";
    EXPECT_EQ(device->Open((dir / "text.mid").string()), FluidMciDevice::ErrorInvalidFile);
    EXPECT_FALSE(device->ErrorText(FluidMciDevice::ErrorInvalidFile).empty());
}

TEST_F(FluidDevice, WithoutASoundFontOrAnAudioOutputItRunsSilentlyAndSaysWhyOnce) {
    FluidOptions no_sound_font = NoAudioOutput();
    no_sound_font.sound_fonts = {(dir / "none.sf2").string()};
    FluidOptions no_output;
    no_output.audio_drivers = {"no-such-driver"};
    const struct {
        const char* name;
        FluidOptions options;
        const char* reason;
    } cases[] = {
        {"no SoundFont", no_sound_font, "SoundFont"},
        {"no audio output", no_output, "audio output"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        Make(c.options);
        EXPECT_EQ(device->Open(Piece()), 0u) << c.name;
        EXPECT_EQ(device->Play(true), 0u) << c.name;
        EXPECT_EQ(Mode(), mci::ModePlay) << c.name;
        RenderTick();
        // The output is tried on a thread of its own, and again and again: a few tries.
        WaitForOutputTries(3);
        EXPECT_EQ(device->Stop(false), 0u) << c.name;
        EXPECT_EQ(device->Open(Piece()), 0u) << c.name;  // a second show says nothing more
        WaitForOutputTries(1);
        device.reset();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    }
}

TEST_F(FluidDevice, ANoAudioOutputIsReportedAsRetryingOnce) {
    ::testing::internal::CaptureStderr();
    FluidOptions no_output;
    no_output.audio_drivers = {"no-such-driver"};
    Make(no_output);
    ASSERT_EQ(device->Open(Piece()), 0u);
    ASSERT_EQ(device->Play(false), 0u);  // only music that plays wants an output
    WaitForOutputTries(3);
    EXPECT_EQ(device->Output(), FluidMciDevice::OutputState::Retrying);
    device.reset();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(FluidDevice, AFileThatIsNoRegularFileFailsTheOpenAtOnce) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / "odd.mid";
        fs::remove_all(path);
        c.make(path);
        Make();
        const int code = testing::ExitCodeWithin(
            [&] { return device->Open(path.string()) == FluidMciDevice::ErrorFileNotFound ? 0 : 1; },
            std::chrono::seconds(5));
        EXPECT_EQ(code, 0) << c.what << (code < 0 ? ": the open never returned" : ": the open did not fail");
    }
}

TEST_F(FluidDevice, ABrokenSoundFontIsNamedInOneLineWithoutTheLoadersOwnMessages) {
    const fs::path good = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!fs::exists(good)) GTEST_SKIP() << good << " is not installed";
    std::ifstream source(good, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(source), {});
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"cut short", bytes.substr(0, 200000)},
        {"its sample data overwritten by its list of presets", [&] {
             std::string broken = bytes;
             for (std::size_t i = 12; i < 4096 && i < broken.size(); ++i) broken[i] = char(0xA5);
             return broken;
         }()},
        {"text", "not a SoundFont at all\n"},
    };
    for (const auto& c : cases) {
        const fs::path font = dir / "broken.sf2";
        std::ofstream(font, std::ios::binary | std::ios::trunc) << c.content;
        FluidOptions options = NoAudioOutput();
        options.sound_fonts = {font.string()};
        ::testing::internal::CaptureStderr();
        Make(options);
        EXPECT_EQ(device->Open(Piece()), 0u) << c.what;
        EXPECT_FALSE(device->Audible()) << c.what;
        device.reset();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_EQ(err.rfind("morl: cannot load the SoundFont " + font.string() + ": ", 0), 0u) << c.what << ": " << err;
    }
}

}  // namespace
}  // namespace morl
