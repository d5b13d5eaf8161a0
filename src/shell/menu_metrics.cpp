/*
 * Computes the menu layout table from the screen insets and copies it into one shared object; with
 * top and bottom insets of 0.05 each the content height becomes 0.905 - 0.1 = 0.805.
 */
#include "shell/menu_metrics.h"

void menu_metrics::Fill(const float (&insets)[4])
{
    // clang-format off
    const float values[kCount] = {
        0.09f, 0.05f, 0.08f, 0.015f, 0.905f,
        1.0f - insets[0] - insets[1], 0.905f - insets[2] - insets[3], insets[0], insets[3], 0.905f,
        0.025f, 0.03f, 0.02f, 0.0375f, 0.02f,
        0.025f, 0.05f, 0.05f, 0.0125f, 0.05f};
    // clang-format on
    for (int i = 0; i < kCount; ++i)
    {
        Get().values[i] = values[i];
    }
    for (float& channel : Get().text_color)
    {
        channel = 1.0f;
    }
}

menu_metrics& menu_metrics::Get()
{
    static menu_metrics metrics;
    return metrics;
}
