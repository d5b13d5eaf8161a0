#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzxglvertexformat.h"

#include <cstdint>
#include <memory>

class qzxglmeshdata;
class qzxglpatch;

// Where one patch lies inside its shared mesh data.
struct qzxgldrawrange
{
    qzxglmeshdata* mesh_data = nullptr; // the owner
    uint32_t vertex_count = 0;
    uint32_t index_count = 0; // the strip's when the patch has one, else the triangle list's
    uint32_t first_vertex = 0;
    uint32_t first_index = 0;
    uint8_t primitive = 1; // 1 triangle list, 2 triangle strip
    uint8_t restart = 0;   // the strip holds 0xFFFFFFFF
};

// The vertices and indices of the patches of one layout, back to back, with one draw range a patch, so that a
// geometry costs one vertex and one index buffer per layout. Open to further patches until optimised, then
// closed for good. Patches hold it through shared references (made in one block with their atomic counts) and
// the last one destroys it; the source lists live until the renderer has its copy. Built on the loading
// thread, then handed to the render thread; no two threads work on one object at once.
class qzxglmeshdata
{
public:
    static constexpr uint32_t kRestartIndex = 0xFFFFFFFFu;

    qzxglmeshdata() = default;
    qzxglmeshdata(const qzxglmeshdata&) = delete; // the ranges point back here
    qzxglmeshdata& operator=(const qzxglmeshdata&) = delete;
    ~qzxglmeshdata();

    // Frees the vertex bytes and the indices once the renderer holds them.
    void FreeSourceData();

    qzlist<uint8_t> vertex_bytes; // in the layout of vertex_format
    qzlist<uint32_t> indices;
    uint8_t restart_present = 0; // some index is 0xFFFFFFFF (known after optimisation)
    uint8_t optimised = 0;
    uint32_t index_size = 4; // bytes the renderer should use: 2 or 4 after optimisation
    qzlist<qzxgldrawrange, 4> draw_ranges;
    qzxglvertexformat vertex_format;
    qzrenderer_mesh renderer_mesh;
};

// Adds the patch's vertices and indices to the holder's mesh data, making it when the holder is empty. With
// baseVertex the indices stay as the patch has them (the renderer adds the range's first vertex when drawing),
// otherwise each one but the restart index is shifted by it. False, changing nothing, when the patch already
// has mesh data, is invalid, has another layout, or the mesh data is optimised (logged).
bool qzxglmeshdata_AddPatch(qzxglpatch& patch, std::shared_ptr<qzxglmeshdata>& holder, bool baseVertex);

// Closes the mesh data: float3 normals become 10:10:10:2 words when the current renderer takes them, the index
// width becomes 2 bytes whenever the indices allow, and restart indices are found. Once only.
void OptimizeVertexFormatAndIndexList(qzxglmeshdata& meshData);
// The same with the renderer's answer given.
void OptimizeVertexFormatAndIndexList(qzxglmeshdata& meshData, bool packNormals);

// A normal as three signed normalised 10-bit components (x low), top bits 0. Components are clamped to
// [-1, 1] first: normals from files are not always unit length.
uint32_t qzxglmeshdata_PackNormal(float x, float y, float z);
