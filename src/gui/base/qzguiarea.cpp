/*
 * Draws outlines and the focus glow of a rectangle, and clips rectangles against each other or the
 * renderer's output. An intersection may leave a negative size, which the scissor step turns into
 * an empty clip.
 */
#include "gui/base/qzguiarea.h"

#include "gui/base/qzgui_draw.h"
#include "gui/base/qzgui_state.h"
#include "renderer/qzrenderer.h"

#include <algorithm>

void qzguiarea::DrawOutline(const qzvector4f& colour) const
{
    const auto x0 = static_cast<float>(x);
    const auto y0 = static_cast<float>(y);
    const auto x1 = static_cast<float>(x + width);
    const auto y1 = static_cast<float>(y + height);
    const float edges[16] = {x0, y0, x1, y0, x1, y0, x1, y1, x1, y1, x0, y1, x0, y1, x0, y0};
    qzgui_DrawSegments(edges, 4, colour);
}

void qzguiarea::DrawFocusHighlight() const
{
    // For x 10 and width 100 this spans 9 to 111, and the outer ring's vertical sides stand at 8
    // and 112.
    const qzguiarea grown{x - 1, y - 1, width + 2, height + 2};
    DrawOutline({0.02f, 0.49f, 0.96f, 0.6f});
    grown.DrawOutline({0.02f, 0.49f, 0.96f, 0.45f});
    // The outer ring's sides are as long as the grown area's, two pixels out, so its corners stay open.
    const qzvector4f outer{0.02f, 0.49f, 0.96f, 0.2f};
    qzgui_DrawLine(x - 2, grown.y, x - 2, grown.y + grown.height, outer);
    qzgui_DrawLine(x + width + 2, grown.y, x + width + 2, grown.y + grown.height, outer);
    qzgui_DrawLine(grown.x, y - 2, grown.x + grown.width, y - 2, outer);
    qzgui_DrawLine(grown.x, y + height + 2, grown.x + grown.width, y + height + 2, outer);
}

void qzguiarea::ApplyScissor() const
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    // The last member is height over width, with 1 standing in where the width is 0 to avoid the
    // division.
    qzrenderer_rect rect{x, y, width, height,
                         width != 0 ? static_cast<float>(height) / static_cast<float>(width) : 1.0f};
    if (width < 0 || height < 0)
    {
        rect = {x, y, 0, 0, 1.0f};
    }
    renderer->gl_ScissorEnable(qzgui_RenderContext, rect);
}

void qzguiarea::Intersect(qzguiarea& area, const qzguiarea& other)
{
    // Both far edges are needed before x and y are raised, and 64 bits keep the sums from
    // overflowing. Spans 0 to 10 and 20 to 30 give right 10, x 20 and width -10.
    const int64_t right = std::min(int64_t{area.x} + area.width, int64_t{other.x} + other.width);
    const int64_t top = std::min(int64_t{area.y} + area.height, int64_t{other.y} + other.height);
    area.x = std::max(area.x, other.x);
    area.y = std::max(area.y, other.y);
    area.width = static_cast<int32_t>(right - area.x);
    area.height = static_cast<int32_t>(top - area.y);
}
