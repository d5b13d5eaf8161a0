#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

// The event slots of a menu control, by index. A slot's callable gets its arguments as pointers to the values
// (null where an event has fewer); where the raiser reads a result, true means accepted.
enum class paint_event : uint32_t
{
    Activate = 0, // Return on the focused control; no arguments
    StepDown = 3, // StepDown to VectorInput: nothing raises them
    StepUp = 4,
    AxisXOverride = 5,
    AxisYOverride = 6,
    ScalarInput = 7,
    VectorInput = 8,
    AxisX = 9, // value, factor (double each)
    AxisY = 10,
    Tap = 11,       // paint_pointer with origin; true ends the search
    DoubleTap = 12, // likewise
    Hold = 13,
    Scroll = 15,     // paint_pointer with origin
    AuxPointer = 16, // nothing raises it
    Press = 17,      // paint_pointer with origin; true captures the pointer
    Move = 18,       // paint_pointer with origin
    Release = 19,    // paint_pointer
    HoldDragStart = 20,
    HoldDragMove = 21,
    HoldDragEnd = 22,
    DragStart = 23, // paint_pointer with origin; true captures the drag
    DragMove = 24,  // paint_pointer
    DragEnd = 25,
    PairStart = 26, // pair record with origin; true captures the pair
    PairMove = 27,
    PairEnd = 28,
    FocusChanged = 29, // bool: true gained
    Key = 30,          // key code, value (int32 each)
    Cancel = 31,       // no arguments; true consumes Escape
};

// What an event slot holds: (first argument, second argument) -> accepted.
using paint_handler = qzfunction<bool(const void* first, const void* second)>;
