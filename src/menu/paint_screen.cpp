/*
 * Turns window input into calls on the control tree. Pointer presses, moves and releases go
 * through the tracker, whose gesture callbacks, wired at construction, convert its records and
 * call the tree; wheel, key and navigation input goes to the tree directly. Both routes multiply y
 * by the screen height and leave x as it is, so controls see one scale whichever way a position
 * came.
 */
#include "menu/paint_screen.h"

#include "menu/paint_control.h"
#include "menu/paint_pair.h"
#include "menu/paint_pointer.h"

#include <cmath>
#include <utility>

namespace
{
bool IsPointer(int32_t pointer)
{
    // Pointer numbers index the tracker's pointers, so the valid range is 0 to kPointers - 1.
    return pointer >= 0 && pointer < qzpointer_tracker::kPointers;
}

paint_pointer RecordOf(const qzpointer_tracker_pointer& pointer)
{
    paint_pointer record;
    // The id is narrowed to 32 bits. The tree's captures are kept by this number, so press, move
    // and release of one pointer must all be converted the same way.
    record.sequence = uint32_t(pointer.id);
    record.press_x = pointer.start_x;
    record.press_y = pointer.start_y;
    record.x = pointer.x;
    record.y = pointer.y;
    record.dx = pointer.dx;
    record.dy = pointer.dy;
    return record;
}

paint_pair RecordOf(const qzpointer_tracker_pair& pair, const qzpointer_tracker& tracker)
{
    paint_pair record;
    record.sequence = uint32_t(pair.id);
    record.start_offset_x = pair.start_offset_x;
    record.start_offset_y = pair.start_offset_y;
    record.scale_step = pair.scale_step;
    record.rotation_step = pair.rotation_step;
    record.motion_x = pair.motion_x;
    record.motion_y = pair.motion_y;
    record.centre_x = pair.centre_x;
    record.centre_y = pair.centre_y;
    // Both indices must be valid before either pointer is read; otherwise both records keep their
    // defaults, with sequence 0, and only the pair's own values are passed on.
    if (IsPointer(pair.first) && IsPointer(pair.second))
    {
        record.first = RecordOf(tracker.GetPointer(pair.first));
        record.second = RecordOf(tracker.GetPointer(pair.second));
    }
    return record;
}
} // namespace

// A height that is not a length would put every pointer at NaN or at 0; a square screen is the shell's own upper
// limit.
paint_screen::paint_screen(float height, qzpaint* painter)
    : m_ScreenHeight(std::isfinite(height) && height > 0.0f ? height : 1.0f)
    , m_Tree(painter)
{
    // Runs in the body because the wiring needs the tracker and the tree already constructed. The
    // callbacks keep this, so the screen must stay at its address while the tracker can call them.
    WireGestures();
}

// Tables pair each tracker event with a tree method, so a new gesture of the same signature needs
// just one more row. Pointer and pair events have separate tables because their callbacks take
// different records.
void paint_screen::WireGestures()
{
    using pointer_operation = void (paint_control_tree::*)(const paint_pointer&);
    using pair_operation = void (paint_control_tree::*)(const paint_pair&);
    // clang-format off
    const std::pair<qzpointer_tracker::event, pointer_operation> pointerEvents[] = {
        {qzpointer_tracker::kTap,       &paint_control_tree::Tap},
        {qzpointer_tracker::kDoubleTap, &paint_control_tree::DoubleTap},
        {qzpointer_tracker::kPress,     &paint_control_tree::Pressed},
        {qzpointer_tracker::kMove,      &paint_control_tree::Moved},
        {qzpointer_tracker::kRelease,   &paint_control_tree::Released},
        {qzpointer_tracker::kDragStart, &paint_control_tree::DragStart},
        {qzpointer_tracker::kDragMove,  &paint_control_tree::DragMove},
        {qzpointer_tracker::kDragEnd,   &paint_control_tree::DragEnd},
    };
    const std::pair<qzpointer_tracker::event, pair_operation> pairEvents[] = {
        {qzpointer_tracker::kPairChange, &paint_control_tree::PairMove},
        {qzpointer_tracker::kPairEnd,    &paint_control_tree::PairEnd},
    };
    // clang-format on
    for (const auto& [event, operation] : pointerEvents)
    {
        // The method pointer is copied into the lambda, since the loop's binding is gone when the
        // event fires. The result argument is left untouched here.
        m_Tracker.SetCallback(event, qzpointer_tracker::pointer_callback(
                                         [this, op = operation](int64_t&, qzpointer_tracker_pointer& pointer, int64_t)
                                         { (m_Tree.*op)(RecordOf(pointer)); }));
    }
    for (const auto& [event, operation] : pairEvents)
    {
        // The tracker is passed along because a pair names its two pointers by index, and their
        // records have to be looked up when the event fires.
        m_Tracker.SetCallback(event, qzpointer_tracker::pair_callback(
                                         [this, op = operation](int64_t&, qzpointer_tracker_pair& pair, int64_t)
                                         { (m_Tree.*op)(RecordOf(pair, m_Tracker)); }));
    }
    // Only the pair offer reports back: the tracker follows the pairs a control took.
    m_Tracker.SetCallback(
        qzpointer_tracker::kPairOffer,
        qzpointer_tracker::pair_callback([this](int64_t& result, qzpointer_tracker_pair& pair, int64_t)
                                         { result = m_Tree.PairStart(RecordOf(pair, m_Tracker)) ? 1 : 0; }));
}

void paint_screen::OnPointerPress(double time, int32_t pointer, int32_t button, float x, float y, float pointerSize)
{
    if (IsPointer(pointer))
    {
        // With a screen height of 0.5625, a y of 0.5 reaches the tracker as 0.28125. The button is
        // handed over twice, as the third and the last argument.
        m_Tracker.Press(time, pointer, button, x, y * m_ScreenHeight, pointerSize, button);
    }
}

void paint_screen::OnPointerMove(double time, int32_t pointer, int32_t button, float x, float y, float dx, float dy,
                                 float pointerSize)
{
    if (IsPointer(pointer))
    {
        // The movement dy is scaled like y; otherwise the steps would not add up to the change in
        // position on a screen that is not square.
        m_Tracker.Move(time, pointer, button, x, y * m_ScreenHeight, dx, dy * m_ScreenHeight, pointerSize);
    }
}

void paint_screen::OnPointerRelease(double time, int32_t pointer, int32_t button, float x, float y, float dx, float dy,
                                    float pointerSize)
{
    if (IsPointer(pointer))
    {
        m_Tracker.Release(time, pointer, button, x, y * m_ScreenHeight, dx, dy * m_ScreenHeight, pointerSize);
    }
}

void paint_screen::OnKeyPress(double /*time*/, int32_t key, int32_t character, uint8_t /*ctrl*/, uint8_t /*shift*/,
                              uint8_t /*alt*/)
{
    // The character travels as the key event's value; the time and the modifier keys are dropped.
    m_Tree.Key(key, character);
}

void paint_screen::OnWheel(double /*time*/, float x, float y, double wheel)
{
    // The wheel bypasses the tracker, so the record is built by hand: its sequence stays 0, and
    // press and current position coincide.
    paint_pointer record;
    record.press_x = x;
    record.press_y = y * m_ScreenHeight;
    record.x = record.press_x;
    record.y = record.press_y;
    // The same wheel amount goes into both movements, so a handler can read either one: a wheel of
    // -1 gives dx = dy = -1.
    record.dx = float(wheel);
    record.dy = float(wheel);
    m_Tree.Scroll(record);
}

void paint_screen::OnEnter()
{
    m_Tree.Activate();
}

void paint_screen::OnEscape()
{
    // The tree has first claim on Escape; the screen goes back only when neither a Cancel slot nor
    // a focusable parent used it.
    if (!m_Tree.Cancel())
    {
        OnBack();
    }
}

void paint_screen::OnUp()
{
    // Without an enabled focus in the tree the key is dropped, so navigation never starts from a
    // missing or disabled control. The other three directions hold to the same rule.
    if (HasEnabledFocus())
    {
        m_Tree.NavigateVertical(1);
    }
}

void paint_screen::OnDown()
{
    if (HasEnabledFocus())
    {
        m_Tree.NavigateVertical(-1);
    }
}

void paint_screen::OnLeft()
{
    if (HasEnabledFocus())
    {
        // Left is -1 and right +1, the sign the tree also passes on to a focus alone in its row.
        m_Tree.NavigateHorizontal(-1);
    }
}

void paint_screen::OnRight()
{
    if (HasEnabledFocus())
    {
        m_Tree.NavigateHorizontal(1);
    }
}

// The order of the two tests matters: the lookup uses the focus only as a value to find, while
// IsEnabled dereferences it. A focus not found gives false.
bool paint_screen::HasEnabledFocus() const
{
    // Looked up first: a focus outside the tree is not read.
    return m_Tree.FindNode(m_Tree.GetFocus()) != nullptr && m_Tree.GetFocus()->IsEnabled();
}
