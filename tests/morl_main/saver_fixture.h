#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"
#include "scoped_env.h"

namespace morl::testing {

// A fresh program: generator at its start seed, a new plasma, and Form1 created on an
// offscreen screen of the given size, as saver mode creates it.
class SaverFixture : public ::testing::Test {
protected:
    // With a main window created first, Form1 is a secondary window, as in configuration mode.
    void StartProgram(std::int32_t width, std::int32_t height, bool other_main_window = false) {
        application.reset();
        UsePrivateFolders();
        RandomState.RandSeed = 0;
        Plasma = PlasmaEngine{};
        SoundOn = false;
        platform = std::make_unique<OffscreenPlatform>(width, height);
        application = std::make_unique<TApplication>(*platform);
        application->Title = "Lorvane";
        if (other_main_window) application->CreateForm(main_window);
        application->CreateForm(Form1);
    }
    void ShowAndPaint() {
        Form1->Show();
        application->ProcessMessages();
    }
    void Tick() {
        platform->AdvanceClock(25);
        application->ProcessMessages();
    }
    void TearDown() override {
        application.reset();
        platform.reset();
        Form1 = nullptr;
        RandomState.RandSeed = 0;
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
        temp_env.emplace("TMPDIR", (folders / "temp").string());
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
