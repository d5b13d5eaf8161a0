#pragma once
#include "menu/menu_screen.h"

#include <cstdint>

class paint_label;
struct qzsim_keycommand;

// The key shortcuts: the flight module's key commands with their keys, in columns under headings, read once when
// the screen is built; the developer commands from their heading on are left out. Opened from the main menu and
// by the flight's help key; going back returns there. Made by the "menu_keys" factory, deleted when left; render
// thread.
class menu_keys : public menu_screen
{
public:
    // Layout in menu units, from H.
    struct layout
    {
        explicit layout(float height);
        // Text and pitch times factor, the first row still two rows below the title bar.
        void Scale(float factor);

        float text_size = 0.0f; // s
        float pitch = 0.0f;     // p, row to row
        float top = 0.0f;       // y0, the first row: two rows below the title bar
    };

    static constexpr float kFirstColumn = 0.05f;
    static constexpr float kColumnStep = 0.33f;
    static constexpr float kColumnGap = 0.02f; // the least space between a line's end and the next column

    // height: H. The simulator's key-command table.
    explicit menu_keys(float height);
    // Any table of count entries, in its order (tests give their own).
    menu_keys(float height, const qzsim_keycommand* commands, int32_t count);

    // Where the descriptions start right of their keys: seven '#' of the painter's first font at the text size.
    float GetDescriptionOffset() const { return m_DescriptionOffset; }

    // The labels' text size: the layout's, or less, so that the widest line fits its column.
    float GetTextSize() const { return m_TextSize; }

private:
    void Build(const qzsim_keycommand* commands, int32_t count);
    paint_label* AddLabel(float x, float y, const qzstring& text, const float (&color)[4]);

    float m_DescriptionOffset = 0.0f; // menu units
    float m_TextSize = 0.0f;          // s, made smaller than the layout's where the widest line needs it
};
