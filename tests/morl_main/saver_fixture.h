#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "morl/program.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"
#include "scoped_env.h"

namespace morl::testing {

// A fresh program: every program-wide object as at process start, and the windows created on
// an offscreen screen of the given size as saver mode creates them.
class SaverFixture : public ::testing::Test {
protected:
    // With the dialog created first (configuration mode), Form1 is a secondary window.
    void StartProgram(std::int32_t width, std::int32_t height, bool other_main_window = false) {
        application.reset();
        UsePrivateFolders();
        ResetProgramState();
        platform = std::make_unique<OffscreenPlatform>(width, height);
        application = std::make_unique<TApplication>(*platform);
        if (other_main_window) {
            StartConfigurationMode(*application);
        } else {
            StartSaverMode(*application);
        }
        main_window = application->MainForm();
    }
    void ShowAndPaint() {
        Form1->Show();
        application->ProcessMessages();
    }
    void Tick() {
        platform->AdvanceClock(25);
        application->ProcessMessages();
    }
    // One tick, and every drawing call it made, in order.
    std::vector<DrawCall> TracedTick() {
        platform->trace.calls.clear();
        platform->trace.enabled = true;
        Tick();
        platform->trace.enabled = false;
        return platform->trace.calls;
    }
    void TearDown() override {
        application.reset();
        platform.reset();
        ResetProgramState();
        temp_env.reset();
        config_env.reset();
        if (!folders.empty()) std::filesystem::remove_all(folders);
        folders.clear();
    }

    // The music file and the settings of this test alone: tests run side by side.
    void UsePrivateFolders() {
        if (!folders.empty()) return;
        folders = std::filesystem::temp_directory_path() / ("morl-saver-" + std::to_string(getpid()));
        std::filesystem::create_directories(folders / "temp");
        std::filesystem::permissions(folders / "temp", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        temp_env.emplace("XDG_RUNTIME_DIR", (folders / "temp").string());
        config_env.emplace("XDG_CONFIG_HOME", (folders / "config").string());
    }
    std::filesystem::path folders;
    std::optional<ScopedEnv> temp_env;
    std::optional<ScopedEnv> config_env;

    std::unique_ptr<OffscreenPlatform> platform;
    TForm* main_window = nullptr;
    std::unique_ptr<TApplication> application;
};

}  // namespace morl::testing
