/*
 * Pins down the exact GLSL text built for a shader stage, and how shader files are split, loaded
 * and kept. One group of tests passes hand-made contexts and bodies straight to CompleteSection,
 * AppendExtensions, AppendAttributes and SortDefines and compares the text. The other writes files
 * into a test folder, loads them by name through Get and looks at the sections, the log and the
 * entry count. Two pieces of state outlive a single call: the common uniform table, which a guard
 * object sets up before any text is completed, and the stored sources, so counts are compared with
 * a reading taken just before.
 */
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"
#include "support/qztest_glslang.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shaderfolder.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using context = qzrenderer_opengl_shadersource::context;
using glprofile = qzrenderer_opengl_capabilities::profile;

constexpr int32_t kVertex = qzrenderer_opengl_shadersource::kStageVertex;
constexpr int32_t kPixel = qzrenderer_opengl_shadersource::kStagePixel;
constexpr int32_t kCompute = qzrenderer_opengl_shadersource::kStageCompute;

// Copies by length and not up to the first zero, so a zero byte inside a shader text survives the
// conversion. The damaged-file test depends on this to notice one.
std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Keeps the order given and does not sort. A test that needs the sorted form calls SortDefines on
// the result itself.
qzlist<qzstring_u8> Defines(std::initializer_list<const char*> texts)
{
    qzlist<qzstring_u8> defines;
    for (const char* text : texts)
    {
        defines.PushBack(qzstring_u8::ConstructFromCString(text));
    }
    return defines;
}

std::vector<std::string> Texts(const qzlist<qzstring_u8>& list)
{
    std::vector<std::string> texts;
    for (const qzstring_u8& text : list)
    {
        texts.push_back(Text(text));
    }
    return texts;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode stops line ends from being translated, so a golden file is compared byte for
    // byte. A file that can't be opened gives an empty string, which then shows up as a text
    // mismatch and not as a read error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    return whole.str();
}

// The flag sets five features at once and leaves draw_parameters at its default. Tests that want
// draw parameters, or a mix of features, change the returned copy.
context Context(int32_t version, glprofile kind, bool all)
{
    context ctx;
    ctx.version = version;
    ctx.profile = kind;
    ctx.uniform_buffer_object = all;
    ctx.gpu_shader4 = all;
    ctx.texture_array = all;
    ctx.texture_rgtc = all;
    ctx.explicit_locations = all;
    return ctx;
}

// Vertex uniform, both-stage array, pixel uniform; samplers of both stages, the bone buffer (vertex) and the
// shadow map (pixel).
void Describe(qzxglshader_description& description)
{
    // The order of these calls matters: the pixel test expects offsets before gain and texture 0
    // before texture 42, in one unbroken piece of text. The vertex-only entries are there so that
    // the same test can prove they are left out.
    description.AddUniform("tint", qzxglshader_description::kTypeVec4, qzxglshader_description::kStageVertex);
    description.AddUniform("offsets", qzxglshader_description::kTypeVec2, 4, qzxglshader_description::kStageBoth);
    description.AddUniform("gain", qzxglshader_description::kTypeFloat, qzxglshader_description::kStageFragment);
    description.AddTexture(0, qzxglshader_description::kStageBoth);
    description.AddTexture(27, qzxglshader_description::kStageVertex);
    description.AddTexture(42, qzxglshader_description::kStageFragment);
}

// Names one legacy attribute (qz_TexCoord1), one generic attribute (qz_VertexAttrib_09) and the
// position through qz_Vertex, so a single body makes the preamble handle both naming styles.
const char kVertexBody[] =
    "// vertex shader - begin\nqz_out vec4 v;\nVS_BEGIN\n    v = qz_TexCoord1 + qz_VertexAttrib_09;\n"
    "    VS_POSITION(qz_Vertex)\nVS_END\n";

// Without the common blocks, so the texts stay short; with them where a test asks.
class commonblocks
{
public:
    // Releases the table first, so the test starts from a known state whatever ran before it. The
    // object must be created before CompleteSection is called and stay alive until the last text
    // is made.
    explicit commonblocks(bool built)
    {
        qzxglshader_ReleaseCommonUniformTable();
        if (built)
        {
            qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
        }
    }

    ~commonblocks() { qzxglshader_ReleaseCommonUniformTable(); }

    // The table is global. A copy would release it on destruction while the first object's test
    // still counted on it.
    commonblocks(const commonblocks&) = delete;
    commonblocks& operator=(const commonblocks&) = delete;
};

class shaderfolder : public qztest_shaderfolder
{
public:
    shaderfolder()
        : qztest_shaderfolder("qzrenderer_opengl_shadersource_test")
    {
    }
};

// Loads with an empty description and a fixed core 45 context, so file name and defines are the
// only things that vary between calls. The result is null when loading fails. Callers compare the
// pointer for identity and don't delete it.
qzrenderer_opengl_shadersource* Get(const char* file, const qzlist<qzstring_u8>& defines = {})
{
    const qzxglshader_description description;
    return qzrenderer_opengl_shadersource::Get(qzstring_u8::ConstructFromCString(file), description, defines,
                                               Context(45, glprofile::core, true));
}

// Keeps the order of the sections, so comparing the result also checks that the vertex section
// comes before the pixel section.
std::vector<int32_t> Stages(const qzrenderer_opengl_shadersource& source)
{
    std::vector<int32_t> stages;
    for (const qzrenderer_opengl_shadersource::section& section : source.sections)
    {
        stages.push_back(section.stage);
    }
    return stages;
}

// Returns what follows the preamble, taking the QZ_MODELVIEW_PROJECTION define as its last line.
// This lets file tests compare a short body without caring about the declarations before it. A
// stage with no section gives "(none)", which is different from a section with an empty body.
std::string Body(const qzrenderer_opengl_shadersource& source, int32_t stage)
{
    for (const qzrenderer_opengl_shadersource::section& section : source.sections)
    {
        if (section.stage == stage)
        {
            const std::string text = Text(section.text);
            const size_t preambleEnd = text.find("#define QZ_MODELVIEW_PROJECTION(v)");
            // If the define is absent, both searches give npos, and npos + 1 wraps to 0, so the
            // whole text is returned and appears in the failed comparison.
            return text.substr(text.find('\n', preambleEnd) + 1);
        }
    }
    return "(none)";
}
} // namespace

// Compares whole vertex texts with files on disk, so any change to the preamble, even in spacing
// or order, has to be matched in the golden files. Each case name is also the name of its file:
// "es30" is read from es30.vsh.
TEST(qzrenderer_opengl_shadersource, VertexSectionsMatchGoldenTexts)
{
    const commonblocks blocks(false);
    // The feature flags are set one by one here because the mixed cases can't be had from the
    // single switch: es30 has only draw parameters and explicit locations, while compat30 has
    // everything the switch sets except uniform buffers and RGTC.
    context es30 = Context(30, glprofile::es_emulation, false);
    es30.draw_parameters = true;
    es30.explicit_locations = true;
    context compat30 = Context(30, glprofile::compatibility, true);
    compat30.uniform_buffer_object = false;
    compat30.texture_rgtc = false;
    context compat31 = Context(31, glprofile::compatibility, true);
    compat31.explicit_locations = false;
    const std::pair<const char*, context> cases[] = {
        {"core45", Context(45, glprofile::core, true)},
        {"compat31", compat31},
        {"compat30", compat30},
        {"compat20", Context(20, glprofile::compatibility, false)},
        {"es30", es30},
    };
    qzxglshader_description description;
    Describe(description);
    for (const auto& [golden, ctx] : cases)
    {
        SCOPED_TRACE(golden);
        const qzstring_u8 text = qzrenderer_opengl_shadersource::CompleteSection(kVertex, kVertexBody, description,
                                                                                 Defines({"QZ_TEST"}), ctx);
        EXPECT_EQ(Text(text), ReadFile(std::string(QZ_SOURCE_DIR) + "/tests/data/opengl_preamble/" + golden + ".vsh"));
    }
}

// The version is mapped down to a supported GLSL step, not just multiplied by ten: 44 and 43 both
// give 430, 42 and 41 both give 410, and 39 gives 330. Core contexts below 31 are raised to 330.
// 140 and 120 carry no profile word, and version 20 gets no version line in compatibility or ES.
TEST(qzrenderer_opengl_shadersource, VersionLineFollowsVersionAndProfile)
{
    const commonblocks blocks(false);

    // clang-format off
    const struct
    {
        int32_t version;
        glprofile kind;
        const char* first; // the first line, or the first of the macros when no version line is written
    } cases[] = {
        {46, glprofile::core, "#version 450 core"}, {45, glprofile::compatibility, "#version 450 compatibility"},
        {44, glprofile::core, "#version 430 core"}, {43, glprofile::compatibility, "#version 430 compatibility"},
        {42, glprofile::core, "#version 410 core"}, {41, glprofile::compatibility, "#version 410 compatibility"},
        {40, glprofile::core, "#version 400 core"}, {40, glprofile::compatibility, "#version 400 compatibility"},
        {39, glprofile::core, "#version 330 core"}, {33, glprofile::compatibility, "#version 330 compatibility"},
        {32, glprofile::core, "#version 150 core"}, {32, glprofile::compatibility, "#version 150 compatibility"},
        {31, glprofile::core, "#version 140"},      {31, glprofile::compatibility, "#version 140"},
        {30, glprofile::core, "#version 330 core"}, {21, glprofile::compatibility, "#version 120"},
        {20, glprofile::core, "#version 330 core"}, {20, glprofile::compatibility, "#define qz_in  varying"},
        {20, glprofile::es_emulation, "#define QZ_IS_OPENGLES2"}, {30, glprofile::es_emulation, "#version 300 es"},
        {32, glprofile::es_emulation, "#version 310 es"},
    };

    // clang-format on
    const qzxglshader_description description;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.first);
        // The features are all switched off, so the first line depends on version and profile
        // alone.
        const std::string text = Text(qzrenderer_opengl_shadersource::CompleteSection(
            kVertex, "VS_BEGIN\nVS_END\n", description, {}, Context(c.version, c.kind, false)));
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first);
    }
}

// The whole string is compared, so both the set of lines and their order are fixed. The same flag
// can act differently by version: explicit locations ask for an extension in core 32 but not in
// core 45. In ES, the gpu_shader5 line appears for 31 and 33 even with gpu_shader4 off, and is
// absent for 30.
TEST(qzrenderer_opengl_shadersource, ExtensionLinesFollowTheContext)
{
    context drawParameters = Context(45, glprofile::core, true);
    drawParameters.draw_parameters = true;
    context esExplicit = Context(31, glprofile::es_emulation, false);
    esExplicit.explicit_locations = true;
    const std::pair<context, const char*> cases[] = {
        {Context(45, glprofile::core, true), ""},
        {drawParameters, "#extension GL_ARB_shader_draw_parameters : enable\n"},
        {Context(32, glprofile::core, true), "#extension GL_ARB_explicit_attrib_location : enable\n"},
        {Context(45, glprofile::compatibility, true),
         "#extension GL_ARB_uniform_buffer_object : enable\n#extension GL_ARB_separate_shader_objects : enable\n"},
        {Context(31, glprofile::compatibility, false), ""},
        {Context(30, glprofile::es_emulation, true), "#extension GL_ARB_explicit_attrib_location : enable\n"
                                                     "#extension GL_EXT_texture_buffer : enable\n"},
        {esExplicit, "#extension GL_EXT_gpu_shader5 : enable\n#extension GL_ARB_explicit_attrib_location : enable\n"
                     "#extension GL_EXT_texture_buffer : enable\n"},
        {Context(33, glprofile::es_emulation, false),
         "#extension GL_EXT_gpu_shader5 : enable\n#extension GL_EXT_texture_buffer : enable\n"},
    };
    for (const auto& [ctx, expected] : cases)
    {
        SCOPED_TRACE(std::to_string(ctx.version) + " " + std::to_string(int(ctx.profile)));
        // Starts empty, because AppendExtensions adds to the text it is given and the comparison
        // must see only its own lines.
        qzstring_u8 text;
        qzrenderer_opengl_shadersource::AppendExtensions(text, ctx);
        EXPECT_EQ(Text(text), expected);
    }
}

// Checks that a pixel text holds the entries marked for the pixel stage or for both, and that its
// colour output suits the GLSL version: a declared out variable where the language has one,
// gl_FragColor otherwise.
TEST(qzrenderer_opengl_shadersource, PixelSectionsDeclareTheirOwnEntriesAndColourOutput)
{
    const commonblocks blocks(false);

    // GLSL 1.20 and 1.10 get the lookups of GLSL 1.30 for the declared sampler kinds (2D and 2D shadow here).
    const std::string legacy = "vec4 texture(sampler2D s, vec2 c) { return texture2D(s, c); }\n";
    // The old shadow2D returns a vec4 while the newer texture lookup on a shadow sampler returns a
    // float, hence the .r.
    const std::string legacyShadow = "float texture(sampler2DShadow s, vec3 c) { return shadow2D(s, c).r; }\n";
    // Expected only with gpu_shader4 on, as the two compatibility 30 cases show: the one with
    // features gets these functions between the 2D and the shadow lookup, the one without gets
    // just the two lookups.
    const std::string legacyFetch = "vec4 texelFetch(sampler2D s, ivec2 c, int l) { return texelFetch2D(s, c, l); }\n"
                                    "ivec2 textureSize(sampler2D s, int l) { return textureSize2D(s, l); }\n";

    const struct
    {
        context ctx;
        std::string output; // the colour output and any lookup functions
        bool desktop;       // checked with glslang, which implements no GL_EXT_gpu_shader4
    } cases[] = {
        {Context(45, glprofile::core, true), "out vec4 qz_fragcolor;\n", true},
        {Context(31, glprofile::compatibility, true), "out vec4 qz_fragcolor;\n", true},
        {Context(30, glprofile::compatibility, true),
         "#define qz_fragcolor gl_FragColor\n" + legacy + legacyFetch + legacyShadow, false},
        {Context(30, glprofile::compatibility, false), "#define qz_fragcolor gl_FragColor\n" + legacy + legacyShadow,
         true},
        {Context(20, glprofile::compatibility, false), "#define qz_fragcolor gl_FragColor\n" + legacy + legacyShadow,
         true},
        {Context(30, glprofile::es_emulation, true), "out vec4 qz_fragcolor;\n", false},
        {Context(20, glprofile::es_emulation, true), "#define qz_fragcolor gl_FragColor\n", false},
    };

    qzxglshader_description description;
    Describe(description);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ctx.version) + " " + std::to_string(int(c.ctx.profile)));
        const std::string text = Text(qzrenderer_opengl_shadersource::CompleteSection(
            kPixel, "// pixel shader - begin\nPS_BEGIN\nPS_COLOR(vec4(gain))\nPS_END\n", description, {}, c.ctx));
        // One unbroken search string, so it proves order and adjacency as well as presence. The
        // output lines sit between PS_END and QZ_MODELVIEW_PROJECTION, and the marker line that
        // opened the body is gone from the result.
        EXPECT_NE(text.find("#define mul(a,b)  ( a * b )\nuniform vec2 offsets[4];\nuniform float gain;\n"
                            "uniform highp sampler2D QZ_TEXTURE_0;\n"
                            "uniform highp sampler2DShadow QZ_TEXTURE_SHADOWMAP_MAP;\n\n#define USE_SHADOWMAPPING\n"
                            "#define IS_PSH\n#define PS_COLOR(v) qz_fragcolor = v;\n"
                            "#define PS_COLOR_ALPHA(v) qz_fragcolor.a = v;\n#define PS_BEGIN void main() {\n"
                            "#define PS_END   }\n" +
                            c.output +
                            "#define QZ_MODELVIEW_PROJECTION(v)  qz_ProjectionModelviewMatrix * ( v )\n"
                            "PS_BEGIN\nPS_COLOR(vec4(gain))\nPS_END\n"),
                  std::string::npos)
            << text;
        // Names that belong to the vertex stage. A hit would mean that stage filtering let a
        // vertex entry or an attribute through.
        for (const char* absent : {"tint", "HUMAN", "qz_VertexAttrib", "BONE"})
        {
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
        }
        // The compile check is an extra on top of the text comparison. Without glslang installed
        // the test still runs and checks the strings.
        if (c.desktop && qztest_glslang::IsInstalled())
        {
            // Desktop drivers read a text without a version line as GLSL 1.10; glslang would take it for ES.
            const std::string versioned = text.rfind("#version", 0) == 0 ? text : "#version 110\n" + text;
            const qztest_glslang::reflection reflected = qztest_glslang::Compile("frag", qztest_glslang::JoinContinuations(versioned));
            EXPECT_TRUE(reflected.compiled) << reflected.log << text;
        }
    }
}

// The same uniforms are expected in two forms: as members of std140 blocks when the context has
// uniform buffer objects, and as separate plain uniforms when it hasn't. The table has to be built
// for this test, since the uniforms come from it.
TEST(qzrenderer_opengl_shadersource, CommonUniformsAreBlocksOnlyWithUniformBufferObjects)
{
    const commonblocks blocks(true);
    const qzxglshader_description description;
    const std::string withBlocks = Text(qzrenderer_opengl_shadersource::CompleteSection(
        kPixel, "PS_BEGIN\nPS_END\n", description, {}, Context(45, glprofile::core, true)));
    EXPECT_NE(withBlocks.find("layout (std140) uniform qz\n{\nmat4 qz_ModelviewMatrix;\n"
                              "mat4 qz_ProjectionModelviewMatrix;\n};\nlayout (std140) uniform cu\n{\n"
                              "mat4 qz_projection_matrix;\n"),
              std::string::npos)
        << withBlocks;
    const std::string plain = Text(qzrenderer_opengl_shadersource::CompleteSection(
        kPixel, "PS_BEGIN\nPS_END\n", description, {}, Context(30, glprofile::compatibility, false)));
    EXPECT_NE(plain.find("uniform mat4 qz_ModelviewMatrix;\nuniform mat4 qz_ProjectionModelviewMatrix;\n"
                         "uniform mat4 qz_projection_matrix;\n"),
              std::string::npos)
        << plain;
    // Explicit locations are off in this context too, so no other declaration brings in the word
    // and a hit would point to a leftover block.
    EXPECT_EQ(plain.find("layout"), std::string::npos);
}

// A generic attribute is declared when the body uses it without declaring it before main() or
// VS_BEGIN. Legacy names map to fixed slots, with texture coordinates starting at 4, so
// qz_TexCoord3 becomes slot 7. Declarations come first and defines after them, both in slot order
// and not in order of use: the body naming qz_TexCoord3 first still gets slots 02, 03, 04, 07.
TEST(qzrenderer_opengl_shadersource, GenericAttributesAreDeclaredUnlessTheBodyDoes)
{
    const struct
    {
        const char* body;
        // When true, the slot number is written into the declaration, so slot 05 gets "location =
        // 5". When false, the declaration carries no location.
        bool explicitLocations;
        const char* expected;
    } cases[] = {
        {"layout(location = 5) in vec4 qz_VertexAttrib_05;\nvoid main() { gl_Position = qz_VertexAttrib_05; }\n", true,
         ""},
        {"void main() { gl_Position = qz_VertexAttrib_05; }\n", true,
         "layout (location = 5) qz_va vec4 qz_VertexAttrib_05;\n"},
        {"VS_BEGIN gl_Position = qz_VertexAttrib_15; VS_END\n", false, "qz_va vec4 qz_VertexAttrib_15;\n"},
        // A legacy name declares its slot even when the body names the generic one before main().
        {"in vec4 qz_VertexAttrib_01;\nvoid main() { n = qz_Normal; }\n", false,
         "qz_va vec4 qz_VertexAttrib_01;\n#define qz_Normal     qz_VertexAttrib_01.xyz\n"},
        // The generic name of slot 0 is not the legacy name qz_Vertex, which it begins with.
        {"in vec4 qz_VertexAttrib_00;\nvoid main() { gl_Position = qz_VertexAttrib_00; }\n", true, ""},
        {"void main() { t = qz_TexCoord3 + qz_Weights + qz_TexCoord0 + qz_Color; }\n", false,
         "qz_va vec4 qz_VertexAttrib_02;\nqz_va vec4 qz_VertexAttrib_03;\nqz_va vec4 qz_VertexAttrib_04;\n"
         "qz_va vec4 qz_VertexAttrib_07;\n#define qz_Color      qz_VertexAttrib_02\n"
         "#define qz_Weights    qz_VertexAttrib_03\n#define qz_TexCoord0  qz_VertexAttrib_04\n"
         "#define qz_TexCoord3  qz_VertexAttrib_07\n"},
        // Names are matched with their letter case.
        {"void main() { p = QZ_VERTEX + qz_texcoord0; }\n", true, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        qzstring_u8 text;
        qzrenderer_opengl_shadersource::AppendAttributes(text, c.body, c.explicitLocations);
        EXPECT_EQ(Text(text), c.expected);
    }
}

// Defines are compared with case folded, and a shorter name comes before a longer one that starts
// with it. Names equal apart from case still need a fixed order, so "A" goes before "a". Without
// that, the same set could sort in two ways and be taken for two different sources.
TEST(qzrenderer_opengl_shadersource, DefinesSortWithLettersFoldedAndPrefixesFirst)
{
    const std::pair<std::vector<const char*>, std::vector<std::string>> cases[] = {
        {{"B", "a"}, {"a", "B"}},
        {{"AB", "A"}, {"A", "AB"}},
        {{"_X", "a"}, {"a", "_X"}}, // '_' sorts after the letters once they are upper case
        {{"a", "A"}, {"A", "a"}},
        {{"QZ_B", "qz_a", "QZ_SHADER_USE_DEPTH_REVERSED"}, {"qz_a", "QZ_B", "QZ_SHADER_USE_DEPTH_REVERSED"}},
    };
    for (const auto& [given, sorted] : cases)
    {
        SCOPED_TRACE(sorted.front());
        // Each set is sorted from both directions, which shows that the result doesn't depend on
        // the order given, ties included.
        for (bool reversed : {false, true})
        {
            qzlist<qzstring_u8> defines;
            for (size_t i = 0; i < given.size(); ++i)
            {
                // When reversed, the index runs from the back: with three entries, i = 0 picks
                // entry 2 and i = 2 picks entry 0.
                defines.PushBack(qzstring_u8::ConstructFromCString(given[reversed ? given.size() - 1 - i : i]));
            }
            qzrenderer_opengl_shadersource::SortDefines(defines);
            EXPECT_EQ(Texts(defines), sorted);
        }
    }
}

// A part counts only if its begin marker comes before its end marker. A valid compute part wins
// over the others and is then the only section. A missing or reversed pixel part is replaced by an
// empty main, while a missing vertex part is left out, and the load still succeeds as long as a
// pixel part is there.
TEST(qzrenderer_opengl_shadersource, MarkersSplitTheFileIntoStageSections)
{
    const shaderfolder folder;
    const char kVertexPart[] = "// vertex shader - begin\nVS_BEGIN VS_END\n// vertex shader - end\n";
    const char kPixelPart[] = "// pixel shader - begin\nPS_BEGIN PS_END\n// pixel shader - end\n";

    const struct
    {
        const char* name;
        std::string text;
        std::vector<int32_t> stages;
        // Expected pixel text after the preamble. For compute it is the "(none)" that Body gives
        // when the stage has no section.
        const char* pixelBody;
    } cases[] = {
        {"both", std::string(kVertexPart) + kPixelPart, {kVertex, kPixel}, "PS_BEGIN PS_END\n"},
        {"compute",
         std::string(kVertexPart) + "// compute shader - begin\nCS_BEGIN CS_END\n// compute shader - end\n" +
             kPixelPart,
         {kCompute},
         "(none)"},
        {"compute_reversed",
         std::string("// compute shader - end\n") + kVertexPart + "// compute shader - begin\n" + kPixelPart,
         {kVertex, kPixel},
         "PS_BEGIN PS_END\n"},
        {"no_pixel", kVertexPart, {kVertex, kPixel}, "void main() {}\n"},
        {"pixel_reversed",
         std::string(kVertexPart) + "// pixel shader - end\nPS_BEGIN PS_END\n// pixel shader - begin\n",
         {kVertex, kPixel},
         "void main() {}\n"},
        {"vertex_reversed",
         std::string("// vertex shader - end\nx\n// vertex shader - begin\n") + kPixelPart,
         {kPixel},
         "PS_BEGIN PS_END\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file has to be on disk before Get runs. It is written with the .tsh extension but
        // asked for without it.
        folder.Write(std::string(c.name) + ".tsh", c.text);
        const qztest_logcapture log;
        const qzrenderer_opengl_shadersource* source = Get(c.name);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(Stages(*source), c.stages);
        EXPECT_EQ(Body(*source, kPixel), c.pixelBody);
        EXPECT_EQ(Text(source->path), folder.Path(std::string(c.name) + ".tsh"));
        // Filling in an empty pixel main is normal and must not be logged as an error.
        EXPECT_FALSE(log.Contains("ERROR")) << log.GetText();
    }
    // Asks again with the same name and defines as the loop did, to look at the compute section
    // more closely.
    const qzrenderer_opengl_shadersource* compute = Get("compute");
    EXPECT_NE(Text(compute->sections[0].text).find("#define IS_CSH\n"), std::string::npos);
    EXPECT_EQ(Body(*compute, kCompute), "CS_BEGIN CS_END\n");
}

// A failed load must return null, log its reason with the full path and leave the entry count as
// it was. An empty file is reported the same way as one that doesn't exist. A begin marker with no
// end counts as no vertex shader at all.
TEST(qzrenderer_opengl_shadersource, FailuresLeaveNoEntry)
{
    const shaderfolder folder;
    folder.Write("no_markers.tsh", "void main() {}\n");
    folder.Write("no_vertex_end.tsh", "// vertex shader - begin\nVS_BEGIN VS_END\n");
    folder.Write("empty.tsh", "");
    const std::pair<const char*, const char*> cases[] = {
        {"no_markers", "loading shader '%s'= vertex shader not found\n"},
        {"no_vertex_end", "loading shader '%s'= vertex shader not found\n"},
        {"empty", "(failed to load shader '%s')\n"},
        {"missing", "(failed to load shader '%s')\n"},
    };
    for (const auto& [name, message] : cases)
    {
        SCOPED_TRACE(name);
        // Read anew for each case, so the check holds whatever number of sources earlier tests
        // have left stored.
        const uint32_t before = qzrenderer_opengl_shadersource::GetCount();
        const qztest_logcapture log;
        EXPECT_EQ(Get(name), nullptr);
        EXPECT_EQ(qzrenderer_opengl_shadersource::GetCount(), before);
        std::string expected = message;
        // Puts the real path in place of the two characters "%s", giving the finished message as
        // it should stand in the log.
        expected.replace(expected.find("%s"), 2, folder.Path(std::string(name) + ".tsh"));
        EXPECT_TRUE(log.Contains(expected)) << log.GetText();
    }
}

// Shows that a source is found again by file and define set without touching the disk. Deleting
// the file is what proves it: a repeated key still succeeds, while a new define set forces a read
// and therefore gives null.
TEST(qzrenderer_opengl_shadersource, OneFileAndDefineSetIsReadAndCompletedOnce)
{
    const shaderfolder folder;
    folder.Write("once.tsh", "// vertex shader - begin\nVS_BEGIN VS_END\n// vertex shader - end\n");
    // Both lists end up as a, B after sorting, so they stand for one key although they were given
    // in opposite orders.
    qzlist<qzstring_u8> given = Defines({"B", "a"});
    qzlist<qzstring_u8> other = Defines({"a", "B"});
    qzrenderer_opengl_shadersource::SortDefines(given);
    qzrenderer_opengl_shadersource::SortDefines(other);
    const uint32_t before = qzrenderer_opengl_shadersource::GetCount();
    qzrenderer_opengl_shadersource* first = Get("once", given);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(Text(first->sections[0].text).find("#define a\n#define B\n"), std::string::npos);
    // The file is gone, yet the same key still finds the finished texts; an extension in the name is replaced.
    folder.Remove("once.tsh");
    // Comparing pointers and not just texts shows that the stored object itself is handed back.
    EXPECT_EQ(Get("once", other), first);
    EXPECT_EQ(Get("once.tsd", given), first);
    // Three successful calls have added a single entry.
    EXPECT_EQ(qzrenderer_opengl_shadersource::GetCount(), before + 1);
    // A define set of another length is another source.
    EXPECT_EQ(Get("once", Defines({"a"})), nullptr);
}

// Broken input still has to produce a source. A zero byte inside the file must not reach the
// finished text, and a file that includes itself must stop at the nesting limit with a message in
// place of endless recursion.
TEST(qzrenderer_opengl_shadersource, DamagedFilesGiveTextsWithoutCrashOrHang)
{
    const shaderfolder folder;
    // The zero is added as a single character, since a string literal passed as a C string would
    // end at it and the rest of the file would be lost.
    folder.Write("nul.tsh", std::string("// vertex shader - begin\nVS_BEGIN") + '\0' +
                                "garbage\nVS_END\n// vertex shader - end\n");
    folder.Write("self.tsh", "// vertex shader - begin\n#include \"self.tsi\"\n// vertex shader - end\n");
    folder.Write("self.tsi", "#include \"self.tsi\"\nx\n");
    for (const char* name : {"nul", "self"})
    {
        SCOPED_TRACE(name);
        const qztest_logcapture log;
        const qzrenderer_opengl_shadersource* source = Get(name);
        ASSERT_NE(source, nullptr);
        for (const qzrenderer_opengl_shadersource::section& section : source->sections)
        {
            // Handed to GL as one zero-terminated text: an inner zero would cut it short silently.
            EXPECT_EQ(Text(section.text).find('\0'), std::string::npos);
        }
        // Checks both directions: the nesting message must appear for "self" and must not appear
        // for "nul".
        EXPECT_EQ(std::string(name) == "self", log.Contains("(shader include nesting too deep")) << log.GetText();
    }
}
