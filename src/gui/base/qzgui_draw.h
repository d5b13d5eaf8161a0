#pragma once
#include "core/numerics/qzvector4f.h"

#include <cstdint>

// Single lines, in one submission each; nothing at alpha 0.001 or below. Render thread.
void qzgui_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const qzvector4f& colour);
void qzgui_DrawLineF(float x0, float y0, float x1, float y1, const qzvector4f& colour);

// Segments as x0, y0, x1, y1 quadruples, in one line-list submission; nothing at alpha 0.001 or below.
void qzgui_DrawSegments(const float* coordinates, uint64_t segments, const qzvector4f& colour);

// A connected line through x, y pairs: each two neighbouring points become one segment of a single line-list
// submission. A point with a non-finite coordinate leaves a gap; nothing at alpha 0.001 or below.
void qzgui_DrawPolyline(const float* points, uint64_t count, const qzvector4f& colour);

// The pointer sprite of the current shape and state, 64 × 64 pixels centred on the pointer.
void qzgui_DrawMousePointer();
