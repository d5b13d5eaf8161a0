/*
 * Lays out and paints the "buttons" atlas: buttons, boxes, focus outlines and tabs in their
 * various states. Small helpers build a panel for each look and wrap it in a painter, a function
 * that draws into the box it is given. DrawButtons hands these painters to one sheet, nearly all
 * with the same 3 × 3 division, and the sheet's Finish returns the atlas.
 */
#include "qzguiart_atlases.h"
#include "qzguiartpaint.h"

using namespace qzguiartpaint;

namespace
{
using Painter = qzguiartsheet::Painter;

// Both borders are shared by the normal and clicked looks, so a button keeps its outline when
// pressed.
const Colour kButtonBorder = Rgb(92, 102, 118);
const Colour kDefaultBorder = Rgb(44, 96, 188);

// The button body: two transparent pixels all round (natural size 92 × 32 of the 96 × 36 block).
Panel ButtonPanel(Panel panel)
{
    // Takes the panel by value and sets all four insets, leaving the caller's panel as it was. Two
    // pixels off each side turn 96 × 36 into 92 × 32.
    for (int32_t& inset : panel.inset)
    {
        inset = 2;
    }
    return panel;
}

Painter PanelPainter(const Panel& panel)
{
    // The painter holds its own copy of the panel, since the callers pass temporaries that are
    // gone after the statement.
    return [panel](qzguiartcanvas& canvas, const Box& box) { DrawPanel(canvas, box, panel); };
}

// The fill runs from a lighter top to a darker bottom. The width is a parameter because default
// buttons use 2 pixels where plain ones use 1.
Panel Normal(Colour border, double borderWidth)
{
    Panel panel = ButtonPanel(Raised(border, Rgb(251, 252, 253), Rgb(220, 225, 232), 5.0));
    panel.border_width = borderWidth;
    return panel;
}

Panel Disabled(Colour border, double borderWidth)
{
    Panel panel = ButtonPanel(Flat(border, Rgb(228, 228, 229), 5.0));
    panel.border_width = borderWidth;
    return panel;
}

// Uses one fill colour, darker than both ends of the normal gradient, so the button looks pressed.
Panel Clicked(Colour border, double borderWidth)
{
    Panel panel = ButtonPanel(Sunken(border, Rgb(202, 210, 222), 5.0));
    panel.border_width = borderWidth;
    return panel;
}

// Draws an outline alone, without a panel of its own. The colour and width are captured by value
// because the painter outlives this call.
Painter Focus(Colour colour, double width)
{
    return [=](qzguiartcanvas& canvas, const Box& box) { DrawOutline(canvas, box, colour, width, 7.0, 0); };
}

// A tab: rounded top corners (left and right radius by its place in the row), open at the bottom where it meets
// its page. Unselected tabs ("_i") sit four pixels lower and darker.
Painter Tab(double left, double right, bool selected, bool over)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // The over flag matters only for unselected tabs; a selected tab ignores it.
        const Colour top = selected ? Rgb(246, 247, 250) : (over ? Rgb(228, 234, 246) : Rgb(212, 216, 224));
        const Colour bottom = selected ? Rgb(234, 236, 240) : (over ? Rgb(212, 222, 240) : Rgb(196, 201, 210));
        Panel panel = Raised(selected ? Rgb(98, 108, 124) : Rgb(138, 144, 156), top, bottom, 0.0);
        // The panel starts with a radius of 0 and only the two top corners are changed, so the
        // bottom corners stay square.
        panel.radii[0] = left;
        panel.radii[1] = right;
        // Index 1 is the top inset, so 4 here lowers an unselected tab while a selected one fills
        // its block to the top.
        panel.inset[1] = selected ? 0 : 4;
        panel.inset[3] = -4; // the bottom edge lies below the block: the tab opens onto its page
        DrawPanel(canvas, box, panel);
    };
}
} // namespace

namespace qzguiart
{
Atlas DrawButtons()
{
    qzguiartsheet sheet("buttons", 390, 2);
    // The columns add up to 96 and the rows to 36, the block that the insets in ButtonPanel are
    // meant for.
    const std::vector<int32_t> columns = {16, 64, 16};
    const std::vector<int32_t> rows = {16, 4, 16};
    const auto addWith = [&](const std::string& name, Painter painter, const qzguiartsheet::Options& options)
    { sheet.Add(name, columns, rows, std::move(painter), options); };
    // Shorthand for the regions that need no special options.
    const auto add = [&](const std::string& name, Painter painter)
    { addWith(name, std::move(painter), qzguiartsheet::Options()); };

    const Colour boxBorder = Rgb(118, 124, 136);
    add("button", PanelPainter(Normal(kButtonBorder, 1.0)));
    add("button_default", PanelPainter(Normal(kDefaultBorder, 2.0)));
    add("tab", Tab(6.0, 6.0, true, false));
    sheet.AddOver("tab_standard", "button");
    add("tab_i", Tab(6.0, 6.0, false, false));
    add("tab_i_over", Tab(6.0, 6.0, false, true));
    add("button_disabled", PanelPainter(Disabled(Rgb(176, 178, 182), 1.0)));
    add("button_default_disabled", PanelPainter(Disabled(Rgb(150, 166, 196), 2.0)));
    // The boxes do not pass through ButtonPanel, so they keep the insets that Raised and Flat give
    // them.
    add("box", PanelPainter(Raised(boxBorder, Rgb(246, 247, 249), Rgb(232, 235, 239), 3.0)));
    add("box_active", PanelPainter(Raised(Rgb(58, 108, 198), Rgb(216, 230, 250), Rgb(196, 216, 246), 3.0)));
    add("button_click", PanelPainter(Clicked(kButtonBorder, 1.0)));
    add("button_default_click", PanelPainter(Clicked(kDefaultBorder, 2.0)));
    add("box_disabled", PanelPainter(Flat(Rgb(186, 187, 190), Rgb(226, 226, 227), 3.0)));
    add("button_focus", Focus(Rgb(70, 140, 232), 2.0));
    add("button_default_focus", Focus(Rgb(40, 90, 200), 3.0));
    // The tabs of a row have a radius of 8 at the row's outer corner and 2 where they meet a
    // neighbour.
    add("tab_left", Tab(8.0, 2.0, true, false));
    add("tab_center", Tab(2.0, 2.0, true, false));
    add("tab_right", Tab(2.0, 8.0, true, false));
    qzguiartsheet::Options noCell;
    // Lists column 2, row 2, the bottom right cell, as missing for "tab_left_i" alone. The other
    // cells still give every column a width and every row a height for CheckAtlases.
    noCell.missing = {{2, 2}};
    addWith("tab_left_i", Tab(8.0, 2.0, false, false), noCell);
    add("tab_center_i", Tab(2.0, 2.0, false, false));
    add("tab_right_i", Tab(2.0, 8.0, false, false));
    return sheet.Finish();
}
} // namespace qzguiart
