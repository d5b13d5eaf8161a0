#pragma once
#include "core/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzxglvertexformat.h"

#include <cstdint>
#include <memory>

// The renderer-side record of one mesh: its vertex layout and counts, filled by the back end's mesh creation,
// which also hangs its own object on it. Owned by whoever draws the mesh; render thread.
// TODO: the shared-mesh-data work brings the full record (Move, index data of patch meshes); the sky only needs
// creation, drawing and Reset, which this keeps.
class qzrenderer_mesh
{
public:
    // Deletes the renderer object and clears counts, restart flag and name; format, index size and primitive stay.
    void Reset()
    {
        renderer_object.reset();
        vertex_count = 0;
        index_count = 0;
        restart = 0;
        name = qzstring_u8();
    }

    qzxglvertexformat format;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint8_t index_size = 2; // bytes
    uint8_t primitive = 1;  // 0 lines, 1 triangles, 2 triangle strip
    uint8_t restart = 0;    // 1: index 0xFFFFFFFF restarts strips
    qzstring_u8 name;
    std::unique_ptr<qzrenderer_resource> renderer_object;
};
