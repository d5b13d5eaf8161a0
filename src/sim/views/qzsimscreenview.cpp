/*
 * Works out which part of the window a view covers and builds what is needed to present it.
 * ComputeRegion splits the window; Build stores the region it is given, turns it into a quad
 * through ComputeQuad and sizes the HDR stage from it. Region and vertices are set before the
 * renderer is looked up, so they are valid even when no mesh or stage can be made.
 */
#include "sim/views/qzsimscreenview.h"

#include "renderer/qzrenderer.h"
#include "scene/lights/qzscene_hdr.h"
#include "sim/qzscene2d.h"

#include <cstring>
#include <new>

qzrenderer_rect qzsimscreenview::ComputeRegion(int32_t splitMode, int32_t index, int32_t windowWidth,
                                               int32_t windowHeight)
{
    qzrenderer_rect region{0, 0, windowWidth, windowHeight, 1.0f};
    if (splitMode == 1)
    {
        region.height = windowHeight / 2;
        // y counts from the bottom of the window, so the upper half starts at half the height.
        // With a height of 1081 both halves are 540 high and the topmost row belongs to neither.
        region.y = index == 0 ? windowHeight / 2 : 0;
    }
    else if (splitMode == 2)
    {
        region.width = windowWidth / 2;
        region.x = index == 0 ? 0 : windowWidth / 2;
    }
    region.aspect = region.width > 0 ? static_cast<float>(region.height) / static_cast<float>(region.width) : 1.0f;
    return region;
}

void qzsimscreenview::ComputeQuad(const qzrenderer_rect& viewRegion, int32_t windowWidth, int32_t windowHeight,
                                  float out[16])
{
    // A window of no size gives the full quad rather than a division by zero.
    const double width = windowWidth > 0 ? windowWidth : 1.0;
    const double height = windowHeight > 0 ? windowHeight : 1.0;
    // Maps pixels 0..width to -1..1: in a window 1920 wide, a region at x 960 of width 960 gives
    // x0 = 0 and x1 = 1.
    const double x0 = windowWidth > 0 ? 2.0 * viewRegion.x / width - 1.0 : -1.0;
    const double x1 = windowWidth > 0 ? x0 + 2.0 * viewRegion.width / width : 1.0;
    const double y0 = windowHeight > 0 ? 2.0 * viewRegion.y / height - 1.0 : -1.0;
    const double y1 = windowHeight > 0 ? y0 + 2.0 * viewRegion.height / height : 1.0;
    // clang-format off
    const float quad[16] = {
        float(x0), float(y1), 0.0f, 1.0f,
        float(x0), float(y0), 0.0f, 0.0f,
        float(x1), float(y1), 1.0f, 1.0f,
        float(x1), float(y0), 1.0f, 0.0f,
    };
    // clang-format on
    std::memcpy(out, quad, sizeof quad);
}

// Constructor and destructor are defined here because the header only forward-declares
// qzscene_hdr, and unique_ptr needs the complete type to delete it.
qzsimscreenview::qzsimscreenview() = default;

qzsimscreenview::~qzsimscreenview()
{
    quad.Reset();
    qzscene_hdr_Delete(stage);
}

void qzsimscreenview::Build(qzsimplayer* viewPilot, const qzrenderer_rect& viewRegion, int32_t windowWidth,
                            int32_t windowHeight, double contentScale, uint8_t hdrOption)
{
    pilot = viewPilot;
    region = viewRegion;
    ComputeQuad(viewRegion, windowWidth, windowHeight, quad_vertices);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // Returning here leaves a quad and stage from an earlier Build as they were.
    if (renderer == nullptr)
    {
        return;
    }
    qzscene2d::CreateQuadMesh("fb_ss", quad_vertices, quad);

    stage.reset(new (std::nothrow) qzscene_hdr());
    if (stage)
    {
        // The stage logs a target it cannot make; the view then presents nothing until the next layout.
        stage->Resize(nullptr, static_cast<int32_t>(viewRegion.width * contentScale),
                      static_cast<int32_t>(viewRegion.height * contentScale), hdrOption);
    }
}
