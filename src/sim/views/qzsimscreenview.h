#pragma once
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <memory>

class qzrenderer_state;
class qzscene_hdr;
class qzsimplayer;

// One screen region of the simulator's frame: the pilot it shows, the HDR stage its scene pass draws into and
// the quad "fb_ss" that puts the stage's image on its part of the composition target. Built by the frame
// renderer on a layout change and kept until the next; render thread.
class qzsimscreenview
{
public:
    // The region, in window pixels, of view index (0 or 1) in split mode 0 (the whole window), 1 (stacked:
    // view 0 the upper half) or 2 (side by side: view 0 the left half). Halves round down.
    static qzrenderer_rect ComputeRegion(int32_t splitMode, int32_t index, int32_t windowWidth, int32_t windowHeight);
    // The quad of a region in normalised device coordinates, triangle-strip order (x0, y1), (x0, y0), (x1, y1),
    // (x1, y0), each followed by its texture coordinates.
    static void ComputeQuad(const qzrenderer_rect& region, int32_t windowWidth, int32_t windowHeight, float out[16]);

    qzsimscreenview();
    ~qzsimscreenview();
    qzsimscreenview(const qzsimscreenview&) = delete;
    qzsimscreenview& operator=(const qzsimscreenview&) = delete;

    // Makes the quad for the region and a stage sized to region × contentScale (truncated); a stage that cannot
    // be allocated stays null, one whose target cannot be made stays without a target. Without a current renderer
    // nothing is made.
    void Build(qzsimplayer* viewPilot, const qzrenderer_rect& viewRegion, int32_t windowWidth, int32_t windowHeight,
               double contentScale, uint8_t hdrOption);

    // A view whose stage exists; the frame skips the others.
    bool HasStage() const { return stage != nullptr; }

    qzsimplayer* pilot = nullptr; // not owned; null when the slot does not exist
    std::unique_ptr<qzscene_hdr> stage;
    qzrenderer_mesh quad; // "fb_ss"
    qzrenderer_rect region;
    float quad_vertices[16] = {};
};
