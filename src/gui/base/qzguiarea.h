#pragma once
#include "core/numerics/qzvector4f.h"

#include <cstdint>

// The rectangle record of the toolkit, in GUI pixels (origin lower left, y up).
struct qzguiarea
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Clips area to other in place: x and y raised to other's, width and height cut at other's far edges.
    static void Intersect(qzguiarea& area, const qzguiarea& other);

    // The four edges as one line submission; nothing at alpha 0.001 or below.
    void DrawOutline(const qzvector4f& colour) const;

    // The blue glow of the keyboard focus: the outline, the outline one pixel out, and four open-cornered sides
    // two pixels out, fading outwards.
    void DrawFocusHighlight() const;

    // Clips what the GUI draws next to this rectangle; a negative width or height clips everything away.
    void ApplyScissor() const;
};
