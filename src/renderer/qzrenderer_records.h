#pragma once
#include <cstdint>
#include <mutex>

class qzxglmeshdata;

// Plain records that travel through the renderer interface by value or reference: frame statistics,
// fixed-function state, rectangles, sub-mesh ranges and the vertices of the streamed-draw layouts.

// Frame counters of the back end; the OpenGL one leaves them zero. The statistics overlay prints them.
struct qzrenderer_statistics
{
    int32_t memory_blocks = 0;          // device memory blocks
    int32_t memory_allocations = 0;     // suballocations in them
    uint64_t memory_bytes = 0;          // bytes allocated in total
    uint64_t buffer_bytes = 0;          // of which buffers
    uint64_t image_bytes = 0;           // of which images
    int32_t pipelines = 0;              // live pipelines
    uint64_t pipeline_layouts = 0;      // live pipeline layouts
    int32_t descriptor_sets = 0;        // live descriptor sets
    int32_t render_commands = 0;        // recorded commands this frame
    int32_t buffer_descriptor_sets = 0; // buffer descriptor sets bound this frame
    int32_t draw_calls = 0;             // this frame
    int32_t descriptor_binds = 0;       // this frame
    int32_t matrix_updates = 0;         // this frame
    uint64_t elements = 0;              // indices or vertices drawn this frame
    uint64_t primitives = 0;            // primitives drawn this frame
};

// Blend part of the fixed-function state (6 bytes). Factor codes: 0 zero, 1 one, 2 source colour,
// 3 destination colour, 4 source alpha, 5 destination alpha, 6 one − source colour, 7 one − source alpha.
// The Vulkan objects a VR runtime's session is bound to: instance, physical device, device and the graphics queue
// with its family and index, as untyped handles; and the mutex that every use of that queue takes, which the
// runtime's calls that may submit to it are made under.
struct qzrenderer_vulkanbinding
{
    void* instance = nullptr;
    void* physical_device = nullptr;
    void* device = nullptr;
    void* queue = nullptr;
    uint32_t queue_family = 0;
    uint32_t queue_index = 0;
    std::mutex* queue_mutex = nullptr;
};

struct qzrenderer_blendstate
{
    uint8_t blend_enabled = 0;
    uint8_t alpha_to_coverage = 0;
    uint8_t source_color = 4;
    uint8_t destination_color = 4;
    uint8_t source_alpha = 4;
    uint8_t destination_alpha = 4;

    // Colour over what is there by the source's alpha (text, overlays, translucent sprites); the target keeps
    // the source's alpha.
    static constexpr qzrenderer_blendstate Alpha() { return {1, 0, 4, 7, 1, 0}; }

    // Colour added to what is there, weighted by the source's alpha (glows, the sun, the sky's added layers).
    static constexpr qzrenderer_blendstate Additive() { return {1, 0, 4, 1, 1, 0}; }

    // As Alpha into an image cleared to transparent, whose alpha gathers the coverage: the image then holds colour
    // premultiplied by that coverage, to be laid over another picture with Premultiplied.
    static constexpr qzrenderer_blendstate AlphaGathered() { return {1, 0, 4, 7, 1, 7}; }

    // Premultiplied colour over what is there; the target keeps its own alpha.
    static constexpr qzrenderer_blendstate Premultiplied() { return {1, 0, 1, 7, 0, 1}; }
};

// The whole fixed-function state in one record (10 bytes). Cull mode: 0 none, 1 front, 2 back. Depth function:
// 0 the normal test (nearer wins, whichever way depth runs), 1 equal.
struct qzrenderer_pipelinestate
{
    qzrenderer_blendstate blend;
    uint8_t cull_mode = 2;
    uint8_t depth_test_disabled = 0;
    uint8_t depth_write_disabled = 0;
    uint8_t depth_function = 0;
};

static_assert(sizeof(qzrenderer_blendstate) == 6);
static_assert(sizeof(qzrenderer_pipelinestate) == 10);

// Viewport or scissor rectangle in pixels; aspect is width / height as the caller computed it.
struct qzrenderer_rect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float aspect = 1.0f;
};

// A range of shared patch mesh data to draw.
struct qzrenderer_submesh
{
    qzxglmeshdata* mesh_data = nullptr;
    uint32_t count = 0;      // indices
    int32_t base_vertex = 0; // added to every index
    uint32_t first = 0;      // first index
    uint8_t primitive = 1;   // 0 lines, 1 triangles, 2 triangle strip
    uint8_t restart = 0;     // index 0xFFFFFFFF restarts strips
};

// One record of an indirect draw buffer (20 bytes).
struct qzrenderer_indirectdraw
{
    uint32_t count = 0;
    uint32_t instance_count = 1;
    uint32_t first_index = 0;
    int32_t base_vertex = 0;
    uint32_t base_instance = 0;
};

static_assert(sizeof(qzrenderer_indirectdraw) == 20);

// Vertices of the streamed-draw layouts, by layout number. Fields other than the position are named after
// the shader input location that reads them; byte colours arrive normalised to 0..1.
struct qzrenderer_vertex1 // 32 bytes
{
    float attribute2[4];
    float position[4];
};

struct qzrenderer_vertex2 // 16 bytes
{
    float position[2];
    float attribute4[2];
};

struct qzrenderer_vertex3 // 48 bytes
{
    float position[4];
    float attribute4[4];
    float attribute2[4];
};

struct qzrenderer_vertex4 // 20 bytes: the glyph vertex {x, y, u, v, RGBA}
{
    float position[2];
    float attribute4[2];
    uint8_t attribute2[4];
};

struct qzrenderer_vertex5 // 40 bytes
{
    float position[3];
    float attribute4[4];
    float attribute5[2];
    uint8_t attribute2[4];
};

static_assert(sizeof(qzrenderer_vertex1) == 32 && sizeof(qzrenderer_vertex2) == 16);
static_assert(sizeof(qzrenderer_vertex3) == 48 && sizeof(qzrenderer_vertex4) == 20);
static_assert(sizeof(qzrenderer_vertex5) == 40);
