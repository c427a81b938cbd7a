#pragma once
// The dialog's form data: its ten caption stacks, their labels and event bindings, and the
// order in which the labels are created (bottom of the painting order first).

namespace morl::configscreen_data {

enum class Click { None, Label4Click, Label5Click, Label6Click, Label40Click, Label45Click, Label50Click };

struct Shadow {
    int label;
    int dx;
    int dy;
};

struct CaptionStack {
    int top_label;
    int left, top, width, height;
    const char* text;
    int font_height;  // character height in pixels
    Shadow shadows[4];
    bool title;          // the title's shadows take the system's window-text colour
    Click top_click;     // click on the white top label
    Click shadow_click;  // click on any of its four shadows
    bool hover;          // mouse moves over its labels reach FormMouseMove
};

constexpr CaptionStack Stacks[] = {
    {7, 0, 0, 360, 56, "Morl", 35, {{8, 3, 3}, {11, -1, 1}, {10, 1, -1}, {9, -1, -1}}, true,
     Click::None, Click::None, false},
    {21, 0, 48, 360, 21, "Copyright (C) 2000 The Morl developers", 15,
     {{33, 2, 2}, {30, -1, 1}, {27, 1, -1}, {24, -1, -1}}, false, Click::None, Click::None, false},
    {22, 0, 72, 360, 21, "morl@example.org", 15, {{34, 2, 2}, {31, -1, 1}, {28, 1, -1}, {25, -1, -1}}, false,
     Click::None, Click::None, false},
    {23, 0, 96, 360, 21, "https://www.example.org/morl", 15, {{35, 2, 2}, {32, -1, 1}, {29, 1, -1}, {26, -1, -1}},
     false, Click::None, Click::None, false},
    {45, 100, 124, 160, 28, "View Readme.txt", 18, {{41, 2, 2}, {42, 1, -1}, {43, -1, -1}, {44, -1, 1}}, false,
     Click::Label45Click, Click::Label4Click, true},
    {40, 108, 156, 144, 28, "Sound On", 24, {{36, 2, 2}, {37, 1, -1}, {38, -1, -1}, {39, -1, 1}}, false,
     Click::Label40Click, Click::Label4Click, true},
    {6, 40, 196, 80, 28, "Test", 24, {{3, 2, 2}, {18, 1, -1}, {15, -1, -1}, {12, -1, 1}}, false,
     Click::Label6Click, Click::Label6Click, true},
    {4, 140, 196, 80, 28, "Cancel", 24, {{1, 2, 2}, {19, 1, -1}, {16, -1, -1}, {13, -1, 1}}, false,
     Click::Label4Click, Click::Label4Click, true},
    {5, 240, 196, 80, 28, "OK", 24, {{2, 2, 2}, {20, 1, -1}, {17, -1, -1}, {14, -1, 1}}, false, Click::Label5Click,
     Click::Label5Click, true},
    {50, 140, 372, 80, 28, "Done", 18, {{46, 2, 2}, {47, 1, -1}, {48, -1, -1}, {49, -1, 1}}, false,
     Click::Label50Click, Click::Label4Click, true},
};

constexpr int CreationOrder[] = {
    35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24,  // credit shadows
    2,  1,  3,                                       // OK, Cancel, Test shadows at (+2, +2)
    20, 19, 18, 17, 16, 15, 14, 13, 12,              // their other shadows
    5,  4,  6,                                       // OK, Cancel, Test
    8,  11, 10, 9,  7,                               // the title
    21, 22, 23,                                      // the credit lines
    36, 37, 38, 39, 40,                              // Sound
    41, 42, 43, 44, 45,                              // View Readme.txt
    46, 47, 48, 49, 50,                              // Done
};

// The six captions that act as buttons, in the order the hover update visits them.
constexpr int ButtonLabels[] = {4, 5, 6, 40, 45, 50};

// The Sound stack's labels, in the order their texts are set.
constexpr int SoundLabels[] = {40, 39, 38, 37, 36};

}  // namespace morl::configscreen_data
