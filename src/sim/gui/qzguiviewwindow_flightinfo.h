#pragma once
#include "sim/gui/qzguiviewwindow.h"

#include <cstdint>

class qzrenderer_font;
class qzstring;

// The flight information window: the pilot's aircraft's name, airspeed, height above ground, altitude above sea
// level, engine speeds and distance from the pilot, and the frame rate, as shadowed white text in the user's units.
// The first line is the lowest; the frame rate tops the list. The window grows with its lines (a model with many
// engines lists more than seven) downward from its top edge, never past the screen; lines that still find no room
// are left out rather than drawn over the title or off the screen. Owned by the GUI root; render thread only.
class qzguiviewwindow_flightinfo : public qzguiviewwindow
{
public:
    static constexpr int32_t kValueColumn = 160;  // pixels from the left text edge
    static constexpr int32_t kTextInset = 4;      // pixels
    static constexpr int32_t kContentWidth = 248; // pixels
    static constexpr int32_t kMinimumLines = 7;   // the content's height at least, so that most models keep one size
    static constexpr int32_t kLinePadding = 10;   // pixels of content beyond the lines: the insets and the gap to FPS

    explicit qzguiviewwindow_flightinfo(qzsimplayer* player); // laid out by LayOut with the text font's lines

    // The flight information geometry on any view window: a content of kContentWidth × kMinimumLines lines of
    // lineHeight, which the window fits instead of the base's square.
    static void LayOut(qzguiviewwindow& window, int32_t lineHeight);

    // The content fitted to the lines the aircraft needs, the window's top edge kept; then the base's update.
    void Update() override;
    void DrawContents() override;

    // The lines drawn now: name, airspeed, height, altitude, one per engine, distance and frame rate; the frame
    // rate alone without aircraft.
    int32_t CountLines() const;
    // The content's height for that many lines: at least kMinimumLines.
    int32_t ContentHeightFor(int32_t lines) const;

    // The font's line height + 2.
    int32_t GetLineHeight() const;

    // The text's width in the font: the sum of its glyphs' advances; codes below 32 or beyond the table count 0.
    static int32_t MeasureText(const qzstring& text, const qzrenderer_font& font);
};
