#pragma once
#include "gui/qzguiarea.h"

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

// Checks the settled layout of a shown window from the GUI's own item tree, with the fonts the texts are drawn in.
// A test and the program's test switch call it; render thread only.
class qzguilayoutcheck
{
public:
    // Smallest width and height of a clickable control that sets no minimum size of its own.
    static constexpr int32_t kMinClickable = 8;

    // Every fault of the window and its shown descendants. screen: the GUI root's rectangle (y up); strip: the
    // pixels at its top that the menu bar keeps (0 without one).
    static std::vector<qzguilayoutfault> CheckWindow(const qzguiitem& window, const qzguiarea& screen, int32_t strip);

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
