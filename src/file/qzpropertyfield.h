#pragma once
#include <cstdint>

class qzstring;

// One bracketed field of a definition block: a view into the parser's decoded text, the units between
// the field's "[" and its matching "]". Valid only during the handler call that receives it.
struct qzpropertyfield
{
    // Name hash over the low byte of each unit, as members and classes are registered.
    uint64_t GetNameHash() const;
    // A copy of the field's units.
    qzstring ToString() const;

    const char16_t* GetUnits() const { return text + first; }

    const char16_t* text = nullptr; // the whole decoded text
    uint64_t first = 0;             // index of the field's first unit
    uint64_t length = 0;            // units
};
