#pragma once
#include "core/strings/qzstring_view.h"
#include "core/types/qztyped_pointer.h"

#include <cstdint>

class qzstring_u8;

// The create-function table of the aerodynamic component types. Each entry's create function is its
// class's type record (registered with QZ_REGISTER_TYPE under qzuniverse): a counted allocation, the
// class's constructor with its defaults, null when memory ran out. An entry whose class is not linked into
// the program has no record yet and creates nothing. Read-only; any thread.
class qzaerotypes
{
public:
    static constexpr uint32_t kCount = 13;
    // clang-format off
    static constexpr qzstring_view kNames[kCount] = {
        "airfoil", "aerodrag", "airbrake", "wing", "aerowing", "aerofuselage", "aeropropeller",
        "propeller", "bladeforce", "paddleforce", "sail", "bodyaerodynamics", "yawstring",
    };
    // clang-format on

    // The table index of the type name (exact, case-sensitive); -1 when it is not an aerodynamic type.
    static int32_t Find(const char* name, uint64_t length);
    // The component of that aerodynamic type through its record; {null, null} for any other name, for a
    // type that is not registered, or when the allocation fails. The caller owns the component.
    static qztyped_pointer Create(const qzstring_u8& name);
};
