#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <string_view>

class qzxglshader_description;

// A shader source completed for Vulkan: each stage section as GLSL 450 with the same macros as the OpenGL
// completion, the common block "cu" and the shader's own uniforms as std140 blocks with explicit offsets, sets and
// bindings (qzrenderer_vulkan_bindings), "qz" as push constants, samplers bound by their place in the description,
// vertex inputs located by their place in the description's list and the varyings of both stages located by name.
// Used at build time by the module builder; any thread once the common blocks exist.
class qzrenderer_vulkan_shadersource
{
public:
    struct section
    {
        int32_t stage = 1; // qzxglshader_sourcesection's stage codes
        qzstring_u8 text;
    };

    // Every section of the raw source text for the description (laid out here with the current layout rules when
    // it is not yet) and the define set; drawParameters asks for the draw-parameter built-ins (a device without
    // VK_KHR_shader_draw_parameters refuses such a module). False with the reason in failure when the text has no
    // vertex or compute section.
    static bool Complete(std::string_view source, const qzxglshader_description& description,
                         const qzlist<qzstring_u8>& defines, bool drawParameters, qzlist<section>& sections,
                         qzstring_u8& failure);

    // Gives every stage output (vertex) or input (pixel) declaration of an expanded section a location: the one
    // the name already has in names, else the next free one, appended to names. Declarations are lines of the form
    // [qualifiers] qz_out|qz_in type name[count];
    struct varying
    {
        qzstring_u8 name;
        uint32_t location = 0;
    };

    static void LocateVaryings(int32_t stage, qzstring_u8& text, qzlist<varying>& names);
};
