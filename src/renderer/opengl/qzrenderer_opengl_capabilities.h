#pragma once
#include <cstdint>

// What the OpenGL context offers, as found by the context code (qzwinogl::Init) from the version and the
// extension list. Part of the OpenGL renderer; written once on the render thread before the renderer is ready.
struct qzrenderer_opengl_capabilities
{
    enum class profile : int32_t
    {
        core = 0,
        es_emulation = 1,
        compatibility = 2, // also a context made without version attributes
    };

    profile profile_kind = profile::compatibility;
    bool direct_state_access = false;
    bool gpu_shader4 = false;
    bool texture_rgtc = false;
    bool draw_instanced = false;
    bool draw_base_vertex = false;
    bool uniform_buffer_object = false;
    bool texture_buffer_object = false;
    bool texture_array = false;
    bool texture_storage = false;
    bool buffer_storage = false;
    bool compute = false;
    bool bindless_texture = false; // always cleared: the drawing code has no bindless path
    bool primitive_restart = false;
    bool occlusion_query = false;
    bool clip_control = false;
    bool polygon_offset_clamp = false;
    bool invalidate_subdata = false;
    bool multi_bind = false; // always cleared
    bool draw_indirect = false;
    bool multi_draw_indirect = false;
    bool shader_draw_parameters = false; // GL_ARB_shader_draw_parameters: gl_DrawIDARB in shaders
    bool packed_vertex_2_10_10_10 = false;
    bool vertex_attrib_binding = false; // always cleared
    bool explicit_uniform_location = false;
    bool seamless_cube_map = false;
    bool debug_output = false;
    bool unified_memory = false; // vertex-buffer unified memory; always cleared
    bool stereo_view_rendering = false;
    bool viewport_indexed = false;  // stays clear
    bool layered_rendering = false; // texture arrays and layer attachments
    bool swap_control = false;      // the swap interval can be set
    bool swap_control_tear = false; // interval -1 (late swaps tear instead of waiting) is accepted
};
