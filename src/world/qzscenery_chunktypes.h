#pragma once
#include "core/strings/qzstring_view.h"

#include <cstdint>

// The chunk types whose values scenery files carry, resolved once by name. Any thread after the chunk-file
// layer registered its types.
struct qzscenery_chunktypes
{
    static const qzscenery_chunktypes& Get();

    uint64_t boolean = 0;
    uint64_t int32 = 0;
    uint64_t float64 = 0;
    uint64_t string8 = 0;
    uint64_t vector2d = 0;
    uint64_t vector3d = 0;
    uint64_t vector4f = 0;
    uint64_t matrix3f = 0;
    uint64_t matrix3d = 0;
};

// The name id of a key, computed when the literal is compiled.
constexpr uint64_t qzscenery_Key(const qzstring_view& name)
{
    return name.hash.value;
}
