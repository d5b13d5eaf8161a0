/*
 * Measures a window and the items in it and collects the places where the layout breaks a rule.
 * CheckWindow tests the window's own place on the screen, then hands the tree to a checker, which
 * goes down it depth first and appends to the one list that CheckWindow returns. DrawnTextBox
 * gives the extent of a text's laid-out lines, and both the clipping test and the overlap test
 * build on it. Rectangles stay y up throughout and are turned to y down only when written into a
 * message.
 */
#include "gui/base/qzguilayoutcheck.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiscrollbar.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace
{
// One line of UTF-8: a record a line, for logs and failure messages.
std::string Utf8(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    std::string result(bytes.GetData(), bytes.GetLength());
    // Each character is replaced by itself, so a CR LF pair leaves two spaces and the length does
    // not change.
    std::replace(result.begin(), result.end(), '\n', ' ');
    std::replace(result.begin(), result.end(), '\r', ' ');
    return result;
}

// Window pixels as a person measures them on a picture: x right, y down from the screen's top.
std::string RectText(const qzguiarea& area, const qzguiarea& screen)
{
    char text[64];
    // With y up, an area's top edge is y + height, and its distance from the screen's top is the y
    // printed: on a screen at y 0 and 1080 high, an area at y 1000 and 50 high gives 30. Four
    // 32-bit numbers of up to 11 characters and three separators fit in the 64 bytes.
    std::snprintf(text, sizeof(text), "%d,%d %dx%d", area.x - screen.x,
                  screen.y + screen.height - (area.y + area.height), area.width, area.height);
    return text;
}

// Touching edges are allowed, so a rectangle is inside one equal to itself.
bool Inside(const qzguiarea& inner, const qzguiarea& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// More than a shared edge: cells of a row drawn one pixel into each other share their border line by design.
bool Overlap(const qzguiarea& a, const qzguiarea& b)
{
    // The shared extent on each axis, zero or negative when there is a gap. For x 0, width 10
    // against x 9, width 10 it is 10 - 9 = 1, a shared border line; moved to x 8 it is 2 and
    // counts, provided the other axis shares more than one pixel too.
    const int32_t across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int32_t down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return across > 1 && down > 1;
}

// A text in a frame that scrolls may lie outside the part shown now; the scroll bar reaches it.
bool InScrollingFrame(const qzguiitem& item)
{
    for (const qzguiitem* up = item.GetParentItem(); up != nullptr; up = up->GetParentItem())
    {
        const auto* frame = dynamic_cast<const qzguiframe*>(up);
        // A parent that is not a frame fails the loop condition at once and the climb goes on
        // above it. Either axis is enough, but a bar that is not in use does not excuse the text.
        for (int axis = 0; frame != nullptr && axis < 2; ++axis)
        {
            const qzguiscrollbar* bar = frame->GetScrollBar(axis);
            if (bar != nullptr && bar->IsInUse())
            {
                return true;
            }
        }
    }
    return false;
}

// The rectangle an item covers on screen: a text's drawn lines (a title spans its bar but is drawn at its start).
qzguiarea CoveredRect(const qzguiitem& item)
{
    qzguiarea box;
    const auto* text = dynamic_cast<const qzguitext*>(&item);
    if (text != nullptr && !text->IsRotated() && text->GetFont() != nullptr)
    {
        // A text without a drawn line gives an empty rectangle, which Placed takes as covering
        // nothing. Rotated texts and those without a font go by their item's rectangle instead, as
        // the line extents are computed unrotated.
        return qzguilayoutcheck::DrawnTextBox(*text, box) ? box : qzguiarea{};
    }
    return item.GetAbsoluteRect();
}

// A slider's knobs lie on its groove and on each other (the value's and the marker's) by design.
bool IsKnob(const qzguiitem& item)
{
    const std::string_view type = item.GetTypeName();
    return type == "qzguisliderbuttonx" || type == "qzguisliderbuttony";
}

// Carries the screen, the overlays and the fault list through the recursion. It holds references,
// so the objects given to the constructor must outlive it. Faults come out in walk order: an
// item's own, then overlaps among its children, then what the children report themselves.
class checker
{
public:
    checker(const qzguiarea& screen, const std::vector<qzguilayoutoverlay>& overlays,
            std::vector<qzguilayoutfault>& faults)
        : m_Screen(screen)
        , m_Overlays(overlays)
        , m_Faults(faults)
    {
    }

    // The type and text are copied into the fault, but the item is kept as a plain pointer, so
    // that field is good only while the item lives.
    void Add(const qzguiitem& item, std::string what)
    {
        m_Faults.push_back({&item, std::string(item.GetTypeName()), qzguilayoutcheck::TextOf(item), std::move(what)});
    }

    // The tests do not exclude each other, so one item can add several faults. A hidden child is
    // left out with its whole subtree, but the item passed in is not asked whether it is shown.
    void Walk(const qzguiitem& item)
    {
        if (const auto* drawn = dynamic_cast<const qzguilayoutcheck_drawntexts*>(&item))
        {
            CheckDrawnTexts(item, *drawn);
        }
        if (const auto* text = dynamic_cast<const qzguitext*>(&item))
        {
            std::string fault = qzguilayoutcheck::TextFault(*text);
            if (!fault.empty())
            {
                Add(item, std::move(fault));
            }
        }
        if (qzguilayoutcheck::IsClickable(item) && item.GetState() != qzguiitem::kDisabled)
        {
            const qzguiarea& r = item.GetAbsoluteRect();
            // The item's own minimum can raise the limit but not lower it: a minimum of 20 asks
            // for 20, while 0 or 5 both ask for 8.
            const int32_t width = std::max(item.GetMinWidth(), qzguilayoutcheck::kMinClickable);
            const int32_t height = std::max(item.GetMinHeight(), qzguilayoutcheck::kMinClickable);
            if (r.width < width || r.height < height)
            {
                Add(item, "clickable " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              " is smaller than " + std::to_string(width) + "x" + std::to_string(height));
            }
            // Each overlay that covers the item adds a fault of its own, by the same rule as for
            // siblings: more than one pixel shared on both axes.
            for (const qzguilayoutoverlay& overlay : m_Overlays)
            {
                if (Overlap(r, overlay.rect))
                {
                    Add(item, "clickable is covered by '" + overlay.text + "' drawn over the windows at " +
                                  RectText(overlay.rect, m_Screen) + " (itself at " + RectText(r, m_Screen) + ")");
                }
            }
        }
        const auto* frame = dynamic_cast<const qzguiframe*>(&item);
        if (frame == nullptr)
        {
            return;
        }
        CheckSiblings(*frame);
        for (const qzguiobject* child : frame->GetChildren())
        {
            // The cast gives null for a null entry as well as for an object that is not an item,
            // so one test covers both.
            const auto* childItem = dynamic_cast<const qzguiitem*>(child);
            if (childItem != nullptr && childItem->IsShown())
            {
                Walk(*childItem);
            }
        }
    }

private:
    void CheckDrawnTexts(const qzguiitem& item, const qzguilayoutcheck_drawntexts& drawn)
    {
        const qzguiarea area = drawn.GetDrawnTextArea();
        const std::vector<qzguilayoutoverlay> texts = drawn.GetDrawnTexts();
        for (const qzguilayoutoverlay& text : texts)
        {
            // The area may itself reach past the screen, so a text has to pass both tests.
            if (!Inside(text.rect, area) || !Inside(text.rect, m_Screen))
            {
                Add(item, "drawn text '" + text.text + "' at " + RectText(text.rect, m_Screen) +
                              " is cut by its area at " + RectText(area, m_Screen) + " or the screen");
            }
        }
        // Added once for the item, however many texts it drew, and not at all when it drew none.
        if (!texts.empty() && !drawn.HasTextBackdrop())
        {
            Add(item, "drawn texts have nothing dark under them: unreadable over a bright sky");
        }
    }

    // Children the frame lays out beside each other. Those placed on others by intent are left out: overlays and
    // popups, items at positions of their own (flow 0), and the items that share the middle of a frame (flow 3)
    // among themselves, such as a picture under its caption.
    static bool Placed(const qzguiitem* item)
    {
        if (item == nullptr || !item->IsShown() || item->GetFlow() == 0 || IsKnob(*item))
        {
            return false;
        }
        const qzguiarea covered = CoveredRect(*item);
        return covered.width > 0 && covered.height > 0;
    }

    void CheckSiblings(const qzguiframe& frame)
    {
        // Overlaps are looked for among the frame's layout children, while Walk descends through
        // GetChildren.
        const qzguiitemlist& children = frame.GetLayoutChildren();
        for (uint64_t i = 0; i < children.GetCount(); ++i)
        {
            const qzguiitem* a = children[i];
            if (!Placed(a))
            {
                continue;
            }
            // Starting behind i compares each pair once; the fault is recorded on the earlier item
            // and names the later one.
            for (uint64_t j = i + 1; j < children.GetCount(); ++j)
            {
                const qzguiitem* b = children[j];
                // Only a pair with flow 3 on both sides is excused; a flow 3 item is still tested
                // against a neighbour with another flow.
                if (Placed(b) && !(a->GetFlow() == 3 && b->GetFlow() == 3) && Overlap(CoveredRect(*a), CoveredRect(*b)))
                {
                    Add(*a, "overlaps " + std::string(b->GetTypeName()) + " '" + qzguilayoutcheck::TextOf(*b) +
                                "' at " + RectText(CoveredRect(*b), m_Screen) + " (itself at " +
                                RectText(CoveredRect(*a), m_Screen) + ")");
                }
            }
        }
    }

    const qzguiarea& m_Screen;
    const std::vector<qzguilayoutoverlay>& m_Overlays;
    std::vector<qzguilayoutfault>& m_Faults;
};
} // namespace

std::vector<qzguilayoutfault> qzguilayoutcheck::CheckWindow(const qzguiitem& window, const qzguiarea& screen,
                                                            int32_t strip,
                                                            const std::vector<qzguilayoutoverlay>& overlays)
{
    std::vector<qzguilayoutfault> faults;
    checker check(screen, overlays, faults);
    const qzguiarea& r = window.GetAbsoluteRect();
    // The origin is the bottom left corner, so taking the strip off the height removes it from the
    // top: 1080 with a strip of 20 leaves y 0 to 1060. A strip higher than the screen gives height
    // 0, not a negative one.
    const qzguiarea below{screen.x, screen.y, screen.width, std::max(0, screen.height - strip)};
    // A window as large as the screen is a page of its own (the pickers) and may cover the bar.
    const bool page = r.width >= screen.width && r.height >= screen.height;
    if (!Inside(r, page ? screen : below))
    {
        check.Add(window, "window at " + RectText(r, screen) + " is not inside the screen " +
                              std::to_string(screen.width) + "x" + std::to_string(screen.height) + " below its top " +
                              std::to_string(strip) + " pixels");
    }
    // Runs after the window's own test, so a misplaced window heads the list, and its contents are
    // still checked.
    check.Walk(window);
    return faults;
}

bool qzguilayoutcheck::DrawnTextBox(const qzguitext& text, qzguiarea& box)
{
    const qzguiarea& r = text.GetAbsoluteRect();
    const int32_t lineHeight = text.FontHeight();
    // Tells whether the four extremes hold a line yet. The first line with an advance sets them
    // outright; starting from 0 would stretch the box to the screen's origin.
    bool any = false;
    int32_t left = 0, bottom = 0, right = 0, top = 0;
    for (uint64_t i = 0; i < text.GetLines().GetCount(); ++i)
    {
        const qzguitextline& line = text.GetLines()[i];
        // Lines that advance by nothing are skipped, so blank lines at the start or end do not
        // enlarge the box.
        const int32_t advance = text.Advance(line.first, line.last);
        if (advance <= 0)
        {
            continue;
        }
        const int32_t x0 = r.x + static_cast<int32_t>(line.x);
        const int32_t y0 = r.y + static_cast<int32_t>(line.y);
        left = any ? std::min(left, x0) : x0;
        bottom = any ? std::min(bottom, y0) : y0;
        right = any ? std::max(right, x0 + advance) : x0 + advance;
        top = any ? std::max(top, y0 + lineHeight) : y0 + lineHeight;
        any = true;
    }
    // For a text at 100,50 with line height 16, a line at 0,16 advancing 40 and one at 0,0
    // advancing 60 give left 100, bottom 50, right 160, top 82: a box of 60x32. With no line
    // counted, box is set to zeros and the result is false.
    box = {left, bottom, right - left, top - bottom};
    return any;
}

std::string qzguilayoutcheck::TextFault(const qzguitext& text)
{
    const qzstring& shown = text.GetDisplayString();
    if (shown.IsEmpty() || text.IsRotated() || text.GetFont() == nullptr)
    {
        return std::string();
    }
    const auto& lines = text.GetLines();
    // In layout mode 1 the lines can end before the string does, and what was laid out may still
    // fit its clip, so this is tested before the box. The index last is inclusive: last 8 in a
    // string of 12 means 9 characters, reported as "cut to 9 of 12". A scrolling frame does not
    // excuse this case.
    if (text.GetLayoutMode() == 1 && lines.GetCount() > 0 &&
        lines[lines.GetCount() - 1].last + 1 < static_cast<int64_t>(shown.GetLength()))
    {
        return "cut to " + std::to_string(lines[lines.GetCount() - 1].last + 1) + " of " +
               std::to_string(shown.GetLength()) + " characters in " + std::to_string(text.GetAbsoluteRect().width) +
               " pixels";
    }
    qzguiarea box;
    if (!DrawnTextBox(text, box) || InScrollingFrame(text))
    {
        return std::string();
    }
    // What is drawn of it: the clip its frames give it, which a label may overhang its own item within.
    const qzguiarea& clip = text.GetClipRect();
    if (Inside(box, clip))
    {
        return std::string();
    }
    char what[160];
    // Each signed number is the room left on that side, and a negative one is the amount cut: a
    // box at x 95 in a clip at x 100 prints left -5. Top compares the upper edges, y + height,
    // because y runs up.
    std::snprintf(what, sizeof(what),
                  "text %dx%d is cut by its visible %dx%d (left %+d, right %+d, top %+d, bottom %+d)", box.width,
                  box.height, clip.width, clip.height, box.x - clip.x, clip.x + clip.width - (box.x + box.width),
                  clip.y + clip.height - (box.y + box.height), box.y - clip.y);
    return what;
}

// Matches the exact type name, not the class hierarchy: a class derived from one of these that
// returns its own name is not clickable here until that name is added to the list.
bool qzguilayoutcheck::IsClickable(const qzguiitem& item)
{
    static constexpr std::string_view kTypes[] = {
        "qzguibutton",       "qzguibuttonicon",   "qzguicheckbox",         "qzguieditbox",         "qzguikeyselecticon",
        "qzguilistbox",      "qzguimenuselector", "qzguipulldownselector", "qzguiquicklaunchicon", "qzguiradiobutton",
        "qzguiscrollbutton", "qzguitab",          "qzguiwindowbutton",     "qzguilistboxpulldown"};
    const std::string_view type = item.GetTypeName();
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Searches depth first, so a text deep inside the first child wins over the second child's own.
// Hidden children are searched too, and the result is empty when nothing below has a text.
std::string qzguilayoutcheck::TextOf(const qzguiobject& object)
{
    if (!object.GetText().IsEmpty())
    {
        return Utf8(object.GetText());
    }
    for (const qzguiobject* child : object.GetChildren())
    {
        if (child != nullptr)
        {
            std::string text = TextOf(*child);
            if (!text.empty())
            {
                return text;
            }
        }
    }
    return std::string();
}
