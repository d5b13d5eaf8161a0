/*
 * Turns shader files into source text that the context's GLSL dialect can compile. Get looks for
 * an entry with the same path and defines; failing that, it loads the file, splits it into stage
 * sections and has CompleteSection put a generated preamble before each body. The preamble hides
 * the dialects behind macros such as qz_in, qz_va and qz_fragcolor, and its order matters: version
 * line, extensions, then macros and declarations. Finished entries stay in one process-wide list.
 * Defines are compared by position, so a caller has to sort them before Get.
 */
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qztexture_index_table.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr char kShaderSourceModule[] = "qzrenderer_opengl";
constexpr uint32_t kBoneTransformIndex = 27; // QZ_TEXTURE_BONE_TRANSFORM
constexpr uint32_t kShadowMapIndex = 42;     // QZ_TEXTURE_SHADOWMAP_MAP
constexpr uint32_t kShadowMapArrayIndex = 43;
// Has the same value as kKindBuffer in AddLegacyTextureFunctions (the sixth kind, counted from 0);
// the two have to change together.
constexpr int32_t kSamplerBuffer = 5;

using profile = qzrenderer_opengl_capabilities::profile;

// Owns every completed source; entries stay until the process ends, so callers may keep the pointers.
qzlist<std::unique_ptr<qzrenderer_opengl_shadersource>>& Sources()
{
    // The list holds pointers, so an entry keeps its address when the list grows and moves its
    // elements.
    static qzlist<std::unique_ptr<qzrenderer_opengl_shadersource>> sources;
    return sources;
}

void Add(qzstring_u8& text, const char* line)
{
    text.AppendChars(UINT64_MAX, line);
}

void Add(qzstring_u8& text, std::string_view part)
{
    text.AppendRaw(part.data(), part.size());
}

// The view borrows the string's characters, so it must not be used after the string changes or
// goes away.
std::string_view SourceView(const qzstring_u8& text)
{
    return std::string_view(text.GetData(), text.GetLength());
}

std::string_view SourceView(const qzstring_view& text)
{
    return std::string_view(text.GetText(), text.GetLength());
}

// prefix + type + name, an array count above 1 in brackets, ";".
void AddDeclaration(qzstring_u8& text, const char* prefix, const qzxglshader_uniform& uniform)
{
    Add(text, prefix);
    Add(text, SourceView(qzxglshader_GetUniformTypeName(uniform.type)));
    Add(text, " ");
    Add(text, SourceView(uniform.name));
    if (uniform.count > 1)
    {
        // The longest text a 32-bit count gives, "[4294967295]", takes 13 bytes with its
        // terminator.
        char number[16];
        std::snprintf(number, sizeof(number), "[%u]", uniform.count);
        Add(text, number);
    }
    Add(text, ";\n");
}

// An entry marked kStageBoth matches whatever section asks, a compute section included.
bool Belongs(int32_t entryStage, int32_t sectionStage)
{
    return entryStage == sectionStage || entryStage == qzxglshader_description::kStageBoth;
}

const char* SamplerTypeName(int32_t kind)
{
    // A kind without a name becomes a word GLSL does not know, so the stage fails to compile
    // instead of sampling through a wrong type.
    const char* name = qztexture_index_table::GetSamplerKindName(kind);
    return name != nullptr && name[0] != 0 ? name : "sampler_error";
}

// GLSL versions of desktop contexts; null where the compatibility profile takes no version line.
const char* DesktopVersionLine(int32_t version, bool core)
{
    // Versions are major times ten plus minor. The tests run from the top, so a version without a
    // line of its own takes the nearest one below: 42 gets 410 and 44 gets 430.
    if (version >= 45)
    {
        return core ? "#version 450 core\n" : "#version 450 compatibility\n";
    }
    if (version >= 43)
    {
        return core ? "#version 430 core\n" : "#version 430 compatibility\n";
    }
    if (version >= 41)
    {
        return core ? "#version 410 core\n" : "#version 410 compatibility\n";
    }
    if (version == 40)
    {
        return core ? "#version 400 core\n" : "#version 400 compatibility\n";
    }
    if (version >= 33)
    {
        return core ? "#version 330 core\n" : "#version 330 compatibility\n";
    }
    if (version == 32)
    {
        return core ? "#version 150 core\n" : "#version 150 compatibility\n";
    }
    if (version == 31)
    {
        // The profile word after the number came with GLSL 1.50, so 1.40 is written without one.
        return "#version 140\n";
    }
    if (version >= 21)
    {
        return core ? "#version 330 core\n" : "#version 120\n";
    }
    // Source without a version line is read as GLSL 1.10. AddApiLines then leaves out the
    // extension lines as well.
    return core ? "#version 330 core\n" : nullptr;
}

void AddViewportLines(qzstring_u8& text)
{
    Add(text, "#define VS_VIEWPORT_RELATIVE\n#define VS_MULTIVIEWPORT\n");
}

// Writes the part of the preamble that depends on the dialect alone. The shaders spell inputs,
// outputs and vertex attributes as qz_in, qz_out and qz_va, which become varying and attribute in
// the old languages and in and out in the newer ones.
void AddApiLines(qzstring_u8& text, const qzrenderer_opengl_shadersource::context& ctx)
{
    const int32_t v = ctx.version;
    if (ctx.profile == profile::es_emulation)
    {
        if (v < 30)
        {
            // ES source without a version line is GLSL ES 1.00. That language has no centroid
            // qualifier, so CENTROID expands to nothing.
            Add(text, "#define QZ_IS_OPENGLES2\n"
                      "precision highp float;\n"
                      "precision highp int;\n"
                      "#define qz_in  varying\n"
                      "#define qz_out varying\n"
                      "#define qz_va  attribute\n"
                      "#define CENTROID\n");
            AddViewportLines(text);
            return;
        }
        Add(text, v == 30 ? "#version 300 es\n" : "#version 310 es\n");
        // GLSL wants #extension lines ahead of any text that is not a preprocessor line, so they
        // have to precede the precision statements below.
        qzrenderer_opengl_shadersource::AppendExtensions(text, ctx);
        Add(text, "#define gl_VertexIndex gl_VertexID\n"
                  "precision highp float;\n"
                  "precision highp int;\n"
                  "#define qz_in  in\n"
                  "#define qz_out out\n"
                  "#define qz_va  in\n");
        qzxglshader_AppendTextureAliases(text);
        Add(text, "#define CENTROID centroid\n");
        AddViewportLines(text);
        return;
    }
    const bool core = ctx.profile == profile::core;
    const bool legacy = !core && v < 31; // GLSL 1.20 or none: varying and attribute
    const char* versionLine = DesktopVersionLine(v, core);
    if (versionLine != nullptr)
    {
        Add(text, versionLine);
        qzrenderer_opengl_shadersource::AppendExtensions(text, ctx);
    }
    if (legacy)
    {
        Add(text, "#define qz_in  varying\n#define qz_out varying\n#define qz_va  attribute\n");
    }
    AddViewportLines(text);
    if (legacy)
    {
        Add(text, "#define CENTROID\n");
    }
    else
    {
        // Desktop GLSL accepts precision statements from 1.30 on, without effect; the legacy
        // branch compiles 1.20 or 1.10 and would fail on this one.
        Add(text, "precision highp float;\n"
                  "#define qz_in  in\n"
                  "#define qz_out out\n"
                  "#define qz_va  in\n"
                  "#define CENTROID centroid\n");
        qzxglshader_AppendTextureAliases(text);
    }
    // These have to follow the precision statement above: with highp already empty it would read
    // "precision float;" and not compile. From here on the qualifiers vanish from desktop source,
    // including the highp that AppendPreamble writes before each sampler type.
    Add(text, "#define gl_VertexIndex gl_VertexID\n#define lowp\n#define highp\n");
}

// With blocks, each common block becomes a std140 uniform block whose members carry no qualifier
// of their own; without, the same members are plain uniforms. The blocks have no instance name, so
// a shader reads a member by the same bare name either way.
void AddCommonUniforms(qzstring_u8& text, bool blocks)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        if (blocks)
        {
            Add(text, "layout (std140) uniform ");
            text.Append(block.name);
            Add(text, "\n{\n");
        }
        for (const qzxglshader_uniform& member : block.layout.uniforms)
        {
            AddDeclaration(text, blocks ? "" : "uniform ", member);
        }
        if (blocks)
        {
            Add(text, "};\n");
        }
    }
}

// Defines the words a section wraps its main function in and the way it writes its result, so one
// shader text serves contexts with and without clip distances or a declared colour output.
void AddStageBlock(qzstring_u8& text, int32_t stage, const qzrenderer_opengl_shadersource::context& ctx)
{
    if (stage == qzrenderer_opengl_shadersource::kStageVertex)
    {
        Add(text, "#define IS_VSH\n"
                  "#define VS_BEGIN void main() {\n"
                  "#define VS_END }\n");
        if (ctx.HasClipDistance())
        {
            // The distance is dot(position, plane.xyz) + plane.w, and the part where it is
            // negative is cut away: with the plane (0, 0, 1, -2) a z of 5 gives 3 and stays, a z
            // of 1 gives -1 and goes. VS_POSITION first takes v through qz_ModelviewMatrix, while
            // VS_POSITION_RAW expects v in that space already. VS_POSITION also declares clip_v,
            // so it can stand only once in a scope. The last line gives the built-in array its
            // size of one.
            Add(text, "#define VS_POSITION(v)  gl_Position = QZ_MODELVIEW_PROJECTION( v );vec4 clip_v = "
                      "qz_ModelviewMatrix * v;gl_ClipDistance[ 0 ] = dot( clip_v.xyz, qz_clipplane.xyz) + "
                      "qz_clipplane.w;\n"
                      "#define VS_POSITION_RAW(v)  gl_Position = qz_projection_matrix * v;gl_ClipDistance[ 0 ] = dot( "
                      "v.xyz, qz_clipplane.xyz) + qz_clipplane.w;\n"
                      "out float gl_ClipDistance[1];\n");
        }
        else
        {
            // The language has no clip distances and rejects the name, so the user clip plane is left out; a
            // shader that writes one itself tests QZ_NO_CLIP_DISTANCE.
            Add(text, "#define VS_POSITION(v)  gl_Position = QZ_MODELVIEW_PROJECTION( v );\n"
                      "#define VS_POSITION_RAW(v)  gl_Position = qz_projection_matrix * v;\n"
                      "#define QZ_NO_CLIP_DISTANCE\n");
        }
    }
    else if (stage == qzrenderer_opengl_shadersource::kStagePixel)
    {
        Add(text, "#define IS_PSH\n"
                  "#define PS_COLOR(v) qz_fragcolor = v;\n"
                  "#define PS_COLOR_ALPHA(v) qz_fragcolor.a = v;\n"
                  "#define PS_BEGIN void main() {\n"
                  "#define PS_END   }\n");
        // Before GLSL 1.30 a fragment shader writes the built-in colour; later ones declare their output. A 3.0
        // compatibility context compiles as GLSL 1.20 too, which has no "out" at global scope.
        const bool builtInColour = ctx.profile != profile::core &&
                                   (ctx.version < 30 || (ctx.profile == profile::compatibility && ctx.version < 31));
        Add(text, builtInColour ? "#define qz_fragcolor gl_FragColor\n" : "out vec4 qz_fragcolor;\n");
    }
    else if (stage == qzrenderer_opengl_shadersource::kStageCompute)
    {
        Add(text, "#define IS_CSH\n#define CS_BEGIN void main() {\n#define CS_END   }\n");
    }
}

// GLSL 1.20 and 1.10 name their texture lookups by sampler (texture2D, textureCube, shadow2D, and with the EXT
// extensions texelFetch2D, textureSize2D, texture2DArray); the shaders are written with the overloaded names of
// GLSL 1.30, so a legacy context gets those names as functions over the old ones, for the sampler kinds the
// section declares (a shader samples nothing else). An overload over a type or function the context lacks would
// fail the compile even uncalled, so each waits for its extension.
void AddLegacyTextureFunctions(qzstring_u8& text, int32_t stage, const qzxglshader_description& description,
                               const qzrenderer_opengl_shadersource::context& ctx)
{
    enum : int32_t // the sampler kinds of the texture-index table
    {
        kKind2D,
        kKind2DArray,
        kKindCube,
        kKind2DShadow,
        kKind2DArrayShadow,
        kKindBuffer,
        kKindUint2D,
        kKindCount
    };

    bool declared[kKindCount] = {};
    for (const qztexture_index_row& sampler : description.samplers)
    {
        // The range test keeps a kind outside this enum from indexing past the array; such a
        // sampler simply gets no wrapper functions.
        if (Belongs(sampler.stages, stage) && sampler.sampler_kind >= 0 && sampler.sampler_kind < kKindCount)
        {
            declared[sampler.sampler_kind] = true;
        }
    }
    const bool vertex = stage == qzrenderer_opengl_shadersource::kStageVertex;
    if (declared[kKind2D])
    {
        Add(text, "vec4 texture(sampler2D s, vec2 c) { return texture2D(s, c); }\n");
        // GLSL 1.20 itself has the Lod lookups in the vertex stage only, so a fragment section
        // gets no textureLod.
        if (vertex)
        {
            Add(text, "vec4 textureLod(sampler2D s, vec2 c, float l) { return texture2DLod(s, c, l); }\n");
        }
        if (ctx.gpu_shader4)
        {
            Add(text, "vec4 texelFetch(sampler2D s, ivec2 c, int l) { return texelFetch2D(s, c, l); }\n"
                      "ivec2 textureSize(sampler2D s, int l) { return textureSize2D(s, l); }\n");
        }
    }
    if (declared[kKindCube])
    {
        Add(text, "vec4 texture(samplerCube s, vec3 c) { return textureCube(s, c); }\n");
        if (vertex)
        {
            Add(text, "vec4 textureLod(samplerCube s, vec3 c, float l) { return textureCubeLod(s, c, l); }\n");
        }
    }
    if (declared[kKind2DShadow])
    {
        // shadow2D returns a vec4, whereas the newer texture call on a shadow sampler returns a
        // float; taking .r bridges the two.
        Add(text, "float texture(sampler2DShadow s, vec3 c) { return shadow2D(s, c).r; }\n");
    }
    if (declared[kKind2DArray] && ctx.texture_array)
    {
        // Outside the fragment stage an array lookup names its level of detail.
        Add(text, vertex ? "vec4 texture(sampler2DArray s, vec3 c) { return texture2DArrayLod(s, c, 0.0); }\n"
                         : "vec4 texture(sampler2DArray s, vec3 c) { return texture2DArray(s, c); }\n");
    }
    // The array extension has no level-of-detail form of this lookup, so the vertex stage gets no
    // counterpart as it does above.
    if (declared[kKind2DArrayShadow] && ctx.texture_array && !vertex)
    {
        Add(text, "float texture(sampler2DArrayShadow s, vec4 c) { return shadow2DArray(s, c).r; }\n");
    }
    if (declared[kKindBuffer] && ctx.gpu_shader4)
    {
        Add(text, "vec4 texelFetch(samplerBuffer s, int c) { return texelFetchBuffer(s, c); }\n");
    }
    if (declared[kKindUint2D] && ctx.gpu_shader4)
    {
        Add(text, "uvec4 texelFetch(usampler2D s, ivec2 c, int l) { return texelFetch2D(s, c, l); }\n");
    }
}

// Folds ASCII letters only, whatever the locale: 'b' (98) becomes 66. The unsigned cast keeps
// bytes above 127 positive, so UTF-8 text sorts after ASCII on platforms where char is signed too.
int FoldUpper(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

// Compares position by position and with case, so the same defines in another order count as
// different. SortDefines is what makes equal sets come out equal.
bool SameDefines(const qzlist<qzstring_u8>& a, const qzlist<qzstring_u8>& b)
{
    if (a.count != b.count)
    {
        return false;
    }
    for (uint64_t i = 0; i < a.count; ++i)
    {
        if (SourceView(a[i]) != SourceView(b[i]))
        {
            return false;
        }
    }
    return true;
}

// Shader folder + file name with its extension, if any, replaced by ".tsh".
qzstring_u8 SourcePath(const qzstring_u8& fileName)
{
    std::string_view name = SourceView(fileName);
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot counts as the start of an extension only after the last slash. "water.fx" becomes
    // "water.tsh", while "a.b/blur" keeps its folder name whole and becomes "a.b/blur.tsh".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    {
        name = name.substr(0, dot);
    }
    qzstring_u8 path = qzxglshader_folder::Get();
    Add(path, name);
    Add(path, ".tsh");
    return path;
}
} // namespace

// Gathers the figures that decide the generated text into one record. The renderer builds the same
// record to ask HasClipDistance, so its answer agrees with what the shaders were given.
qzrenderer_opengl_shadersource::context
qzrenderer_opengl_shadersource::context::FromCapabilities(int32_t version,
                                                          const qzrenderer_opengl_capabilities& capabilities)
{
    context ctx;
    ctx.version = version;
    ctx.profile = capabilities.profile_kind;
    ctx.uniform_buffer_object = capabilities.uniform_buffer_object;
    ctx.gpu_shader4 = capabilities.gpu_shader4;
    ctx.texture_array = capabilities.texture_array;
    ctx.texture_rgtc = capabilities.texture_rgtc;
    ctx.draw_parameters = capabilities.shader_draw_parameters;
    // GLSL 1.20 and 1.10 (and ES 1.00) declare inputs as "attribute", which takes no layout: their attributes are
    // bound by name before linking instead.
    const bool attributeKeyword = (ctx.profile == profile::compatibility && version < 31) ||
                                  (ctx.profile == profile::es_emulation && version < 30);
    ctx.explicit_locations = capabilities.explicit_uniform_location && !attributeKeyword;
    return ctx;
}

// Decides which VS_POSITION a vertex section gets, and also whether a render pass may enable
// GL_CLIP_DISTANCE0. Both have to follow the same answer, or an enabled plane would clip by values
// no shader wrote.
bool qzrenderer_opengl_shadersource::context::HasClipDistance() const
{
    if (profile == qzrenderer_opengl_capabilities::profile::es_emulation)
    {
        // The ES languages have gl_ClipDistance only through an extension, which the preamble does
        // not ask for.
        return false;
    }
    // A compatibility context below 3.1 compiles GLSL 1.20 or 1.10 (see DesktopVersionLine); every core one 1.40+.
    return profile == qzrenderer_opengl_capabilities::profile::core || version >= 31;
}

// Orders without regard to case first, then by length, then by exact bytes, so the result is 0
// only for identical strings and a sort has one possible outcome. "fog" comes before "FOG_EXP" as
// the shorter one, and "FOG" before "fog" by the last step. Folding goes to upper case, which puts
// '_' (95) after the letters: "FOGS" sorts before "FOG_A".
int qzrenderer_opengl_shadersource::CompareDefines(const qzstring_u8& a, const qzstring_u8& b)
{
    const uint64_t common = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    for (uint64_t i = 0; i < common; ++i)
    {
        const int difference = FoldUpper(a[i]) - FoldUpper(b[i]);
        if (difference != 0)
        {
            return difference;
        }
    }
    if (a.GetLength() != b.GetLength())
    {
        return a.GetLength() < b.GetLength() ? -1 : 1;
    }
    return SourceView(a).compare(SourceView(b));
}

// Brings a list into the one order in which SameDefines can recognise it. Get does not sort, so a
// caller that skips this may add a second entry for the same set.
void qzrenderer_opengl_shadersource::SortDefines(qzlist<qzstring_u8>& defines)
{
    defines.Sort([](const qzstring_u8& a, const qzstring_u8& b) { return CompareDefines(a, b); });
}

// Has to be called straight after the version line. The lines say enable and not require, so a
// compiler that lacks one of the extensions warns and goes on.
void qzrenderer_opengl_shadersource::AppendExtensions(qzstring_u8& text, const context& ctx)
{
    const int32_t v = ctx.version;
    if (ctx.draw_parameters)
    {
        Add(text, "#extension GL_ARB_shader_draw_parameters : enable\n");
    }
    if (ctx.profile == profile::es_emulation)
    {
        if (v > 30)
        {
            Add(text, "#extension GL_EXT_gpu_shader5 : enable\n");
        }
        if (ctx.explicit_locations && v <= 32)
        {
            Add(text, "#extension GL_ARB_explicit_attrib_location : enable\n");
        }
        Add(text, "#extension GL_EXT_texture_buffer : enable\n");
        return;
    }
    const bool core = ctx.profile == profile::core;
    // Core contexts compile as GLSL 1.40 or later, where uniform blocks belong to the language.
    if (ctx.uniform_buffer_object && !core)
    {
        Add(text, "#extension GL_ARB_uniform_buffer_object : enable\n");
    }
    if (v < 32 && !core)
    {
        if (ctx.gpu_shader4)
        {
            Add(text, "#extension GL_EXT_gpu_shader4 : enable\n");
        }
        if (ctx.texture_array)
        {
            Add(text, "#extension GL_EXT_texture_array : enable\n");
        }
    }
    if (ctx.explicit_locations)
    {
        if (!core)
        {
            Add(text, "#extension GL_ARB_separate_shader_objects : enable\n");
        }
        // Layout locations on attributes became part of the language with GLSL 3.30; a 3.2 context
        // compiles as 1.50 and needs the extension.
        if (v <= 32)
        {
            Add(text, "#extension GL_ARB_explicit_attrib_location : enable\n");
        }
    }
}

// Declares only the attributes found in the body. Bit n of the mask stands for qz_VertexAttrib_n
// and, with explicit locations, for location n: a mask of 0x9 declares qz_VertexAttrib_00 at
// location 0 and qz_VertexAttrib_03 at location 3. Without explicit locations the number survives
// only in the name, by which the attribute can be bound before linking.
void qzrenderer_opengl_shadersource::AppendAttributes(qzstring_u8& text, std::string_view body, bool explicitLocations)
{
    uint32_t legacy = 0;
    const uint32_t used = qzxglshader_FindVertexAttributes(body, legacy);
    for (int n = 0; n < 16; ++n)
    {
        if ((used & (1u << n)) == 0)
        {
            continue;
        }
        char line[64]; // room for any int, which is all the compiler knows of n
        if (explicitLocations)
        {
            std::snprintf(line, sizeof(line), "layout (location = %d) ", n);
            Add(text, line);
        }
        std::snprintf(line, sizeof(line), "qz_va vec4 qz_VertexAttrib_%02d;\n", n);
        Add(text, line);
    }
    qzxglshader_AppendAttributeAliases(text, legacy);
}

void qzrenderer_opengl_shadersource::AppendPreamble(qzstring_u8& text, int32_t stage, std::string_view body,
                                                    const qzxglshader_description& description,
                                                    const qzlist<qzstring_u8>& defines, const context& ctx)
{
    // This has to come first, since GLSL accepts #version only ahead of everything but comments
    // and white space.
    AddApiLines(text, ctx);
    for (const qzstring_u8& define : defines)
    {
        // The entry is copied as it stands, so it may carry a value: "SAMPLES 4" becomes "#define
        // SAMPLES 4", and a bare name becomes an empty macro.
        Add(text, "#define ");
        text.Append(define);
        Add(text, "\n");
    }
    // From 3.1 on texel fetches belong to the language, so the define no longer waits for the
    // extension.
    if (ctx.gpu_shader4 || ctx.version > 30)
    {
        Add(text, "#define OPENGL_USE_EXT_GPU_SHADER4\n");
    }
    if (ctx.texture_rgtc)
    {
        Add(text, "#define OPENGL_USE_EXT_TEXTURE_COMPRESSION_RGTC\n");
    }
    qzxglshader_AppendMatrixMacros(text);
    if (stage == kStageVertex)
    {
        for (const qztexture_index_row& sampler : description.samplers)
        {
            if (sampler.index == kBoneTransformIndex)
            {
                // Tells the vertex shader whether to fetch its bone transforms from a buffer or
                // from a 2D texture. The kind is taken from the shared table and not from the
                // description's row; without a table row the 2D form is chosen.
                const qztexture_index_row* row = qztexture_index_table::FindByIndex(kBoneTransformIndex);
                Add(text, row != nullptr && row->sampler_kind == kSamplerBuffer
                              ? "#define QZ_SHADERDEFINE_HUMAN_TEXBUF\n"
                              : "#define QZ_SHADERDEFINE_HUMAN_TEXTURE2D\n");
            }
        }
    }
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        if (Belongs(uniform.stage, stage))
        {
            AddDeclaration(text, "uniform ", uniform);
        }
    }
    AddCommonUniforms(text, ctx.uniform_buffer_object);
    bool anySampler = false;
    bool shadowSampler = false;
    for (const qztexture_index_row& sampler : description.samplers)
    {
        if (Belongs(sampler.stages, stage))
        {
            // On desktop contexts highp is an empty macro by now. ES needs it, because several of
            // its sampler types have no default precision.
            Add(text, "uniform highp ");
            Add(text, SamplerTypeName(sampler.sampler_kind));
            Add(text, " ");
            text.Append(sampler.sampler_name);
            Add(text, ";\n");
            anySampler = true;
            shadowSampler = shadowSampler || sampler.index == kShadowMapIndex || sampler.index == kShadowMapArrayIndex;
        }
    }
    if (anySampler)
    {
        Add(text, "\n");
    }
    if (shadowSampler)
    {
        Add(text, "#define USE_SHADOWMAPPING\n");
    }
    AddStageBlock(text, stage, ctx);
    if (stage == kStageVertex)
    {
        // The body is passed in for this step alone: the declarations depend on which attributes
        // it names.
        AppendAttributes(text, body, ctx.explicit_locations);
    }
    if (ctx.profile == profile::compatibility && ctx.version < 31 && stage != kStageCompute)
    {
        AddLegacyTextureFunctions(text, stage, description, ctx);
    }
    // VS_POSITION, defined earlier, uses this macro. That order works because the preprocessor
    // expands a macro's body where it is used and not where it is defined.
    Add(text, "#define QZ_MODELVIEW_PROJECTION(v)  qz_ProjectionModelviewMatrix * ( v )\n");
}

// The preamble goes into text before the includes are expanded into the same string, so its macros
// and declarations stand above the shader code that uses them.
qzstring_u8 qzrenderer_opengl_shadersource::CompleteSection(int32_t stage, std::string_view body,
                                                            const qzxglshader_description& description,
                                                            const qzlist<qzstring_u8>& defines, const context& ctx)
{
    qzstring_u8 text;
    AppendPreamble(text, stage, body, description, defines, ctx);
    qzstring_u8 raw;
    Add(raw, body);
    qzxglshader_ExpandIncludes(raw, text);
    return text;
}

// Returns the listed entry or makes one. Null means the file did not load, was empty or did not
// split into sections; nothing is listed then, so the next call tries the file again. The pointer
// belongs to the list and must not be deleted by the caller.
qzrenderer_opengl_shadersource* qzrenderer_opengl_shadersource::Get(const qzstring_u8& fileName,
                                                                    const qzxglshader_description& description,
                                                                    const qzlist<qzstring_u8>& defines,
                                                                    const context& ctx)
{
    const qzstring_u8 path = SourcePath(fileName);
    auto& sources = Sources();
    for (const std::unique_ptr<qzrenderer_opengl_shadersource>& source : sources)
    {
        // Path and defines are the whole key. The description and the context only shape the text
        // of a new entry; a found one is returned as it was first completed.
        if (SourceView(source->path) == SourceView(path) && SameDefines(source->defines, defines))
        {
            return source.get();
        }
    }
    qzstring_u8 loaded;
    if (!qzxglshader_LoadSource(path, false, loaded) || loaded.GetLength() == 0)
    {
        qzsysdebug::Debug(true, kShaderSourceModule, "(failed to load shader '%s')\n", path);
        return nullptr;
    }
    qzlist<qzxglshader_sourcesection> split;
    if (!qzxglshader_SplitSections(SourceView(loaded), split))
    {
        qzsysdebug::Debug(true, kShaderSourceModule, "loading shader '%s'= vertex shader not found\n", path);
        return nullptr;
    }
    auto source = std::make_unique<qzrenderer_opengl_shadersource>();
    source->path = path;
    source->defines = defines;
    // All sections are completed here, before the entry is listed, so a search never meets a
    // half-built one.
    for (const qzxglshader_sourcesection& part : split)
    {
        source->sections.PushBack(
            section{part.stage, CompleteSection(part.stage, part.body, description, defines, ctx)});
    }
    sources.PushBack(std::move(source));
    // The move has emptied source, so the pointer is read back from the list, where the new entry
    // is the last.
    return sources.Back().get();
}

// Failed loads do not count, since Get lists an entry only after all its sections are complete.
uint32_t qzrenderer_opengl_shadersource::GetCount()
{
    return uint32_t(Sources().count);
}
