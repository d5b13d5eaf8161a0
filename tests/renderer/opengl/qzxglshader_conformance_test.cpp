#include "renderer/opengl/qzrenderer_opengl_shadersource.h"
#include "support/qztest_glslang.h"
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/qzxglshader_catalogue.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every shipped OpenGL shader source against the interface its named class declares. Each section is completed by
// the OpenGL back end's source list for a 4.5 core context (uniform blocks and explicit locations supported) and
// compiled by glslang; from its reflection every active uniform, sampler and vertex input must be one the
// description declares, with the same type. The rows are the catalogue's classes that ship a source.
namespace
{

constexpr int kVertexStage = 1;
constexpr int kPixelStage = 2;

std::string ToStdString(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

std::string Name(const qzstring_view& view)
{
    return std::string(view.GetText(), view.GetLength());
}

// GL type enums as the reflection prints them.
unsigned GlUniformType(int32_t type)
{
    static const unsigned kTypes[] = {0x1404, 0x1405, 0x1406, 0x8b50, 0x8b51, 0x8b52, 0x8b5b, 0x8b5c, 0x8b53, 0x8dc6};
    return type >= 0 && type < 10 ? kTypes[type] : 0u;
}

unsigned GlSamplerType(int32_t kind)
{
    static const unsigned kTypes[] = {0x8b5e, 0x8dc1, 0x8b60, 0x8b62, 0x8dc4, 0x8dc2, 0x8dd2};
    return kind >= 0 && kind < 7 ? kTypes[kind] : 0u;
}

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

// The context the shipped sources are checked for: 4.5 core, uniform blocks, explicit locations, RGTC and shader
// draw parameters.
qzrenderer_opengl_shadersource::context Core45()
{
    qzrenderer_opengl_shadersource::context ctx;
    ctx.version = 45;
    ctx.profile = qzrenderer_opengl_capabilities::profile::core;
    ctx.uniform_buffer_object = true;
    ctx.gpu_shader4 = true;
    ctx.texture_array = true;
    ctx.texture_rgtc = true;
    ctx.explicit_locations = true;
    ctx.draw_parameters = true;
    return ctx;
}

const char* StageName(int32_t stage)
{
    return stage == kVertexStage ? "vert" : (stage == kPixelStage ? "frag" : "comp");
}

// The shader's own defines, sorted the way the OpenGL back end sorts them.
qzlist<qzstring_u8> SortedDefines(const qzxglshader& shader)
{
    qzlist<qzstring_u8> defines;
    for (const qzstring_view& define : shader.GetDefines())
    {
        defines.PushBack(qzstring_u8::ConstructFromChars(define.GetLength(), define.GetText()));
    }
    qzrenderer_opengl_shadersource::SortDefines(defines);
    return defines;
}

// The completed source of the file at path for the shader, from the OpenGL back end's source list.
const qzrenderer_opengl_shadersource* Complete(qzxglshader& shader, const std::string& path,
                                               qzxglshader_description& description,
                                               const qzrenderer_opengl_shadersource::context& ctx)
{
    const size_t slash = path.rfind('/');
    qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(slash + 1, path.data()));
    shader.DescribeInterface(description);
    const std::string file = path.substr(slash + 1);
    return qzrenderer_opengl_shadersource::Get(qzstring_u8::ConstructFromChars(file.size(), file.data()), description,
                                               SortedDefines(shader), ctx);
}

// Compiles every section of the source for the shader and lists every way they break its description, each
// failure naming the class and the file.
std::vector<std::string> CheckSource(const std::string& shaderClass, qzxglshader& shader, const std::string& path)
{
    std::vector<std::string> failures;
    const std::string where = shaderClass + " (" + path + "): ";
    qzxglshader_description description;
    const qzrenderer_opengl_shadersource* source = Complete(shader, path, description, Core45());
    if (source == nullptr)
    {
        return {where + "the source does not load or has no vertex section"};
    }
    if (source->sections.count == 0 || source->sections[0].stage != kVertexStage)
    {
        return {where + "no vertex section"};
    }
    for (const qzrenderer_opengl_shadersource::section& section : source->sections)
    {
        const int stage = section.stage;
        const std::string stageName = StageName(stage);
        const qztest_glslang::reflection reflected = qztest_glslang::Compile(stageName, ToStdString(section.text));
        if (!reflected.compiled)
        {
            failures.push_back(where + stageName + " does not compile:\n" + reflected.log);
            continue;
        }
        for (const qztest_glslang::entry& block : reflected.Section("Uniform block reflection"))
        {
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
            if (IsSamplerType(uniform.Type()))
            {
                const auto sampler = std::find_if(description.samplers.begin(), description.samplers.end(),
                                                  [&](const qztexture_index_row& row)
                                                  { return ToStdString(row.sampler_name) == uniform.name; });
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
            if (stage != kVertexStage || input.name.rfind("gl_", 0) == 0)
            {
                continue; // built-ins such as gl_InstanceID come from the draw, not from a vertex buffer
            }
            const int location = input.name.rfind("qz_VertexAttrib_", 0) == 0 ? std::atoi(input.name.c_str() + 16) : -1;
            const auto described =
                std::find_if(description.vertex_inputs.begin(), description.vertex_inputs.end(),
                             [&](const qzxglshader_vertexinput& entry) { return entry.location == location; });
            // The generic attributes are declared vec4 and filled up by GL, so they hold at least what is described.
            if (described == description.vertex_inputs.end() || VectorComponents(input.Type()) < described->components)
            {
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
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    }

    ~openglblocks()
    {
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_folder::Set("shader/");
    }

    openglblocks(const openglblocks&) = delete;
    openglblocks& operator=(const openglblocks&) = delete;
};
} // namespace

TEST(qzxglshader_conformance, EveryShippedSourceMatchesItsClass)
{
    if (!qztest_glslang::IsInstalled())
    {
        GTEST_SKIP() << "built without glslang (Debian glslang-dev)";
    }
    const openglblocks blocks;
    for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
    {
        if (row.file == nullptr)
        {
            continue;
        }
        SCOPED_TRACE(row.shader_class);
        const std::unique_ptr<qzxglshader> shader = row.make();
        EXPECT_EQ(ToStdString(shader->GetFileName()), row.file);
        std::vector<std::string> defines;
        for (const qzstring_view& define : shader->GetDefines())
        {
            defines.push_back(Name(define));
        }
        EXPECT_EQ(defines,
                  std::vector<std::string>(row.defines, row.defines + qzxglshader_catalogue::CountDefines(row)));
        const std::string path = std::string(QZ_SOURCE_DIR) + "/data/shader_opengl/" + row.file + ".tsh";
        const std::vector<std::string> failures = CheckSource(row.shader_class, *shader, path);
        EXPECT_TRUE(failures.empty()) << Joined(failures);
    }
}

TEST(qzxglshader_conformance, OwnUniformsAndSamplersFailNamingClassAndFile)
{
    if (!qztest_glslang::IsInstalled())
    {
        GTEST_SKIP() << "built without glslang (Debian glslang-dev)";
    }
    const openglblocks blocks;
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
        ASSERT_EQ(failures.size(), 1u) << Joined(failures);
        EXPECT_NE(failures[0].find("qzxglshader_simple_tex0 (" + path + "): "), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(failure), std::string::npos) << failures[0];
    }
}

TEST(qzxglshader_conformance, EveryShippedSourceCompilesForEachCoreVersion)
{
    if (!qztest_glslang::IsInstalled())
    {
        GTEST_SKIP() << "built without glslang (Debian glslang-dev)";
    }
    const openglblocks blocks;
    // 4.1 and 3.3 without explicit locations: the attributes are then bound by name before linking.
    for (const int32_t version : {45, 41, 33})
    {
        SCOPED_TRACE(version);
        qzrenderer_opengl_shadersource::context ctx = Core45();
        ctx.version = version;
        ctx.explicit_locations = version == 45;
        // glslang declares the draw-parameter inputs for 4.5 only.
        ctx.draw_parameters = version == 45;
        // A copy per version: the source list keeps one completion per file and define set.
        const qztest_tempfolder copy("qzxglshader_conformance_copy");
        std::error_code error;
        std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/data/shader_opengl", copy.GetPath(), error);
        ASSERT_FALSE(error) << error.message();
        for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
        {
            if (row.file == nullptr)
            {
                continue;
            }
            SCOPED_TRACE(row.shader_class);
            const std::unique_ptr<qzxglshader> shader = row.make();
            qzxglshader_description description;
            const qzrenderer_opengl_shadersource* source =
                Complete(*shader, copy.File(std::string(row.file) + ".tsh"), description, ctx);
            ASSERT_NE(source, nullptr);
            for (const qzrenderer_opengl_shadersource::section& section : source->sections)
            {
                const std::string text = ToStdString(section.text);
                const qztest_glslang::reflection reflected =
                    qztest_glslang::Compile(StageName(section.stage), qztest_glslang::JoinContinuations(text));
                // A source that needs draw parameters refuses to build without them, so its caller falls back.
                const bool refuses = row.draw_parameters && !ctx.draw_parameters && section.stage == kVertexStage;
                EXPECT_EQ(reflected.compiled, !refuses) << reflected.log << text;
                EXPECT_EQ(text.rfind(version == 45 ? "#version 450 core\n"
                                                   : (version == 41 ? "#version 410 core\n" : "#version 330 core\n"),
                                     0),
                          0u);
            }
        }
    }
}
