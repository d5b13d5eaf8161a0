/*
 * Compares shader sources with the interfaces that their C++ classes describe. For each table row
 * the first test creates the shader and calls CheckSource, which cuts the source into its vertex
 * and pixel sections, lets CompleteSection put the generated declarations in front, compiles the
 * text and looks up each reflected name in the description. Failures are collected as texts, so
 * one run can show several. The common uniform table and the shader folder are global state: an
 * openglblocks object must be alive while sources are checked, and it resets both at the end.
 */
#include "renderer/qztexture_index_table.h"
#include "support/qztest_glslang.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qzxglshader_avatar.h"
#include "xgl/qzxglshader_billboard.h"
#include "xgl/qzxglshader_blade.h"
#include "xgl/qzxglshader_commonblock.h"
#include "xgl/qzxglshader_depth_onlynotex.h"
#include "xgl/qzxglshader_depth_onlytex.h"
#include "xgl/qzxglshader_folder.h"
#include "xgl/qzxglshader_font.h"
#include "xgl/qzxglshader_gui.h"
#include "xgl/qzxglshader_gui_blend.h"
#include "xgl/qzxglshader_guideline.h"
#include "xgl/qzxglshader_guideline_font.h"
#include "xgl/qzxglshader_lads_billboard.h"
#include "xgl/qzxglshader_lads_darken.h"
#include "xgl/qzxglshader_lads_glass.h"
#include "xgl/qzxglshader_lads_glass_exterior.h"
#include "xgl/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/qzxglshader_lads_glass_instrument.h"
#include "xgl/qzxglshader_lads_standard.h"
#include "xgl/qzxglshader_lads_standard_bending.h"
#include "xgl/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/qzxglshader_lads_standard_skin.h"
#include "xgl/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/qzxglshader_lads_standard_wheel.h"
#include "xgl/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/qzxglshader_paint.h"
#include "xgl/qzxglshader_paint_blit.h"
#include "xgl/qzxglshader_photosphere_am.h"
#include "xgl/qzxglshader_photosphere_rgb.h"
#include "xgl/qzxglshader_photosphere_vsm.h"
#include "xgl/qzxglshader_post_aa.h"
#include "xgl/qzxglshader_propeller.h"
#include "xgl/qzxglshader_rotor.h"
#include "xgl/qzxglshader_screen_texture.h"
#include "xgl/qzxglshader_simple_tex0.h"
#include "xgl/qzxglshader_simple_tex0_bb.h"
#include "xgl/qzxglshader_simple_vcolor.h"
#include "xgl/qzxglshader_simple_vcolor_tex0.h"
#include "xgl/qzxglshader_source.h"
#include "xgl/qzxglshader_wind_arrow.h"
#include "xgl/qzxglshader_wind_thermal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Every shipped OpenGL shader source against the interface its named class declares. Each section is completed with
// the OpenGL back end's preamble for a 4.5 core context (uniform blocks and explicit locations supported) and
// compiled by glslangValidator; from its reflection every active uniform, sampler and vertex input must be one the
// description declares, with the same type. Later shader classes add their rows to kConformance.
namespace
{
// The class name serves the messages only. The file and the defines are compared with what the
// created shader itself reports, so a row cannot drift away from its class unnoticed.
struct conformancerow
{
    const char* shader_class;
    std::function<std::unique_ptr<qzxglshader>()> make;
    const char* file;                 // in data/shader_opengl, without extension
    std::vector<std::string> defines; // the class's own, in order
};

// The std::function return type turns the unique_ptr to T into one to the base class, so that the
// table can hold makers of different classes.
template <typename T> std::function<std::unique_ptr<qzxglshader>()> Maker()
{
    return [] { return std::make_unique<T>(); };
}

// Classes that take a per-draw callback are built with an empty one: the interface does not depend on it.
template <typename T> std::function<std::unique_ptr<qzxglshader>()> CallbackMaker()
{
    return [] { return std::make_unique<T>(typename T::drawcallback()); };
}

// clang-format off
const conformancerow kConformance[] = {
    {"qzxglshader_screen_texture", Maker<qzxglshader_screen_texture>(), "screen_texture", {}},
    {"qzxglshader_simple_tex0", Maker<qzxglshader_simple_tex0>(), "simple_tex0", {}},
    {"qzxglshader_simple_vcolor", Maker<qzxglshader_simple_vcolor>(), "simple_vcolor", {}},
    {"qzxglshader_simple_vcolor_tex0", Maker<qzxglshader_simple_vcolor_tex0>(), "simple_vcolor_tex0", {}},
    {"qzxglshader_simple_tex0_bb", Maker<qzxglshader_simple_tex0_bb>(), "simple_tex0_bb", {}},
    {"qzxglshader_font", Maker<qzxglshader_font>(), "font", {}},
    {"qzxglshader_paint", Maker<qzxglshader_paint>(), "paint", {}},
    {"qzxglshader_paint_blit", Maker<qzxglshader_paint_blit>(), "paint_blit", {}},
    {"qzxglshader_avatar", Maker<qzxglshader_avatar>(), "avatar", {}},
    {"qzxglshader_billboard", Maker<qzxglshader_billboard>(), "billboard", {}},
    {"qzxglshader_gui", Maker<qzxglshader_gui>(), "gui", {}},
    {"qzxglshader_gui_blend", Maker<qzxglshader_gui_blend>(), "gui_blend", {}},
    {"qzxglshader_guideline", [] { return std::make_unique<qzxglshader_guideline>(nullptr); }, "guideline", {}},
    {"qzxglshader_guideline_font", Maker<qzxglshader_guideline_font>(), "guideline_font", {}},
    {"qzxglshader_lads_billboard", Maker<qzxglshader_lads_billboard>(), "lads_billboard", {}},
    {"qzxglshader_photosphere_am", Maker<qzxglshader_photosphere_am>(), "photosphere_am", {}},
    {"qzxglshader_photosphere_rgb", Maker<qzxglshader_photosphere_rgb>(), "photosphere_rgb", {}},
    {"qzxglshader_photosphere_vsm", Maker<qzxglshader_photosphere_vsm>(), "photosphere_vsm", {}},
    {"qzxglshader_post_aa", Maker<qzxglshader_post_aa>(), "post_aa", {}},
    {"qzxglshader_wind_arrow", Maker<qzxglshader_wind_arrow>(), "wind_arrow", {}},
    {"qzxglshader_wind_thermal", Maker<qzxglshader_wind_thermal>(), "wind_thermal", {}},
    {"qzxglshader_blade", CallbackMaker<qzxglshader_blade>(), "blade", {}},
    {"qzxglshader_depth_onlynotex", Maker<qzxglshader_depth_onlynotex>(), "depth_onlynotex", {}},
    {"qzxglshader_depth_onlytex", Maker<qzxglshader_depth_onlytex>(), "depth_onlytex", {}},
    {"qzxglshader_lads_darken", CallbackMaker<qzxglshader_lads_darken>(), "lads_darken", {}},
    {"qzxglshader_lads_glass", CallbackMaker<qzxglshader_lads_glass>(), "lads_glass", {}},
    {"qzxglshader_lads_glass_exterior", CallbackMaker<qzxglshader_lads_glass_exterior>(), "lads_glass_exterior", {}},
    {"qzxglshader_lads_glass_exterior_bending", CallbackMaker<qzxglshader_lads_glass_exterior_bending>(),
        "lads_glass_exterior", {"QZ_SHADERDEFINE_BEND"}},
    {"qzxglshader_lads_glass_instrument", CallbackMaker<qzxglshader_lads_glass_instrument>(),
        "lads_glass_instrument", {}},
    {"qzxglshader_lads_standard", CallbackMaker<qzxglshader_lads_standard>(), "lads_standard", {}},
    {"qzxglshader_lads_standard_bending", CallbackMaker<qzxglshader_lads_standard_bending>(),
        "lads_standard", {"QZ_SHADERDEFINE_BEND"}},
    {"qzxglshader_lads_standard_bending_depth", CallbackMaker<qzxglshader_lads_standard_bending_depth>(),
        "lads_standard_bending_depth", {}},
    {"qzxglshader_lads_standard_skin", CallbackMaker<qzxglshader_lads_standard_skin>(),
        "lads_standard", {"QZ_SHADERDEFINE_SKIN"}},
    {"qzxglshader_lads_standard_skin_depth", CallbackMaker<qzxglshader_lads_standard_skin_depth>(),
        "lads_standard_skin_depth", {}},
    {"qzxglshader_lads_standard_wheel", CallbackMaker<qzxglshader_lads_standard_wheel>(),
        "lads_standard", {"QZ_SHADERDEFINE_WHEEL"}},
    {"qzxglshader_lads_standard_wheel_depth", CallbackMaker<qzxglshader_lads_standard_wheel_depth>(),
        "lads_standard_wheel_depth", {}},
    {"qzxglshader_propeller", CallbackMaker<qzxglshader_propeller>(), "propeller", {}},
    {"qzxglshader_rotor", CallbackMaker<qzxglshader_rotor>(), "rotor", {}},
};
// clang-format on

constexpr int kVertex = 1;
// The two stage values combine as bits: a description entry with stage 3 belongs to both, which is
// why the loops below accept either the current stage or 3.
constexpr int kPixel = 2;

std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

std::string Name(const qzstring_view& view)
{
    // The length is passed along, so the text need not end in a zero byte.
    return std::string(view.GetText(), view.GetLength());
}

// GL type enums as the reflection prints them.
unsigned GlUniformType(int32_t type)
{
    // The place in the table is the description's type number, so the order must follow that
    // numbering. Type 2 gives 0x1406, for example, which VectorComponents counts as one component.
    // A number outside 0 to 9 gives 0, which equals no entry and so shows up as a type mismatch.
    static const unsigned kTypes[] = {0x1404, 0x1405, 0x1406, 0x8b50, 0x8b51, 0x8b52, 0x8b5b, 0x8b5c, 0x8b53, 0x8dc6};
    return type >= 0 && type < 10 ? kTypes[type] : 0u;
}

unsigned GlSamplerType(int32_t kind)
{
    // Indexed by the sampler kind of the description, 0 to 6. IsSamplerType searches the same
    // table, so a new kind needs its entry here and a higher limit in both functions.
    static const unsigned kTypes[] = {0x8b5e, 0x8dc1, 0x8b60, 0x8b62, 0x8dc4, 0x8dc2, 0x8dd2};
    return kind >= 0 && kind < 7 ? kTypes[kind] : 0u;
}

// Tells CheckSource whether a reflected uniform belongs with the described samplers or with the
// plain uniforms.
bool IsSamplerType(unsigned type)
{
    for (int32_t kind = 0; kind < 7; ++kind)
    {
        if (GlSamplerType(kind) == type)
        {
            return true;
        }
    }
    return false;
}

// Covers float scalars and vectors. Any other type counts as 0 components and therefore fails the
// vertex input check against a location described with one or more.
int VectorComponents(unsigned type)
{
    switch (type)
    {
    case 0x1406:
        return 1;
    case 0x8b50:
        return 2;
    case 0x8b51:
        return 3;
    case 0x8b52:
        return 4;
    default:
        return 0;
    }
}

std::string SamplerTypeName(int32_t kind)
{
    const char* name = qztexture_index_table::GetSamplerKindName(kind);
    // A kind without a name becomes a word that is no GLSL type, so the section fails to compile
    // and the gap is seen.
    return name != nullptr && name[0] != 0 ? name : "sampler_error";
}

std::string Declaration(const std::string& type, const std::string& name, uint32_t count)
{
    // A count of 0 or 1 declares a plain variable; type "vec4", name "a" and count 4 give "vec4
    // a[4];".
    return type + " " + name + (count > 1 ? "[" + std::to_string(count) + "]" : "") + ";\n";
}

// The generated preamble of one section for a desktop 4.5 core context with uniform blocks, explicit locations and
// RGTC, followed by the section's expanded body.
// TODO: the OpenGL back end's own generator replaces this stand-in once it exists; the sources and the checks stay.
std::string CompleteSection(const qzxglshader_description& description, int stage, std::vector<std::string> defines,
                            const std::string& body)
{
    // GLSL wants the version directive before any other code, so this text has to stay at the
    // front.
    std::string text = "#version 450 core\n#define VS_VIEWPORT_RELATIVE\n#define VS_MULTIVIEWPORT\n"
                       "precision highp float;\n#define qz_in  in\n#define qz_out out\n#define qz_va  in\n"
                       "#define CENTROID centroid\n";
    // These map the older, type-specific texture function names to the overloaded ones of the core
    // profile.
    text += "#define texture1D texture\n#define texture2D texture\n#define texture3D texture\n"
            "#define texture2DArray texture\n#define textureCube texture\n#define textureCubeLod textureLod\n"
            "#define texture2DOffset textureOffset\n#define texture2DArrayGrad textureGrad\n"
            "#define texelFetch1D texelFetch\n#define texelFetch2D texelFetch\n";
    text += "#define gl_VertexIndex gl_VertexID\n#define lowp\n#define highp\n";
    // The list was taken by value, so sorting it does not disturb the caller's, which is used
    // again for the other stage.
    std::sort(defines.begin(), defines.end());
    for (const std::string& define : defines)
    {
        text += "#define " + define + "\n";
    }
    text += "#define OPENGL_USE_EXT_GPU_SHADER4\n#define OPENGL_USE_EXT_TEXTURE_COMPRESSION_RGTC\n";
    // The transpose macro spans three lines, so its first two lines must end in a backslash
    // directly before the line break.
    text += "#define qz_ModelviewMatrix3  mat3( qz_ModelviewMatrix )\n"
            "#define qz_ModelviewMatrixZ  vec3( qz_ModelviewMatrix[2].x, qz_ModelviewMatrix[2].y, "
            "qz_ModelviewMatrix[2].z )\n"
            "#define qz_ModelviewMatrixTranspose3 mat3(qz_ModelviewMatrix[0].x, qz_ModelviewMatrix[1].x, "
            "qz_ModelviewMatrix[2].x, \\\n" +
            std::string(42, ' ') + "qz_ModelviewMatrix[0].y, qz_ModelviewMatrix[1].y, qz_ModelviewMatrix[2].y, \\\n" +
            std::string(42, ' ') + "qz_ModelviewMatrix[0].z, qz_ModelviewMatrix[1].z, qz_ModelviewMatrix[2].z)\n" +
            "#define mul(a,b)  ( a * b )\n";
    if (stage == kVertex)
    {
        for (const qztexture_index_row& sampler : description.samplers)
        {
            // A sampler at index 27 selects one of two defines for the vertex stage: kind 5 gives
            // the TEXBUF one, any other kind the TEXTURE2D one. Without such a sampler neither is
            // set.
            if (sampler.index == 27)
            {
                text += sampler.sampler_kind == 5 ? "#define QZ_SHADERDEFINE_HUMAN_TEXBUF\n"
                                                  : "#define QZ_SHADERDEFINE_HUMAN_TEXTURE2D\n";
            }
        }
    }
    for (const qzxglshader_uniform& uniform : description.uniforms)
    {
        if (uniform.stage == stage || uniform.stage == 3)
        {
            text += "uniform " +
                    Declaration(Name(qzxglshader_GetUniformTypeName(uniform.type)), Name(uniform.name), uniform.count);
        }
    }
    // The common blocks are declared in both stages whether the body uses them or not. Their
    // members come from the global table, which must have been set up with the std140 layout to
    // agree with the qualifier written here.
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        text += "layout (std140) uniform " + Text(block.name) + "\n{\n";
        for (const qzxglshader_uniform& member : block.layout.uniforms)
        {
            text += Declaration(Name(qzxglshader_GetUniformTypeName(member.type)), Name(member.name), member.count);
        }
        text += "};\n";
    }
    bool samplers = false;
    bool shadows = false;
    for (const qztexture_index_row& sampler : description.samplers)
    {
        if (sampler.stages == stage || sampler.stages == 3)
        {
            text += "uniform highp " + SamplerTypeName(sampler.sampler_kind) + " " + Text(sampler.sampler_name) + ";\n";
            samplers = true;
            // Looks only at samplers of this stage, so a shader whose samplers 42 and 43 belong to
            // the pixel stage gets the define there and not in its vertex section.
            shadows = shadows || sampler.index == 42 || sampler.index == 43;
        }
    }
    text += samplers ? "\n" : "";
    text += shadows ? "#define USE_SHADOWMAPPING\n" : "";
    if (stage == kVertex)
    {
        // VS_POSITION declares the local clip_v, so a body can use it only once in a scope. The
        // last line redeclares gl_ClipDistance with the single element that both position macros
        // write.
        text += "#define IS_VSH\n#define VS_BEGIN void main() {\n#define VS_END }\n"
                "#define VS_POSITION(v)  gl_Position = QZ_MODELVIEW_PROJECTION( v );vec4 clip_v = qz_ModelviewMatrix "
                "* v;gl_ClipDistance[ 0 ] = dot( clip_v.xyz, qz_clipplane.xyz) + qz_clipplane.w;\n"
                "#define VS_POSITION_RAW(v)  gl_Position = qz_projection_matrix * v;gl_ClipDistance[ 0 ] = dot( "
                "v.xyz, qz_clipplane.xyz) + qz_clipplane.w;\n"
                "out float gl_ClipDistance[1];\n";
        // This table and the next run in parallel, and the index is also the attribute location.
        // Entry 1 makes qz_Normal stand for qz_VertexAttrib_01.xyz, so the body sees three
        // components of a vec4.
        static const char* const kLegacy[] = {"qz_Vertex",    "qz_Normal",    "qz_Color",     "qz_Weights",
                                              "qz_TexCoord0", "qz_TexCoord1", "qz_TexCoord2", "qz_TexCoord3"};
        static const char* const kAliases[] = {"qz_VertexAttrib_00", "qz_VertexAttrib_01.xyz", "qz_VertexAttrib_02",
                                               "qz_VertexAttrib_03", "qz_VertexAttrib_04",     "qz_VertexAttrib_05",
                                               "qz_VertexAttrib_06", "qz_VertexAttrib_07"};
        // A generic name that first occurs ahead of main() does not count as used. When the body
        // has no such text, as when it opens its main function with VS_BEGIN, a mention at any
        // place counts.
        const size_t mainAt = body.find("main()");
        for (int n = 0; n < 16; ++n)
        {
            char generic[24];
            // Two digits with a leading zero, as in qz_VertexAttrib_03. The longest result is 18
            // characters, so it fits with its end mark.
            std::snprintf(generic, sizeof(generic), "qz_VertexAttrib_%02d", n);
            const size_t genericAt = body.find(generic);
            const bool marked = n < 8 && body.find(kLegacy[n]) != std::string::npos;
            const bool used = genericAt != std::string::npos && (mainAt == std::string::npos || genericAt > mainAt);
            // Only attributes that the body refers to are declared. The older names exist for the
            // first eight locations alone; 8 to 15 can be reached by the generic name only.
            if (marked || used)
            {
                text += "layout (location = " + std::to_string(n) + ") qz_va vec4 " + generic + ";\n";
            }
        }
        for (int n = 0; n < 8; ++n)
        {
            if (body.find(kLegacy[n]) != std::string::npos)
            {
                std::string alias = "#define " + std::string(kLegacy[n]);
                // Pads the name so that the replacements line up, with at least one blank between
                // the two, which the define needs. "#define qz_Normal" grows from 17 to 22
                // characters.
                alias.resize(std::max<size_t>(alias.size() + 1, 22), ' ');
                text += alias + kAliases[n] + "\n";
            }
        }
    }
    else
    {
        // The pixel macros write to the output variable declared at the end of this text, in place
        // of the built-in colour that the core profile no longer has.
        text += "#define IS_PSH\n#define PS_COLOR(v) qz_fragcolor = v;\n#define PS_COLOR_ALPHA(v) qz_fragcolor.a = v;\n"
                "#define PS_BEGIN void main() {\n#define PS_END   }\nout vec4 qz_fragcolor;\n";
    }
    // The position macros above already use this name. That works because a macro is expanded
    // where it is used, not where it is defined.
    text += "#define QZ_MODELVIEW_PROJECTION(v)  qz_ProjectionModelviewMatrix * ( v )\n";
    qzstring_u8 completed = qzstring_u8::ConstructFromChars(text.size(), text.data());
    // The preamble is already in the string, and the body is added behind it with its includes
    // resolved.
    qzxglshader_ExpandIncludes(qzstring_u8::ConstructFromChars(body.size(), body.data()), completed);
    return Text(completed);
}

// The text from the begin marker up to the end marker, or empty when they are missing or out of order.
std::string Section(const std::string& source, const std::string& begin, const std::string& end)
{
    const size_t from = source.find(begin);
    const size_t to = source.find(end);
    // The result keeps the begin marker and stops before the end marker: positions 10 and 50 give
    // the 40 characters from 10 on. The markers are comments in the source, so the kept one does
    // not affect compiling.
    return from != std::string::npos && to != std::string::npos && from < to ? source.substr(from, to - from) : "";
}

// Compiles both sections of the source for the shader and lists every way they break its description, each
// failure naming the class and the file.
std::vector<std::string> CheckSource(const std::string& shaderClass, qzxglshader& shader, const std::string& path)
{
    std::vector<std::string> failures;
    const std::string where = shaderClass + " (" + path + "): ";
    const size_t slash = path.rfind('/');
    // Takes the path up to and including its last slash, so "a/b.tsh" gives the folder "a/". The
    // setting stays after the return; openglblocks puts the usual folder back.
    qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(slash + 1, path.data()));
    qzstring_u8 loaded;
    if (!qzxglshader_LoadSource(qzstring_u8::ConstructFromChars(path.size(), path.data()), false, loaded))
    {
        // Without a source there is nothing to compare, so this is the only failure returned.
        return {where + "the source does not load"};
    }
    const std::string source = Text(loaded);
    qzxglshader_description description;
    // Filled once and used for both stages: CompleteSection writes the declarations from it, and
    // the checks below look names up in it. A name the body declares by itself is therefore
    // missing here and gets reported.
    shader.DescribeInterface(description);
    std::vector<std::string> defines;
    for (const qzstring_view& define : shader.GetDefines())
    {
        defines.push_back(Name(define));
    }
    const std::string vertexBody = Section(source, "// vertex shader - begin", "// vertex shader - end");
    if (vertexBody.empty())
    {
        // A shader cannot do without its vertex section, whereas a missing pixel section is
        // replaced by an empty main function below.
        return {where + "no vertex section"};
    }
    std::string pixelBody = Section(source, "// pixel shader - begin", "// pixel shader - end");
    if (pixelBody.empty())
    {
        pixelBody = "void main() {}\n";
    }
    const qztest_tempfolder folder("qzxglshader_conformance_test");
    for (const auto& [stage, body] : {std::pair<int, std::string>{kVertex, vertexBody}, {kPixel, pixelBody}})
    {
        const std::string stageName = stage == kVertex ? "vert" : "frag";
        const std::string text = CompleteSection(description, stage, defines, body);
        const qztest_glslang::reflection reflected =
            qztest_glslang::Compile(folder.GetPath().string(), "section", stageName, text);
        if (!reflected.compiled)
        {
            failures.push_back(where + stageName + " does not compile:\n" + reflected.log);
            // A failed compile leaves no reflection to check, but the other stage is still tried,
            // so errors of both appear in one run.
            continue;
        }
        for (const qztest_glslang::entry& block : reflected.Section("Uniform block reflection"))
        {
            // These two names are the only uniform blocks accepted; a source that declares a block
            // of its own ends up here.
            if (block.name != "qz" && block.name != "cu")
            {
                failures.push_back(where + stageName + " block '" + block.name + "' is not a common block");
            }
        }
        for (const qztest_glslang::entry& uniform : reflected.Section("Uniform reflection"))
        {
            if (uniform.Int("index") >= 0 || uniform.Int("stages") == 0)
            {
                continue; // a member of a common block, or not read
            }
            // Samplers are reflected among the uniforms but described in a list of their own, so
            // they are sorted out first and never reach the lookup for plain uniforms.
            if (IsSamplerType(uniform.Type()))
            {
                const auto sampler = std::find_if(description.samplers.begin(), description.samplers.end(),
                                                  [&](const qztexture_index_row& row)
                                                  { return Text(row.sampler_name) == uniform.name; });
                if (sampler == description.samplers.end())
                {
                    failures.push_back(where + stageName + " samples '" + uniform.name + "', which is not described");
                }
                else if (GlSamplerType(sampler->sampler_kind) != uniform.Type())
                {
                    failures.push_back(where + stageName + " sampler '" + uniform.name + "' is of another kind");
                }
                continue;
            }
            const auto declared =
                std::find_if(description.uniforms.begin(), description.uniforms.end(),
                             [&](const qzxglshader_uniform& entry) { return Name(entry.name) == uniform.name; });
            // The name has to be described, and then both the type and the number of array
            // elements have to agree; a plain uniform has size 1.
            if (declared == description.uniforms.end())
            {
                failures.push_back(where + stageName + " reads uniform '" + uniform.name + "', which is not described");
            }
            else if (GlUniformType(declared->type) != uniform.Type() || int(declared->count) != uniform.Int("size"))
            {
                failures.push_back(where + stageName + " uniform '" + uniform.name + "' has another type or size");
            }
        }
        for (const qztest_glslang::entry& input : reflected.Section("Pipeline input reflection"))
        {
            // The inputs of the pixel stage come from the vertex stage and are not vertex
            // attributes, so they have no described location.
            if (stage != kVertex)
            {
                continue;
            }
            // The prefix is 16 characters long, so the number starts right behind it:
            // qz_VertexAttrib_07 gives 7. A name without the prefix gives -1, so that an input of
            // the source's own is not taken for a described location.
            const int location = input.name.rfind("qz_VertexAttrib_", 0) == 0 ? std::atoi(input.name.c_str() + 16) : -1;
            const auto described =
                std::find_if(description.vertex_inputs.begin(), description.vertex_inputs.end(),
                             [&](const qzxglshader_vertexinput& entry) { return entry.location == location; });
            // The generic attributes are declared vec4 and filled up by GL, so they hold at least what is described.
            if (described == description.vertex_inputs.end() || VectorComponents(input.Type()) < described->components)
            {
                // The test above looks at the component count only after the location was found,
                // since the end iterator must not be read.
                failures.push_back(where + "vertex input '" + input.name + "' is not a described location");
            }
        }
    }
    return failures;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += line + "\n";
    }
    return text;
}

// Built in the OpenGL back end's mode for each test, released after it, with the shader folder restored.
class openglblocks
{
public:
    openglblocks()
    {
        // The table may still hold the layout of an earlier user, so it is released before it is
        // set up for std140.
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    }

    ~openglblocks()
    {
        qzxglshader_ReleaseCommonUniformTable();
        // CheckSource leaves the folder of the last source behind; this returns to the normal one
        // for the tests that follow.
        qzxglshader_folder::Set("shader/");
    }

    // A copy would release the common table a second time when it is destroyed.
    openglblocks(const openglblocks&) = delete;
    openglblocks& operator=(const openglblocks&) = delete;
};
} // namespace

TEST(qzxglshader_conformance, EveryShippedSourceMatchesItsClass)
{
    if (!qztest_glslang::IsInstalled())
    {
        // The compiler is an external program, so the test is skipped rather than failed on a
        // machine without it.
        GTEST_SKIP() << "glslangValidator not installed (Debian glslang-tools)";
    }
    // Must come before the loop, because every section is completed from the common blocks that
    // this sets up.
    const openglblocks blocks;
    for (const conformancerow& row : kConformance)
    {
        SCOPED_TRACE(row.shader_class);
        const std::unique_ptr<qzxglshader> shader = row.make();
        // Ties the row to its class: the file is loaded by the name in the row, while the class
        // reports its own name, and the two must match.
        EXPECT_EQ(Text(shader->GetFileName()), row.file);
        std::vector<std::string> defines;
        for (const qzstring_view& define : shader->GetDefines())
        {
            defines.push_back(Name(define));
        }
        // Compared in order. CheckSource compiles with the defines of the class, so this is what
        // checks the ones in the row.
        EXPECT_EQ(defines, row.defines);
        const std::string path = std::string(QZ_SOURCE_DIR) + "/data/shader_opengl/" + row.file + ".tsh";
        const std::vector<std::string> failures = CheckSource(row.shader_class, *shader, path);
        // Does not end the test, so every row is checked in one run and each one prints its
        // complete list.
        EXPECT_TRUE(failures.empty()) << Joined(failures);
    }
}

TEST(qzxglshader_conformance, OwnUniformsAndSamplersFailNamingClassAndFile)
{
    if (!qztest_glslang::IsInstalled())
    {
        GTEST_SKIP() << "glslangValidator not installed (Debian glslang-tools)";
    }
    const openglblocks blocks;
    // Each file is paired with the part of the message it has to cause, so the test proves that
    // CheckSource can fail and for the right reason.
    const std::pair<const char*, const char*> cases[] = {
        {"broken_uniform", "reads uniform 'own_brightness', which is not described"},
        {"broken_sampler", "samples 'own_detail', which is not described"},
    };
    for (const auto& [file, failure] : cases)
    {
        SCOPED_TRACE(file);
        qzxglshader_simple_tex0 shader;
        const std::string path = std::string(QZ_SOURCE_DIR) + "/tests/data/shader_broken/" + file + ".tsh";
        const std::vector<std::string> failures = CheckSource("qzxglshader_simple_tex0", shader, path);
        // Exactly one failure means that the rest of the source agrees with the class. The check
        // must be fatal because the first entry is read next.
        ASSERT_EQ(failures.size(), 1u) << Joined(failures);
        EXPECT_NE(failures[0].find("qzxglshader_simple_tex0 (" + path + "): "), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(failure), std::string::npos) << failures[0];
    }
}
