#pragma once
#include "core/strings/qzstring_view.h"
#include "core/types/qztyped_pointer.h"

#include <cstdint>

class qzstring_u8;

// The create-function table of the power-train component types, with the category word by which the
// model editor groups each one. Each entry's create function is its class's type record (registered with
// QZ_REGISTER_TYPE under qzuniverse, which sets the same category word): a counted allocation, the class's
// constructor with its defaults, null when memory ran out. An entry whose class is not linked into the
// program has no record yet and creates nothing. Read-only; any thread.
class qzpowertraintypes
{
public:
    static constexpr uint32_t kCount = 16;
    // clang-format off
    static constexpr qzstring_view kNames[kCount] = {
        "battery", "engineelectric", "fueltank", "enginebasic", "engine", "engineturbine", "driveshaft", "gear",
        "gear2", "governor", "turbine", "jet_engine", "rocketengine", "turbofan", "turboshaft", "turbojet",
    };
    static constexpr uint32_t kCategories[kCount] = {
        0, 32, 1, 32, 32, 32, 0, 32,
        32, 0, 32, 32, 32, 32, 32, 32,
    };
    // clang-format on

    // The table index of the type name (exact, case-sensitive); -1 when it is not a power-train type.
    static int32_t Find(const char* name, uint64_t length);
    // The component of that power-train type through its record; {null, null} for any other name, for a
    // type that is not registered, or when the allocation fails. The caller owns the component.
    static qztyped_pointer Create(const qzstring_u8& name);
};
