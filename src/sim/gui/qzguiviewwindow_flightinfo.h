#pragma once
#include "sim/gui/qzguiviewwindow.h"

#include <cstdint>

class qzrenderer_font;
class qzstring;

// The flight information window: the pilot's aircraft's name, airspeed, height above ground, altitude above sea
// level, engine speeds and distance from the pilot, and the frame rate, as shadowed white text in the user's units.
// The first line is the lowest; the frame rate tops the list. Owned by the GUI root; render thread only.
class qzguiviewwindow_flightinfo : public qzguiviewwindow
{
public:
    static constexpr int32_t kValueColumn = 160; // pixels from the left text edge
    static constexpr int32_t kTextInset = 4;     // pixels

    explicit qzguiviewwindow_flightinfo(qzsimplayer* player);

    void DrawContents() override;

    // The font's line height + 2.
    int32_t GetLineHeight() const;

    // The text's width in the font: the sum of its glyphs' advances; codes below 32 or beyond the table count 0.
    static int32_t MeasureText(const qzstring& text, const qzrenderer_font& font);
};
