#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl_capabilities.h"

#include <cstdint>
#include <string_view>

class qzxglshader_description;

// One shader source file completed for one define set: its stage sections, each a finished GLSL text (the
// generated preamble, then the section's body with includes expanded and comments dropped). Made on the first
// request for its file and define set and kept in a process-wide list for the rest of the run, so every later
// program of that pair skips reading and completing it. The first requester's description shapes the texts.
// Render thread only; the list has no lock.
class qzrenderer_opengl_shadersource
{
public:
    static constexpr int32_t kStageVertex = 1;
    static constexpr int32_t kStagePixel = 2;
    static constexpr int32_t kStageCompute = 4;

    // What the generated text depends on of the context. Injected, so texts can be built without a context.
    struct context
    {
        int32_t version = 45; // major × 10 + minor
        qzrenderer_opengl_capabilities::profile profile = qzrenderer_opengl_capabilities::profile::core;
        bool draw_parameters = false; // GL_ARB_shader_draw_parameters
        bool uniform_buffer_object = false;
        bool gpu_shader4 = false;
        bool texture_array = false;
        bool texture_rgtc = false;
        bool explicit_locations = false; // GL_ARB_explicit_uniform_location

        // The context's flags; the context code does not look for draw parameters, so they stay off.
        static context FromCapabilities(int32_t version, const qzrenderer_opengl_capabilities& capabilities);

        // Whether the generated GLSL has gl_ClipDistance (1.30 and later; not GLSL ES 3.x without an extension),
        // so vertex shaders write the user clip plane and the renderer may enable it.
        bool HasClipDistance() const;
    };

    struct section
    {
        int32_t stage = kStageVertex;
        qzstring_u8 text; // complete GLSL of the stage
    };

    // The completed source of shader folder + fileName with the extension ".tsh" and the define set (sorted by
    // SortDefines): the listed one, or a new one completed with this description and context. Null when the file
    // does not load or has no vertex section (both logged; no entry is left behind).
    static qzrenderer_opengl_shadersource* Get(const qzstring_u8& fileName, const qzxglshader_description& description,
                                               const qzlist<qzstring_u8>& defines, const context& ctx);
    static uint32_t GetCount(); // listed sources

    // Orders define texts by bytes with a to z folded to upper case, a prefix before the longer text; texts equal
    // but for case by their bytes, so the result never depends on the order given.
    static void SortDefines(qzlist<qzstring_u8>& defines);
    static int CompareDefines(const qzstring_u8& a, const qzstring_u8& b);

    // The "#extension" lines the context wants in every section.
    static void AppendExtensions(qzstring_u8& text, const context& ctx);
    // The whole generated text in front of a section of the stage; body is the section's raw text.
    static void AppendPreamble(qzstring_u8& text, int32_t stage, std::string_view body,
                               const qzxglshader_description& description, const qzlist<qzstring_u8>& defines,
                               const context& ctx);
    // The generic vertex attributes the raw vertex body needs and the aliases of the legacy names it uses.
    static void AppendAttributes(qzstring_u8& text, std::string_view body, bool explicitLocations);
    // The preamble followed by the body with its includes expanded and comment lines dropped.
    static qzstring_u8 CompleteSection(int32_t stage, std::string_view body, const qzxglshader_description& description,
                                       const qzlist<qzstring_u8>& defines, const context& ctx);

    qzstring_u8 path; // the shader's name in every message
    qzlist<qzstring_u8> defines;
    qzlist<section> sections; // compute alone, or vertex (when its markers are in order) then pixel
};
