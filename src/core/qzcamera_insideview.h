#pragma once
#include <cstdint>

// What a camera tells about the view it belongs to: whether the view shows the inside of a model (a cockpit) and
// the view's name hash. The camera derives from it, so that the visual nodes, below the renderer, can read both
// without the camera. Set each frame by the simulator; one thread at a time.
struct qzcamera_insideview
{
    bool inside = false;    // the view shows the inside of a model
    uint64_t name_hash = 0; // name hash of the active view; 0 for every view of the system
};
