#pragma once

// Layout values of the menu screens as fractions of the screen, written by the user-interface start-up from the
// application's screen insets and read by the menus. Render thread.
struct menu_metrics
{
    static constexpr int kCount = 20;

    // insets: left, right, top, bottom fractions kept free.
    static void Fill(const float (&insets)[4]);
    static menu_metrics& Get();

    float values[kCount] = {};
};
