/*
 * Builds the GLSL 4.50 text for Vulkan from a shader source holding vertex, pixel or compute
 * sections. Complete splits the source, makes sure the uniforms have offsets, and notes which draw
 * matrices the pixel code reads. It then assembles each section as a prologue of macros and
 * declarations followed by the body with its includes expanded. LocateVaryings finally numbers the
 * inputs and outputs of vertex and pixel sections. The handed mask and the varying list are shared
 * by the sections of one call, which is how the two sides of the interface agree.
 */
#include "renderer/vulkan/qzrenderer_vulkan_shadersource.h"

#include "renderer/qztexture_index_table.h"
#include "renderer/vulkan/qzrenderer_vulkan_bindings.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr uint32_t kVkBoneTransformIndex = 27; // QZ_TEXTURE_BONE_TRANSFORM
constexpr uint32_t kVkShadowMapIndex = 42;     // QZ_TEXTURE_SHADOWMAP_MAP
constexpr uint32_t kVkShadowMapArrayIndex = 43;
// The sampler_kind for which bone transforms select the texture buffer define; other kinds select
// the 2D texture one.
constexpr int32_t kVkSamplerBuffer = 5;
using vksection = qzxglshader_sourcesection;

// The length travels with the pointer, so a part may be a slice of a larger source without a
// terminator.
void VkAdd(qzstring_u8& text, std::string_view part)
{
    text.AppendRaw(part.data(), part.size());
}

// The view borrows the string's characters: do not keep it past a change to the string or its end.
std::string_view VkView(const qzstring_u8& text)
{
    return std::string_view(text.GetData(), text.GetLength());
}

std::string_view VkView(const qzstring_view& text)
{
    return std::string_view(text.GetText(), text.GetLength());
}

// An entry marked 1 therefore goes to vertex and compute sections, one marked 2 to pixel sections,
// and one marked 3 to each of them.
bool VkBelongs(int32_t entryStage, int32_t sectionStage)
{
    // Uniform and sampler stages are 1 vertex, 2 fragment, 3 both; a compute section reads what the vertex one does.
    const int32_t stage = sectionStage == vksection::kStageCompute ? vksection::kStageVertex : sectionStage;
    return entryStage == stage || entryStage == qzxglshader_description::kStageBoth;
}

// "layout(offset = o) type name[count];" for one member of a block.
void VkAddMember(qzstring_u8& text, const qzxglshader_uniform& uniform)
{
    // The buffer holds only the numeric parts. Type and name are appended directly, so a long name
    // cannot be cut off.
    char line[64];
    std::snprintf(line, sizeof(line), "    layout(offset = %d) ", uniform.offset);
    VkAdd(text, line);
    VkAdd(text, VkView(qzxglshader_GetUniformTypeName(uniform.type)));
    VkAdd(text, " ");
    VkAdd(text, VkView(uniform.name));
    // A count of 0 or 1 gives a plain member, while 3 gives "[3]".
    if (uniform.count > 1)
    {
        std::snprintf(line, sizeof(line), "[%u]", uniform.count);
        VkAdd(text, line);
    }
    VkAdd(text, ";\n");
}

void VkAddBindingConstants(qzstring_u8& text, const qzxglshader_description& description)
{
    using B = qzrenderer_vulkan_bindings;
    char line[256];
    // Sources name sets and bindings through these macros, so the numbers are kept in one place,
    // the bindings class that the C++ side uses too.
    std::snprintf(line, sizeof(line),
                  "#define QZ_SET_COMMON %u\n#define QZ_BINDING_COMMON_BLOCK %u\n#define QZ_BINDING_STORAGE_0 %u\n"
                  "#define QZ_BINDING_STORAGE_1 %u\n",
                  B::kCommonSet, B::kCommonBlockBinding, B::kFirstStorageBinding, B::kSecondStorageBinding);
    VkAdd(text, line);
    // A set the description does not need leaves its macro undefined instead of giving it the
    // kNoSet value.
    if (B::TextureSet(description) != B::kNoSet)
    {
        std::snprintf(line, sizeof(line), "#define QZ_SET_TEXTURES %d\n", B::TextureSet(description));
        VkAdd(text, line);
    }
    if (B::CustomSet(description) != B::kNoSet)
    {
        std::snprintf(line, sizeof(line), "#define QZ_SET_CUSTOM %d\n", B::CustomSet(description));
        VkAdd(text, line);
    }
}

void VkAddApiLines(qzstring_u8& text, bool drawParameters)
{
    // GLSL wants #version ahead of everything else, and #extension ahead of the first line that is
    // not a directive, here the precision statement.
    VkAdd(text, "#version 450\n");
    if (drawParameters)
    {
        VkAdd(text, "#extension GL_ARB_shader_draw_parameters : enable\n");
    }
    // The precision statement must stay above the later defines that empty lowp and highp; below
    // them it would read "precision float;", which does not parse. The names qz_in and qz_out
    // matter beyond the preprocessor: LocateVaryings searches the unprocessed text for them.
    VkAdd(text, "#define QZ_VULKAN\n"
                "#define VS_VIEWPORT_RELATIVE\n#define VS_MULTIVIEWPORT\n"
                "precision highp float;\n"
                "#define qz_in  in\n"
                "#define qz_out out\n"
                "#define qz_va  in\n"
                "#define CENTROID centroid\n");
    qzxglshader_AppendTextureAliases(text);
    // Vulkan numbers vertices and instances from the draw's base; the sources name the OpenGL built-ins.
    VkAdd(text, "#define gl_VertexID gl_VertexIndex\n#define gl_InstanceID gl_InstanceIndex\n"
                "#define lowp\n#define highp\n");
}

void VkAddBlocks(qzstring_u8& text, int32_t stage, const qzxglshader_description& description)
{
    using B = qzrenderer_vulkan_bindings;
    char line[128];
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        // The block named "qz" becomes the push constants; any other common block is a uniform
        // buffer in the common set.
        const bool push = VkView(block.name) == "qz";
        if (push)
        {
            // Push constants reach the vertex and compute stages only.
            if (stage == vksection::kStagePixel)
            {
                // A pixel section that needs the draw matrices gets them as varyings instead, see
                // kVkHandedMatrices.
                continue;
            }
            VkAdd(text, "layout(push_constant, std140) uniform ");
        }
        else
        {
            std::snprintf(line, sizeof(line), "layout(std140, set = %u, binding = %u) uniform ", B::kCommonSet,
                          B::kCommonBlockBinding);
            VkAdd(text, line);
        }
        VkAdd(text, VkView(block.name));
        VkAdd(text, "\n{\n");
        for (const qzxglshader_uniform& member : block.layout.uniforms)
        {
            VkAddMember(text, member);
        }
        VkAdd(text, "};\n");
    }
    // GLSL has no empty blocks, so the uniforms are scanned first and qz_custom is opened only if
    // this stage has a member to put in it.
    bool anyOwn = false;
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        anyOwn = anyOwn || VkBelongs(uniform.stage, stage);
    }
    if (anyOwn)
    {
        std::snprintf(line, sizeof(line), "layout(std140, set = %d, binding = %u) uniform qz_custom\n{\n",
                      B::CustomSet(description), B::kCustomBlockBinding);
        VkAdd(text, line);
        // Each stage lists only its own members, yet they all read one buffer, which works because
        // every member states its offset. With A at 0 for the vertex stage and B at 16 for the
        // fragment stage, the fragment block holds only B, still at 16.
        for (const qzxglshader_uniform& uniform : description.uniforms)
        {
            if (VkBelongs(uniform.stage, stage))
            {
                VkAddMember(text, uniform);
            }
        }
        VkAdd(text, "};\n");
    }
    bool shadow = false;
    for (uint64_t i = 0; i < description.samplers.GetCount(); ++i)
    {
        const qztexture_index_row& sampler = description.samplers[i];
        // The binding is the place in the whole list, not a count of the samplers declared. If
        // sampler 0 is for the vertex stage and sampler 1 for the fragment stage, the fragment
        // text declares binding 1 and leaves 0 out. Entries from kMaxTextureBindings on get no
        // declaration.
        if (!VkBelongs(sampler.stages, stage) || i >= B::kMaxTextureBindings)
        {
            continue;
        }
        // An unnamed kind becomes "sampler_error", which is no GLSL type, so the shader compiler
        // stops at this declaration.
        const char* kind = qztexture_index_table::GetSamplerKindName(sampler.sampler_kind);
        std::snprintf(line, sizeof(line), "layout(set = %d, binding = %u) uniform highp %s ",
                      B::TextureSet(description), uint32_t(i), kind[0] != 0 ? kind : "sampler_error");
        VkAdd(text, line);
        text.Append(sampler.sampler_name);
        VkAdd(text, ";\n");
        shadow = shadow || sampler.index == kVkShadowMapIndex || sampler.index == kVkShadowMapArrayIndex;
    }
    // Depends on the samplers declared for this stage: a shadow map used by the fragment stage
    // alone does not set the define in the vertex text.
    if (shadow)
    {
        VkAdd(text, "#define USE_SHADOWMAPPING\n");
    }
}

// writesColour: whether a pixel stage writes a colour; one that does not (depth passes) declares no output, which a
// pass without colour attachment would otherwise be handed.
void VkAddStageBlock(qzstring_u8& text, int32_t stage, bool writesColour)
{
    if (stage == vksection::kStageVertex)
    {
        // The clip distance is the signed distance to qz_clipplane, and negative values are cut.
        // For the plane (0, 1, 0, -2) a point at y = 5 gives 3 and stays, while y = 1 gives -1 and
        // goes. VS_POSITION first moves v by the modelview matrix; VS_POSITION_RAW applies only
        // the projection and tests v as it is. Macros may name others defined further down, since
        // they expand only where the body uses them.
        VkAdd(text, "#define IS_VSH\n"
                    "#define VS_BEGIN void main() {\n"
                    "#define VS_END }\n"
                    "#define VS_POSITION(v)  gl_Position = QZ_MODELVIEW_PROJECTION( v );vec4 clip_v = "
                    "qz_ModelviewMatrix * v;gl_ClipDistance[ 0 ] = dot( clip_v.xyz, qz_clipplane.xyz) + "
                    "qz_clipplane.w;\n"
                    "#define VS_POSITION_RAW(v)  gl_Position = qz_projection_matrix * v;gl_ClipDistance[ 0 ] = dot( "
                    "v.xyz, qz_clipplane.xyz) + qz_clipplane.w;\n"
                    "out float gl_ClipDistance[1];\n");
    }
    else if (stage == vksection::kStagePixel)
    {
        VkAdd(text, "#define IS_PSH\n"
                    "#define PS_COLOR(v) qz_fragcolor = v;\n"
                    "#define PS_COLOR_ALPHA(v) qz_fragcolor.a = v;\n"
                    "#define PS_BEGIN void main() {\n"
                    "#define PS_END   }\n");
        if (writesColour)
        {
            VkAdd(text, "layout(location = 0) out vec4 qz_fragcolor;\n");
        }
    }
    else
    {
        VkAdd(text, "#define IS_CSH\n#define CS_BEGIN void main() {\n#define CS_END   }\n");
    }
}

// Each generic attribute the body names at its place in the description's list of vertex inputs. One the
// description lacks is named only inside a branch of the preprocessor that this define set leaves out (the
// conformance test holds every read input to the description): it becomes a constant, so that no input the
// pipeline does not feed is declared.
void VkAddAttributes(qzstring_u8& text, std::string_view body, const qzxglshader_description& description)
{
    // The search fills both results: the returned mask has bit n set for generic attribute n, and
    // legacy goes on to the alias step at the end.
    uint32_t legacy = 0;
    const uint32_t used = qzxglshader_FindVertexAttributes(body, legacy);
    char line[96];
    for (uint32_t n = 0; n < 16; ++n)
    {
        if ((used & (1u << n)) == 0)
        {
            continue;
        }
        // The location is the position in vertex_inputs, not the attribute number. With inputs at
        // locations 0 and 8, attribute 8 is found at index 1 and becomes "layout(location = 1) in
        // vec4 qz_VertexAttrib_08;". The first match ends the search.
        int32_t place = -1;
        for (uint64_t i = 0; i < description.vertex_inputs.GetCount() && place < 0; ++i)
        {
            place = description.vertex_inputs[i].location == n ? int32_t(i) : -1;
        }
        if (place >= 0)
        {
            std::snprintf(line, sizeof(line), "layout(location = %d) in vec4 qz_VertexAttrib_%02u;\n", place, n);
        }
        else
        {
            // (0, 0, 0, 1) is also what OpenGL supplies by default for an attribute without an
            // array.
            std::snprintf(line, sizeof(line), "const vec4 qz_VertexAttrib_%02u = vec4(0.0, 0.0, 0.0, 1.0);\n", n);
        }
        VkAdd(text, line);
    }
    qzxglshader_AppendAttributeAliases(text, legacy);
}

// The draw matrices reach the fragment stage as flat varyings that the vertex stage fills: push constants serve
// the vertex and compute stages only.
constexpr const char* kVkHandedMatrices[2] = {"qz_ModelviewMatrix", "qz_ProjectionModelviewMatrix"};

// handed: bit m when the fragment stage reads kVkHandedMatrices[m].
void VkCompleteSection(int32_t stage, std::string_view body, const qzxglshader_description& description,
                       const qzlist<qzstring_u8>& defines, bool drawParameters, uint32_t handed, qzstring_u8& text)
{
    // The order of the pieces is part of the result: the version line comes first, the caller's
    // defines precede every declaration and the body so that their conditionals see them, and the
    // body comes last.
    VkAddApiLines(text, drawParameters);
    VkAddBindingConstants(text, description);
    for (const qzstring_u8& define : defines)
    {
        VkAdd(text, "#define ");
        text.Append(define);
        VkAdd(text, "\n");
    }
    VkAdd(text, "#define OPENGL_USE_EXT_GPU_SHADER4\n#define OPENGL_USE_EXT_TEXTURE_COMPRESSION_RGTC\n");
    qzxglshader_AppendMatrixMacros(text);
    if (stage == vksection::kStageVertex)
    {
        // The description only tells that bone transforms are used; the kind is taken from the
        // global index table. An index without a row there falls back to the 2D texture define.
        for (const qztexture_index_row& sampler : description.samplers)
        {
            if (sampler.index == kVkBoneTransformIndex)
            {
                const qztexture_index_row* row = qztexture_index_table::FindByIndex(kVkBoneTransformIndex);
                VkAdd(text, row != nullptr && row->sampler_kind == kVkSamplerBuffer
                                ? "#define QZ_SHADERDEFINE_HUMAN_TEXBUF\n"
                                : "#define QZ_SHADERDEFINE_HUMAN_TEXTURE2D\n");
            }
        }
    }
    VkAddBlocks(text, stage, description);
    // Includes are expanded before the stage block is written, because a colour write may sit in
    // an included file. The search is plain text: PS_COLOR_ALPHA matches through its prefix, and a
    // mention in a comment or an inactive branch counts too.
    qzstring_u8 raw;
    VkAdd(raw, body);
    qzstring_u8 expanded;
    qzxglshader_ExpandIncludes(raw, expanded);
    const std::string_view whole(expanded.GetData(), expanded.GetLength());
    VkAddStageBlock(text, stage,
                    whole.find("PS_COLOR") != std::string_view::npos ||
                        whole.find("qz_fragcolor") != std::string_view::npos);
    for (uint32_t m = 0; m < 2; ++m)
    {
        if ((handed & (1u << m)) == 0 || stage == vksection::kStageCompute)
        {
            continue;
        }
        // The matrix is the same for the whole draw, so flat avoids interpolating it. The line is
        // written with qz_out or qz_in, not out or in, so that LocateVaryings recognises it and
        // gives both stages the same location.
        VkAdd(text, stage == vksection::kStageVertex ? "flat qz_out mat4 qz_handed_" : "flat qz_in mat4 qz_handed_");
        VkAdd(text, kVkHandedMatrices[m]);
        VkAdd(text, ";\n");
        if (stage == vksection::kStagePixel)
        {
            // The body keeps using the matrix's usual name, which now leads to the varying. The
            // vertex stage gets no such define, since there the name must still mean the source
            // value that is copied.
            VkAdd(text, "#define ");
            VkAdd(text, kVkHandedMatrices[m]);
            VkAdd(text, " qz_handed_");
            VkAdd(text, kVkHandedMatrices[m]);
            VkAdd(text, "\n");
        }
    }
    if (stage == vksection::kStageVertex)
    {
        VkAddAttributes(text, body, description);
        if (handed != 0)
        {
            // VkAddStageBlock has already defined VS_BEGIN, and GLSL rejects a different second
            // definition without #undef. The copies go inside the macro so that they run first in
            // main without touching the body. With handed = 1 it becomes "void main() {
            // qz_handed_qz_ModelviewMatrix = qz_ModelviewMatrix;", all on one line because a
            // newline ends the macro.
            VkAdd(text, "#undef VS_BEGIN\n#define VS_BEGIN void main() {");
            for (uint32_t m = 0; m < 2; ++m)
            {
                if ((handed & (1u << m)) != 0)
                {
                    VkAdd(text, " qz_handed_");
                    VkAdd(text, kVkHandedMatrices[m]);
                    VkAdd(text, " = ");
                    VkAdd(text, kVkHandedMatrices[m]);
                    VkAdd(text, ";");
                }
            }
            VkAdd(text, "\n");
        }
    }
    VkAdd(text, "#define QZ_MODELVIEW_PROJECTION(v)  qz_ProjectionModelviewMatrix * ( v )\n");
    text.Append(expanded);
}

// Words are compared as written, before the preprocessor runs, which is why the CENTROID macro is
// listed beside the keyword.
bool VkIsQualifier(std::string_view word)
{
    return word == "CENTROID" || word == "centroid" || word == "flat" || word == "noperspective" || word == "smooth" ||
           word == "highp" || word == "mediump" || word == "lowp";
}

// Locations one varying of the type takes.
uint32_t VkLocationsOf(std::string_view type)
{
    if (type == "mat4" || type == "dmat4")
    {
        return 4;
    }
    if (type == "mat3")
    {
        return 3;
    }
    return type == "mat2" ? 2 : 1;
}
} // namespace

// Rewrites the declarations line by line. The section handled first assigns the locations; the
// other finds the same names in the list and reuses them, so both must be given the same list.
void qzrenderer_vulkan_shadersource::LocateVaryings(int32_t stage, qzstring_u8& text, qzlist<varying>& names)
{
    const std::string_view keyword = stage == vksection::kStageVertex ? "qz_out" : "qz_in";
    const std::string_view all = VkView(text);
    // The result grows in a separate string because the line and word views point into text, which
    // is replaced only at the end.
    qzstring_u8 out;
    size_t at = 0;
    while (at < all.size())
    {
        // Each line keeps its newline, so unchanged lines are copied exactly; a last line without
        // one runs to the end of the text.
        size_t end = all.find('\n', at);
        end = end == std::string_view::npos ? all.size() : end + 1;
        const std::string_view line = all.substr(at, end - at);
        at = end;
        // The words of the line up to its ";".
        std::string_view words[8];
        uint32_t count = 0;
        size_t p = 0;
        const size_t semicolon = line.find(';');
        // Without a semicolon the whole line is split, and the test below then rejects it.
        const std::string_view head = line.substr(0, semicolon);
        while (count < 8 && p < head.size())
        {
            while (p < head.size() && (head[p] == ' ' || head[p] == '\t'))
            {
                ++p;
            }
            const size_t start = p;
            while (p < head.size() && head[p] != ' ' && head[p] != '\t')
            {
                ++p;
            }
            if (p > start)
            {
                words[count++] = head.substr(start, p - start);
            }
        }
        uint32_t w = 0;
        while (w < count && VkIsQualifier(words[w]))
        {
            ++w;
        }
        // After the qualifiers exactly keyword, type and name must remain. "CENTROID qz_out vec2
        // uv;" has 4 words and w = 1, so 1 + 3 = 4 fits. "qz_out vec2 a, b;" has 4 words with w =
        // 0 and is copied unchanged. The count test precedes words[w] and keeps that index in
        // range.
        if (semicolon == std::string_view::npos || w + 3 != count || words[w] != keyword)
        {
            VkAdd(out, line);
            continue;
        }
        const std::string_view type = words[w + 1];
        std::string_view name = words[w + 2];
        uint32_t elements = 1;
        const size_t bracket = name.find('[');
        if (bracket != std::string_view::npos)
        {
            // strtol reads the leading digits, so "4]" gives 4; brackets without a number give 0,
            // which is raised to 1. The std::string supplies the terminator strtol needs.
            elements = uint32_t(std::max(1L, std::strtol(std::string(name.substr(bracket + 1)).c_str(), nullptr, 10)));
            name = name.substr(0, bracket);
        }
        uint32_t location = 0;
        bool known = false;
        for (const varying& entry : names)
        {
            // Padding entries have no name and must not match.
            if (entry.name.GetLength() != 0 && VkView(entry.name) == name)
            {
                location = entry.location;
                known = true;
                break;
            }
        }
        if (!known)
        {
            // The next free location: after the highest one given so far.
            location = names.IsEmpty() ? 0 : names.Back().location + 1;
            varying added;
            added.name = qzstring_u8::ConstructFromChars(name.size(), name.data());
            added.location = location;
            names.PushBack(added);
            // Room for the rest of a wide varying.
            const uint32_t width = VkLocationsOf(type) * elements;
            if (width > 1)
            {
                // Only the last location of the range is stored, as the next varying looks just at
                // the end of the list. A mat4 placed at 0 adds padding at 0 + 4 - 1 = 3, and the
                // varying after it gets 4.
                varying padding;
                padding.location = location + width - 1;
                names.PushBack(padding);
            }
        }
        char layout[48];
        std::snprintf(layout, sizeof(layout), "layout(location = %u) ", location);
        VkAdd(out, layout);
        // The original line follows the layout prefix whole, so its qualifiers and array size
        // survive.
        VkAdd(out, line);
    }
    text = out;
}

// Finished sections are added to the caller's list in source order, behind whatever it already
// holds. The failure text is written only when false is returned.
bool qzrenderer_vulkan_shadersource::Complete(std::string_view source, const qzxglshader_description& description,
                                              const qzlist<qzstring_u8>& defines, bool drawParameters,
                                              qzlist<section>& sections, qzstring_u8& failure)
{
    qzlist<qzxglshader_sourcesection> split;
    if (!qzxglshader_SplitSections(source, split))
    {
        failure = qzstring_u8::ConstructFromCString("no vertex or compute section");
        return false;
    }
    // The caller's description is const, so offsets are computed on a copy. A negative offset in
    // the first uniform stands for the whole list not being laid out; the others are not looked
    // at.
    qzxglshader_description laidOut(description);
    if (laidOut.uniforms.GetCount() != 0 && laidOut.uniforms[0].offset < 0)
    {
        laidOut.ComputeLayout();
    }
    // The pixel sections are scanned ahead of any assembly, because a vertex section must declare
    // and fill the handed matrices even when it is completed before the pixel section that reads
    // them.
    uint32_t handed = 0;
    for (const qzxglshader_sourcesection& part : split)
    {
        if (part.stage != vksection::kStagePixel)
        {
            continue;
        }
        qzstring_u8 raw;
        qzstring_u8 expanded;
        VkAdd(raw, part.body);
        qzxglshader_ExpandIncludes(raw, expanded);
        for (uint32_t m = 0; m < 2; ++m)
        {
            // Bit 0 stands for qz_ModelviewMatrix and bit 1 for qz_ProjectionModelviewMatrix; code
            // naming only the second gives 2. Neither name contains the other, so the bits stay
            // independent.
            handed |= VkView(expanded).find(kVkHandedMatrices[m]) != std::string_view::npos ? 1u << m : 0u;
        }
    }
    // One list for the whole call: a fresh one per section would number the vertex outputs and
    // pixel inputs independently.
    qzlist<varying> varyings;
    for (const qzxglshader_sourcesection& part : split)
    {
        section made;
        made.stage = part.stage;
        VkCompleteSection(part.stage, part.body, laidOut, defines, drawParameters, handed, made.text);
        if (part.stage != vksection::kStageCompute)
        {
            LocateVaryings(part.stage, made.text, varyings);
        }
        sections.PushBack(made);
    }
    return true;
}
