/*
 * Tests the OpenGL renderer at two levels. The first tests use a recording function table and a
 * fresh state cache in place of a context and compare the exact GL calls that vertex arrays,
 * meshes and buffers cause. The later ones run through RunWithRenderer, which starts a renderer on
 * the render thread, hands the body a folder of shader sources and takes both down in order. Most
 * of those bodies draw rectangles given in pixels and read the image back to compare coverage and
 * colour. callcounter sits between renderer and driver where the number of calls matters.
 */
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_buffer.h"
#include "renderer/opengl/qzrenderer_opengl_query.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_memory.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/qzscene.h"
#include "support/qztest_camera.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrecorder.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shaderfolder.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
class recordedcache
{
public:
    // The recorder is a member, so it is built before this body runs and destroyed after the
    // destructor's body: the cache is created and destroyed while the recording table is in place.
    recordedcache() { qzrenderer_opengl_statecache::Create(); }

    ~recordedcache() { qzrenderer_opengl_statecache::Destroy(); }

    qztest_glrecorder gl;
};

// Float attributes {kind, components} in this order.
qzxglvertexformat Format(std::initializer_list<std::pair<uint8_t, uint8_t>> attributes)
{
    // Offsets and stride follow from the order given. {0, 3}, {1, 3}, {4, 2} puts the attributes
    // at bytes 0, 12 and 24 with a stride of 32, the numbers the pointer calls in the tests
    // expect.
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
    // Names come out in the order they are asked for: the vertex array first, then the vertex
    // buffer, then the index buffer. The first object of a test is therefore 1, 2, 3 and a second
    // one 4, 5, 6, and the tests spell these numbers out. Changing the order here breaks their
    // expected texts. No storage is allocated; the sizes are only what the range checks compare
    // with.
    auto object = std::make_unique<qzrenderer_opengl_vertexarray>(true);
    qzgl().glGenBuffers(1, &object->vertex_buffer);
    qzgl().glGenBuffers(1, &object->index_buffer);
    object->vertex_buffer_size = vertexBytes;
    object->index_buffer_size = indexBytes;
    object->element_binding = object->index_buffer; // as creation leaves the vertex array
    return object;
}

std::string Pointer(int index, int components, int stride, int offset)
{
    // Has to match the recorder's text to the character. Stride and offset are in bytes, the
    // component count is in floats.
    return "glVertexAttribPointer(" + std::to_string(index) + ", " + std::to_string(components) +
           ", GL_FLOAT, false, " + std::to_string(stride) + ", " + std::to_string(offset) + ")";
}
} // namespace

TEST(qzrenderer_opengl_vertexarray, SameFormatTwiceCallsTheDriverOnceUnlessForced)
{
    recordedcache r;
    auto object = MadeVertexArray(); // vertex array 1, buffers 2 and 3
    const qzxglvertexformat format = Format({{0, 3}, {1, 3}, {4, 2}});
    r.gl.Take();
    object->SetVertexFormat(format, 0, false);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindBuffer(GL_ARRAY_BUFFER, 2)", Pointer(0, 3, 32, 0),
                                  "glEnableVertexAttribArray(0)", Pointer(1, 3, 32, 12), "glEnableVertexAttribArray(1)",
                                  Pointer(4, 2, 32, 24), "glEnableVertexAttribArray(4)"}));
    object->SetVertexFormat(format, 0, false);
    EXPECT_EQ(r.gl.Take(), calls{});
    // Forcing repeats the pointer calls only. The attributes are already enabled and buffer 2 is
    // still the bound array buffer, so neither the enables nor the bind come again.
    object->SetVertexFormat(format, 0, true);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 32, 0), Pointer(1, 3, 32, 12), Pointer(4, 2, 32, 24)}));
    // Another first vertex is another pointer set, though the format is the same.
    object->SetVertexFormat(format, 64, false);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 32, 64), Pointer(1, 3, 32, 76), Pointer(4, 2, 32, 88)}));
}

TEST(qzrenderer_opengl_vertexarray, DroppingAnAttributeDisablesOnlyThatOne)
{
    recordedcache r;
    auto object = MadeVertexArray();
    object->SetVertexFormat(Format({{0, 3}, {1, 3}, {4, 2}}), 0, false);
    r.gl.Take();
    // Without the two-float attribute 4 the stride falls from 32 to 24 bytes, so attributes 0 and
    // 1 are pointed again although their own type and offset stay the same. They remain enabled;
    // only 4 is switched off.
    object->SetVertexFormat(Format({{0, 3}, {1, 3}}), 0, false);
    EXPECT_EQ(r.gl.Take(), (calls{Pointer(0, 3, 24, 0), Pointer(1, 3, 24, 12), "glDisableVertexAttribArray(4)"}));
}

TEST(qzrenderer_opengl_vertexarray, BindingAdoptsTheFormatRecordedInTheVertexArray)
{
    recordedcache r;
    const qzxglvertexformat lit = Format({{0, 3}, {1, 3}, {4, 2}});
    auto first = MadeVertexArray(); // 1, 2, 3
    first->SetVertexFormat(lit, 0, false);
    auto second = MadeVertexArray(); // 4, 5, 6; a new vertex array has no attribute enabled
    r.gl.Take();
    second->SetVertexFormat(Format({{0, 2}}), 0, false);
    EXPECT_EQ(r.gl.Take(),
              (calls{"glBindBuffer(GL_ARRAY_BUFFER, 5)", "glVertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0)",
                     "glEnableVertexAttribArray(0)"}));
    // The first object still holds the pointers and enables it was given, so asking for the same
    // format costs one vertex array bind. Comparing with the format last set on any object would
    // wrongly send everything again.
    first->SetVertexFormat(lit, 0, false);
    EXPECT_EQ(r.gl.Take(), calls{"glBindVertexArray(1)"});
    // In GL the element buffer binding is part of the vertex array, so binding array 1 also brings
    // back index buffer 3. The cache has to follow, or a later index upload would skip or repeat a
    // bind on a stale value.
    EXPECT_EQ(qzrenderer_opengl_statecache::Get()->element_buffer, 3u);
    first->Bind();
    EXPECT_EQ(r.gl.Take(), calls{});
}

TEST(qzrenderer_opengl_vertexarray, WritesPastTheEndWriteNothing)
{
    recordedcache r;
    auto object = MadeVertexArray(64, 24); // 1, 2, 3
    const uint8_t bytes[16] = {};
    const uint16_t indices[4] = {};
    r.gl.Take();
    // 56 + 16 = 72 bytes, past the 64 of the vertex buffer. In the next two calls one half fits
    // and the other does not: vertices 0..7 with indices ending at byte 28 of 24, then vertex
    // bytes ending at 68 of 64 with indices that fit. Neither half may be written then, so
    // vertices and indices never get out of step.
    object->UpdateVertices(56, bytes, 16);
    object->Update(0, bytes, 8, 10, 4, indices); // indices 10..13 need 28 bytes
    object->Update(60, bytes, 8, 0, 2, indices);
    EXPECT_EQ(r.gl.Take(), calls{});
    // 48 + 16 = 64 ends exactly at the buffer's end and is still allowed.
    object->UpdateVertices(48, bytes, 16);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindBuffer(GL_ARRAY_BUFFER, 2)", "glBufferSubData(GL_ARRAY_BUFFER, 48, 16)"}));
    // Null vertices with size 0 mean an index-only update. Index 8 lies at byte 16, and (8 + 4) *
    // 2 = 24 just fills the index buffer.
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
    recordedcache r;
    qzrenderer_opengl renderer;
    qzrenderer_mesh mesh;
    mesh.renderer_object = MadeVertexArray(64, 64); // 1, 2, 3
    mesh.index_size = 2;
    // Creating a second object leaves vertex array 4 bound. Binding index buffer 3 at that point
    // would attach it to array 4 and replace that array's own element buffer, so the update has to
    // switch to array 1 first.
    auto other = MadeVertexArray(); // 4 is bound now, with its own element buffer
    r.gl.Take();
    qzlist<uint16_t> indices;
    indices.Resize(3);
    // Start index 2 at two bytes an index is byte 4, and three indices are 6 bytes. No separate
    // buffer bind is expected, because binding array 1 already brings its element buffer along.
    renderer.gl_VertexBufferUpdateRange(nullptr, mesh, 0, nullptr, 0, 2, indices);
    EXPECT_EQ(r.gl.Take(), (calls{"glBindVertexArray(1)", "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 4, 6)"}));
    // (31 + 3) * 2 = 68 bytes, more than the 64 the index buffer holds.
    renderer.gl_IndexBufferUpdate(nullptr, mesh, 31, indices); // past the end
    EXPECT_EQ(r.gl.Take(), calls{});
    mesh.index_size = 4; // 16-bit values would land between 32-bit ones
    renderer.gl_IndexBufferUpdate(nullptr, mesh, 0, indices);
    EXPECT_EQ(r.gl.Take(), calls{});
}

TEST(qzrenderer_opengl, QueriesAndBuffersWithoutTheirSupport)
{
    recordedcache r;
    qzrenderer_opengl renderer;
    std::unique_ptr<qzrenderer_resource> holder = std::make_unique<qzrenderer_resource>();
    // The holder starts with an object in it on purpose: a refused creation has to leave it empty,
    // so that a caller does not go on with the old resource.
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
    // Each call fails for one reason only: fixed has a name and room but was made without write
    // access, unmade allows writes but has no GL name yet, and dynamic has both but gets 65 bytes
    // for its 64.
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
    // The name is given without its extension: "double_index" is read from the double_index.tsh
    // that a test writes into the folder.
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
    // The order is what keeps this working: the renderer is initialised before it is made current,
    // and the body's objects and the folder are gone before it stops being current and is
    // destroyed. An ASSERT that fails inside the body returns from the body alone, so the steps
    // after it still run. If Init fails, the lambda returns before the body is called.
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            ASSERT_TRUE(renderer.Init(false));
            qzrenderer::SetCurrent(&renderer);
            {
                // The inner scope ends the folder's life before the renderer is withdrawn. Copying
                // the shipped sources lets a test add its own shaders with Write() without
                // touching the source tree.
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
    // Reads whatever buffer is bound to the target, so the caller binds the right one first. The
    // range has to lie within that buffer, or GL reports an error and leaves the bytes at zero.
    std::vector<uint8_t> read(bytes);
    qzgl().glGetBufferSubData(target, 0, GLsizeiptr(bytes), read.data());
    return read;
}

template <typename T> std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    // Copies the values in the machine's own byte order, the same order in which index data lies
    // in the buffer, so the two byte lists can be compared directly.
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
            // The largest index decides the width. 65535 still fits two bytes; 65536 needs four.
            // 0xFFFFFFFF is not counted as an index but as a strip restart: it sets the restart
            // flag, keeps the narrow width and is stored as 0xFFFF. The indices may exceed the
            // three vertices because these meshes are never drawn.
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
                // Binding the vertex array puts its index buffer on GL_ELEMENT_ARRAY_BUFFER, which
                // is where ReadBuffer looks.
                object->Bind();
                EXPECT_EQ(ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, uint32_t(c.stored.size())), c.stored);
            }

            qzlist<uint32_t> only;
            only.PushBack(4);
            only.PushBack(5);
            qzrenderer_mesh indexOnly;
            // A mesh made from indices alone has no vertex buffer; its vertices come from another
            // mesh at draw time. Its index count is set and its vertex count stays 0.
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
            // The vertex buffer holds 3 * 12 = 36 bytes. 30 + 12 = 42 runs over and is ignored
            // whole, not cut; 24 + 12 = 36 fits exactly and rewrites the third vertex.
            renderer.gl_VertexBufferUpdate(nullptr, dynamic, 30, marks.data(), 12);
            renderer.gl_VertexBufferUpdate(nullptr, dynamic, 24, marks.data(), 12);
            auto* dynamicObject = dynamic_cast<qzrenderer_opengl_vertexarray*>(dynamic.renderer_object.get());
            ASSERT_NE(dynamicObject, nullptr);
            // This bind goes past the state cache, so the cache is told by hand on the next line.
            // Otherwise it would still believe in the former buffer and could leave out a bind
            // that is needed later.
            qzgl().glBindBuffer(GL_ARRAY_BUFFER, dynamicObject->vertex_buffer);
            qzrenderer_opengl_statecache::Get()->array_buffer = dynamicObject->vertex_buffer;
            // Bytes 0 to 23 must still be the zeros the mesh was created with. A partly applied
            // first update would show as 0x5A from byte 30, which alone could hide under the
            // second one, but a write to a wrong offset shows here.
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
            // Each invocation writes only the element of its own global index, so the result does
            // not depend on the order in which invocations run.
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
            // Four groups of 64 invocations make 256, one for each uint of the 1024-byte buffer.
            // The set is a local object, so it is taken off the renderer again right after the
            // dispatch.
            renderer.gl_Dispatch(renderer.GetGlobalState(), compute, 4, 1);
            renderer.SetStorageBufferSet(nullptr);
            // Shader writes to a storage buffer are not ordered against later buffer commands by
            // themselves. This barrier bit makes them visible to glGetBufferSubData below.
            qzgl().glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
            const auto* buffer = dynamic_cast<qzrenderer_opengl_buffer*>(storage.get());
            ASSERT_NE(buffer, nullptr);
            qzgl().glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer->buffer);
            // Filled with 1, an odd number the shader cannot produce: if the read-back did
            // nothing, the very first comparison, 1 against 0, would fail.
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
            // The quad below is drawn with a bare glDrawArrays instead of a renderer draw, so the
            // test fills the common block "qz" itself. Identity matrices leave the corners, which
            // are already in clip space, where they are. EndWrite() comes once, after the members
            // have been written.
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
            // A pixel edge p becomes p / half size - 1: 10 / 128 - 1 = -0.921875 and 110 / 128 - 1
            // = -0.140625. The quad is 100 pixels wide and 50 high, hence 5000 samples.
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
            // The bare draw further down names no mesh; it relies on creation leaving the quad's
            // vertex array bound with its pointers set. Creating another mesh in between would
            // change what is drawn.
            renderer.gl_MeshCreateNonIndexed(nullptr, qzstring_u8("quad"), quad, vertices, Format({{0, 4}, {2, 4}}), 1);
            qzrenderer_pipelinestate state;
            // Culling and depth testing are off so that nothing but coverage decides how many
            // samples the query counts.
            state.cull_mode = 0;
            state.depth_test_disabled = 1;
            state.depth_write_disabled = 1;
            renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
            renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, 256, 128, 2.0f});

            std::unique_ptr<qzrenderer_resource> holder;
            ASSERT_TRUE(renderer.gl_QueryCreate(holder));
            auto* query = dynamic_cast<qzrenderer_opengl_query*>(holder.get());
            ASSERT_NE(query, nullptr);
            // Starts at 7 to show that a poll without a result writes 0 instead of leaving the
            // caller's old number in place.
            uint64_t samples = 7;
            EXPECT_EQ(query->PollResult(samples), qzrenderer_query::poll::not_ended);
            EXPECT_EQ(samples, 0u);
            renderer.gl_QueryEnd(nullptr, *holder); // never begun: nothing
            EXPECT_EQ(query->state, qzrenderer_opengl_query::kIdle);

            // Only the draw between begin and end is counted. Program and textures are bound by
            // hand here because the draw does not go through a renderer call that would do so.
            renderer.gl_QueryBegin(nullptr, *holder);
            renderer.gl_ProgramBindTextures(shader.GetTextureSet(), *shader.GetProgram().GetRecord());
            qzgl().glDrawArrays(GL_TRIANGLES, 0, 6);
            renderer.gl_QueryEnd(nullptr, *holder);
            renderer.gl_QueryBegin(nullptr, *holder); // waiting: nothing
            EXPECT_TRUE(query->IsPending());

            // The first three polls do not ask the driver.
            static int asked = 0;
            // The counting entry is a plain function pointer and cannot capture, so the counter
            // and the driver's own entry are statics. They keep their values between runs of the
            // test, hence the fresh assignment below. The driver's entry has to be read before the
            // counting table is installed, or the lambda would call itself.
            static PFNGLGETQUERYOBJECTUIVPROC driver = nullptr;
            asked = 0;
            driver = qzgl().glGetQueryObjectuiv;
            // A copy of the full table with one entry replaced, so other GL calls still reach the
            // driver. It is a local object and has to be uninstalled before the lambda ends.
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
            // After glFinish the GPU has finished the draw, so the fourth poll, the first one
            // allowed to ask, should find the answer. The loop gives a slow driver more tries, yet
            // the count below still expects a single question.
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
            // 4 x 4 texels of 4 bytes each, the size a one-level RGBA texture of this shape needs.
            qzlist<uint8_t> pixels;
            pixels.Resize(4 * 4 * 4, 0x80);
            qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 0, 1, 1, false, 1, 0.0f,
                              qzstring_path("queued"), pixels);
            // The thread has no GL context and can only queue. Joining at once makes sure the
            // entry is in the queue before staging ends, and that texture and pixel data, which
            // are passed by address, outlive the thread's use of them.
            std::thread([&] { qzrenderer::QueueTexture(&texture, &texture.pixel_data, 0, true); }).join();
            // The address of a local int serves as a handle that is certainly not the shared
            // object. Ending staging on it must leave the texture queued and without a device
            // object.
            int other = 0;
            renderer.gl_StagingBuffersEnd(&other);
            EXPECT_TRUE(qzrenderer::IsTextureQueued(&texture));
            EXPECT_EQ(texture.renderer_object, nullptr);
            // On the main handle the queue is worked off: the texture leaves it, gets its device
            // object, and its pixel data in main memory is released.
            renderer.gl_StagingBuffersEnd(renderer.GetSharedObject());
            EXPECT_FALSE(qzrenderer::IsTextureQueued(&texture));
            EXPECT_NE(texture.renderer_object, nullptr);
            EXPECT_TRUE(texture.pixel_data.IsEmpty());
        });
}

namespace
{
// Both sizes are powers of two, so a pixel edge turned into clip space is exact in single
// precision and rectangles cover whole pixels with no rounding at their borders.
constexpr int kViewWidth = 256;
constexpr int kViewHeight = 128;

// A shader of its own file with one described fragment float, "gain".
class gainshader : public qzxglshader
{
public:
    gainshader()
        : qzxglshader("test", qzstring_u8("gain"))
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        description.Reset();
        description.ClearSamplers();
        // The source text in kGainSource uses gain without declaring it; the declaration has to
        // come from this description. Name and type must agree with the use there.
        description.AddUniform("gain", qzxglshader_description::kTypeFloat, qzxglshader_description::kStageFragment);
        return description;
    }

    // Writes only into the shader's uniform memory in main memory. Nothing reaches GL until a draw
    // applies the shader, which is where the change test decides on sending. Offset 0 belongs to
    // gain, the single uniform described.
    void SetGain(float gain) { std::memcpy(GetUniformBuffer() + GetUniformOffsets()[0], &gain, sizeof(gain)); }
};

const char kGainSource[] = "// vertex shader - begin\nqz_out vec4 v_color;\nVS_BEGIN\n    v_color = qz_Color;\n"
                           "    VS_POSITION(vec4(qz_Vertex.xyz, 1.0))\nVS_END\n// vertex shader - end\n"
                           "// pixel shader - begin\nqz_in vec4 v_color;\nPS_BEGIN\n    PS_COLOR(v_color * gain)\n"
                           "PS_END\n// pixel shader - end\n";

// Position (x, y, 0, 1) and colour, 32 bytes a vertex: the simple_vcolor inputs.
struct colored
{
    float position[4];
    float color[4];
};

colored Vertex(double px, double py, const float color[4])
{
    // Maps pixel edges, not centres, to clip space: x = 0 gives -1, 128 gives 0 and 256 gives 1.
    // With w = 1 there is no perspective division to undo, and y grows upwards as in GL.
    return colored{{float(px / (kViewWidth / 2.0) - 1.0), float(py / (kViewHeight / 2.0) - 1.0), 0.0f, 1.0f},
                   {color[0], color[1], color[2], color[3]}};
}

// The four corners of a pixel rectangle, counter-clockwise from its lower left.
void AppendRectangle(std::vector<colored>& vertices, int x0, int y0, int x1, int y1, const float color[4])
{
    // The corners go round the rectangle, so 0, 1, 2, 0, 2, 3 makes two counter-clockwise
    // triangles. A strip needs 0, 1, 3, 2 instead. The right and upper edges are exclusive: x0 =
    // 10, x1 = 40 covers columns 10 to 39.
    vertices.push_back(Vertex(x0, y0, color));
    vertices.push_back(Vertex(x1, y0, color));
    vertices.push_back(Vertex(x1, y1, color));
    vertices.push_back(Vertex(x0, y1, color));
}

qzlist<uint8_t> VertexBytes(const std::vector<colored>& vertices)
{
    qzlist<uint8_t> bytes;
    // The size must be set before the copy; count is then the number of bytes, 32 for each vertex,
    // and not the number of vertices.
    bytes.Resize(vertices.size() * sizeof(colored));
    std::memcpy(bytes.data, vertices.data(), bytes.count);
    return bytes;
}

qzlist<uint32_t> IndexList(std::initializer_list<uint32_t> indices)
{
    qzlist<uint32_t> list;
    for (uint32_t i : indices)
    {
        list.PushBack(i);
    }
    return list;
}

// Viewport and fixed state for flat 2D quads, cleared to black.
void StartImage(qzrenderer_opengl& renderer)
{
    // Sets the fixed state again for each image, so a state left by an earlier draw has no
    // influence. A test that needs another pipeline state has to set it after this call, not
    // before.
    qzrenderer_pipelinestate state;
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
    renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, kViewWidth, kViewHeight, 2.0f});
    renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
}

std::vector<uint8_t> Image()
{
    // Waits for the draws to finish, then reads the same size that StartImage set as the viewport.
    qzgl().glFinish();
    return qztest_ReadBackBuffer(kViewWidth, kViewHeight);
}

// Pixels of exactly this colour (within one step) in the viewport.
int CountColour(const std::vector<uint8_t>& image, const float color[4])
{
    // Alpha is left out of the comparison. A channel of 0.25 is expected as lround(63.75) = 64 and
    // accepts 63 to 65, which absorbs a driver's rounding.
    int count = 0;
    for (size_t p = 0; p + 3 < image.size(); p += 4)
    {
        bool same = true;
        for (int c = 0; c < 3; ++c)
        {
            same = same && std::abs(int(image[p + c]) - int(std::lround(color[c] * 255.0f))) <= 1;
        }
        count += same ? 1 : 0;
    }
    return count;
}

// Pixels inside the rectangle of this colour and none of it outside: exact coverage.
bool CoversExactly(const std::vector<uint8_t>& image, int x0, int y0, int x1, int y1, const float color[4])
{
    // Two counts are needed: the inside one catches holes, the outside one catches spill. For 10,
    // 10, 40, 30 the inside must be 30 * 20 = 600, and one stray pixel of the colour elsewhere
    // fails the check. Two rectangles of one colour can therefore not be checked with it;
    // CountColour serves for those.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kViewHeight; ++y)
    {
        for (int x = 0; x < kViewWidth; ++x)
        {
            const uint8_t* p = &image[(size_t(y) * kViewWidth + size_t(x)) * 4];
            bool same = true;
            for (int c = 0; c < 3; ++c)
            {
                same = same && std::abs(int(p[c]) - int(std::lround(color[c] * 255.0f))) <= 1;
            }
            // Half-open on both axes, the same rule by which the rectangles are drawn. Row 0 of
            // the image is the lowest row.
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            inside += same && in ? 1 : 0;
            outside += same && !in ? 1 : 0;
        }
    }
    return inside == (x1 - x0) * (y1 - y0) && outside == 0;
}

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Counts the calls of a few GL functions while installed, forwarding them to the driver.
class callcounter
{
public:
    // The lambdas cannot capture, so the driver's table and the counts are static. The driver's
    // table is copied before the counting one is installed; that order makes forwarding reach the
    // driver. Two counters must not be alive together: the second would take the first one's
    // entries for the driver, and these would then call themselves.
    callcounter()
    {
        Driver() = qzgl();
        Counts() = {};
        m_Table = qzgl();
        m_Table.glUniform1f = [](GLint at, GLfloat v)
        {
            ++Counts().uniform1f;
            Driver().glUniform1f(at, v);
        };
        // An upload may go through the bound buffer or by the buffer's name, so both entries add
        // to the same count and a test need not know which way the renderer takes.
        m_Table.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
        {
            ++Counts().uploads;
            Driver().glBufferSubData(target, offset, size, data);
        };
        m_Table.glNamedBufferSubData = [](GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data)
        {
            ++Counts().uploads;
            Driver().glNamedBufferSubData(buffer, offset, size, data);
        };
        m_Table.glClientWaitSync = [](GLsync sync, GLbitfield flags, GLuint64 timeout)
        {
            ++Counts().waits;
            return Driver().glClientWaitSync(sync, flags, timeout);
        };
        qzwinogl_functions::Install(&m_Table);
    }

    // The table is withdrawn before m_Table goes, as it was installed by address. The static
    // counts stay readable afterwards.
    ~callcounter() { qzwinogl_functions::Install(nullptr); }

    callcounter(const callcounter&) = delete;
    callcounter& operator=(const callcounter&) = delete;

    struct counts
    {
        int uniform1f = 0;
        int uploads = 0;
        int waits = 0;
    };

    static counts& Counts()
    {
        static counts value;
        return value;
    }

private:
    static qzwinogl_functions& Driver()
    {
        static qzwinogl_functions table;
        return table;
    }

    qzwinogl_functions m_Table;
};
} // namespace

TEST(qzrenderer_opengl, FloatUniformsAreSentOnlyOnAChangeAndAnUnchangedStateSendsNoCommonValues)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder& folder)
        {
            folder.Write("gain.tsh", kGainSource);
            gainshader shader;
            ASSERT_TRUE(shader.Load());
            std::vector<colored> vertices;
            AppendRectangle(vertices, 0, 0, 8, 8, kRed);
            qzrenderer_mesh mesh;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("q"), mesh, VertexBytes(vertices),
                                          Format({{0, 4}, {2, 4}}), 1, IndexList({0, 1, 2, 0, 2, 3}));
            StartImage(renderer);
            qzrenderer_state& state = *renderer.GetGlobalState();
            // Made after the mesh and the first image, so that their uploads are not counted.
            const callcounter counter;
            struct step
            {
                float value;
                bool sent;
            };
            // Each step is judged against the last value sent: 1.0000005 differs from 1 by a
            // relative 5e-7, below the 1e-6 limit. 1e-7 after 0 exceeds the absolute limit of 1e-8
            // and goes, 1e-9 after 0 does not.
            const step steps[] = {{1.0f, true},  {1.0000005f, false}, {0.0f, true},
                                  {1e-7f, true}, {0.0f, true},        {1e-9f, false}};
            for (const step& s : steps)
            {
                SCOPED_TRACE(s.value);
                // Reset before each draw, so the upload count checked after the loop is that of
                // the last draw alone. The first draw may still upload the common block.
                callcounter::Counts() = {};
                shader.SetGain(s.value);
                renderer.gl_DrawMesh(&state, shader, mesh, 0, 0);
                EXPECT_EQ(callcounter::Counts().uniform1f, s.sent ? 1 : 0);
            }
            // Nothing changed in the state since the first draw: no block upload.
            EXPECT_EQ(callcounter::Counts().uploads, 0);
            // Writing a field of the state directly does not mark it as changed, so the flag is
            // set by hand. The next draw uploads the block once and clears the flag, which keeps
            // the following draws free of uploads.
            state.time_absolute = 5.0;
            state.common_changed = true;
            renderer.gl_DrawMesh(&state, shader, mesh, 0, 0);
            EXPECT_EQ(callcounter::Counts().uploads, 1);
            EXPECT_FALSE(state.common_changed);
        });
}

TEST(qzrenderer_opengl, MeshDrawsCountsBaseVerticesAndRestart)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzrenderer_state& state = *renderer.GetGlobalState();
            const qzxglvertexformat format = Format({{0, 4}, {2, 4}});
            std::vector<colored> vertices;
            // The red rectangle takes vertices 0 to 3, the green one 4 to 7. The index lists and
            // base vertices below rely on this order.
            AppendRectangle(vertices, 10, 10, 40, 30, kRed);
            AppendRectangle(vertices, 60, 10, 90, 30, kGreen);

            // Count 0 draws every index; a mesh without indices draws arrays from vertex 0.
            qzrenderer_mesh indexed;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("i"), indexed, VertexBytes(vertices), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
            StartImage(renderer);
            renderer.gl_DrawMesh(&state, shader, indexed, 0, 0);
            std::vector<uint8_t> image = Image();
            EXPECT_TRUE(CoversExactly(image, 10, 10, 40, 30, kRed));
            EXPECT_TRUE(CoversExactly(image, 60, 10, 90, 30, kGreen));
            // Three triangles without indices: two for the red rectangle, and one half of the
            // green one that must not appear.
            std::vector<colored> triangles = {vertices[0], vertices[1], vertices[2], vertices[0], vertices[2],
                                              vertices[3], vertices[4], vertices[5], vertices[6]};
            qzrenderer_mesh arrays;
            renderer.gl_MeshCreateNonIndexed(nullptr, qzstring_u8("a"), arrays, VertexBytes(triangles), format, 1);
            StartImage(renderer);
            // Draws 6 vertices and passes 5 as the start, which a mesh without indices ignores.
            // Were it used, the draw would begin inside the red rectangle's second triangle and
            // reach into the green one.
            renderer.gl_DrawMesh(&state, shader, arrays, 6, 5);
            image = Image();
            EXPECT_TRUE(CoversExactly(image, 10, 10, 40, 30, kRed));
            EXPECT_EQ(CountColour(image, kGreen), 0);

            // An index mesh without indices draws nothing, but the shader is applied.
            qzrenderer_mesh noIndices;
            renderer.gl_MeshCreateIndexOnly(nullptr, qzstring_u8("n"), noIndices, qzlist<uint32_t>(), false, false);
            StartImage(renderer);
            // Cache and context are set to no program together, so they agree. A program other
            // than 0 after the draw then proves that the shader was applied even though there was
            // nothing to draw.
            qzrenderer_opengl_statecache::Get()->program = 0;
            qzgl().glUseProgram(0);
            renderer.gl_DrawMeshIndexed(&state, shader, indexed, noIndices, 0, 0);
            image = Image();
            EXPECT_EQ(CountColour(image, kRed) + CountColour(image, kGreen), 0);
            EXPECT_NE(qzrenderer_opengl_statecache::Get()->program, 0u);

            // Shared mesh data drawn by range: moving the pointers instead of the base vertex gives the same image.
            qzxglmeshdata shared;
            shared.vertex_bytes = VertexBytes(vertices);
            // The second six indices repeat the first six. Only a base vertex of 4 turns them into
            // the green rectangle's vertices 4 to 7, so a draw that lost the base vertex would
            // paint red twice.
            shared.indices = IndexList({0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3});
            shared.vertex_format = format;
            shared.index_size = 2;
            renderer.gl_MeshCreateFromPatch(nullptr, qzstring_u8("shared"), shared, false, false, false);
            std::vector<uint8_t> images[2];
            for (const bool baseVertex : {true, false})
            {
                // With the capability off, the renderer has to reach the same vertices by pointing
                // the attributes further into the buffer. At 32 bytes a vertex, base vertex 4 is
                // byte 128.
                renderer.GetCapabilities().draw_base_vertex = baseVertex;
                StartImage(renderer);
                qzrenderer_submesh range;
                range.mesh_data = &shared;
                range.count = 6;
                range.first = 0;
                range.base_vertex = 0;
                renderer.gl_DrawSubMesh(&state, shader, range);
                range.first = 6;
                range.base_vertex = 4;
                renderer.gl_DrawSubMesh(&state, shader, range);
                // Draws the green rectangle once more through the other entry point. Both entry
                // points have to work in both ways, and the second draw covers the same pixels.
                renderer.gl_DrawMeshBaseVertex(&state, shader, shared.renderer_mesh, 6, 6, 4, 1);
                images[baseVertex ? 0 : 1] = Image();
            }
            // Back to the start value, so the draws that follow use the base vertex again.
            renderer.GetCapabilities().draw_base_vertex = true;
            EXPECT_TRUE(CoversExactly(images[0], 60, 10, 90, 30, kGreen));
            EXPECT_TRUE(images[0] == images[1]);

            // A strip with restarts, then a 16-bit triangle list through vertex 65535: both whole.
            std::vector<colored> strip;
            AppendRectangle(strip, 10, 50, 40, 70, kRed);
            AppendRectangle(strip, 60, 50, 90, 70, kRed);
            qzrenderer_mesh stripMesh;
            // Each rectangle is a strip of four in zigzag order. The restart between them ends the
            // first strip; without it the strip would go on and fill triangles between the two
            // rectangles. Exact coverage is 2 * 30 * 20 = 1200 pixels.
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("s"), stripMesh, VertexBytes(strip), format, 2,
                                          IndexList({0, 1, 3, 2, 0xFFFFFFFFu, 4, 5, 7, 6}));
            ASSERT_EQ(stripMesh.restart, 1);
            // The four real corners are the last of 65536 vertices, 65532 to 65535; the others are
            // zero and unused. Index 65535 has the same bits as a 16-bit restart. The mesh is
            // drawn right after the strip to show that restart is switched off again, since
            // otherwise the second triangle would be lost.
            std::vector<colored> many(65536, colored{});
            std::vector<colored> corners;
            AppendRectangle(corners, 120, 50, 160, 90, kBlue);
            std::copy(corners.begin(), corners.end(), many.end() - 4);
            qzrenderer_mesh wide;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("w"), wide, VertexBytes(many), format, 1,
                                          IndexList({65532, 65533, 65534, 65532, 65534, 65535}));
            ASSERT_EQ(wide.index_size, 2u);
            StartImage(renderer);
            renderer.gl_DrawMesh(&state, shader, stripMesh, 0, 0);
            renderer.gl_DrawMesh(&state, shader, wide, 0, 0);
            image = Image();
            EXPECT_EQ(CountColour(image, kRed), 2 * 30 * 20);
            EXPECT_TRUE(CoversExactly(image, 120, 50, 160, 90, kBlue));

            // Indirect: two commands from a dynamic command buffer draw both quads of the indexed mesh, whose
            // vertex array held the empty index mesh's elements since the draw above.
            std::unique_ptr<qzrenderer_resource> commands;
            ASSERT_TRUE(renderer.gl_IndirectBufferCreate(qzstring_u8("commands"), commands, 2, true));
            qzlist<qzrenderer_indirectdraw> records;
            // Both commands draw 6 indices in one instance; the first starts at index 0 and the
            // second at index 6, so the two together show that the second command is read from its
            // right place.
            records.PushBack(qzrenderer_indirectdraw{6, 1, 0, 0, 0});
            records.PushBack(qzrenderer_indirectdraw{6, 1, 6, 0, 0});
            renderer.gl_IndirectBufferUpdate(&state, *commands, records);
            StartImage(renderer);
            renderer.gl_DrawIndirect(&state, shader, 1, indexed, indexed, *commands, 2);
            image = Image();
            EXPECT_TRUE(CoversExactly(image, 10, 10, 40, 30, kRed));
            EXPECT_TRUE(CoversExactly(image, 60, 10, 90, 30, kGreen));
            // An ordinary draw afterwards shows that the mesh's vertex array is left with its own
            // element buffer.
            StartImage(renderer);
            renderer.gl_DrawMesh(&state, shader, indexed, 0, 0);
            image = Image();
            EXPECT_TRUE(CoversExactly(image, 60, 10, 90, 30, kGreen));
        });
}

namespace
{
// A quad of glyph vertices (layout 4) over pixels x0..x1, y0..y1 of the 256 x 128 test image, in one colour; a quad
// whose corners all lie in the image's corner covers nothing.
void AddGlyphQuad(qzlist<qzrenderer_vertex4>& vertices, qzlist<uint16_t>& indices, int x0, int y0, int x1, int y1,
                  const float* color)
{
    // Indices of a quad are relative to its own first vertex, so the number of vertices already in
    // the list is added. As they are 16 bits wide, a list may hold at most 65536 vertices; the
    // largest request here has 40000.
    const uint16_t base = uint16_t(vertices.count);
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
    {
        qzrenderer_vertex4 v{};
        v.position[0] = float(c[0] / 128.0 - 1.0);
        v.position[1] = float(c[1] / 64.0 - 1.0);
        for (int k = 0; k < 4; ++k)
        {
            // Colour is stored as a byte for each channel, so 1.0 becomes 255.
            v.attribute2[k] = uint8_t(std::lround(color[k] * 255.0f));
        }
        vertices.PushBack(v);
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
    {
        indices.PushBack(uint16_t(base + i));
    }
}

// The renderer with the vertex-colour shader loaded and the three streaming buffers made.
void RunWithStreaming(const std::function<void(qzrenderer_opengl& renderer, qzxglshader& shader,
                                               qzrenderer_state& state, qzrenderer_opengl_statecache& cache)>& body)
{
    RunWithRenderer(
        [&](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            // The shader is destroyed when this lambda returns, before the renderer. The check for
            // three streaming buffers comes first, because the tests index them with
            // stream_current.
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
            ASSERT_EQ(cache.stream_buffers.size(), 3u);
            body(renderer, shader, *renderer.GetGlobalState(), cache);
        });
}
} // namespace

TEST(qzrenderer_opengl, StreamedRequestsInBothSchemes)
{
    RunWithStreaming(
        [](qzrenderer_opengl& renderer, qzxglshader& shader, qzrenderer_state& state,
           qzrenderer_opengl_statecache& cache)
        {
            // Glyph quads (layout 4) cover exactly their rectangles in their colours, in both schemes.
            const auto glyphs = [&]
            {
                qzlist<qzrenderer_vertex4> vertices;
                qzlist<uint16_t> indices;
                AddGlyphQuad(vertices, indices, 5, 5, 25, 15, kRed);
                AddGlyphQuad(vertices, indices, 30, 40, 100, 47, kGreen);
                AddGlyphQuad(vertices, indices, 200, 100, 256, 128, kBlue);
                StartImage(renderer);
                // The blue rectangle touches the upper and right borders of the image, so a wrong
                // last row or column would show.
                renderer.gl_DrawStreamedIndexedLayout4(&state, shader, 1, indices, vertices);
                const std::vector<uint8_t> image = Image();
                EXPECT_TRUE(CoversExactly(image, 5, 5, 25, 15, kRed));
                EXPECT_TRUE(CoversExactly(image, 30, 40, 100, 47, kGreen));
                EXPECT_TRUE(CoversExactly(image, 200, 100, 256, 128, kBlue));
            };
            glyphs();

            // Requests without indices advance the index offset by 256 bytes each.
            qzlist<qzrenderer_vertex2> few;
            // Three vertices of 16 bytes make a request of 48 bytes.
            few.Resize(3);
            qzrenderer_opengl_streambuffer* buffer = cache.stream_buffers[cache.stream_current].get();
            const uint32_t indexOffset = buffer->m_IndexWriteOffset;
            renderer.gl_DrawStreamedLayout2(&state, shader, 1, few);
            renderer.gl_DrawStreamedLayout2(&state, shader, 1, few);
            EXPECT_EQ(buffer->m_IndexWriteOffset, indexOffset + 512);

            // A request of exactly the remaining space goes to the next buffer first.
            const uint64_t current = cache.stream_current;
            // Places the write position 64 bytes before the end: the 48 of the request and 16
            // more. The test expects this to count as full already, so the renderer moves on and
            // writes at the start of the next buffer, leaving its offset at 48.
            buffer->m_VertexWriteOffset = buffer->GetVertexCapacity() - 16 - 3 * 16;
            renderer.gl_DrawStreamedLayout2(&state, shader, 1, few);
            EXPECT_EQ(cache.stream_current, (current + 1) % 3);
            EXPECT_EQ(cache.stream_buffers[cache.stream_current]->m_VertexWriteOffset, 48u);

            // Coming back to a buffer waits for the fence placed when it was left.
            {
                const callcounter counter;
                callcounter::Counts() = {};
                // With three buffers, the request above went from the first to the second. This
                // frame goes on to the third, which has no fence yet; the next one returns to the
                // first and has to wait until the GPU is done with it. One wait may take several
                // calls, hence the lower bound, and afterwards the fence is gone.
                renderer.gl_FrameBegin();
                EXPECT_EQ(callcounter::Counts().waits, 0); // that buffer was never left yet
                renderer.gl_FrameBegin();
                EXPECT_GE(callcounter::Counts().waits, 1);
                EXPECT_EQ(cache.stream_current, current);
                EXPECT_FALSE(cache.stream_buffers[current]->HasFence());
            }

            // An empty range draws and logs nothing.
            {
                const qztest_logcapture log;
                qzlist<uint16_t> indices;
                indices.Resize(3);
                qzlist<qzrenderer_vertex5> vertices;
                vertices.Resize(3);
                // Both offsets are noted, since a request that drew nothing could still use up
                // buffer space.
                const uint32_t before = cache.stream_buffers[cache.stream_current]->m_IndexWriteOffset;
                const uint32_t vertexBefore = cache.stream_buffers[cache.stream_current]->m_VertexWriteOffset;
                renderer.gl_DrawStreamedIndexedRange(&state, shader, 1, 0, 0, indices, 3, 0, vertices);
                // Empty lists too.
                renderer.gl_DrawStreamedLayout2(&state, shader, 1, qzlist<qzrenderer_vertex2>());
                renderer.gl_DrawStreamedIndexedLayout4(&state, shader, 1, qzlist<uint16_t>(),
                                                       qzlist<qzrenderer_vertex4>());
                EXPECT_EQ(cache.stream_buffers[cache.stream_current]->m_IndexWriteOffset, before);
                EXPECT_EQ(cache.stream_buffers[cache.stream_current]->m_VertexWriteOffset, vertexBefore);
                EXPECT_EQ(log.GetText(), "");
            }

            // The ring scheme (as without buffer storage).
            cache.stream_buffers.clear();
            // With the list of streaming buffers empty, the same rectangles now go through the
            // ring meshes.
            glyphs();
            qzlist<qzrenderer_vertex2> mebibyte;
            // 65536 vertices of 16 bytes are 1048576 bytes, too much for the 262144-byte class, so
            // the request takes the largest one. That class has four buffers, and its slot moves
            // on by one and wraps after the fourth.
            mebibyte.Resize(65536);
            const uint32_t slot = cache.ring_current[3];
            renderer.gl_DrawStreamedLayout2(&state, shader, 1, mebibyte);
            EXPECT_EQ(cache.ring_current[3], (slot + 1) % 4);
            // The draws take the classes the renderer set up: as many buffers of each as it counts.
            const uint32_t sizes[4] = {8192, 32768, 262144, 2097152};
            const uint32_t counts[4] = {256, 32, 16, 4};
            for (uint32_t c = 0; c < 4; ++c)
            {
                EXPECT_EQ(cache.ring_sizes[c], sizes[c]);
                EXPECT_EQ(cache.ring_counts[c], counts[c]);
            }
            ASSERT_EQ(cache.ring_meshes[3].size(), 4u);
            EXPECT_EQ(cache.ring_meshes[3][cache.ring_current[3]]->vertex_count, sizes[3] / 4);
            const qztest_logcapture log;
            qzlist<qzrenderer_vertex2> three;
            // 3 * 65536 * 16 = 3145728 bytes, above the largest class of 2097152. The request is
            // refused with a log line and not cut or split.
            three.Resize(3 * 65536);
            renderer.gl_DrawStreamedLayout2(&state, shader, 1, three);
            EXPECT_TRUE(log.Contains("(unable to find buffer for draw request:  abs=3145728  eabs=0)"))
                << log.GetText();
            // Indices that do not fit the chosen buffer's index half are refused too.
            qzlist<qzrenderer_vertex4> small;
            // 4 vertices of 20 bytes are 80 bytes, which choose the smallest class of 8192. Its
            // index half is 4096 bytes, and 2049 indices of 2 bytes are 4098, one index too many.
            small.Resize(4);
            qzlist<uint16_t> many;
            many.Resize(2049);
            renderer.gl_DrawStreamedIndexedLayout4(&state, shader, 1, many, small);
            EXPECT_TRUE(log.Contains("(unable to find buffer for draw request:  abs=80  eabs=4098)")) << log.GetText();
        });
}

TEST(qzrenderer_opengl, StreamingBuffersStartSmallAndGrowToTheRequestsTheyTake)
{
    RunWithStreaming(
        [](qzrenderer_opengl& renderer, qzxglshader& shader, qzrenderer_state& state,
           qzrenderer_opengl_statecache& cache)
        {
            for (const auto& buffer : cache.stream_buffers)
            {
                EXPECT_EQ(buffer->GetVertexCapacity(), qzrenderer_opengl_streambuffer::kFirstVertexBytes);
                EXPECT_EQ(buffer->GetIndexCapacity(), qzrenderer_opengl_streambuffer::kFirstIndexBytes);
            }

            // A green quad followed by quads of no area: one request of quads x 4 glyph vertices (20 bytes each)
            // and quads x 6 indices.
            const auto request = [&](uint32_t quads)
            {
                qzlist<qzrenderer_vertex4> vertices;
                qzlist<uint16_t> indices;
                AddGlyphQuad(vertices, indices, 20, 10, 60, 30, kGreen);
                for (uint32_t q = 1; q < quads; ++q)
                {
                    // A quad with all corners at the lower left of the image makes the request
                    // larger but covers no pixel, so the expected image is the same for each size.
                    AddGlyphQuad(vertices, indices, 0, 0, 0, 0, kGreen);
                }
                StartImage(renderer);
                renderer.gl_DrawStreamedIndexedLayout4(&state, shader, 1, indices, vertices);
                return Image();
            };

            struct growth_case
            {
                const char* name;
                uint32_t quads;
                uint32_t vertex_capacity; // of the buffer that took the request
                uint32_t index_capacity;
            };
            const growth_case cases[] = {
                {"fits the first sizes", 100, qzrenderer_opengl_streambuffer::kFirstVertexBytes,
                 qzrenderer_opengl_streambuffer::kFirstIndexBytes},
                // 288000 vertex bytes, 43200 index bytes: only the vertex buffer doubles.
                {"vertices over the first size", 3600, 524288, qzrenderer_opengl_streambuffer::kFirstIndexBytes},
                // 800000 vertex bytes and 120000 index bytes, in the third buffer: both double until they hold them.
                {"both over", 10000, 1048576, 131072},
            };
            for (const growth_case& c : cases)
            {
                SCOPED_TRACE(c.name);
                const qztest_logcapture log;
                const std::vector<uint8_t> image = request(c.quads);
                EXPECT_TRUE(CoversExactly(image, 20, 10, 60, 30, kGreen));
                // Looked up after the draw, as the request may have moved on to another buffer;
                // only the one that took it has grown.
                const qzrenderer_opengl_streambuffer& taken = *cache.stream_buffers[cache.stream_current];
                EXPECT_EQ(taken.GetVertexCapacity(), c.vertex_capacity);
                EXPECT_EQ(taken.GetIndexCapacity(), c.index_capacity);
                EXPECT_EQ(log.GetText(), "");
            }

            // Above the largest size a request is still refused, and nothing is drawn.
            {
                const qztest_logcapture log;
                qzlist<qzrenderer_vertex2> huge;
                // One vertex more than the largest size holds: 4194304 / 16 + 1 = 262145 vertices,
                // or 4194320 bytes. Growing stops at that size, and a refused request must leave
                // the capacity as it was.
                huge.Resize(qzrenderer_opengl_streambuffer::kVertexBytes / 16 + 1);
                renderer.gl_DrawStreamedLayout2(&state, shader, 1, huge);
                EXPECT_TRUE(log.Contains("(streaming buffer too small (vbsize=4194320 -> vbcapacity=4194304)"))
                    << log.GetText();
                EXPECT_EQ(cache.stream_buffers[cache.stream_current]->GetVertexCapacity(), 1048576u);
            }

            // The memory count follows the grown buffer: it drops by its sizes when it goes.
            const uint64_t counted = qzrenderer_memory::Get(qzrenderer_memory::kind::device_buffers);
            // Destroying the grown buffer has to take 1048576 + 131072 = 1179648 bytes off the
            // count. Had the count kept the first sizes, the difference would be wrong. The slot
            // in the list is null afterwards, so the list is emptied before anything else uses it.
            cache.stream_buffers[cache.stream_current].reset();
            EXPECT_EQ(qzrenderer_memory::Get(qzrenderer_memory::kind::device_buffers), counted - 1048576 - 131072);
            cache.stream_buffers.clear();
        });
}

TEST(qzrenderer_opengl, ScreenTextureQuadReproducesACheckerTexture)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            constexpr int kTexels = 8;
            constexpr int kScale = 8;
            constexpr int kLeft = 16;
            constexpr int kBottom = 24;
            qzlist<uint8_t> pixels;
            for (int t = 0; t < kTexels * kTexels; ++t)
            {
                const int u = t % kTexels;
                const int v = t / kTexels;
                // Green follows the column and blue the row, so no two texels are alike: an image
                // that is mirrored, turned or shifted by a texel differs, which a plain two-colour
                // checker could hide.
                const uint8_t texel[4] = {uint8_t((u + v) % 2 == 0 ? 240 : 20), uint8_t(u * 30), uint8_t(v * 30), 255};
                for (uint8_t byte : texel)
                {
                    pixels.PushBack(byte);
                }
            }
            qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, kTexels, kTexels, 1, 1, 1, 1, false, 1, 0.0f,
                              qzstring_path("checker"), pixels);
            // Copied before the device texture is made, because creation may release the pixel
            // data in main memory and the comparison needs it at the end.
            const std::vector<uint8_t> texels(texture.pixel_data.begin(), texture.pixel_data.end());
            ASSERT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, texture, 0, 0));
            qzxglshader_screen_texture shader;
            shader.SetTexture(&texture);
            ASSERT_TRUE(shader.Load());

            const auto corner = [](int px, int py, float u, float v)
            {
                qzrenderer_vertex2 vertex{};
                vertex.position[0] = float(px / 128.0 - 1.0);
                vertex.position[1] = float(py / 64.0 - 1.0);
                vertex.attribute4[0] = u;
                vertex.attribute4[1] = v;
                return vertex;
            };
            const int right = kLeft + kTexels * kScale;
            const int top = kBottom + kTexels * kScale;
            qzlist<qzrenderer_vertex2> quad;
            // Two counter-clockwise triangles. Texture coordinate v = 0 lies at the bottom, so the
            // first row of texels is the lowest one in the image.
            for (const qzrenderer_vertex2& v :
                 {corner(kLeft, kBottom, 0, 0), corner(right, kBottom, 1, 0), corner(right, top, 1, 1),
                  corner(kLeft, kBottom, 0, 0), corner(right, top, 1, 1), corner(kLeft, top, 0, 1)})
            {
                quad.PushBack(v);
            }
            StartImage(renderer);
            renderer.gl_DrawStreamedLayout2(renderer.GetGlobalState(), shader, 1, quad);
            const std::vector<uint8_t> image = Image();
            int wrong = 0;
            for (int y = kBottom; y < top; ++y)
            {
                for (int x = kLeft; x < right; ++x)
                {
                    const uint8_t* p = &image[(size_t(y) * kViewWidth + size_t(x)) * 4];
                    // Integer division finds the texel under a pixel, 8 x 8 pixels for each. Pixel
                    // (24, 32) gives row (32 - 24) / 8 = 1 and column (24 - 16) / 8 = 1, so texel
                    // 9 at byte 36.
                    const size_t t = size_t((y - kBottom) / kScale * kTexels + (x - kLeft) / kScale) * 4;
                    // The comparison is exact, as any blending between neighbouring texels counts
                    // as wrong. The counter goes up only for a mismatch, and only the first three
                    // are reported, so a broken image does not print 4096 lines.
                    if (!std::equal(p, p + 4, texels.begin() + long(t)) && ++wrong <= 3)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        });
}

namespace
{
// "Over" by source alpha, by hand, as a byte.
int OverByte(float source, float alpha, float destination)
{
    // A source of 1 with alpha 0.5 over black is 127.5, which lround takes to 128.
    return int(std::lround((source * alpha + destination * (1.0f - alpha)) * 255.0f));
}

// The first three bytes of the pixel at (x, y) are within one step of these.
bool PixelNear(const std::vector<uint8_t>& image, int x, int y, const int expected[3])
{
    // Stops at the first channel that is off and names it, so a failure shows which colour went
    // wrong and not just that the pixel did.
    const uint8_t* p = &image[(size_t(y) * kViewWidth + size_t(x)) * 4];
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(int(p[c]) - expected[c]) > 1)
        {
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << int(p[c]) << " for "
                          << expected[c];
            return false;
        }
    }
    return true;
}
} // namespace

// The blended objects' draw state of the object passes: two overlapping half-transparent quads, drawn far then
// near, give "over" computed by hand, and the other order gives the other colour.
TEST(qzrenderer_opengl, BlendedObjectStateGivesOverInDrawOrder)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzrenderer_state& state = *renderer.GetGlobalState();
            const qzxglvertexformat format = Format({{0, 4}, {2, 4}});
            // The object states cull back faces and the front face is counter-clockwise, as the quads wind.
            const float far[4] = {1.0f, 0.25f, 0.0f, 0.5f};
            const float near[4] = {0.0f, 0.5f, 1.0f, 0.6f};
            std::vector<colored> vertices;
            // The rectangles overlap in columns 30 to 49 and rows 20 to 39, where the drawing
            // order matters. The pixels tested below include two opposite corners of that area.
            AppendRectangle(vertices, 10, 10, 50, 40, far);
            AppendRectangle(vertices, 30, 20, 70, 50, near);
            qzrenderer_mesh farFirst;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("f"), farFirst, VertexBytes(vertices), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
            qzrenderer_mesh nearFirst;
            // Same vertices, with the two groups of indices exchanged: order within one draw call
            // is what decides the blending.
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("n"), nearFirst, VertexBytes(vertices), format, 1,
                                          IndexList({4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}));

            int farOnly[3];
            int nearOnly[3];
            int overlap[3];
            int reversed[3];
            for (int c = 0; c < 3; ++c)
            {
                farOnly[c] = OverByte(far[c], far[3], 0.0f);
                nearOnly[c] = OverByte(near[c], near[3], 0.0f);
                // The destination is what the first quad left over black, its colour times its
                // alpha. Red in the overlap is 0 * 0.6 + 0.5 * 0.4 = 0.2, or 51; in the other
                // order it is 1 * 0.5 + 0 * 0.5 = 0.5, or 128.
                overlap[c] = OverByte(near[c], near[3], far[c] * far[3]);
                reversed[c] = OverByte(far[c], far[3], near[c] * near[3]);
            }
            StartImage(renderer);
            renderer.gl_PipelineStateSet(&state, qzscene_drawstates::kBlended);
            renderer.gl_DrawMesh(&state, shader, farFirst, 0, 0);
            std::vector<uint8_t> image = Image();
            EXPECT_TRUE(PixelNear(image, 15, 15, farOnly));
            EXPECT_TRUE(PixelNear(image, 65, 45, nearOnly));
            EXPECT_TRUE(PixelNear(image, 40, 30, overlap));
            EXPECT_TRUE(PixelNear(image, 30, 20, overlap));
            EXPECT_TRUE(PixelNear(image, 49, 39, overlap));

            StartImage(renderer);
            // Set again because StartImage puts its own pipeline state in place.
            renderer.gl_PipelineStateSet(&state, qzscene_drawstates::kBlended);
            renderer.gl_DrawMesh(&state, shader, nearFirst, 0, 0);
            image = Image();
            EXPECT_TRUE(PixelNear(image, 40, 30, reversed));
            // Guards the test itself: if the colours were changed so that both orders gave the
            // same red, the comparison above would prove nothing.
            EXPECT_NE(overlap[0], reversed[0]);
        });
}

// The decals' draw state with the object passes' polygon offset: a decal on a surface sloped in depth covers the
// whole quad, where the same draw without the offset loses the depth test.
TEST(qzrenderer_opengl, CoplanarDecalWithThePassOffsetCoversItsWholeQuad)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzrenderer_framebuffer target;
            ASSERT_TRUE(
                target.Create(nullptr, "decal", kViewWidth, kViewHeight, 1, 0, 2, 0, true, false, false, false));
            const qzxglvertexformat format = Format({{0, 4}, {2, 4}});
            // Surface and decal come from the same positions and are split along the same
            // diagonal, so their depths are equal everywhere. The four depths do not lie in one
            // plane (0.1 + 0.7 is not 0.6 + 0.25), so a different index order for one mesh would
            // part the two surfaces.
            const auto sloped = [](const float color[4])
            {
                std::vector<colored> vertices;
                AppendRectangle(vertices, 20, 20, 100, 90, color);
                const float depth[4] = {0.1f, 0.6f, 0.7f, 0.25f};
                for (int v = 0; v < 4; ++v)
                {
                    vertices[size_t(v)].position[2] = depth[v];
                }
                return vertices;
            };
            qzrenderer_mesh surface;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("s"), surface, VertexBytes(sloped(kGreen)), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3}));
            qzrenderer_mesh decal;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("d"), decal, VertexBytes(sloped(kRed)), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3}));
            const auto draw = [&](bool offset)
            {
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                EXPECT_TRUE(
                    renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, black, target.viewport, "decal"));
                renderer.gl_PipelineStateSet(ctx, qzscene_drawstates::kOpaque);
                renderer.gl_DrawMesh(ctx, shader, surface, 0, 0);
                // The offset goes on after the surface is drawn, so it moves the decal alone. It
                // is taken off before the pass ends, or it would carry over into the second call,
                // which is meant to draw without it.
                if (offset)
                {
                    renderer.gl_PolygonOffsetEnable(ctx, -1.0f, 1.0f);
                }
                renderer.gl_PipelineStateSet(ctx, qzscene_drawstates::kDecal);
                renderer.gl_DrawMesh(ctx, shader, decal, 0, 0);
                if (offset)
                {
                    renderer.gl_PolygonOffsetDisable(ctx);
                }
                renderer.gl_RenderPassEnd(ctx);
                renderer.gl_CommandBufferEnd(ctx, 0);
                int32_t width = kViewWidth;
                int32_t height = kViewHeight;
                qzlist<uint8_t> pixels;
                EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
                return std::vector<uint8_t>(pixels.begin(), pixels.end());
            };
            const std::vector<uint8_t> covered = draw(true);
            ASSERT_EQ(covered.size(), size_t(kViewWidth) * kViewHeight * 4);
            EXPECT_TRUE(CoversExactly(covered, 20, 20, 100, 90, kRed));
            EXPECT_EQ(CountColour(covered, kGreen), 0);
            const std::vector<uint8_t> fighting = draw(false);
            // With equal depths the strict depth comparison rejects the decal, so fewer than 80 *
            // 70 = 5600 pixels turn red and green shows through. This proves that it is the offset
            // which makes the first image whole.
            EXPECT_LT(CountColour(fighting, kRed), 80 * 70);
            EXPECT_GT(CountColour(fighting, kGreen), 0);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

// Stencil marking with 0x20 while objects draw, then a full-target quad drawn with the 0x20 compare: it colours
// exactly the pixels the objects covered.
TEST(qzrenderer_opengl, StencilCompareQuadColoursExactlyTheMarkedPixels)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzrenderer_framebuffer target;
            ASSERT_TRUE(
                target.Create(nullptr, "stencil", kViewWidth, kViewHeight, 1, 0, 2, 0, true, true, false, false));
            const qzxglvertexformat format = Format({{0, 4}, {2, 4}});
            std::vector<colored> objects;
            AppendRectangle(objects, 10, 10, 40, 30, kRed);
            AppendRectangle(objects, 60, 50, 90, 100, kRed);
            for (colored& vertex : objects)
            {
                vertex.position[2] = 0.5f; // in front of the cleared depth either way depth runs
            }
            std::vector<colored> screen;
            AppendRectangle(screen, 0, 0, kViewWidth, kViewHeight, kBlue);
            qzrenderer_mesh marked;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("m"), marked, VertexBytes(objects), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
            qzrenderer_mesh full;
            renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("q"), full, VertexBytes(screen), format, 1,
                                          IndexList({0, 1, 2, 0, 2, 3}));
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, black, target.viewport, "stencil"));
            renderer.gl_PipelineStateSet(ctx, qzscene_drawstates::kOpaque);
            renderer.gl_StencilEnable(ctx, true);
            // While this mark is set, drawing the objects writes 0x20 into the stencil wherever
            // they cover a pixel. Only these draws may happen between here and the switch to
            // testing.
            renderer.gl_StencilWrite(ctx, 0x20);
            renderer.gl_DrawMesh(ctx, shader, marked, 0, 0);
            // Depth testing is off for the full quad so that the stencil alone decides. With it
            // on, the objects' own depth could hide the quad at the very pixels it should colour.
            qzrenderer_pipelinestate flat;
            flat.depth_test_disabled = 1;
            flat.depth_write_disabled = 1;
            renderer.gl_PipelineStateSet(ctx, flat);
            // Turns from marking to comparing with the same bit. Both have to use the same value,
            // or the quad would pass nowhere or in the wrong places.
            renderer.gl_StencilTest(ctx, 0x20, true);
            renderer.gl_DrawMesh(ctx, shader, full, 0, 0);
            renderer.gl_StencilEnable(ctx, false);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            int32_t width = kViewWidth;
            int32_t height = kViewHeight;
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
            const std::vector<uint8_t> image(pixels.begin(), pixels.end());
            ASSERT_EQ(image.size(), size_t(kViewWidth) * kViewHeight * 4);
            // The marked area is 30 * 20 + 30 * 50 = 2100 pixels. They must all have turned from
            // red to blue, and the other 32768 - 2100 = 30668 keep the black of the clear.
            EXPECT_EQ(CountColour(image, kBlue), 30 * 20 + 30 * 50);
            EXPECT_EQ(CountColour(image, kRed), 0);
            EXPECT_EQ(CountColour(image, black), kViewWidth * kViewHeight - 30 * 20 - 30 * 50);
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

namespace
{
// Two coloured quads seen along +y from the camera: a red one 5 m ahead in front of a wider green one 10 m ahead,
// the red one drawn first so that the depth test decides. Vertices are carried to the screen in double through
// the camera-relative model-view and the renderer's projection (remapped while depth runs reversed).
std::vector<uint8_t> DrawCameraScene(qzrenderer_opengl& renderer, qzxglshader& shader, const qzvector3d& shift)
{
    const qzvector3d eye{1.0 + shift.x, 2.0 + shift.y, 1.7 + shift.z};
    const qzcamera camera = qztest_camera::Perspective(eye, qzvector3d{0.0, 1.0, 0.0});
    // A rotation by 0 is the identity, so the object is only moved. Elements 12 to 14 are the
    // translation of a column-major matrix. Eye and object get the same shift, which leaves the
    // object 0.31 to the right and 0.17 above the eye whatever the shift is.
    qzmatrix4d transform = qzmatrix4d::FromAxisAngle(0.0, qzvector3d{0.0, 0.0, 1.0});
    transform.m[12] = 1.31 + shift.x;
    transform.m[13] = 2.0 + shift.y;
    transform.m[14] = 1.87 + shift.z;
    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(nullptr, "camera", kViewWidth, kViewHeight, 1, 0, 2, 0, true, false, false, false));
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    // The projection goes through the renderer for its depth remapping, then the drawing state gets its previous
    // matrix back: the clip positions below are ready-made.
    const qzmatrix4d previous = ctx->projection;
    // The state's projection is read right after this call, in its remapped form, and then put
    // back. If it stayed, the shader could apply the projection a second time to positions that
    // already went through it.
    renderer.SetProjectionMatrix(ctx, camera.projection);
    qzmatrix4d clip;
    qzmatrix4d::Multiply(ctx->projection, qzscene::ComputeModelview(camera, transform), clip);
    ctx->SetProjection(previous);
    std::vector<colored> vertices;
    const auto quad = [&](double x0, double x1, double y, double z0, double z1, const float color[4])
    {
        const double corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
        for (const auto& corner : corners)
        {
            const double local[4] = {corner[0], y, corner[1], 1.0};
            double out[4] = {};
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                {
                    // Column-major: element (row, column) lies at column * 4 + row.
                    out[row] += clip.m[column * 4 + row] * local[column];
                }
            }
            // The division by w is done here in double and w is set to 1, so single precision
            // first comes in with final screen positions. The points have to lie in front of the
            // camera, as w must not be 0.
            vertices.push_back(colored{{float(out[0] / out[3]), float(out[1] / out[3]), float(out[2] / out[3]), 1.0f},
                                       {color[0], color[1], color[2], color[3]}});
        }
    };
    // Red is drawn first and is nearer. Where the two overlap, the green quad that follows has to
    // fail the depth test; with a wrong depth direction it would paint over the red one.
    quad(-1.0, 1.0, 5.0, -1.0, 1.0, kRed);
    quad(-4.0, 0.5, 10.0, -3.0, 3.0, kGreen);
    qzrenderer_mesh mesh;
    renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("c"), mesh, VertexBytes(vertices), Format({{0, 4}, {2, 4}}), 1,
                                  IndexList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, black, target.viewport, "camera"));
    renderer.gl_PipelineStateSet(ctx, qzscene_drawstates::kOpaque);
    renderer.gl_DrawMesh(ctx, shader, mesh, 0, 0);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kViewWidth;
    int32_t height = kViewHeight;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// Switches the context's depth direction the way the renderer's start-up sets it.
void UseDepthDirection(qzrenderer_opengl& renderer, bool reversed)
{
    // These four belong together. Reversed depth clears to 0 and keeps the greater value, and the
    // renderer must know of it to remap projections. With the greater test and a clear to 1, for
    // example, nothing would pass. Call it between passes, as an image begun one way cannot be
    // finished the other.
    qzgl().glClipControl(GL_LOWER_LEFT, reversed ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE);
    qzgl().glDepthFunc(reversed ? GL_GREATER : GL_LESS);
    qzgl().glClearDepth(reversed ? 0.0 : 1.0);
    renderer.SetDepthReversed(reversed);
}

bool SameWithinOne(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Images of different size are unequal, and checking this first keeps the loop within both
    // lists.
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::abs(int(a[i]) - int(b[i])) > 1)
        {
            return false;
        }
    }
    return true;
}
} // namespace

// Camera and object moved together by ten thousand kilometres draw the same image: the model-view is made
// camera-relative in double before anything reaches single precision.
TEST(qzrenderer_opengl, SceneTranslatedFarFromTheOriginDrawsTheSameImage)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            const std::vector<uint8_t> home = DrawCameraScene(renderer, shader, qzvector3d{0.0, 0.0, 0.0});
            // Two empty images would compare as the same, so size and both colours are checked
            // before the second image is drawn.
            ASSERT_EQ(home.size(), size_t(kViewWidth) * kViewHeight * 4);
            EXPECT_GT(CountColour(home, kRed), 0);
            EXPECT_GT(CountColour(home, kGreen), 0);
            // At 1.0e7 neighbouring single-precision values are 1 apart, so positions such as 1.31
            // would be lost if they were rounded to float before the eye was subtracted. In double
            // the spacing there is about 2e-9.
            const std::vector<uint8_t> far = DrawCameraScene(renderer, shader, qzvector3d{1.0e7, -1.0e7, 0.0});
            EXPECT_TRUE(SameWithinOne(home, far));
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}

// The same scene with depth running reversed (1 at the near plane) and the normal way gives the same image, the
// nearer quad in front although it is drawn first.
TEST(qzrenderer_opengl, ReversedDepthDrawsTheSameImageAsNormalDepth)
{
    RunWithRenderer(
        [](qzrenderer_opengl& renderer, qztest_shaderfolder&)
        {
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            // Reversed depth needs clip control; without it the context runs the normal way only.
            if (!renderer.IsDepthReversed() || qzgl().glClipControl == nullptr)
            {
                GTEST_SKIP() << "no clip control";
            }
            // Set through the helper even though the renderer already runs reversed, so both
            // images are made by the same path.
            UseDepthDirection(renderer, true);
            const std::vector<uint8_t> reversed = DrawCameraScene(renderer, shader, qzvector3d{0.0, 0.0, 0.0});
            UseDepthDirection(renderer, false);
            const std::vector<uint8_t> normal = DrawCameraScene(renderer, shader, qzvector3d{0.0, 0.0, 0.0});
            // Back to the direction the renderer was started with, before the comparisons and the
            // teardown.
            UseDepthDirection(renderer, true);
            ASSERT_EQ(reversed.size(), size_t(kViewWidth) * kViewHeight * 4);
            // The red quad covers the middle fifth of the view in both directions, the green one only around it.
            EXPECT_GT(CountColour(reversed, kRed), kViewWidth * kViewHeight / 30);
            EXPECT_GT(CountColour(reversed, kGreen), 0);
            EXPECT_TRUE(SameWithinOne(reversed, normal));
            EXPECT_EQ(qzgl().glGetError(), GLenum(GL_NO_ERROR));
        });
}
