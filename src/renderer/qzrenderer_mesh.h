#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzxglvertexformat.h"

#include <cstdint>
#include <memory>

// The device mesh of one block of vertex and index data: its layout, counts and index width as the back end
// created it, and the back end's object. Filled by the mesh-creation operations of the back ends; owned by
// whoever holds the record (shared patch mesh data, a drawer's own member). Render thread.
class qzrenderer_mesh
{
public:
    qzrenderer_mesh() = default;
    qzrenderer_mesh(const qzrenderer_mesh&) = delete;
    qzrenderer_mesh& operator=(const qzrenderer_mesh&) = delete;

    qzrenderer_mesh(qzrenderer_mesh&& other) noexcept { Move(other); }

    qzrenderer_mesh& operator=(qzrenderer_mesh&& other) noexcept
    {
        Move(other);
        return *this;
    }

    // Takes the source's values, name and object; the source keeps its values but no object and no name. An
    // object this record held before is destroyed.
    void Move(qzrenderer_mesh& source);
    // Destroys the object and clears the counts, the restart flag and the name; format, index size and
    // primitive stay.
    void Reset();

    qzxglvertexformat vertex_format;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint32_t index_size = 2; // bytes
    uint8_t primitive = 1;   // 0 lines, 1 triangles, 2 triangle strip
    uint8_t restart = 0;     // index 0xFFFF / 0xFFFFFFFF restarts strips
    qzstring_u8 name;
    std::unique_ptr<qzrenderer_resource> renderer_object; // the back end's mesh object; none until created
};
