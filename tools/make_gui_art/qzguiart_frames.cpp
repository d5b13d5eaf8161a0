/*
 * Builds the atlas of stretchable window pieces such as title bars, window frames, scroll bars,
 * edit boxes and list selectors. Small factories turn colours and sizes into painters, which are
 * callbacks that draw a piece into the box they are handed. DrawFrames adds each piece to one
 * sheet by name, with lists of column widths and row heights that split it into cells, and the
 * sheet's Finish yields the atlas. The painters keep their settings by value and share no state,
 * so the same factory can serve pieces of different sizes.
 */
#include "qzguiart_atlases.h"
#include "qzguiartpaint.h"

using namespace qzguiartpaint;

namespace
{
using Painter = qzguiartsheet::Painter;
using Options = qzguiartsheet::Options;

// Bars and frames whose middle row repeats when drawn taller.
const Options kRepeatMiddle = []
{
    // x and y keep their defaults here, so this constant suits pieces without a fixed place. A
    // piece that needs both a place and a repeating row goes through the at helper in DrawFrames.
    Options options;
    options.repeat_rows = 2u;
    return options;
}();

Painter PanelPainter(const Panel& panel)
{
    // The panel is copied into the lambda because callers pass temporaries that die at the end of
    // the Add statement; a captured reference would then dangle.
    return [panel](qzguiartcanvas& canvas, const Box& box) { DrawPanel(canvas, box, panel); };
}

// A bar with a transparent band above and below (the title and menu bars: natural height 32 of 48).
Panel Banded(Panel panel)
{
    // Insets run left, top, right, bottom. With rows of 16 + 16 + 16 = 48 pixels, this leaves 48 -
    // 8 - 8 = 32 pixels of painted bar.
    panel.inset[1] = 8;
    panel.inset[3] = 8;
    return panel;
}

Panel TitleBar(Colour border, Colour top, Colour bottom)
{
    // Starts with a radius of 0.0 and then rounds two corners, so the other two stay square.
    Panel panel = Banded(Raised(border, top, bottom, 0.0));
    panel.radii[0] = 8.0;
    panel.radii[1] = 8.0;
    return panel;
}

Painter OutlinePainter(Colour colour, double width, double radius, int32_t inset)
{
    return [=](qzguiartcanvas& canvas, const Box& box) { DrawOutline(canvas, box, colour, width, radius, inset); };
}

// A scroll-bar trough along x (horizontal) or y.
Panel Trough(Colour body)
{
    // The same panel serves both directions; the column and row lists given to Add decide which
    // way the trough runs.
    return Sunken(Rgb(150, 156, 166), body, 4.0);
}

Panel Thumb(Colour top, Colour bottom, Colour border)
{
    Panel panel = Raised(border, top, bottom, 4.0);
    return panel;
}

Painter SeparatorPainter()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        // Meant for a box 4 pixels high: a grey line on row 1 and a white one on row 2 look
        // etched, while rows 0 and 3 stay transparent.
        canvas.FillRect(box.x, box.y + 1, box.x + box.width, box.y + 2, Rgb(150, 155, 165));
        canvas.FillRect(box.x, box.y + 2, box.x + box.width, box.y + 3, Rgb(255, 255, 255));
    };
}

// A group box: an etched outline whose top edge runs through the middle of the first row, over a faint body.
Painter FrameBoxPainter()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const double x0 = box.x + 1;
        // The first row is 16 pixels high, so an offset of 8 puts the top edge in its middle.
        const double y0 = box.y + 8;
        const double x1 = box.x + box.width - 1;
        const double y1 = box.y + box.height - 1;
        canvas.FillRoundRect(x0, y0, x1, y1, 6.0, Rgb(255, 255, 255, 72));
        canvas.FillRoundRect(x0 + 1, y0 + 1, x1, y1, 6.0, Rgb(255, 255, 255));
        canvas.CutRoundRect(x0 + 2, y0 + 2, x1 - 1, y1 - 1, 4.0);
        // The grey shape ends one pixel before the white one on the right and bottom, which leaves
        // a light edge showing there. It must therefore be drawn after the white.
        canvas.FillRoundRect(x0, y0, x1 - 1, y1 - 1, 6.0, Rgb(140, 146, 156));
        canvas.CutRoundRect(x0 + 1, y0 + 1, x1 - 2, y1 - 2, 5.0);
        // The two cuts also removed the body inside the outline, so the faint fill is laid down
        // again at the end.
        canvas.FillRoundRect(x0 + 2, y0 + 2, x1 - 1, y1 - 1, 4.0, Rgb(255, 255, 255, 72));
    };
}

// Tree lines: a dotted trunk down the middle column and a dotted branch to the right from the middle.
Painter TreeLinesPainter()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const Colour colour = Rgb(128, 134, 146);
        const int32_t cx = box.x + box.width / 2;
        const int32_t cy = box.y + box.height / 2;
        // Dots sit on even offsets. In the 24-pixel box the last one is at 22, so a copy placed
        // directly below carries on the same rhythm.
        for (int32_t y = box.y; y < box.y + box.height; y += 2)
        {
            canvas.FillRect(cx, y, cx + 1, y + 1, colour);
        }
        // The trunk already has a dot at the crossing (offset 12), so the branch starts two pixels
        // further on, at 14, and keeps the spacing.
        for (int32_t x = cx + 2; x < box.x + box.width; x += 2)
        {
            canvas.FillRect(x, cy, x + 1, cy + 1, colour);
        }
    };
}
} // namespace

namespace qzguiart
{
Atlas DrawFrames()
{
    qzguiartsheet sheet("frames", 960, 2);
    // The columns add up to 32 + 256 + 32 = 320, so three bars side by side fill the sheet's width
    // of 960 exactly. That is why the first three pieces are placed at x = 0, 320 and 640.
    const std::vector<int32_t> bar = {32, 256, 32};
    const std::vector<int32_t> barRows = {16, 16, 16};
    const std::vector<int32_t> block64 = {16, 32, 16};
    const std::vector<int32_t> box4 = {4, 24, 4};
    const std::vector<int32_t> box4Rows = {4, 12, 4};
    const std::vector<int32_t> edit = {4, 40, 4};
    const std::vector<int32_t> editRows = {4, 16, 4};
    const auto at = [](int32_t x, int32_t y, uint32_t repeatRows = 0u)
    {
        Options options;
        options.x = x;
        options.y = y;
        options.repeat_rows = repeatRows;
        return options;
    };
    const Colour windowBody = Rgb(234, 236, 240);
    const Colour menuBody = Rgb(238, 240, 244);

    sheet.Add("titlebar", bar, barRows, PanelPainter(TitleBar(Rgb(32, 62, 112), Rgb(84, 134, 204), Rgb(46, 92, 162))),
              at(0, 0));
    sheet.Add("titlebar_inactive", bar, barRows,
              PanelPainter(TitleBar(Rgb(92, 98, 108), Rgb(168, 174, 184), Rgb(132, 138, 148))), at(320, 0));
    // The top and bottom colours are equal, as in the other raised pieces whose middle row
    // repeats: a gradient would start over with every repeat and show as stripes.
    sheet.Add("menubar", bar, barRows, PanelPainter(Banded(Raised(Rgb(160, 166, 178), menuBody, menuBody, 0.0))),
              at(640, 0, 2u));
    sheet.Add("quickbar", block64, barRows,
              PanelPainter(Raised(Rgb(112, 124, 142), Rgb(226, 231, 240), Rgb(226, 231, 240), 8.0)), kRepeatMiddle);
    sheet.Add("menubar_inactive", bar, barRows,
              PanelPainter(Banded(Raised(Rgb(176, 178, 182), Rgb(218, 219, 222), Rgb(218, 219, 222), 0.0))),
              kRepeatMiddle);
    sheet.Add("windowframe", {16, 64, 16}, {16, 64, 16},
              PanelPainter(Raised(Rgb(62, 74, 92), windowBody, Rgb(222, 225, 231), 6.0)));
    sheet.Add("windowframe_inactive", {16, 64, 16}, {16, 64, 16},
              PanelPainter(Raised(Rgb(132, 136, 142), Rgb(226, 227, 229), Rgb(216, 217, 219), 6.0)));
    sheet.Add("mainframe", {16, 64, 16}, barRows,
              PanelPainter(Raised(Rgb(88, 100, 122), Rgb(212, 218, 228), Rgb(212, 218, 228), 8.0)), kRepeatMiddle);
    // A single column of 19 pixels fixes the thickness, and the three rows separate the ends from
    // the middle. The x versions below swap the two lists and use the same colours, so both
    // directions match.
    sheet.Add("scrollbary", {19}, {10, 28, 10}, PanelPainter(Trough(Rgb(206, 210, 217))));
    sheet.Add("scrollslidery", {19}, {8, 16, 8},
              PanelPainter(Thumb(Rgb(176, 192, 220), Rgb(134, 154, 190), Rgb(78, 94, 124))));
    sheet.Add("scrollslidery_inactive", {19}, {8, 16, 8},
              PanelPainter(Thumb(Rgb(200, 202, 206), Rgb(172, 175, 180), Rgb(126, 130, 136))));
    sheet.Add("balloonbox", block64, barRows, PanelPainter(Flat(Rgb(150, 138, 86), Rgb(255, 250, 212), 6.0)));
    sheet.Add("pulldown", {8, 48, 8}, {8, 16, 8}, PanelPainter(Flat(Rgb(118, 124, 136), Rgb(249, 249, 251), 3.0)),
              kRepeatMiddle);
    sheet.Add("listboxpulldown", box4, box4Rows, PanelPainter(Flat(Rgb(100, 108, 122), Rgb(244, 246, 250), 2.0)));
    sheet.Add("scrollbarx", {10, 28, 10}, {19}, PanelPainter(Trough(Rgb(206, 210, 217))));
    sheet.Add("scrollsliderx", {8, 16, 8}, {19},
              PanelPainter(Thumb(Rgb(176, 192, 220), Rgb(134, 154, 190), Rgb(78, 94, 124))));
    sheet.Add("editbox_disabled", edit, editRows, PanelPainter(Flat(Rgb(182, 184, 188), Rgb(230, 230, 231), 2.0)));
    sheet.Add("scrollsliderx_inactive", {8, 16, 8}, {19},
              PanelPainter(Thumb(Rgb(200, 202, 206), Rgb(172, 175, 180), Rgb(126, 130, 136))));
    // Four columns make 32 + 108 + 128 + 16 = 284 pixels, so from x = 672 the piece ends at 956,
    // inside the 960-pixel sheet. Changing a column means checking this sum again.
    sheet.Add("framebox", {32, 108, 128, 16}, {16, 128, 16}, FrameBoxPainter(), at(672, 332));
    sheet.Add("separatorh", box4, {4}, SeparatorPainter());
    sheet.Add("upframe", {8, 32, 8}, {8, 32, 8},
              PanelPainter(Raised(Rgb(150, 156, 166), Rgb(240, 242, 245), Rgb(230, 233, 237), 4.0)));
    sheet.Add("downframe", {8, 32, 8}, {8, 32, 8}, PanelPainter(Sunken(Rgb(150, 156, 166), Rgb(222, 225, 230), 4.0)));
    sheet.Add("flat", {8, 32, 8}, {8, 16, 8}, PanelPainter(Flat(Rgb(186, 191, 199), Rgb(229, 232, 237), 3.0)));
    // Marks one cell of the three-by-three grid as absent. Only flat_selected gets this option;
    // flat, with the same columns and rows, keeps its full set.
    Options noCell;
    noCell.missing = {{2, 1}};
    sheet.Add("flat_selected", {8, 32, 8}, {8, 16, 8}, PanelPainter(Flat(Rgb(88, 128, 200), Rgb(200, 216, 242), 3.0)),
              noCell);
    sheet.Add("editbox", edit, editRows, PanelPainter(Sunken(Rgb(128, 134, 146), Rgb(255, 255, 255), 2.0)));
    sheet.Add("editbox_focus", edit, editRows, OutlinePainter(Rgb(62, 132, 222), 2.0, 4.0, 0));
    // An alpha of 24 out of 255 is just under a tenth, so the unselected row is barely tinted and
    // what lies behind it shows through.
    sheet.Add("selector", box4, box4Rows, PanelPainter(Flat(Rgb(255, 255, 255, 24), Rgb(255, 255, 255, 24), 2.0)));
    sheet.Add("selector_selected", box4, box4Rows, PanelPainter(Flat(Rgb(48, 96, 176), Rgb(72, 122, 202), 2.0)));
    sheet.Add("selector_selected_inactive", box4, box4Rows,
              PanelPainter(Flat(Rgb(128, 136, 150), Rgb(152, 160, 174), 2.0)));
    sheet.Add("selector_focus", box4, box4Rows, OutlinePainter(Rgb(40, 90, 170), 1.0, 2.0, 0));
    sheet.Add("menuselector", box4, box4Rows, PanelPainter(Flat(Rgb(255, 255, 255, 64), Rgb(255, 255, 255, 64), 3.0)));
    sheet.Add("menuselector_selected", box4, box4Rows, PanelPainter(Flat(Rgb(62, 110, 190), Rgb(92, 142, 216), 3.0)));
    // Built square and then rounded at two corners, unlike the other menu selectors, which have a
    // radius of 3.0 all round.
    Panel open = Flat(Rgb(42, 78, 146), Rgb(62, 100, 172), 0.0);
    open.radii[0] = 3.0;
    open.radii[1] = 3.0;
    sheet.Add("menuselector_open", box4, box4Rows, PanelPainter(open));
    sheet.Add("treelines", {8, 8, 8}, {8, 8, 8}, TreeLinesPainter());
    return sheet.Finish();
}
} // namespace qzguiart
