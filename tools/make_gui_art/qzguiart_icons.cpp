/*
 * Builds the atlas of small fixed-size controls such as slider knobs, check marks, window buttons,
 * playback buttons, arrows and tree knots. Factory functions take a kind number, a state or a few
 * flags and return a painter that draws the control into a given box. DrawIcons adds these
 * painters to one sheet, mostly as single cells through a local helper, and makes many names by
 * joining a table entry with a state suffix. The table order and the kind numbers in the painters
 * must agree, because one index picks both the name and the symbol.
 */
#include "qzguiart_atlases.h"
#include "qzguiartpaint.h"

#include <string>

using namespace qzguiartpaint;

namespace
{
using Painter = qzguiartsheet::Painter;

// The looks of a small control by state.
enum class Look
{
    // Each painter reacts to a subset of these and draws the rest as Normal: Knob knows Inactive
    // and Disabled, Playback knows Over and Disabled, WindowButton knows Over, Down, Click and
    // Disabled, and Check knows Click and Disabled. Adding a piece for another state gives a copy
    // of the normal look until its painter handles that state.
    Normal,
    Over,
    Down,
    Click,
    Disabled,
    Inactive,
};

Painter PanelPainter(const Panel& panel)
{
    // Holds its own copy of the panel, since the factories below pass temporaries.
    return [panel](qzguiartcanvas& canvas, const Box& box) { DrawPanel(canvas, box, panel); };
}

// A value bar or column: a dark trough holding a coloured fill (two colours split at the middle when they differ).
Painter ValueBar(Colour first, Colour second, bool vertical)
{
    // The first colour fills the top half of a column or the left half of a bar. In a 12 by 64
    // column the fill runs from 2 to 62 and changes colour at 32. Passing the same colour twice
    // gives a plain fill.
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        DrawPanel(canvas, box, Flat(Rgb(52, 56, 64), Rgb(52, 56, 64), 2.0));
        const double x0 = box.x + 2;
        const double y0 = box.y + 2;
        const double x1 = box.x + box.width - 2;
        const double y1 = box.y + box.height - 2;
        if (vertical)
        {
            const double mid = (y0 + y1) * 0.5;
            canvas.FillRect(x0, y0, x1, mid, first);
            canvas.FillRect(x0, mid, x1, y1, second);
        }
        else
        {
            const double mid = (x0 + x1) * 0.5;
            canvas.FillRect(x0, y0, mid, y1, first);
            canvas.FillRect(mid, y0, x1, y1, second);
        }
        // A translucent highlight one pixel high, along the top in both directions. It comes last
        // because the opaque fills would cover it.
        canvas.FillRect(x0, y0, x1, y0 + 1, Rgb(255, 255, 255, 90));
    };
}

Painter Groove(bool disabled)
{
    // Nothing here depends on direction, so the x and y grooves share this painter and differ only
    // in the columns and rows passed to Add.
    const Colour body = disabled ? Rgb(204, 205, 208) : Rgb(160, 166, 178);
    return PanelPainter(Sunken(disabled ? Rgb(170, 171, 174) : Rgb(98, 104, 116), body, 3.0));
}

Painter Knob(Look look, bool round)
{
    // Saturated and dark against the pale grooves: a slider's bar clips its knob to the groove's height, and a
    // pale knob there was all but invisible.
    Colour top = Rgb(110, 156, 226);
    // These defaults also serve Over, Down and Click, which have no branch of their own below.
    Colour bottom = Rgb(36, 86, 172);
    Colour border = Rgb(16, 36, 84);
    if (look == Look::Inactive)
    {
        top = Rgb(176, 182, 192);
        bottom = Rgb(122, 130, 144);
        border = Rgb(66, 72, 84);
    }
    else if (look == Look::Disabled)
    {
        // The two face colours are equal, so a disabled knob looks flat where the others are
        // shaded from top to bottom.
        top = Rgb(222, 222, 223);
        bottom = Rgb(222, 222, 223);
        border = Rgb(172, 173, 176);
    }
    if (round)
    {
        // The radius comes from the width alone, so the box has to be square. At 16 by 16 the
        // discs have radii of 7.5, 6.5 and 4.5, drawn from largest to smallest so that each leaves
        // a rim of the one beneath.
        return [=](qzguiartcanvas& canvas, const Box& box)
        {
            const double c = box.width * 0.5;
            canvas.FillCircle(box.x + c, box.y + c, c - 0.5, border);
            canvas.FillCircle(box.x + c, box.y + c, c - 1.5, bottom);
            // Shifted one pixel up and left to suggest light from that side. It reaches about 4.5
            // + 1.4 = 5.9 pixels from the centre, still inside the 6.5 disc below.
            canvas.FillCircle(box.x + c - 1.0, box.y + c - 1.0, c - 3.5, top);
        };
    }
    return PanelPainter(Raised(border, top, bottom, 3.0));
}

Painter Marker(bool vertical)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // The flag gives the direction of the centre line, not of the slider: the marker for the x
        // slider is 6 by 20 and passes true, so its line stands across the direction of travel.
        DrawPanel(canvas, box, Flat(Rgb(150, 32, 24), Rgb(226, 62, 44), 2.0));
        if (vertical)
        {
            canvas.FillRect(box.x + box.width / 2, box.y + 2, box.x + box.width / 2 + 1, box.y + box.height - 2,
                            Rgb(255, 220, 210));
        }
        else
        {
            canvas.FillRect(box.x + 2, box.y + box.height / 2, box.x + box.width - 2, box.y + box.height / 2 + 1,
                            Rgb(255, 220, 210));
        }
    };
}

Painter ValueKnob()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        DrawPanel(canvas, box, Raised(Rgb(70, 84, 110), Rgb(250, 251, 253), Rgb(204, 212, 226), 3.0));
        // Two pixels wide so that it can be centred in an even width: with 12 pixels it covers
        // columns 5 and 6, leaving five on either side.
        canvas.FillRect(box.x + box.width / 2 - 1, box.y + 3, box.x + box.width / 2 + 1, box.y + box.height - 3,
                        Rgb(44, 110, 210));
    };
}

Painter FolderIcon(bool open)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    { Folder(canvas, box.x + 1, box.y + 2, box.x + box.width - 1, box.y + box.height - 2, open, Rgb(240, 196, 72)); };
}

Painter Trash()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        // The offsets are fixed for a 16 by 16 box and do not scale. Row 5 stays transparent and
        // separates the lid from the bin, which narrows from 10 pixels at the top to 8 at the
        // bottom.
        const Colour colour = Rgb(96, 104, 118);
        canvas.FillRect(box.x + 2, box.y + 3, box.x + 14, box.y + 5, colour);
        canvas.FillRect(box.x + 6, box.y + 1, box.x + 10, box.y + 3, colour);
        canvas.FillPolygon({{box.x + 3.0, box.y + 6.0},
                            {box.x + 13.0, box.y + 6.0},
                            {box.x + 12.0, box.y + 15.0},
                            {box.x + 4.0, box.y + 15.0}},
                           colour);
        for (int i = 0; i < 3; ++i)
        {
            // The slots start at 5.5, 7.5 and 9.5, so the middle one is centred on x = 8, the
            // middle of the box, and the other two lie evenly around it.
            canvas.FillRect(box.x + 5.5 + i * 2, box.y + 8, box.x + 6.5 + i * 2, box.y + 13, Rgb(200, 204, 212));
        }
    };
}

// The recorder's buttons: a round plate with the symbol (0 record, 1 play, 2 pause, 3 stop).
Painter Playback(int kind, Look look)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // Symbol sizes are fractions of this half width, so they scale with the button; at 24
        // pixels c is 12. The centre uses it for both axes, which requires a square box.
        const double c = box.width * 0.5;
        const double cx = box.x + c;
        const double cy = box.y + c;
        // Over changes the plate colour alone; the rim and the symbol stay as in Normal.
        const Colour plate = look == Look::Over ? Rgb(214, 228, 250) : Rgb(236, 238, 242);
        canvas.FillCircle(cx, cy, c - 0.5, look == Look::Disabled ? Rgb(170, 172, 176) : Rgb(92, 102, 118));
        canvas.FillCircle(cx, cy, c - 1.5, look == Look::Disabled ? Rgb(226, 226, 227) : plate);
        const Colour grey = Rgb(168, 170, 174);
        const Colour symbol = look == Look::Disabled ? grey : Rgb(46, 52, 62);
        switch (kind)
        {
        case 0:
            canvas.FillCircle(cx, cy, c * 0.45, look == Look::Disabled ? grey : Rgb(214, 36, 30));
            break;
        case 1:
            // The tip lies further from the centre than the back edge (0.5 against 0.3), because a
            // triangle's weight sits near its base. The corners average to about cx, so the arrow
            // looks centred.
            canvas.FillPolygon({{cx - c * 0.3, cy - c * 0.45}, {cx + c * 0.5, cy}, {cx - c * 0.3, cy + c * 0.45}},
                               look == Look::Disabled ? grey : Rgb(36, 150, 60));
            break;
        case 2:
            // Each bar is 0.3 c wide with a gap of 0.2 c, which makes 3.6 and 2.4 pixels on a
            // 24-pixel button.
            canvas.FillRect(cx - c * 0.4, cy - c * 0.42, cx - c * 0.1, cy + c * 0.42, symbol);
            canvas.FillRect(cx + c * 0.1, cy - c * 0.42, cx + c * 0.4, cy + c * 0.42, symbol);
            break;
        // Any kind other than 0, 1 and 2 ends up here and draws the stop square.
        default:
            canvas.FillRect(cx - c * 0.38, cy - c * 0.38, cx + c * 0.38, cy + c * 0.38, symbol);
            break;
        }
    };
}

// A keyboard key cap: a raised face with a darker front edge at the bottom.
Painter Key()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const Box face{box.x, box.y, box.width, box.height};
        Panel base = Flat(Rgb(88, 92, 100), Rgb(168, 172, 180), 5.0);
        DrawPanel(canvas, face, base);
        Panel top = Raised(Rgb(120, 124, 132), Rgb(252, 252, 253), Rgb(232, 234, 238), 4.0);
        // The face is inset 2 pixels at the sides, 1 at the top and 5 at the bottom, so the base
        // shows most below it and reads as the front edge. On the 31 by 32 key this leaves a face
        // of 27 by 26. The base has to be drawn first.
        top.inset[0] = 2;
        top.inset[1] = 1;
        top.inset[2] = 2;
        top.inset[3] = 5;
        DrawPanel(canvas, face, top);
    };
}

Painter JoypadButton()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        const double c = box.width * 0.5;
        canvas.FillCircle(box.x + c, box.y + c, c - 0.5, Rgb(40, 44, 52));
        canvas.FillCircle(box.x + c, box.y + c, c - 2.0, Rgb(84, 92, 106));
        // The highlight is moved 2 pixels up and left. With c = 12 its radius is 5.4, so it
        // reaches about 8.2 from the centre and stays within the inner disc of radius 10.
        canvas.FillCircle(box.x + c - 2.0, box.y + c - 2.0, c * 0.45, Rgb(126, 136, 154));
    };
}

// The window buttons: a rounded plate with a white symbol (0 close, 1 minimize, 2 maximize, 3 unmaximize, 4 help).
Painter WindowButton(int kind, Look look)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // The state branches below adjust this base colour before anything is drawn, because the
        // border, the gradient and the inside of the window symbols are all derived from it.
        Colour plate = kind == 0 ? Rgb(200, 66, 54) : Rgb(104, 124, 160);
        if (look == Look::Over)
        {
            plate = Shade(plate, 0.25f);
        }
        else if (look == Look::Down)
        {
            plate = Shade(plate, -0.2f);
        }
        else if (look == Look::Click)
        {
            plate = Shade(plate, -0.4f);
        }
        else if (look == Look::Disabled)
        {
            // Replaces the base colour instead of shading it, so a disabled close button loses its
            // red and matches the other disabled buttons.
            plate = Rgb(188, 190, 194);
        }
        DrawPanel(canvas, box, Raised(Shade(plate, -0.45f), Shade(plate, 0.12f), plate, 4.0));
        const Colour white = look == Look::Disabled ? Rgb(236, 236, 237) : Rgb(255, 255, 255);
        const double cx = box.x + box.width * 0.5;
        const double cy = box.y + box.height * 0.5;
        switch (kind)
        {
        case 0:
            Cross(canvas, cx, cy, 4.0, 2.0, white);
            break;
        case 1:
            canvas.FillRect(cx - 5, cy + 2, cx + 5, cy + 4, white);
            break;
        case 2:
            // A window outline: the white square spans -5 to 5 and the hole -4 to 4 across and -2
            // to 4 down. That leaves a title strip 3 pixels thick and sides of 1 pixel.
            canvas.FillRect(cx - 5, cy - 5, cx + 5, cy + 5, white);
            canvas.CutRoundRect(cx - 4, cy - 2, cx + 4, cy + 4, 0.0);
            // The cut took the button's face away too, so the hole is filled with the plate colour
            // to keep it from being transparent.
            canvas.FillRect(cx - 4, cy - 2, cx + 4, cy + 4, plate);
            break;
        case 3:
            // Two overlapping windows. The rear one at the upper right is drawn first, so the
            // front one at the lower left hides the part where they cross.
            canvas.FillRect(cx - 2, cy - 5, cx + 5, cy + 2, white);
            canvas.FillRect(cx - 1, cy - 3, cx + 4, cy + 1, plate);
            canvas.FillRect(cx - 5, cy - 2, cx + 2, cy + 5, white);
            canvas.FillRect(cx - 4, cy, cx + 1, cy + 4, plate);
            break;
        default:
            Question(canvas, cx, cy, 5.0, 2.0, white);
            break;
        }
    };
}

Painter PivotPoint(bool selected, bool focus, bool disabledHandle)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // Half the width serves as radius and as centre on both axes, so the box must be square.
        // At 14 pixels c is 7.
        const double c = box.width * 0.5;
        const double cx = box.x + c;
        const double cy = box.y + c;
        // This form is a plain square and returns early, so the selected and focus flags have no
        // effect on it.
        if (disabledHandle)
        {
            canvas.FillRect(box.x + 2, box.y + 2, box.x + box.width - 2, box.y + box.height - 2, Rgb(120, 122, 126));
            canvas.FillRect(box.x + 3, box.y + 3, box.x + box.width - 3, box.y + box.height - 3, Rgb(212, 212, 214));
            return;
        }
        if (focus)
        {
            // The ring has radius 6 at this size and the handle's disc 4.5. The disc is the same
            // size with or without focus, so the handle does not appear to grow when focused.
            canvas.Ring(cx, cy, c - 1.0, 1.5, Rgb(62, 132, 222));
        }
        canvas.FillCircle(cx, cy, c - 2.5, Rgb(30, 34, 40));
        canvas.FillCircle(cx, cy, c - 3.5, selected ? Rgb(250, 180, 40) : Rgb(236, 238, 242));
        canvas.FillCircle(cx, cy, 1.2, Rgb(30, 34, 40));
    };
}

Painter ArrowIcon(int direction, bool disabled)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        // The size follows the width alone: 0.4 of 11 pixels is 4.4. The direction codes are
        // paired with names in kArrowDirections.
        Arrow(canvas, box.x + box.width * 0.5, box.y + box.height * 0.5, box.width * 0.4, direction,
              disabled ? Rgb(168, 170, 176) : Rgb(54, 60, 72));
    };
}

// Check marks, check boxes, radio buttons and plus/minus boxes; kind: 0 check, 1 check box, 2 radio button,
// 3 plus box, 4 minus box.
Painter Check(int kind, bool checked, Look look)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        const double cx = box.x + box.width * 0.5;
        const double cy = box.y + box.height * 0.5;
        const bool disabled = look == Look::Disabled;
        // A bare check mark is nearly black, while the marks inside boxes and radio buttons are
        // blue. Disabled overrides both with grey.
        const Colour mark = disabled ? Rgb(164, 166, 170) : (kind == 0 ? Rgb(36, 40, 48) : Rgb(38, 96, 196));
        if (kind == 0)
        {
            // A bare mark over a faint square, so the item can be hit where no stroke runs.
            canvas.FillRoundRect(box.x + 1, box.y + 1, box.x + box.width - 1, box.y + box.height - 1, 2.0,
                                 disabled ? Rgb(200, 200, 202, 40) : Rgb(255, 255, 255, 64));
            // An unchecked item keeps just the faint square.
            if (checked)
            {
                Tick(canvas, cx, cy, box.width * 0.32, 2.2, mark);
            }
            return;
        }
        const Colour body =
            look == Look::Click ? Rgb(206, 218, 238) : (disabled ? Rgb(230, 230, 231) : Rgb(255, 255, 255));
        const Colour border = disabled ? Rgb(172, 174, 178) : Rgb(96, 104, 120);
        // Handled before the panel is drawn, because a radio button is round and must not get the
        // square box. At 16 pixels its discs have radii of 7.5 and 6.5, and the checked dot 3.6.
        if (kind == 2)
        {
            const double r = box.width * 0.5;
            canvas.FillCircle(cx, cy, r - 0.5, border);
            canvas.FillCircle(cx, cy, r - 1.5, body);
            if (checked)
            {
                canvas.FillCircle(cx, cy, r * 0.45, mark);
            }
            return;
        }
        // One pixel is left free on every side, so a 16-pixel piece shows a 14-pixel box.
        DrawPanel(canvas, Box{box.x + 1, box.y + 1, box.width - 2, box.height - 2}, Sunken(border, body, 2.0));
        // The checked flag matters here for kind 1 alone; plus and minus boxes show their sign
        // whatever its value.
        if (kind == 1 && checked)
        {
            Tick(canvas, cx, cy, box.width * 0.3, 2.2, mark);
        }
        else if (kind == 3)
        {
            Plus(canvas, cx, cy, box.width * 0.28, 2.0, mark);
        }
        else if (kind == 4)
        {
            Minus(canvas, cx, cy, box.width * 0.28, 2.0, mark);
        }
    };
}

// Tree node boxes: 0 closed (plus), 1 open (minus), 2 empty.
Painter KnotBox(int kind)
{
    return [=](qzguiartcanvas& canvas, const Box& box)
    {
        DrawPanel(canvas, box, Flat(Rgb(120, 126, 138), Rgb(250, 250, 252), 2.0));
        const double cx = box.x + box.width * 0.5;
        const double cy = box.y + box.height * 0.5;
        // Kind 2 matches neither branch and leaves the bare box. In the 11-pixel piece the centre
        // is at 5.5, the middle of a pixel, since the size is odd.
        if (kind == 0)
        {
            Plus(canvas, cx, cy, 3.0, 1.0, Rgb(40, 44, 52));
        }
        else if (kind == 1)
        {
            Minus(canvas, cx, cy, 3.0, 1.0, Rgb(40, 44, 52));
        }
    };
}

Painter KnotLine()
{
    return [](qzguiartcanvas& canvas, const Box& box)
    {
        // One dot every two pixels, at offsets 0 to 10 in the 12-pixel piece. The even width lets
        // a second copy continue the pattern without a double dot or a wider gap.
        for (int32_t x = box.x; x < box.x + box.width; x += 2)
        {
            canvas.FillRect(x, box.y + box.height / 2, x + 1, box.y + box.height / 2 + 1, Rgb(128, 134, 146));
        }
    };
}

// The position in this table is the kind number that WindowButton draws, so entries cannot be
// reordered without changing its switch as well.
const char* const kWindowButtons[] = {"closebutton", "minimizebutton", "maximizebutton", "unmaximizebutton",
                                      "help_button"};
// Indexed by the kind numbers of Playback in the same way.
const char* const kPlayback[] = {"record", "play", "pause", "stop"};
const char* const kArrows[] = {"arrowleft", "arrowright", "arrowup", "arrowdown"};
// Runs parallel to kArrows: entry i is the direction code that Arrow receives for name i. Left is
// 1 and right is 0, so the loop index cannot be passed directly.
const int kArrowDirections[] = {1, 0, 2, 3};
} // namespace

namespace qzguiart
{
Atlas DrawIcons()
{
    qzguiartsheet sheet("icons", 384, 2);
    // Wraps one width and one height into one-element lists, which makes the piece a single cell.
    // Pieces with separate ends, such as the grooves and the narrow key, call sheet.Add
    // themselves.
    const auto single = [&](const std::string& name, int32_t width, int32_t height, Painter painter)
    { sheet.Add(name, {width}, {height}, std::move(painter)); };
    const Colour red = Rgb(222, 48, 36);
    const Colour green = Rgb(56, 184, 72);
    // The kind selects both the name and the symbol: kind 0 with the suffix "_over" is added as
    // "closebutton_over".
    const auto windowButton = [&](int kind, const char* suffix, Look look)
    { single(std::string(kWindowButtons[kind]) + suffix, 18, 18, WindowButton(kind, look)); };
    const auto playback = [&](int kind, const char* suffix, Look look)
    { single(std::string(kPlayback[kind]) + suffix, 24, 24, Playback(kind, look)); };

    single("valuebar_red", 64, 12, ValueBar(red, red, false));
    // Green is passed first and so lands on top, with red below. The horizontal valuebar_redgreen
    // passes red first, which puts it on the left, so red marks the left or bottom end.
    single("valuecolumn_redgreen", 12, 64, ValueBar(green, red, true));
    single("valuecolumn", 12, 64, ValueBar(green, green, true));
    sheet.Add("slidebarx", {6, 52, 6}, {8}, Groove(false));
    sheet.Add("slidebary", {8}, {6, 52, 6}, Groove(false));
    sheet.Add("slidebary_disabled", {8}, {6, 52, 6}, Groove(true));
    single("sliderbuttony", 20, 12, Knob(Look::Normal, false));
    sheet.Add("slidebarx_disabled", {6, 52, 6}, {8}, Groove(true));
    single("valuebar_redgreen", 64, 12, ValueBar(red, green, false));
    single("sliderbuttonx_marker", 6, 20, Marker(true));
    single("sliderbuttonx", 12, 20, Knob(Look::Normal, false));
    single("sliderbuttonx_inactive", 12, 20, Knob(Look::Inactive, false));
    single("sliderbuttonx_disabled", 12, 20, Knob(Look::Disabled, false));
    single("sliderbuttony_inactive", 20, 12, Knob(Look::Inactive, false));
    single("sliderbuttonx_valuebar", 12, 20, ValueKnob());
    single("sliderbuttonx_round", 16, 16, Knob(Look::Normal, true));
    single("sliderbuttonx_round_inactive", 16, 16, Knob(Look::Inactive, true));
    single("sliderbuttonx_round_disabled", 16, 16, Knob(Look::Disabled, true));
    single("sliderbuttony_disabled", 20, 12, Knob(Look::Disabled, false));
    single("folder_open", 16, 16, FolderIcon(true));
    single("folder", 16, 16, FolderIcon(false));
    single("trash", 16, 16, Trash());
    single("sliderbuttony_marker", 20, 6, Marker(false));
    for (int kind = 0; kind < 4; ++kind)
    {
        playback(kind, "_disabled", Look::Disabled);
    }
    // This is the one piece in this atlas with a fixed position. Its columns add up to 10 + 10 +
    // 11 = 31, so it spans x from 341 to 372 within the 384-pixel sheet.
    qzguiartsheet::Options keyPlace;
    keyPlace.x = 341;
    keyPlace.y = 132;
    sheet.Add("key", {10, 10, 11}, {32}, Key(), keyPlace);
    // The same painter as the narrow key, but added as one cell of 64 by 32.
    single("key_wide", 64, 32, Key());
    single("joypad_button", 24, 24, JoypadButton());
    for (int kind = 0; kind < 4; ++kind)
    {
        playback(kind, "", Look::Normal);
    }
    for (int kind = 0; kind < 4; ++kind)
    {
        playback(kind, "_over", Look::Over);
    }
    for (int kind = 0; kind < 5; ++kind)
    {
        windowButton(kind, "", Look::Normal);
    }
    single("pivotpoint_selected_focus", 14, 14, PivotPoint(true, true, false));
    single("pivotpoint", 14, 14, PivotPoint(false, false, false));
    single("pivotpoint_selected", 14, 14, PivotPoint(true, false, false));
    single("pivotpoint_handle_disabled", 14, 14, PivotPoint(false, false, true));
    for (int i = 0; i < 4; ++i)
    {
        single(std::string(kArrows[i]) + "_disabled", 11, 11, ArrowIcon(kArrowDirections[i], true));
    }
    for (int kind = 0; kind < 5; ++kind)
    {
        windowButton(kind, "_over", Look::Over);
    }
    for (int i = 0; i < 4; ++i)
    {
        single(kArrows[i], 11, 11, ArrowIcon(kArrowDirections[i], false));
    }
    single("check", 14, 14, Check(0, false, Look::Normal));
    single("check_checked", 14, 14, Check(0, true, Look::Normal));
    single("checkbox", 16, 16, Check(1, false, Look::Normal));
    single("checkbox_checked", 16, 16, Check(1, true, Look::Normal));
    single("radiobutton", 16, 16, Check(2, false, Look::Normal));
    single("radiobutton_checked", 16, 16, Check(2, true, Look::Normal));
    single("checkbox_plus", 16, 16, Check(3, false, Look::Normal));
    single("checkbox_minus", 16, 16, Check(4, false, Look::Normal));
    windowButton(0, "_disabled", Look::Disabled);
    // Covers minimize, maximize and unmaximize. Close and help get a "_disabled" piece instead, so
    // the set of suffixes differs between buttons, and code that builds these names has to allow
    // for that.
    for (int kind = 1; kind < 4; ++kind)
    {
        windowButton(kind, "_down", Look::Down);
    }
    windowButton(4, "_disabled", Look::Disabled);
    single("check_disabled", 14, 14, Check(0, false, Look::Disabled));
    single("check_checked_disabled", 14, 14, Check(0, true, Look::Disabled));
    single("checkbox_disabled", 16, 16, Check(1, false, Look::Disabled));
    single("checkbox_checked_disabled", 16, 16, Check(1, true, Look::Disabled));
    single("radiobutton_disabled", 16, 16, Check(2, false, Look::Disabled));
    single("radiobutton_checked_disabled", 16, 16, Check(2, true, Look::Disabled));
    // The plus and minus boxes have normal and disabled pieces but no click version, unlike the
    // check boxes and radio buttons below.
    single("checkbox_plus_disabled", 16, 16, Check(3, false, Look::Disabled));
    single("checkbox_minus_disabled", 16, 16, Check(4, false, Look::Disabled));
    for (int kind = 0; kind < 5; ++kind)
    {
        windowButton(kind, "_click", Look::Click);
    }
    single("checkbox_click", 16, 16, Check(1, false, Look::Click));
    single("checkbox_checked_click", 16, 16, Check(1, true, Look::Click));
    single("radiobutton_click", 16, 16, Check(2, false, Look::Click));
    single("radiobutton_checked_click", 16, 16, Check(2, true, Look::Click));
    single("knotbox", 11, 11, KnotBox(0));
    single("knotbox_open", 11, 11, KnotBox(1));
    single("knotbox_empty", 11, 11, KnotBox(2));
    single("knotline", 12, 12, KnotLine());
    return sheet.Finish();
}
} // namespace qzguiart
