/*
 * Runs the OpenGL program builder through its stages: loading a shader, the compile and link put
 * off to the first use, the uniform and sampler tables, the common block buffers and texture
 * binding. Apart from the last test, each runs its body on the render thread with a started
 * renderer and a folder of shader sources, and most results are compared with what the driver
 * itself reports. The last test needs no context and compares recorded GL calls instead. A shader
 * has to be loaded before its program is asked for, because the builder links from the record that
 * the load leaves behind.
 */
#include "platform/qzplatform_glcontext.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_program.h"
#include "renderer/opengl/qzrenderer_opengl_programbuilder.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzrenderer_opengl_uniformbuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shaderfolder.h"
#include "xgl/shaders/gui/qzxglshader_paint.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_catalogue.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_programlist.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The window these suites draw into is opened by the environment that qzwinogl_test.cpp registers for the program.
namespace
{
std::string Utf8ToString(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// The cast checks nothing, so F has to be the function type that belongs to the name. The lookup
// belongs inside a body that runs with the GL context current.
template <typename F> F DriverProc(const char* name)
{
    return reinterpret_cast<F>(qzplatform_glcontext::GetProcAddress(name));
}

// A shader class of the tests: its own file and interface.
class testshader : public qzxglshader
{
public:
    testshader(const std::string& file, std::function<void(qzxglshader_description&)> describe)
        : qzxglshader("test", qzstring_u8::ConstructFromChars(file.size(), file.data()))
        , m_Describe(std::move(describe))
    {
    }

    // The description is emptied before the callback adds to it, so describing the same shader
    // twice does not double its uniforms and samplers.
    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        description.Reset();
        description.ClearSamplers();
        m_Describe(description);
        return description;
    }

private:
    std::function<void(qzxglshader_description&)> m_Describe;
};

// The OpenGL renderer started on the render thread and current (its start builds the common blocks) and a shader
// folder holding the shipped sources; the body runs there, and its objects go before the renderer does.
void RunWithShippedShaders(const std::function<void(qztest_shaderfolder& folder)>& body)
{
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            // The order of lifetimes matters. The renderer is current before the folder and the
            // body's objects exist, the inner block ends them, and only then is the renderer
            // withdrawn and destroyed. A failed ASSERT in the body returns from the body alone, so
            // the steps after it still run.
            qzrenderer_opengl renderer;
            ASSERT_TRUE(renderer.Init(false));
            qzrenderer::SetCurrent(&renderer);
            {
                qztest_shaderfolder folder("qzrenderer_opengl_programbuilder_test");
                for (const auto& entry :
                     std::filesystem::directory_iterator(std::string(QZ_SOURCE_DIR) + "/data/shader_opengl"))
                {
                    // With an error_code the copy reports failure instead of throwing, so an entry
                    // that is not a regular file does not end the loop.
                    std::error_code error;
                    std::filesystem::copy_file(entry.path(), folder.Path(entry.path().filename().string()), error);
                }
                body(folder);
            }
            qzrenderer::SetCurrent(nullptr);
        });
}

// The shader's program, linked as its first draw links it.
qzrenderer_opengl_program* Built(const qzxglshader& shader)
{
    // Null has two sources here: a shader whose load failed has no record, and a record whose
    // compile or link failed has no linked program. Tests that expect success therefore check the
    // result before using it.
    const qzxglshader_program* record = shader.GetProgram().GetRecord();
    return record != nullptr ? qzrenderer_opengl_programbuilder::GetLinked(*record) : nullptr;
}

// Returns the block itself rather than a copy, because callers fill its buffer and change its
// member offsets. A name that matches no block gives null.
qzxglshader_commonblock* Block(const char* name)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        if (Utf8ToString(qzxglshader_GetCommonBlock(b)->name) == name)
        {
            return qzxglshader_GetCommonBlock(b);
        }
    }
    return nullptr;
}

// The driver's offset of a block member in the program; -1 when it has none.
GLint DriverOffset(GLuint program, const std::string& member)
{
    const auto getIndices = DriverProc<PFNGLGETUNIFORMINDICESPROC>("glGetUniformIndices");
    const auto getActive = DriverProc<PFNGLGETACTIVEUNIFORMSIVPROC>("glGetActiveUniformsiv");
    const GLchar* names[1] = {member.c_str()};
    // GL writes GL_INVALID_INDEX for a name it does not know. Asking for the offset of that index
    // would be a GL error, so the second query is skipped and -1 stays.
    GLuint index = GL_INVALID_INDEX;
    getIndices(program, 1, names, &index);
    GLint offset = -1;
    if (index != GL_INVALID_INDEX)
    {
        getActive(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    }
    return offset;
}

// The texture-index rows of plain 2D samplers used by the 17-sampler source, in index order.
const uint32_t kSampler2dIndices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 19};

std::string SeventeenSamplerSource()
{
    // GL sizes an active array by the highest element the shader uses, so reading weights[3] is
    // what keeps the reported count at 4. The text declares neither the array nor the samplers;
    // the test's description names them.
    std::string pixel = "PS_BEGIN\n    vec4 sum = vec4(weights[3]);\n";
    for (uint32_t index : kSampler2dIndices)
    {
        // Each sampler has to reach the output colour, since a linker may drop a uniform that has
        // no effect, and the test counts on 17 active ones.
        pixel += "    sum += texture(" + Utf8ToString(qztexture_index_table::GetRow(index).sampler_name) + ", v);\n";
    }
    pixel += "    PS_COLOR(sum)\nPS_END\n";
    return "// vertex shader - begin\nqz_out vec2 v;\nVS_BEGIN\n    v = qz_TexCoord0.xy;\n"
           "    VS_POSITION(qz_Vertex)\nVS_END\n// vertex shader - end\n"
           "// pixel shader - begin\nqz_in vec2 v;\n" +
           pixel + "// pixel shader - end\n";
}

// A GL table that forwards to the driver and counts the shader and program objects made and deleted.
class objectcounter
{
public:
    objectcounter()
    {
        // The set is static and may still hold names from an earlier counter, so each counter
        // starts by emptying it.
        Live().clear();
        // The driver's table is taken before the counting one is installed, so the functions must
        // have been loaded already. It is kept in a static because the replacements are lambdas
        // without captures, the only kind that converts to a plain function pointer.
        s_Driver = qzwinogl_functions::GetLoaded();
        m_Table = s_Driver;
        m_Table.glCreateShader = [](GLenum type)
        {
            const GLuint name = s_Driver.glCreateShader(type);
            Live().insert("shader " + std::to_string(name));
            return name;
        };
        m_Table.glDeleteShader = [](GLuint name)
        {
            // Erasing a name that is not in the set changes nothing, so deleting an object made
            // before the counter, or the name 0, does not disturb the count.
            Live().erase("shader " + std::to_string(name));
            s_Driver.glDeleteShader(name);
        };
        m_Table.glCreateProgram = []()
        {
            const GLuint name = s_Driver.glCreateProgram();
            Live().insert("program " + std::to_string(name));
            return name;
        };
        m_Table.glDeleteProgram = [](GLuint name)
        {
            Live().erase("program " + std::to_string(name));
            s_Driver.glDeleteProgram(name);
        };
        qzwinogl_functions::Install(&m_Table);
    }

    ~objectcounter() { qzwinogl_functions::Install(nullptr); }

    // A second object would put back the driver's functions in its destructor while the first is
    // still counting.
    objectcounter(const objectcounter&) = delete;
    objectcounter& operator=(const objectcounter&) = delete;

    // Shaders and programs made and not deleted since construction.
    static std::set<std::string>& Live()
    {
        static std::set<std::string> live;
        return live;
    }

private:
    static inline qzwinogl_functions s_Driver;
    qzwinogl_functions m_Table;
};
} // namespace

TEST(qzrenderer_opengl_programbuilder, EveryNamedShaderLinksAndSharesOneProgramPerFileAndDefines)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder&)
        {
            for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
            {
                // A row without a file has no source to link and no file name to compare.
                if (row.file == nullptr)
                {
                    continue;
                }
                SCOPED_TRACE(row.shader_class);
                const std::unique_ptr<qzxglshader> first = row.make();
                ASSERT_TRUE(first->Load());
                // The second shader is made while the first is alive, so its load has to find the
                // existing record instead of adding one for the same file and defines.
                const std::unique_ptr<qzxglshader> second = row.make();
                ASSERT_TRUE(second->Load());
                EXPECT_EQ(second->GetProgram().GetRecord(), first->GetProgram().GetRecord());
                // Both shaders are still in scope here, which gives exactly two users. They end
                // with this pass of the loop, before the next row is loaded.
                EXPECT_EQ(first->GetProgram().GetUseCount(), 2u);
                const qzrenderer_opengl_program* built = Built(*first);
                ASSERT_NE(built, nullptr);
                EXPECT_NE(built->program, 0u);
                EXPECT_EQ(built->common_uniforms.count, 36u);
                EXPECT_EQ(Utf8ToString(built->file_name), row.file);
                // Texture unit m serves the description's m-th sampler.
                const auto getUniformiv = DriverProc<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
                for (uint32_t m = 0; m < built->sampler_location_count; ++m)
                {
                    GLint unit = -1;
                    // The value of a sampler uniform is its texture unit, so this reads the
                    // assignment from the driver instead of trusting the builder's own table.
                    getUniformiv(built->program, built->sampler_locations[m], &unit);
                    EXPECT_EQ(unit, GLint(m));
                }
            }
            // The painter reads three textures.
            qzxglshader_paint paint;
            ASSERT_TRUE(paint.Load());
            EXPECT_EQ(Built(paint)->sampler_location_count, 3u);
        });
}

// Describes more than the source uses, to separate what is active, what is recorded and what is
// left out: one used and one unused uniform, and 18 textures of which 17 are sampled.
TEST(qzrenderer_opengl_programbuilder, UniformTableSamplerUnitsAndDescribedUniforms)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder& folder)
        {
            folder.Write("samplers17.tsh", SeventeenSamplerSource());
            testshader shader("samplers17",
                              [](qzxglshader_description& description)
                              {
                                  description.AddUniform("weights", qzxglshader_description::kTypeFloat, 4,
                                                         qzxglshader_description::kStageFragment);
                                  description.AddUniform("unused_gain", qzxglshader_description::kTypeFloat,
                                                         qzxglshader_description::kStageFragment);
                                  for (uint32_t index : kSampler2dIndices)
                                  {
                                      description.AddTexture(index, qzxglshader_description::kStageFragment);
                                  }
                                  // Row 20 is not among the sampled indices, so it is described
                                  // but does not survive the link. It comes last, which leaves
                                  // units 0 to 16 to the active samplers in order.
                                  description.AddTexture(20, qzxglshader_description::kStageFragment);
                              });
            ASSERT_TRUE(shader.Load());
            const qzrenderer_opengl_program* built = Built(shader);
            ASSERT_NE(built, nullptr);
            // An array's name loses its "[0]"; a described uniform the program lacks gets no record.
            ASSERT_NE(const_cast<qzrenderer_opengl_program*>(built)->FindUniform("weights"), nullptr);
            ASSERT_EQ(built->described_uniforms.count, 1u);
            EXPECT_EQ(Utf8ToString(built->described_uniforms[0].name), "weights");
            EXPECT_EQ(built->described_uniforms[0].count, 4u);
            EXPECT_GE(built->described_uniforms[0].location, 0);
            // Nothing has been drawn yet, so the remembered value still holds the marker for a
            // value that was not sent.
            EXPECT_EQ(built->described_uniforms[0].last_value[0], qzrenderer_opengl_program::kUnsentWord);
            // 17 active samplers: units 0 to 16 assigned, 16 locations recorded; the unused 18th is inactive.
            EXPECT_EQ(built->sampler_count, 18u);
            EXPECT_EQ(built->sampler_location_count, 16u);
            ASSERT_EQ(built->inactive_samplers.count, 1u);
            EXPECT_EQ(built->inactive_samplers[0].index, 20u);
            const auto getUniformiv = DriverProc<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
            for (uint32_t m = 0; m < 17; ++m)
            {
                // The unit follows the position in the list, not the table index: row 12 sits at
                // position 11 and gets unit 11, and row 19 gets unit 16.
                const std::string name = Utf8ToString(qztexture_index_table::GetRow(kSampler2dIndices[m]).sampler_name);
                SCOPED_TRACE(name);
                // The location is asked for by name because the program's own table ends after 16
                // entries. The seventeenth sampler can only be checked this way.
                const GLint location = qzgl().glGetUniformLocation(built->program, name.c_str());
                GLint unit = -1;
                getUniformiv(built->program, location, &unit);
                EXPECT_EQ(unit, GLint(m));
                // Position 16 is past the recorded locations, so reading the table there would not
                // return this sampler's entry.
                if (m < 16)
                {
                    EXPECT_EQ(built->sampler_locations[m], location);
                }
            }
        });
}

TEST(qzrenderer_opengl_programbuilder, UniformNamesLongerThan63CharactersAreLeftOut)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder& folder)
        {
            const std::string fits(63, 'f');
            // One character over the limit, so the two names sit on either side of it.
            const std::string tooLong(64, 'g');
            // Both uniforms are added into the colour, so both stay active after the link. That
            // leaves the name's length as the reason the longer one is not found.
            folder.Write("longnames.tsh", "// vertex shader - begin\nVS_BEGIN\n    VS_POSITION(qz_Vertex)\nVS_END\n"
                                          "// vertex shader - end\n// pixel shader - begin\nuniform float " +
                                              fits + ";\nuniform float " + tooLong + ";\nPS_BEGIN\n    PS_COLOR(vec4(" +
                                              fits + " + " + tooLong + "))\nPS_END\n// pixel shader - end\n");
            testshader shader("longnames", [](qzxglshader_description&) {});
            ASSERT_TRUE(shader.Load());
            qzrenderer_opengl_program* built = Built(shader);
            ASSERT_NE(built, nullptr);
            EXPECT_NE(built->FindUniform(qzstring_u8::ConstructFromChars(fits.size(), fits.data())), nullptr);
            EXPECT_EQ(built->FindUniform(qzstring_u8::ConstructFromChars(tooLong.size(), tooLong.data())), nullptr);
            // Nor is a shortened form of it recorded.
            EXPECT_EQ(built->FindUniform(qzstring_u8::ConstructFromChars(63, tooLong.data())), nullptr);
        });
}

// Draws one triangle with the linked program and compares the window with an exact coverage test
// done on the CPU, so a wrong matrix offset, attribute slot or colour output shows up as wrong
// pixels.
TEST(qzrenderer_opengl_programbuilder, SimpleVcolorDrawsExactlyTheCoveredPixelCentres)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            const qzrenderer_opengl_program* built = Built(shader);
            ASSERT_NE(built, nullptr);
            // Both matrices of the "qz" block are the identity, so positions are clip coordinates.
            qzxglshader_commonblock* qz = Block("qz");
            ASSERT_NE(qz, nullptr);
            ASSERT_NE(qz->buffer, nullptr);
            // The identity reads the same by rows and by columns, so the result does not depend on
            // the matrix order the shader expects.
            static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (const qzxglshader_uniform& member : qz->layout.uniforms)
            {
                // Each member is written at its own offset from the start of the mapped block. The
                // writes have to be finished before EndWrite, and the block has to be filled
                // before the draw.
                std::memcpy(qz->buffer->Map() + member.offset, kIdentity, sizeof(kIdentity));
            }
            qz->buffer->EndWrite();

            // Window corners on the quarter-pixel grid inside a 256 x 128 viewport, so their clip coordinates and
            // the rasteriser's snapped positions are exact.
            const double corners[3][2] = {{20.25, 10.75}, {230.5, 30.25}, {100.75, 120.5}};
            const float color[4] = {0.2f, 0.8f, 0.4f, 1.0f};
            float vertices[3][8];
            for (int v = 0; v < 3; ++v)
            {
                // Turns window coordinates into clip coordinates by undoing the viewport
                // transform: half the width is 128 and half the height is 64. For the first corner
                // x is 20.25 / 128 - 1 = -0.841796875, which a float holds exactly because the
                // divisor is a power of two. With w at 1 the perspective division changes nothing.
                const float position[4] = {float(corners[v][0] / 128.0 - 1.0), float(corners[v][1] / 64.0 - 1.0), 0.0f,
                                           1.0f};
                std::memcpy(vertices[v], position, sizeof(position));
                std::memcpy(vertices[v] + 4, color, sizeof(color));
            }
            const qzwinogl_functions& gl = qzgl();
            GLuint vertexArray = 0;
            GLuint buffer = 0;
            gl.glGenVertexArrays(1, &vertexArray);
            gl.glBindVertexArray(vertexArray);
            gl.glGenBuffers(1, &buffer);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            gl.glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
            // A vertex is eight floats, position then colour, so the stride is 32 bytes and the
            // colour starts at byte 16. Attributes 0 and 2 are the slots this shader reads them
            // from.
            gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
            gl.glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                     reinterpret_cast<const void*>(4 * sizeof(float)));
            gl.glEnableVertexAttribArray(0);
            gl.glEnableVertexAttribArray(2);
            // Each of these could discard pixels or change their colour, and may have been left on
            // by earlier work. Scissoring would also limit the clear below.
            for (GLenum capability : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST})
            {
                gl.glDisable(capability);
            }
            gl.glViewport(0, 0, 256, 128);
            // The clear is not limited by the viewport, so pixels outside the 256 x 128 area
            // become black too and can be compared like the rest.
            gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gl.glUseProgram(built->program);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
            // The drawing has to be complete before the pixels are read back.
            gl.glFinish();
            const std::vector<uint8_t> pixels =
                qztest_ReadBackBuffer(qztest_glwindow::kWidth, qztest_glwindow::kHeight);
            ASSERT_EQ(pixels.size(), size_t(qztest_glwindow::kWidth * qztest_glwindow::kHeight * 4));
            gl.glDeleteBuffers(1, &buffer);
            gl.glDeleteVertexArrays(1, &vertexArray);
            // The program was made current by a direct GL call that the state cache did not see.
            // Setting its record to 0, which is no program object's name, keeps it from skipping a
            // later glUseProgram on stale knowledge.
            if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
            {
                cache->program = 0;
            }

            // Counter-clockwise corners: a centre is covered when it lies left of all three edges.
            const auto edge = [&](int a, double x, double y)
            {
                const int b = (a + 1) % 3;
                // This is the cross product of the edge with the vector from corner a to the
                // point, positive on the left. For edge 0 and the centre (100.5, 50.5) it is
                // 210.25 * 39.75 - 19.5 * 80.25 = 6792.5625, so the point passes that edge.
                return (corners[b][0] - corners[a][0]) * (y - corners[a][1]) -
                       (corners[b][1] - corners[a][1]) * (x - corners[a][0]);
            };
            int covered = 0;
            int wrong = 0;
            for (int y = 0; y < qztest_glwindow::kHeight; ++y)
            {
                for (int x = 0; x < qztest_glwindow::kWidth; ++x)
                {
                    // GL samples a pixel at its centre, hence the half. Row 0 is taken as the
                    // bottom row, as in GL window coordinates, so the pixels read back have to be
                    // in that order.
                    const double cx = x + 0.5;
                    const double cy = y + 0.5;
                    bool inside = x < 256 && y < 128;
                    for (int a = 0; a < 3 && inside; ++a)
                    {
                        // A centre exactly on an edge would be decided by the rasteriser's tie
                        // rule, which the strict comparison below does not model.
                        ASSERT_NE(edge(a, cx, cy), 0.0) << "a centre on an edge: the test needs other corners";
                        inside = edge(a, cx, cy) > 0.0;
                    }
                    const uint8_t* p = &pixels[(size_t(y) * qztest_glwindow::kWidth + size_t(x)) * 4];
                    // The vertex colour times 255: 0.2 gives 51, 0.8 gives 204 and 0.4 gives 102.
                    // All three corners share it, so interpolation leaves it unchanged, and the
                    // tolerance of one allows for rounding.
                    const int expected[3] = {inside ? 51 : 0, inside ? 204 : 0, inside ? 102 : 0};
                    bool match = true;
                    for (int c = 0; c < 3; ++c)
                    {
                        match = match && std::abs(int(p[c]) - expected[c]) <= 1;
                    }
                    covered += inside ? 1 : 0;
                    // Every mismatch is counted, but only the first five are printed, so a wholly
                    // wrong picture does not flood the output.
                    if (!match && ++wrong <= 5)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " inside" : " outside") << ": "
                                      << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
                    }
                }
            }
            // The triangle's area is about 10750 pixels. The bound makes sure that a large covered
            // area was compared, not just black background.
            EXPECT_GT(covered, 5000);
            EXPECT_EQ(wrong, 0);
        });
}

// Checks that loading and linking leave the common blocks with their own buffers at their own
// binding points, and that the driver's layout wins when the table disagrees with it.
TEST(qzrenderer_opengl_programbuilder, CommonBlocksGetOneBufferEachAndTheDriversOffsets)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            {
                const qztest_logcapture log;
                ASSERT_TRUE(shader.Load());
                EXPECT_FALSE(log.Contains("offset not where")) << log.GetText();
            }
            const qzrenderer_opengl_program* built = Built(shader);
            ASSERT_NE(built, nullptr);
            const auto getIntegeri = DriverProc<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v");
            // These pointers are remembered so that the end of the test can tell whether linking a
            // second program replaced a buffer.
            std::vector<const qzxglshader_blockbuffer*> buffers;
            for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
            {
                const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
                SCOPED_TRACE(Utf8ToString(block.name));
                const auto* buffer = dynamic_cast<const qzrenderer_opengl_uniformbuffer*>(block.buffer.get());
                // The cast gives null both for a block with no buffer and for a buffer of another
                // kind.
                ASSERT_NE(buffer, nullptr);
                buffers.push_back(buffer);
                EXPECT_EQ(buffer->GetBinding(), block.binding);
                GLint bound = 0;
                getIntegeri(GL_UNIFORM_BUFFER_BINDING, block.binding, &bound);
                EXPECT_EQ(GLuint(bound), buffer->GetBuffer());
                // The std140 layout of the table is the driver's, member by member.
                for (const qzxglshader_uniform& member : block.layout.uniforms)
                {
                    const std::string name(member.name.GetText(), member.name.GetLength());
                    // All members of a std140 block count as active even if the shader does not
                    // read them. A -1 from the driver therefore means a wrong name or a missing
                    // block, and it fails the comparison.
                    EXPECT_EQ(DriverOffset(built->program, name), member.offset) << name;
                }
            }
            // A wrong table offset is logged and replaced by the driver's; the blocks keep their buffers.
            qzxglshader_uniform* time = nullptr;
            for (qzxglshader_uniform& member : Block("cu")->layout.uniforms)
            {
                if (std::string(member.name.GetText(), member.name.GetLength()) == "qz_time_absolute")
                {
                    time = &member;
                }
            }
            ASSERT_NE(time, nullptr);
            const int32_t right = time->offset;
            // The table belongs to the block, not to one shader, so this change is what the next
            // program is checked against.
            time->offset += 4;
            // A different shader is needed here: another simple_vcolor would share the program
            // that is already linked, and its offsets would not be compared again.
            qzxglshader_simple_tex0 other;
            const qztest_logcapture log;
            ASSERT_TRUE(other.Load());
            ASSERT_NE(Built(other), nullptr);
            // The driver's offset is printed first and the table's second. If the right value were
            // 16, the line would end in "16 20".
            EXPECT_TRUE(log.Contains("  shader 'simple_tex0' -> common uniform 'qz_time_absolute' offset not where "
                                     "it's supposed to be -> " +
                                     std::to_string(right) + " " + std::to_string(right + 4) + "\n"))
                << log.GetText();
            EXPECT_EQ(log.Count("offset not where"), 1);
            // The correction is written back to the shared table, so programs linked later no
            // longer differ from it.
            EXPECT_EQ(time->offset, right);
            for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
            {
                EXPECT_EQ(qzxglshader_GetCommonBlock(b)->buffer.get(), buffers[b]);
            }
        });
}

TEST(qzrenderer_opengl_programbuilder, CompileAndLinkErrorsAtTheFirstUseLeaveNoObjectsBehind)
{
    RunWithShippedShaders(
        [](qztest_shaderfolder& folder)
        {
            folder.Write("compile_error.tsh", "// vertex shader - begin\nVS_BEGIN\n    this is not glsl;\nVS_END\n"
                                              "// vertex shader - end\n");
            // Both stages compile on their own. The link fails because the pixel shader reads an
            // input that the vertex shader does not write.
            folder.Write("link_error.tsh", "// vertex shader - begin\nVS_BEGIN\n    VS_POSITION(qz_Vertex)\nVS_END\n"
                                           "// vertex shader - end\n// pixel shader - begin\nqz_in vec4 v_missing;\n"
                                           "PS_BEGIN\n    PS_COLOR(v_missing)\nPS_END\n// pixel shader - end\n");
            const std::string compilePath = folder.Path("compile_error.tsh");
            const std::string linkPath = folder.Path("link_error.tsh");
            // clang-format off
            const struct { const char* file; std::vector<std::string> lines; } cases[] = {
                {"compile_error", {"shader '" + compilePath + "'\n", "(vsh:",
                                   "loading shader '" + compilePath + "'= vsh error((vsh:"}},
                {"link_error", {"shader '" + linkPath + "'\n", "(prg:",
                                "loading shader '" + linkPath + "'= program shader error((prg:"}},
            };
            // clang-format on
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.file);
                // Declared before the shader, so it is destroyed after it, and whatever the shader
                // releases still goes through the counting table.
                const objectcounter counter;
                const qztest_logcapture log;
                // The source is read at the load; the compile and link wait for the first use.
                testshader shader(c.file, [](qzxglshader_description&) {});
                // The load succeeds although the source is broken, because nothing has been
                // compiled yet. Only the call to Built below meets the error.
                EXPECT_TRUE(shader.Load());
                ASSERT_NE(shader.GetProgram().GetRecord(), nullptr);
                EXPECT_EQ(Built(shader), nullptr);
                // The streamed text is evaluated only when the check fails, and then the set has a
                // first element. On an empty set the dereference would be undefined.
                EXPECT_TRUE(objectcounter::Live().empty()) << *objectcounter::Live().begin();
                for (const std::string& line : c.lines)
                {
                    EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.GetText();
                }
                // A failed program is not built again at every draw.
                const std::string logged = log.GetText();
                EXPECT_EQ(Built(shader), nullptr);
                EXPECT_EQ(log.GetText(), logged);
            }
            // A missing file still fails at the load, and lists nothing.
            const uint32_t listed = qzxglshader_GetProgramCount();
            const qztest_logcapture log;
            testshader missing("no_such_shader", [](qzxglshader_description&) {});
            EXPECT_FALSE(missing.Load());
            EXPECT_EQ(missing.GetProgram().GetRecord(), nullptr);
            EXPECT_EQ(qzxglshader_GetProgramCount(), listed);
            EXPECT_TRUE(log.Contains("(failed to load shader '")) << log.GetText();
        });
}

// Binds a series of texture sets through one program and compares the exact GL calls after each
// step. The steps depend on each other, because each starts from the units and the active unit
// that the previous one left in the state cache.
TEST(qzrenderer_opengl_programbuilder, BindsTexturesToTheirUnitsOnlyWhenChanged)
{
    // No context: a table records the calls, and the program object is made by hand.
    static std::vector<std::string> calls;
    qzwinogl_functions table;
    table.glUseProgram = [](GLuint program) { calls.push_back("glUseProgram(" + std::to_string(program) + ")"); };
    table.glActiveTexture = [](GLenum unit)
    { calls.push_back("glActiveTexture(unit " + std::to_string(unit - GL_TEXTURE0) + ")"); };
    table.glBindTexture = [](GLenum target, GLuint name)
    { calls.push_back("glBindTexture(" + std::to_string(target) + ", " + std::to_string(name) + ")"); };
    table.glDeleteProgram = [](GLuint) {};
    // The fixed name 99 differs from the textures' own names 11 to 13, so a bind of the blank
    // texture can be recognised in the list.
    table.glGenTextures = [](GLsizei, GLuint* names)
    {
        calls.push_back("glGenTextures");
        names[0] = 99;
    };
    table.glTexImage2D =
        [](GLenum, GLint, GLint format, GLsizei width, GLsizei height, GLint, GLenum, GLenum, const void* pixels)
    {
        // Reads the alpha byte of the first texel, so the caller has to pass at least four bytes
        // of pixel data.
        const auto* texel = static_cast<const uint8_t*>(pixels);
        calls.push_back("glTexImage2D(" + std::to_string(format) + ", " + std::to_string(width) + "x" +
                        std::to_string(height) + ", alpha " + std::to_string(texel[3]) + ")");
    };
    table.glTexParameteri = [](GLenum, GLenum, GLint) {};
    table.glDeleteTextures = [](GLsizei, const GLuint* names)
    { calls.push_back("glDeleteTextures(" + std::to_string(names[0]) + ")"); };
    qzwinogl_functions::Install(&table);
    qzrenderer_opengl_statecache::Create();
    // Calls made while the cache is created are not part of what is compared.
    calls.clear();

    qzxglshader_program record;
    auto made = std::make_unique<qzrenderer_opengl_program>(5, "twotex", qzlist<qzstring_u8>(), 2);
    // No link has filled these in, so the two sampler locations are set by hand. They limit how
    // many textures of a set can be bound.
    made->sampler_location_count = 2;
    made->sampler_locations[0] = 0;
    made->sampler_locations[1] = 1;
    record.backend_program = std::move(made);
    std::vector<std::unique_ptr<qztexture>> textures;
    qzxgltexture_set set;
    // Three textures for two samplers: the third has no unit to go to and is expected to be
    // dropped with a log line.
    for (uint32_t i = 0; i < 3; ++i)
    {
        qzlist<uint8_t> pixels;
        textures.push_back(std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 1, 1, 1, 0, 0, 0,
                                                       false, 1, 0.0f,
                                                       qzstring_path::ConstructFromBytes(qzstring_u8("tex")), pixels));
        textures.back()->renderer_object = std::make_unique<qzrenderer_opengl_texture>(GL_TEXTURE_2D, 11 + i);
        set.Add(i, textures.back().get());
    }
    const std::string bind2d = "glBindTexture(" + std::to_string(GL_TEXTURE_2D) + ", ";
    {
        const qztest_logcapture log;
        qzrenderer_opengl_programbuilder::BindTextures(set, record);
        // Unit 0 is already active in the fresh cache, so the first bind needs no glActiveTexture.
        // Texture 13 does not appear, because the program has only two samplers.
        EXPECT_EQ(calls, (std::vector<std::string>{"glUseProgram(5)", bind2d + "11)", "glActiveTexture(unit 1)",
                                                   bind2d + "12)"}));
        EXPECT_EQ(log.Count("too many textures for shader ->  tex='tex'  shader='twotex'  tu=2  slts=2  oglts=2  "
                            "shader='twotex'\n"),
                  1)
            << log.GetText();
    }
    calls.clear();
    qzxgltexture_set two;
    two.Add(0, textures[0].get());
    two.Add(1, textures[1].get());
    // The same two textures are on their units and the program is still current, so neither of
    // these calls reaches GL.
    qzrenderer_opengl_programbuilder::BindTextures(two, record);
    qzrenderer_opengl_programbuilder::BindTextures(two, record);
    EXPECT_EQ(calls, std::vector<std::string>{});
    // Another texture on unit 0: the unit is made active again, then bound.
    two = qzxgltexture_set();
    two.Add(0, textures[2].get());
    qzrenderer_opengl_programbuilder::BindTextures(two, record);
    // Unit 1 was the last one made active, which is why unit 0 has to be selected before the bind.
    // Unit 1 is absent from this set and keeps texture 12.
    EXPECT_EQ(calls, (std::vector<std::string>{"glActiveTexture(unit 0)", bind2d + "13)"}));

    // Textures the renderer has not made yet: a 2D one samples the blank texture, made once, and a cube map
    // nothing; neither leaves an earlier draw's texture on the unit.
    calls.clear();
    qzlist<uint8_t> none;
    qztexture flat(qztexture::kTypeRgba, qztexture::kTarget2d, 1, 1, 1, 0, 0, 0, false, 1, 0.0f,
                   qzstring_path::ConstructFromBytes(qzstring_u8("notyet")), none);
    qztexture cube(qztexture::kTypeRgba, 2, 1, 1, 1, 0, 0, 0, false, 1, 0.0f,
                   qzstring_path::ConstructFromBytes(qzstring_u8("cubenotyet")), none);
    qzxgltexture_set missing;
    // Neither texture has been given a renderer_object, which is how the builder can tell that it
    // has no GL name yet.
    missing.Add(0, &flat);
    missing.Add(1, &cube);
    qzrenderer_opengl_programbuilder::BindTextures(missing, record);
    qzrenderer_opengl_programbuilder::BindTextures(missing, record);
    // Unit 0 is still active from the step before, so the blank texture is made and bound without
    // selecting a unit. The cube map unbinds its own target with name 0. The second call adds
    // nothing, so both substitutes are remembered like ordinary textures.
    EXPECT_EQ(calls, (std::vector<std::string>{"glGenTextures", bind2d + "99)",
                                               "glTexImage2D(" + std::to_string(GL_RGBA8) + ", 1x1, alpha 0)",
                                               "glActiveTexture(unit 1)",
                                               "glBindTexture(" + std::to_string(GL_TEXTURE_CUBE_MAP) + ", 0)"}));
    calls.clear();
    // Unit 0 now holds the blank texture, so texture 13 counts as a change and is bound again.
    qzrenderer_opengl_programbuilder::BindTextures(two, record);
    EXPECT_EQ(calls, (std::vector<std::string>{"glActiveTexture(unit 0)", bind2d + "13)"}));
    calls.clear();
    // The blank texture belongs to the state cache and goes with it, while the textures made by
    // this test are still alive.
    qzrenderer_opengl_statecache::Destroy();
    EXPECT_EQ(calls, std::vector<std::string>{"glDeleteTextures(99)"});
    qzrenderer_opengl_statecache::Create();

    // The textures and the program are released by hand while the recording table and a new cache
    // are in place. Left to the end of the scope, they would go after the table had been taken
    // out, and their GL deletions would no longer reach it.
    textures.clear();
    record.backend_program.reset();
    qzrenderer_opengl_statecache::Destroy();
    qzwinogl_functions::Install(nullptr);
}
