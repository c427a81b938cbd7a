#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"

namespace morl::testing {

// A fresh program: generator at its start seed, a new plasma, and Form1 created on an
// offscreen screen of the given size, as saver mode creates it.
class SaverFixture : public ::testing::Test {
protected:
    // With a main window created first, Form1 is a secondary window, as in configuration mode.
    void StartProgram(std::int32_t width, std::int32_t height, bool other_main_window = false) {
        application.reset();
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
    }

    std::unique_ptr<OffscreenPlatform> platform;
    TForm* main_window = nullptr;
    std::unique_ptr<TApplication> application;
};

}  // namespace morl::testing
