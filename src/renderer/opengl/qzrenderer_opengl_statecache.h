#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <memory>
#include <vector>

class qzrenderer_mesh;
class qzrenderer_opengl_streambuffer;

// What the OpenGL back end last handed to the driver, so that a state command calls GL only on a change, and the
// back end's shared objects (streaming buffers, the dummy vertex array). One per process, made by the renderer's
// initialisation and destroyed by its destructor; it assumes nothing else talks to the context. Render thread.
class qzrenderer_opengl_statecache
{
public:
    static constexpr uint32_t kTextureUnits = 16;
    static constexpr uint32_t kCachedAttributes = 8;
    static constexpr uint32_t kRingClasses = 4;

    // The last pointer format of one vertex attribute.
    struct attribute_format
    {
        int32_t components = 0;
        uint32_t type = 0x1406; // GL_FLOAT
        bool normalized = false;
        uint32_t offset = 0;
    };

    qzrenderer_opengl_statecache();
    qzrenderer_opengl_statecache(const qzrenderer_opengl_statecache&) = delete;
    qzrenderer_opengl_statecache& operator=(const qzrenderer_opengl_statecache&) = delete;
    ~qzrenderer_opengl_statecache(); // deletes the GL objects it owns; the context must be current if any exist

    // The one cache; null before the first initialisation and after the renderer's destruction.
    static qzrenderer_opengl_statecache* Get();
    // Replaces the cache with a new one holding the defaults (the old one is destroyed first).
    static qzrenderer_opengl_statecache& Create();
    static void Destroy();
    static int32_t GetLiveCount(); // caches alive in the process

    // The vertex format returns to "none": the next draw sets every attribute afresh.
    void ForgetVertexFormat();
    // Deletes the streaming buffers, the dummy vertex array and the blank texture.
    void ReleaseObjects();

    bool debug_output = false;

    // Streaming: three persistent buffers, or the four ring-buffer classes when buffer storage is missing.
    uint64_t stream_current = 0;
    std::vector<std::unique_ptr<qzrenderer_opengl_streambuffer>> stream_buffers;
    uint32_t ring_sizes[kRingClasses] = {0, 0, 0, 0};  // bytes
    uint32_t ring_counts[kRingClasses] = {0, 0, 0, 0}; // buffers
    uint32_t ring_current[kRingClasses] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<qzrenderer_mesh>> ring_meshes[kRingClasses]; // "ringbuffer_vb", made on first use

    uint32_t dummy_vertex_array = 0; // an empty vertex array; binding it unbinds all vertex state
    // A 1 x 1 transparent 2D texture, made on first use: what a draw samples for a texture the renderer has not made
    // yet, instead of whatever its unit held from an earlier draw.
    uint32_t blank_texture = 0;

    bool render_pass_active = false;
    qzstring_u8 render_pass_name;

    qzrenderer_blendstate blend;
    uint8_t cull_mode = 2; // 0 none, 1 front, 2 back
    bool depth_test_disabled = false;
    bool depth_write_disabled = false;
    bool cull_face_back = true;
    uint8_t depth_function = 0;
    bool stencil_test = false;
    bool multisample = false;

    // The driver's initial clear colour, so that the first clear to opaque black is sent.
    float clear_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Every clear colour goes through here: one sent behind the cache's back would make the next pass that asks for
    // the cached colour clear in the other one.
    void SetClearColor(const float color[4]);

    bool polygon_offset = false;
    float polygon_offset_factor = 0.0f; // the driver's initial offset, so that the first (1, 1) is sent
    float polygon_offset_units = 0.0f;

    bool color_mask[4] = {true, true, true, true};
    // A depth-only shader's draws write no colour: the driver's mask is all off while this is set, and color_mask
    // (what the caller asked for) comes back with the next shader that writes colour, or before a clear.
    bool color_writes_suppressed = false;

    // Turns the driver's colour writes off (suppress) or back to color_mask; no call when nothing changes.
    void SuppressColorWrites(bool suppress);

    qzrenderer_rect viewport = {0, 0, 100, 100, 1.0f};

    uint32_t textures[kTextureUnits] = {};
    uint32_t active_texture_unit = 0;

    uint64_t vertex_format = 0; // identity of the current vertex format; 0 none
    uint32_t vertex_stride = 0;
    uint32_t vertex_attribute_mask = 0; // bit n: attribute n enabled
    uint32_t vertex_offset = 0;         // bytes: where the current pointers put the first vertex
    attribute_format attributes[kCachedAttributes];

    uint32_t array_buffer = 0;
    uint32_t element_buffer = 0;
    uint32_t vertex_array = 0;
    uint32_t uniform_buffer = 0;
    uint32_t texture_buffer = 0;

    bool primitive_restart = false;

    uint32_t program = 0; // GL name of the bound program
    uint32_t draw_framebuffer = 0;
};
