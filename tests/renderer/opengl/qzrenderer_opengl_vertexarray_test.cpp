#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_buffer.h"
#include "renderer/opengl/qzrenderer_opengl_query.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrecorder.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shaderfolder.h"
#include "xgl/qztexture.h"
#include "xgl/qzxglshader.h"
#include "xgl/qzxglshader_commonblock.h"
#include "xgl/qzxglshader_simple_vcolor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The window these suites draw into is opened by the environment that qzwinogl_test.cpp registers for the program.
namespace
{
using calls = std::vector<std::string>;

// A fresh state cache and the recording table, no context.
class recorded
{
public:
    recorded() { qzrenderer_opengl_statecache::Create(); }

    ~recorded() { qzrenderer_opengl_statecache::Destroy(); }

    qztest_glrecorder gl;
};

// Float attributes {kind, components} in this order.
qzxglvertexformat Format(std::initializer_list<std::pair<uint8_t, uint8_t>> attributes)
{
    qzxglvertexformat format;
    for (const auto& [kind, components] : attributes)
    {
        format.AddAttribute(kind, qzxglvertexformat::kTypeFloat, components);
    }
    format.Finish();
    return format;
}

// A vertex array as mesh creation leaves it: made, with a vertex buffer of the given size, its names given out by
// the recorder.
std::unique_ptr<qzrenderer_opengl_vertexarray> MadeVertexArray(uint32_t vertexBytes = 256, uint32_t indexBytes = 64)
{
    auto object = std::make_unique<qzrenderer_opengl_vertexarray>(true);
    qzgl().glGenBuffers(1, &object->vertex_buffer);
    qzgl().glGenBuffers(1, &object->index_buffer);
    object->vertex_buffer_size = vertexBytes;
    object->index_buffer_size = indexBytes;
    return object;
}

std::string Pointer(int index, int components, int stride, int offset)
{
    return "glVertexAttribPointer(" + std::to_string(index) + ", " + std::to_string(components) +
           ", GL_FLOAT, false, " + std::to_string(stride) + ", " + std::to_string(offset) + ")";
}
} // namespace

TEST(qzrenderer_opengl_vertexarray, SameFormatTwiceCallsTheDriverOnceUnlessForced)
{
    recorded r;
    auto object = MadeVertexArray(); // vertex array 1, buffers 2 and 3
    const qzxglvertexformat format = Format({{0, 3}, {1, 3}, {4, 2}});
    r.gl.Take();
    object->SetVertexFormat(format, 0, false);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindBuffer(GL_ARRAY_BUFFER, 2)", Pointer(0, 3, 32, 0),
                                  "glEnableVertexAttribArray(0)", Pointer(1, 3, 32, 12), "glEnableVertexAttribArray(1)",
                                  Pointer(4, 2, 32, 24), "glEnableVertexAttribArray(4)"}));
    object->SetVertexFormat(format, 0, false);
    EXPECT_EQ(r.gl.Take(), calls{});
    object->SetVertexFormat(format, 0, true);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 32, 0), Pointer(1, 3, 32, 12), Pointer(4, 2, 32, 24)}));
    // Another first vertex is another pointer set, though the format is the same.
    object->SetVertexFormat(format, 64, false);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 32, 64), Pointer(1, 3, 32, 76), Pointer(4, 2, 32, 88)}));
}

TEST(qzrenderer_opengl_vertexarray, DroppingAnAttributeDisablesOnlyThatOne)
{
    recorded r;
    auto object = MadeVertexArray();
    object->SetVertexFormat(Format({{0, 3}, {1, 3}, {4, 2}}), 0, false);
    r.gl.Take();
    object->SetVertexFormat(Format({{0, 3}, {1, 3}}), 0, false);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 24, 0), Pointer(1, 3, 24, 12), "glDisableVertexAttribArray(4)"}));
}

TEST(qzrenderer_opengl_vertexarray, BindingAdoptsTheFormatRecordedInTheVertexArray)
{
    recorded r;
    const qzxglvertexformat lit = Format({{0, 3}, {1, 3}, {4, 2}});
    auto first = MadeVertexArray(); // 1, 2, 3
    first->SetVertexFormat(lit, 0, false);
    auto second = MadeVertexArray(); // 4, 5, 6; a new vertex array has no attribute enabled
    r.gl.Take();
    second->SetVertexFormat(Format({{0, 2}}), 0, false);
    EXPECT_EQ(r.gl.Take(),
              (calls{"glBindBuffer(GL_ARRAY_BUFFER, 5)", "glVertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0)",
                     "glEnableVertexAttribArray(0)"}));
    first->SetVertexFormat(lit, 0, false);
    EXPECT_EQ(r.gl.Take(), calls{"glBindVertexArray(1)"});
    EXPECT_EQ(qzrenderer_opengl_statecache::Get()->element_buffer, 3u);
    first->Bind();
    EXPECT_EQ(r.gl.Take(), calls{});
}

TEST(qzrenderer_opengl_vertexarray, WritesPastTheEndWriteNothing)
{
    recorded r;
    auto object = MadeVertexArray(64, 24); // 1, 2, 3
    const uint8_t bytes[16] = {};
    const uint16_t indices[4] = {};
    r.gl.Take();
    object->UpdateVertices(56, bytes, 16);
    object->Update(0, bytes, 8, 10, 4, indices); // indices 10..13 need 28 bytes
    object->Update(60, bytes, 8, 0, 2, indices);
    EXPECT_EQ(r.gl.Take(), calls{});
    object->UpdateVertices(48, bytes, 16);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindBuffer(GL_ARRAY_BUFFER, 2)", "glBufferSubData(GL_ARRAY_BUFFER, 48, 16)"}));
    object->Update(0, nullptr, 0, 8, 4, indices);
    EXPECT_EQ(r.gl.Take(),
              (calls{"glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 3)", "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 16, 8)"}));
    // Storage made without write access takes no writes.
    object->vertex_static = true;
    object->UpdateVertices(0, bytes, 16);
    EXPECT_EQ(r.gl.Take(), calls{});
}

TEST(qzrenderer_opengl, IndexUpdateWithoutVerticesBindsTheMeshsVertexArrayFirst)
{
    recorded r;
    qzrenderer_opengl renderer;
    qzrenderer_mesh mesh;
    mesh.renderer_object = MadeVertexArray(64, 64); // 1, 2, 3
    mesh.index_size = 2;
    auto other = MadeVertexArray(); // 4 is bound now, with its own element buffer
    r.gl.Take();
    qzlist<uint16_t> indices;
    indices.Resize(3);
    renderer.gl_VertexBufferUpdateRange(nullptr, mesh, 0, nullptr, 0, 2, indices);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindVertexArray(1)", "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 4, 6)"}));
    renderer.gl_IndexBufferUpdate(nullptr, mesh, 31, indices); // past the end
    EXPECT_EQ(r.gl.Take(), calls{});
    mesh.index_size = 4; // 16-bit values would land between 32-bit ones
    renderer.gl_IndexBufferUpdate(nullptr, mesh, 0, indices);
    EXPECT_EQ(r.gl.Take(), calls{});
}

TEST(qzrenderer_opengl, QueriesAndBuffersWithoutTheirSupport)
{
    recorded r;
    qzrenderer_opengl renderer;
    std::unique_ptr<qzrenderer_resource> holder = std::make_unique<qzrenderer_resource>();
    renderer.GetCapabilities().occlusion_query = false;
    EXPECT_FALSE(renderer.gl_QueryCreate(holder));
    EXPECT_EQ(holder, nullptr);

    // Updates of missing or static buffers change nothing.
    qzrenderer_opengl_buffer fixed(qzstring_u8("fixed"), GL_SHADER_STORAGE_BUFFER, 64, false);
    fixed.buffer = 7;
    qzrenderer_opengl_buffer unmade(qzstring_u8("unmade"), GL_SHADER_STORAGE_BUFFER, 64, true);
    qzrenderer_opengl_buffer dynamic(qzstring_u8("dynamic"), GL_SHADER_STORAGE_BUFFER, 64, true);
    dynamic.buffer = 8;
    const uint8_t bytes[65] = {};
    renderer.gl_StorageBufferUpdate(nullptr, fixed, bytes, 16);
    renderer.gl_StorageBufferUpdate(nullptr, unmade, bytes, 16);
    renderer.gl_StorageBufferUpdate(nullptr, dynamic, bytes, 65);
    EXPECT_EQ(r.gl.Take(), calls{});
    fixed.buffer = 0; // the recorder has no deletion of these
    dynamic.buffer = 0;

    // The placeholder handle is one object; staging with another handle processes nothing.
    EXPECT_EQ(renderer.GetSharedObject(), renderer.GetSharedObject());
    EXPECT_NE(renderer.GetSharedObject(), nullptr);
}

namespace
{
// A shader class of the tests: its own file, nothing described.
class fileshader : public qzxglshader
{
public:
    explicit fileshader(const char* file)
        : qzxglshader("test", qzstring_u8::ConstructFromChars(std::strlen(file), file))
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        description.Reset();
        description.ClearSamplers();
        return description;
    }
};

// The OpenGL renderer started and current on the render thread, with the shipped shader sources in a folder of
// their own; the body runs there and its objects go before the renderer does.
void RunWithRenderer(const std::function<void(qzrenderer_opengl& renderer, qztest_shaderfolder& folder)>& body)
{
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            ASSERT_TRUE(renderer.Init(false));
            qzrenderer::SetCurrent(&renderer);
            {
                qztest_shaderfolder folder("qzrenderer_opengl_vertexarray_test");
                for (const auto& entry :
                     std::filesystem::directory_iterator(std::string(QZ_SOURCE_DIR) + "/data/shader_opengl"))
                {
                    std::error_code error;
                    std::filesystem::copy_file(entry.path(), folder.Path(entry.path().filename().string()), error);
                }
                body(renderer, folder);
            }
            qzrenderer::SetCurrent(nullptr);
        });
}

std::vector<uint8_t> ReadBuffer(GLenum target, uint32_t bytes)
{
    std::vector<uint8_t> read(bytes);
    qzgl().glGetBufferSubData(target, 0, GLsizeiptr(bytes), read.data());
    return read;
}

template <typename T> std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
} // namespace

TEST(qzrenderer_opengl, MeshIndicesAreStoredAsNarrowAsTheyFit)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            const qzxglvertexformat format = Format({{0, 3}});
            qzlist<uint8_t> vertices;
            vertices.Resize(3 * 12);
            struct index_case
            {
                std::vector<uint32_t> indices;
                uint32_t size;
                uint8_t restart;
                std::vector<uint8_t> stored;
            };
            const index_case cases[] = {
                {{0, 1, 65535}, 2, 0, Bytes<uint16_t>({0, 1, 65535})},
                {{0, 1, 65536}, 4, 0, Bytes<uint32_t>({0, 1, 65536})},
                {{0, 1, 0xFFFFFFFFu}, 2, 1, Bytes<uint16_t>({0, 1, 0xFFFF})},
            };
            for (const index_case& c : cases)
            {
                SCOPED_TRACE(c.size);
                qzlist<uint32_t> indices;
                for (uint32_t i : c.indices)
                {
                    indices.PushBack(i);
                }
                qzrenderer_mesh mesh;
                renderer.gl_MeshCreateIndexed(renderer.GetSharedObject(), qzstring_u8("m"), mesh, vertices, format, 2,
                                              indices);
                auto* object = dynamic_cast<qzrenderer_opengl_vertexarray*>(mesh.renderer_object.get());
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(mesh.index_size, c.size);
                EXPECT_EQ(mesh.restart, c.restart);
                EXPECT_EQ(mesh.index_count, 3u);
                EXPECT_EQ(mesh.vertex_count, 3u);
                EXPECT_EQ(mesh.primitive, 2);
                object->Bind();
                EXPECT_EQ(ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, uint32_t(c.stored.size())), c.stored);
            }

            qzlist<uint32_t> only;
            only.PushBack(4);
            only.PushBack(5);
            qzrenderer_mesh indexOnly;
            renderer.gl_MeshCreateIndexOnly(nullptr, qzstring_u8("i"), indexOnly, only, false, false);
            auto* object = dynamic_cast<qzrenderer_opengl_vertexarray*>(indexOnly.renderer_object.get());
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->vertex_buffer, 0u);
            EXPECT_NE(object->index_buffer, 0u);
            EXPECT_EQ(indexOnly.primitive, 1);
            EXPECT_EQ(indexOnly.index_count, 2u);
            EXPECT_EQ(indexOnly.vertex_count, 0u);

            // A dynamic mesh takes updates that fit and ignores the rest.
            qzrenderer_mesh dynamic;
            renderer.gl_MeshCreateDynamic(nullptr, qzstring_u8("d"), dynamic, vertices, format, true, false);
            const std::vector<uint8_t> marks(12, 0x5A);
            renderer.gl_VertexBufferUpdate(nullptr, dynamic, 30, marks.data(), 12);
            renderer.gl_VertexBufferUpdate(nullptr, dynamic, 24, marks.data(), 12);
            auto* dynamicObject = dynamic_cast<qzrenderer_opengl_vertexarray*>(dynamic.renderer_object.get());
            ASSERT_NE(dynamicObject, nullptr);
            qzgl().glBindBuffer(GL_ARRAY_BUFFER, dynamicObject->vertex_buffer);
            qzrenderer_opengl_statecache::Get()->array_buffer = dynamicObject->vertex_buffer;
            std::vector<uint8_t> expected(36, 0);
            std::fill(expected.begin() + 24, expected.end(), 0x5A);
            EXPECT_EQ(ReadBuffer(GL_ARRAY_BUFFER, 36), expected);
        });
}

TEST(qzrenderer_opengl, ComputeWritesStorageAndQueriesCountCoveredPixels)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder& folder)
        {
            ASSERT_TRUE(renderer.gl_HasCompute());
            folder.Write("double_index.tsh", "// compute shader - begin\n"
                                             "layout(local_size_x = 64) in;\n"
                                             "layout(std430, binding = 0) buffer doubled { uint values[]; };\n"
                                             "CS_BEGIN\n"
                                             "    values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 2u;\n"
                                             "CS_END\n"
                                             "// compute shader - end\n");
            fileshader compute("double_index");
            std::unique_ptr<qzrenderer_resource> storage;
            ASSERT_TRUE(renderer.gl_StorageBufferCreate(storage, 256 * 4, false, qzstring_u8("doubled")));
            qzrenderer_storagebufferset set;
            set.first.PushBack(storage.get());
            renderer.SetStorageBufferSet(&set);
            renderer.gl_Dispatch(renderer.GetGlobalState(), compute, 4, 1);
            renderer.SetStorageBufferSet(nullptr);
            qzgl().glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
            const auto* buffer = dynamic_cast<qzrenderer_opengl_buffer*>(storage.get());
            ASSERT_NE(buffer, nullptr);
            qzgl().glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer->buffer);
            std::vector<uint32_t> values(256, 1);
            qzgl().glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 256 * 4, values.data());
            qzgl().glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
            for (uint32_t i = 0; i < 256; ++i)
            {
                ASSERT_EQ(values[i], i * 2) << i;
            }

            // A quad over pixels 10..109 x 20..69 of a 256 x 128 viewport: 5000 pixel centres.
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
            {
                qzxglshader_commonblock* block = qzxglshader_GetCommonBlock(b);
                if (std::string(block->name.GetData(), block->name.GetLength()) == "qz" && block->buffer != nullptr)
                {
                    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                    for (const qzxglshader_uniform& member : block->layout.uniforms)
                    {
                        std::memcpy(block->buffer->Map() + member.offset, kIdentity, sizeof(kIdentity));
                    }
                    block->buffer->EndWrite();
                }
            }
            const float x0 = 10.0f / 128.0f - 1.0f;
            const float x1 = 110.0f / 128.0f - 1.0f;
            const float y0 = 20.0f / 64.0f - 1.0f;
            const float y1 = 70.0f / 64.0f - 1.0f;
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
            qzlist<uint8_t> vertices;
            for (const auto& corner : corners)
            {
                const float vertex[8] = {corner[0], corner[1], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
                for (size_t i = 0; i < sizeof(vertex); ++i)
                {
                    vertices.PushBack(reinterpret_cast<const uint8_t*>(vertex)[i]);
                }
            }
            qzrenderer_mesh quad;
            renderer.gl_MeshCreateNonIndexed(nullptr, qzstring_u8("quad"), quad, vertices, Format({{0, 4}, {2, 4}}), 1);
            qzrenderer_pipelinestate state;
            state.cull_mode = 0;
            state.depth_test_disabled = 1;
            state.depth_write_disabled = 1;
            renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
            renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, 256, 128, 2.0f});

            std::unique_ptr<qzrenderer_resource> holder;
            ASSERT_TRUE(renderer.gl_QueryCreate(holder));
            auto* query = dynamic_cast<qzrenderer_opengl_query*>(holder.get());
            ASSERT_NE(query, nullptr);
            uint64_t samples = 7;
            EXPECT_EQ(query->PollResult(samples), qzrenderer_query::poll::not_ended);
            EXPECT_EQ(samples, 0u);
            renderer.gl_QueryEnd(nullptr, *holder); // never begun: nothing
            EXPECT_EQ(query->state, qzrenderer_opengl_query::kIdle);

            renderer.gl_QueryBegin(nullptr, *holder);
            renderer.gl_ProgramBindTextures(shader.GetTextureSet(), *shader.GetProgram().GetRecord());
            qzgl().glDrawArrays(GL_TRIANGLES, 0, 6);
            renderer.gl_QueryEnd(nullptr, *holder);
            renderer.gl_QueryBegin(nullptr, *holder); // waiting: nothing
            EXPECT_TRUE(query->IsPending());

            // The first three polls do not ask the driver.
            static int asked = 0;
            static PFNGLGETQUERYOBJECTUIVPROC driver = nullptr;
            asked = 0;
            driver = qzgl().glGetQueryObjectuiv;
            qzwinogl_functions counting = qzgl();
            counting.glGetQueryObjectuiv = [](GLuint id, GLenum name, GLuint* value)
            {
                ++asked;
                driver(id, name, value);
            };
            qzwinogl_functions::Install(&counting);
            for (int poll = 0; poll < 3; ++poll)
            {
                EXPECT_EQ(query->PollResult(samples), qzrenderer_query::poll::not_yet);
            }
            EXPECT_EQ(asked, 0);
            qzgl().glFinish();
            qzrenderer_query::poll result = query->PollResult(samples);
            for (int more = 0; more < 100 && result == qzrenderer_query::poll::not_yet; ++more)
            {
                result = query->PollResult(samples);
            }
            qzwinogl_functions::Install(nullptr);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(result, qzrenderer_query::poll::ready);
            EXPECT_EQ(samples, 5000u);
            EXPECT_FALSE(query->IsPending());
        });
}

TEST(qzrenderer_opengl, StagingEndOnTheMainHandleCreatesTexturesQueuedElsewhere)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzlist<uint8_t> pixels;
            pixels.Resize(4 * 4 * 4, 0x80);
            qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 0, 1, 1, false, 1, 0.0f,
                              qzstring_path("queued"), pixels);
            std::thread([&] { qzrenderer::QueueTexture(&texture, &texture.pixel_data, 0, true); }).join();
            int other = 0;
            renderer.gl_StagingBuffersEnd(&other);
            EXPECT_TRUE(qzrenderer::IsTextureQueued(&texture));
            EXPECT_EQ(texture.renderer_object, nullptr);
            renderer.gl_StagingBuffersEnd(renderer.GetSharedObject());
            EXPECT_FALSE(qzrenderer::IsTextureQueued(&texture));
            EXPECT_NE(texture.renderer_object, nullptr);
            EXPECT_TRUE(texture.pixel_data.IsEmpty());
        });
}
