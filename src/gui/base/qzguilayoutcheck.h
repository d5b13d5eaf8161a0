#pragma once
#include "gui/base/qzguiarea.h"

#include <cstdint>
#include <string>
#include <vector>

class qzguiitem;
class qzguiobject;
class qzguitext;

// One way a shown window's layout fails a pilot: a text its item cannot hold, two controls drawn over each other,
// a window off the screen or under the menu bar, a control too small to click.
struct qzguilayoutfault
{
    const qzguiitem* item = nullptr;
    std::string type; // the item's type name
    std::string text; // what it shows (UTF-8), for a person to find it
    std::string what; // the rule it breaks, with the pixels
};

// Something the frame draws over the GUI's windows, such as the frame-rate text: GUI pixels, y up.
struct qzguilayoutoverlay
{
    std::string text; // what it shows (UTF-8)
    qzguiarea rect;
};

// An item that draws texts with the renderer's font itself rather than through text items (an instrument's
// readout): the check judges what it last drew through this.
class qzguilayoutcheck_drawntexts
{
public:
    virtual ~qzguilayoutcheck_drawntexts() = default;

    // The texts of the last frame as drawn (GUI pixels, y up).
    virtual std::vector<qzguilayoutoverlay> GetDrawnTexts() const = 0;
    // The rectangle they must lie in, as the frame clips them.
    virtual qzguiarea GetDrawnTextArea() const = 0;
    // Whether something dark lies under or around them (a backdrop, an outline), so that light text stays
    // readable over a bright sky.
    virtual bool HasTextBackdrop() const = 0;
};

// Checks the settled layout of a shown window from the GUI's own item tree, with the fonts the texts are drawn in.
// A test and the program's test switch call it; render thread only.
class qzguilayoutcheck
{
public:
    // Smallest width and height of a clickable control that sets no minimum size of its own.
    static constexpr int32_t kMinClickable = 8;

    // Every fault of the window and its shown descendants. screen: the GUI root's rectangle (y up); strip: the
    // pixels at its top that the menu bar keeps (0 without one); overlays: what is drawn over the windows, which
    // must cover none of their clickable controls.
    static std::vector<qzguilayoutfault> CheckWindow(const qzguiitem& window, const qzguiarea& screen, int32_t strip,
                                                     const std::vector<qzguilayoutoverlay>& overlays = {});

    // The rectangle (GUI pixels, y up) the text's lines cover as drawn; false for an empty text.
    static bool DrawnTextBox(const qzguitext& text, qzguiarea& box);
    // Whether the text shows whole inside its parent's inner rectangle (empty: where else it went).
    static std::string TextFault(const qzguitext& text);
    // What the item shows, as one line of UTF-8: its own text, else its first descendant's (a button's caption, a
    // tab's label).
    static std::string TextOf(const qzguiobject& object);
    // Whether a user can click the item (buttons, boxes, tabs, entries, icons).
    static bool IsClickable(const qzguiitem& item);
};
