#pragma once

// Layout values of the menu screens as fractions of the screen, written by the user-interface start-up from the
// application's screen insets and read by the menus. Render thread.
struct menu_metrics
{
    static constexpr int kCount = 20;

    // Places in values of the sizes that the menu controls take as their defaults.
    static constexpr int kTextSize = 10;
    static constexpr int kSmallTextSize = 12;
    static constexpr int kButtonTextSize = 15;
    static constexpr int kContentTop = 4;    // as a share of H
    static constexpr int kContentHeight = 6; // the top less the vertical screen insets

    // insets: left, right, top, bottom fractions kept free.
    static void Fill(const float (&insets)[4]);
    static menu_metrics& Get();

    float GetTextSize() const { return values[kTextSize]; }

    float GetSmallTextSize() const { return values[kSmallTextSize]; }

    float GetButtonTextSize() const { return values[kButtonTextSize]; }

    float GetContentTop() const { return values[kContentTop]; }

    float GetContentHeight() const { return values[kContentHeight]; }

    float values[kCount] = {};
    float text_color[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // RGBA of menu texts
};
