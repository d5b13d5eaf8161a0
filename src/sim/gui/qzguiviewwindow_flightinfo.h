#pragma once
#include "gui/base/qzguilayoutcheck.h"
#include "sim/gui/qzguiviewwindow.h"

#include <cstdint>
#include <vector>

class qzrenderer_font;
class qzstring;

// The flight information window: the pilot's aircraft's name, airspeed, height above ground, altitude above sea
// level, engine speeds and distance from the pilot, and the frame rate, as white text with a dark outline in the
// user's units (readable over a bright sky once the window has faded to its contents). The first line is the
// lowest; the frame rate tops the list. The window grows with its lines (a model with many engines lists more than
// seven) downward from its top edge, never past the screen; lines that still find no room are left out rather than
// drawn over the title or off the screen. It widens to its longest label and value, and stays on the screen.
// Owned by the GUI root; render thread only.
class qzguiviewwindow_flightinfo : public qzguiviewwindow, public qzguilayoutcheck_drawntexts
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

    // The content's width for the lines drawn last: at least kContentWidth, else the value column and the widest
    // value with the insets.
    int32_t ContentWidthFor() const;

    // The layout check's view of the texts the last DrawContents drew.
    std::vector<qzguilayoutoverlay> GetDrawnTexts() const override { return m_DrawnTexts; }

    qzguiarea GetDrawnTextArea() const override;

    bool HasTextBackdrop() const override { return true; } // every text is outlined

private:
    std::vector<qzguilayoutoverlay> m_DrawnTexts;
    int32_t m_ValueColumn = kValueColumn; // from the left text edge: past the widest label
    int32_t m_WidestValue = 0;            // pixels, of the values drawn so far
};
