/*
 * Creates meshes, indirect buffers and storage buffers through the renderer's gl_ calls on
 * lavapipe, then checks the objects' fields, the bytes on the device, the recorded barriers and
 * the log. Uploads go through staging: a create or update call queues work on the main thread
 * context, and the bytes can be read only after that staging command buffer has been ended and
 * submitted. ReadMeshBuffer does both before it copies a buffer back. Reading back also needs a
 * readablebuffers object alive when the buffer is made, as it adds the transfer-source usage. Draw
 * statistics and the frame swap's handling of queued uploads are tested at the end.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/geometry/qzxglmeshdata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace meshtest
{
qzstring_u8 MeshText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// T has to be named when the argument is a braced list, as in MeshList<uint16_t>({9, 0xFFFF}),
// because it cannot be deduced from bare braces.
template <typename T> qzlist<T> MeshList(const std::vector<T>& values)
{
    qzlist<T> list;
    for (const T& value : values)
    {
        list.PushBack(value);
    }
    return list;
}

std::vector<uint8_t> MeshBytes(const void* data, uint64_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + count);
}

// The bytes of a device buffer, after the staging work queued so far has run.
std::vector<uint8_t> ReadMeshBuffer(qztest_lavapiperenderer& start, const qzrenderer_vulkan_bufferobject& object)
{
    // The order matters: the staging commands have to be ended before they can be submitted, and
    // submitted before the copy below, or the read would see the buffer without its upload.
    start.main->EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
    // A mesh without this kind of data has a null buffer, which reads as no bytes.
    if (object.buffer.buffer == nullptr)
    {
        return {};
    }
    return qztest_ReadBuffer(start.renderer, start.main, object.buffer.buffer, object.buffer.size);
}

// Lets every buffer made while it lives be copied from, so the tests can read device-local buffers back.
class readablebuffers
{
public:
    // Make it after the renderer has started, when qzvk.vkCreateBuffer is loaded, and before the
    // buffers to be read. Only one may live at a time: a second would save the first one's hook as
    // the real function, and the hook would then call itself without end.
    readablebuffers()
        : m_Saved(qzvk.vkCreateBuffer)
    {
        Saved() = m_Saved;
        qzvk.vkCreateBuffer = [](VkDevice device, const VkBufferCreateInfo* info,
                                 const VkAllocationCallbacks* callbacks, VkBuffer* buffer)
        {
            // The caller's structure is const, so the extra usage bit goes into a copy.
            VkBufferCreateInfo readable = *info;
            readable.usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
            return Saved()(device, &readable, callbacks, buffer);
        };
    }

    ~readablebuffers() { qzvk.vkCreateBuffer = m_Saved; }

    // A copy would put the real function back when it died, while the first object was still in
    // use.
    readablebuffers(const readablebuffers&) = delete;
    readablebuffers& operator=(const readablebuffers&) = delete;

private:
    // The hook sits in a plain function pointer, so the lambda can capture nothing; it finds the
    // real function through this static instead.
    static PFN_vkCreateBuffer& Saved()
    {
        static PFN_vkCreateBuffer saved = nullptr;
        return saved;
    }

    PFN_vkCreateBuffer m_Saved;
};

// The cast is unchecked: the mesh must already have a renderer object, made by the Vulkan
// renderer. Tests that could meet a null one assert on it first.
qzrenderer_vulkan_mesh& VulkanMesh(qzrenderer_mesh& mesh)
{
    return *static_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
}

qzxglvertexformat MeshFormat(uint32_t stride)
{
    qzxglvertexformat format;
    format.stride = stride;
    return format;
}
} // namespace meshtest

TEST(qzrenderer_vulkan_mesh, IndicesTakeSixteenBitsWhenTheyFitAndReadBackOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;

    // Three indices a case; the third one (65535, 65536 or 2) also labels the case in failure
    // messages.
    struct indexcase
    {
        std::vector<uint32_t> indices;
        // Expected: index size, restart flag, the buffer's bytes.
        uint32_t size;
        uint8_t restart;
        std::vector<uint8_t> bytes;
    };

    // 65535 still fits in 16 bits, and 65536 forces 32. The restart index 0xFFFFFFFF does not
    // count as a large index: it sets the restart flag and is narrowed to 0xFFFF, so the third
    // case stays at two bytes an index.
    const indexcase cases[] = {
        {{0, 1, 65535}, 2, 0, {0, 0, 1, 0, 0xFF, 0xFF}},
        {{0, 1, 65536}, 4, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {{0, 0xFFFFFFFF, 2}, 2, 1, {0, 0, 0xFF, 0xFF, 2, 0}},
    };
    const std::vector<uint8_t> vertices = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                           33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
    for (const indexcase& c : cases)
    {
        SCOPED_TRACE(c.indices[2]);
        qzrenderer_mesh mesh;
        start.renderer.gl_MeshCreateIndexed(start.main, meshtest::MeshText("mesh_indexed"), mesh,
                                            meshtest::MeshList(vertices), meshtest::MeshFormat(12), 2,
                                            meshtest::MeshList(c.indices));
        ASSERT_NE(mesh.renderer_object, nullptr);
        EXPECT_EQ(mesh.index_size, c.size);
        EXPECT_EQ(mesh.restart, c.restart);
        EXPECT_EQ(mesh.index_count, 3u);
        EXPECT_EQ(mesh.vertex_count, 4u); // 48 bytes of 12-byte vertices
        EXPECT_EQ(mesh.primitive, 2);
        EXPECT_EQ(mesh.vertex_format.stride, 12u);
        EXPECT_TRUE(mesh.name == meshtest::MeshText("mesh_indexed"));
        qzrenderer_vulkan_mesh& object = meshtest::VulkanMesh(mesh);
        // These are Vulkan's own values: VK_INDEX_TYPE_UINT16 is 0 and VK_INDEX_TYPE_UINT32 is 1.
        EXPECT_EQ(object.index_type, c.size == 2 ? 0u : 1u);
        EXPECT_TRUE(object.index_buffer.name == meshtest::MeshText("index_buffer"));
        EXPECT_TRUE(object.vertex_buffer.name == meshtest::MeshText("vertex_buffer"));
        // The read covers the buffer's whole size, so a buffer of the wrong length fails as well
        // as one with wrong bytes.
        EXPECT_EQ(meshtest::ReadMeshBuffer(start, object.index_buffer), c.bytes);
        EXPECT_EQ(meshtest::ReadMeshBuffer(start, object.vertex_buffer), vertices);
    }
}

TEST(qzrenderer_vulkan_mesh, UpdatesWriteTheirRangesAndSixteenBitIndicesWidenInAWideBufferOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    qzrenderer_mesh narrow;
    start.renderer.gl_MeshCreateIndexed(start.main, meshtest::MeshText("narrow"), narrow,
                                        meshtest::MeshList<uint8_t>(std::vector<uint8_t>(16, 0)),
                                        meshtest::MeshFormat(4), 1, meshtest::MeshList<uint32_t>({0, 1, 2, 3}));
    // The index 70000 does not fit in 16 bits, so this mesh gets a four-byte index buffer, while
    // the one above gets two-byte indices.
    qzrenderer_mesh wide;
    start.renderer.gl_MeshCreateIndexed(start.main, meshtest::MeshText("wide"), wide,
                                        meshtest::MeshList<uint8_t>(std::vector<uint8_t>(16, 0)),
                                        meshtest::MeshFormat(4), 1, meshtest::MeshList<uint32_t>({0, 1, 2, 70000}));
    ASSERT_EQ(wide.index_size, 4u);
    start.renderer.gl_VertexBufferUpdate(nullptr, narrow, 4, "\x0A\x0B\x0C\x0D", 4);
    // The start is counted in indices, not bytes: index 2 at two bytes each is byte 4, so 9 and
    // 0xFFFF replace the last two indices and leave 0 and 1 alone.
    start.renderer.gl_IndexBufferUpdate(nullptr, narrow, 2, meshtest::MeshList<uint16_t>({9, 0xFFFF}));
    // Writes both buffers in one call: four vertex bytes at byte 12, and two indices from index 1.
    // The indices arrive as 16 bits but the buffer holds 32, so they are widened and land at bytes
    // 4 to 11; the last index, 70000 or 0x11170, must survive.
    start.renderer.gl_VertexBufferUpdateRange(nullptr, wide, 12, "\x01\x02\x03\x04", 4, 1,
                                              meshtest::MeshList<uint16_t>({7, 0xFFFF}));
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(narrow).vertex_buffer),
              (std::vector<uint8_t>{0, 0, 0, 0, 10, 11, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(narrow).index_buffer),
              (std::vector<uint8_t>{0, 0, 1, 0, 9, 0, 0xFF, 0xFF}));
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(wide).vertex_buffer),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    // The restart index stays the restart index at 32 bits.
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(wide).index_buffer),
              (std::vector<uint8_t>{0, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 1, 0}));
}

TEST(qzrenderer_vulkan_mesh, APatchsMeshDataBecomesItsMeshAndAFailedOneLeavesTheOldOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    qzxglmeshdata data;
    data.vertex_format = meshtest::MeshFormat(8);
    data.vertex_bytes = meshtest::MeshList<uint8_t>(std::vector<uint8_t>(24, 5));
    data.indices = meshtest::MeshList<uint32_t>({2, 0xFFFFFFFF, 1, 0});
    // The list always holds 32-bit indices; this field asks for two bytes each on the device, so
    // the restart value 0xFFFFFFFF is expected as 0xFFFF.
    data.index_size = 2;
    data.restart_present = 1;
    qzxgldrawrange range;
    range.primitive = 2;
    // The mesh has no primitive argument here; the 2 expected below comes from this draw range.
    data.draw_ranges.PushBack(range);
    start.renderer.gl_MeshCreateFromPatch(start.main, meshtest::MeshText("patch"), data, false, false, false);
    qzrenderer_mesh& mesh = data.renderer_mesh;
    ASSERT_NE(mesh.renderer_object, nullptr);
    // 24 bytes at a stride of 8 give three vertices. The index count of four includes the restart
    // index.
    EXPECT_EQ(mesh.vertex_count, 3u);
    EXPECT_EQ(mesh.index_count, 4u);
    EXPECT_EQ(mesh.index_size, 2u);
    EXPECT_EQ(mesh.restart, 1);
    EXPECT_EQ(mesh.primitive, 2);
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(mesh).index_buffer),
              (std::vector<uint8_t>{2, 0, 0xFF, 0xFF, 1, 0, 0, 0}));
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(mesh).vertex_buffer), std::vector<uint8_t>(24, 5));

    // No vertex bytes: no buffer can be made, and the mesh keeps what it had.
    const qzrenderer_resource* before = mesh.renderer_object.get();
    data.vertex_bytes.Clear();
    start.renderer.gl_MeshCreateFromPatch(start.main, meshtest::MeshText("patch_again"), data, false, false, false);
    EXPECT_EQ(mesh.renderer_object.get(), before);
    // The name is checked besides the object, because a failed call must not leave the mesh half
    // changed, with a new name on old buffers.
    EXPECT_TRUE(mesh.name == meshtest::MeshText("patch"));
}

TEST(qzrenderer_vulkan_mesh, VertexDataWithoutAStrideOrTooLargeIsRefusedWithALogLine)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    qztest_logcapture log;
    qzrenderer_mesh mesh;
    // The vertex count is the byte count divided by the stride, so a stride of zero has no valid
    // count and the mesh must be refused before any buffer is made.
    start.renderer.gl_MeshCreateNonIndexed(start.main, meshtest::MeshText("flat"), mesh,
                                           meshtest::MeshList<uint8_t>(std::vector<uint8_t>(12, 1)),
                                           meshtest::MeshFormat(0), 1);
    EXPECT_EQ(mesh.renderer_object, nullptr);
    EXPECT_TRUE(log.Contains("(mesh 'flat' vertex data without a stride refused)\n")) << log.GetText();

    // An index list whose bytes pass 32 bits; its count alone is looked at before anything is read.
    qzlist<uint32_t> indices = meshtest::MeshList<uint32_t>({0, 1, 2});
    const uint64_t count = indices.count;
    // At four bytes each, 0x40000000 indices take 2^32 bytes, one more than 32 bits can express.
    // The list really holds three, so the refusal has to come before any element is read.
    indices.count = 0x40000000ull;
    start.renderer.gl_MeshCreateIndexOnly(start.main, meshtest::MeshText("huge"), mesh, indices, false, false);
    // The true count goes back at once, so that nothing later, the list's destructor included,
    // works with the false one.
    indices.count = count;
    EXPECT_EQ(mesh.renderer_object, nullptr);
    EXPECT_TRUE(log.Contains("(mesh 'huge' too large for a buffer refused)\n")) << log.GetText();
}

TEST(qzrenderer_vulkan_mesh, ABufferMadeDuringTheFrameOnTheMainContextIsReportedAndMade)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    qzrenderer_mesh mesh;
    mesh.name = meshtest::MeshText("before");
    // Set by hand to stand for a frame in progress; it is cleared right after the call so that the
    // rest of the test runs outside a frame.
    start.renderer.frame_begun = 1;
    qztest_logcapture log;
    start.renderer.gl_MeshCreateIndexOnly(start.main, meshtest::MeshText("after"), mesh,
                                          meshtest::MeshList<uint32_t>({0, 1, 2}), false, false);
    start.renderer.frame_begun = 0;
    // The line carries the name the mesh had before the call, not the new one passed in. The
    // report is only a warning to the caller: the mesh is still made.
    EXPECT_TRUE(log.Contains("(error -> mid frame buffer creation is bad 'before')\n")) << log.GetText();
    ASSERT_NE(mesh.renderer_object, nullptr);
    // An index-only mesh has no vertex layout and no vertex buffer.
    EXPECT_EQ(mesh.vertex_format.stride, 0u);
    EXPECT_EQ(meshtest::VulkanMesh(mesh).vertex_buffer.buffer.buffer, nullptr);
    // Nothing is read back here, so the queued upload is ended and submitted by hand before the
    // renderer goes away.
    start.main->EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
}

TEST(qzrenderer_vulkan_mesh, BuffersAreHostVisibleOnAnIntegratedGpuOrWhenAskedOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;

    struct memorycase
    {
        VkPhysicalDeviceType type;
        bool host;
        bool mapped;
    };

    // The cases overwrite the device type to steer the choice of memory, so the real one is kept
    // and put back after the loop.
    const VkPhysicalDeviceType own = start.renderer.device_properties.deviceType;
    // A discrete GPU gets mapped memory only when the caller asks for it; an integrated one gets
    // it without asking.
    const memorycase cases[] = {
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, false, false},
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, true, true},
        {VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, false, true},
    };
    for (const memorycase& c : cases)
    {
        // Gives each case its own number: type 2 (discrete) yields 4 or 5, type 1 (integrated)
        // yields 2.
        SCOPED_TRACE(int32_t(c.type) * 2 + (c.host ? 1 : 0));
        start.renderer.device_properties.deviceType = c.type;
        qzrenderer_mesh mesh;
        start.renderer.gl_MeshCreate(start.main, meshtest::MeshText("memory"), mesh,
                                     meshtest::MeshList<uint8_t>(std::vector<uint8_t>(8, 0)), meshtest::MeshFormat(4),
                                     1, c.host, c.host, meshtest::MeshList<uint32_t>({0, 1}), c.host);
        std::unique_ptr<qzrenderer_resource> indirect;
        ASSERT_TRUE(start.renderer.gl_IndirectBufferCreate(meshtest::MeshText("ib"), indirect, 2, c.host));
        std::unique_ptr<qzrenderer_resource> storage;
        ASSERT_TRUE(start.renderer.gl_StorageBufferCreate(storage, 64, c.host, meshtest::MeshText("ssb")));
        // A mapped pointer is the visible sign of host-visible memory. The same rule is checked on
        // all four kinds of buffer: vertex, index, indirect and storage.
        EXPECT_EQ(meshtest::VulkanMesh(mesh).vertex_buffer.buffer.memory.mapped != nullptr, c.mapped);
        EXPECT_EQ(meshtest::VulkanMesh(mesh).index_buffer.buffer.memory.mapped != nullptr, c.mapped);
        EXPECT_EQ(static_cast<qzrenderer_vulkan_indirectbuffer&>(*indirect).buffer.buffer.memory.mapped != nullptr,
                  c.mapped);
        EXPECT_EQ(static_cast<qzrenderer_vulkan_storagebuffer&>(*storage).buffer.buffer.memory.mapped != nullptr,
                  c.mapped);
    }
    start.renderer.device_properties.deviceType = own;
    start.main->EndStagingCommandBuffer();
    start.SubmitQueuedHolders();
}

TEST(qzrenderer_vulkan_indirectbuffer, ThreeCommandsTakeSixtyBytesAndReadBackAsUploadedOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    std::unique_ptr<qzrenderer_resource> buffer;
    ASSERT_TRUE(start.renderer.gl_IndirectBufferCreate(meshtest::MeshText("ib_three"), buffer, 3, false));
    auto& object = static_cast<qzrenderer_vulkan_indirectbuffer&>(*buffer);
    // Three commands of five 32-bit values, 20 bytes each, the size of Vulkan's indexed indirect
    // command.
    EXPECT_EQ(object.buffer.buffer.size, 60u);
    EXPECT_EQ(object.command_count, 3u);
    qzlist<qzrenderer_indirectdraw> commands;
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The values differ from command to command, so a swapped or repeated command shows up:
        // the last one is {18, 1, 6, -2, 2}. The fourth value is signed, and its negative numbers
        // must arrive unchanged.
        commands.PushBack({6 * (i + 1), 1, 3 * i, -int32_t(i), i});
    }
    start.renderer.gl_IndirectBufferUpdate(nullptr, *buffer, commands);
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, object.buffer), meshtest::MeshBytes(commands.data, 60));
}

TEST(qzrenderer_vulkan_storagebuffer, AnUpdateLargerThanTheBufferDoesNothingAndOneOfItsSizeUploadsOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    std::unique_ptr<qzrenderer_resource> buffer;
    ASSERT_TRUE(start.renderer.gl_StorageBufferCreate(buffer, 16, false, meshtest::MeshText("ssb_sixteen")));
    auto& object = static_cast<qzrenderer_vulkan_storagebuffer&>(*buffer);
    EXPECT_EQ(object.byte_size, 16u);
    const std::vector<uint8_t> first(16, 0x5A);
    const std::vector<uint8_t> tooMany(17, 0x33);
    start.renderer.gl_StorageBufferUpdate(nullptr, *buffer, first.data(), first.size());
    // One byte too many drops the whole update instead of clipping it to sixteen, so the buffer
    // must still read 0x5A throughout.
    start.renderer.gl_StorageBufferUpdate(nullptr, *buffer, tooMany.data(), tooMany.size());
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, object.buffer), first);

    // A buffer the device cannot make leaves the reference empty.
    qztest_logcapture log;
    // Vulkan does not allow a buffer of size zero. The pointer goes in still owning the
    // sixteen-byte buffer, so finding it null shows that the failed call also let go of the old
    // one; object must not be used from here on.
    EXPECT_FALSE(start.renderer.gl_StorageBufferCreate(buffer, 0, false, meshtest::MeshText("ssb_empty")));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(log.Contains("unable to create ssb 'ssb_empty'\n")) << log.GetText();
}

TEST(qzrenderer_vulkan_storagebuffer, BarrierKindsNameShaderStagesAndAnUnknownOneRecordsNothing)
{
    QZTEST_LAVAPIPE_START(start);

    struct barriercase
    {
        int32_t producer;
        int32_t consumer;
        VkFlags source;
        VkFlags destination;
    };

    // Kind 0 is the compute stage, 1 vertex and 2 fragment; a kind outside these, such as 3, maps
    // to no stage at all.
    const barriercase cases[] = {
        {0, 2, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {1, 0, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT},
        {3, 2, 0, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
    };
    std::unique_ptr<qzrenderer_resource> buffer;
    ASSERT_TRUE(start.renderer.gl_StorageBufferCreate(buffer, 48, false, meshtest::MeshText("ssb_barrier")));
    const auto& object = static_cast<const qzrenderer_vulkan_storagebuffer&>(*buffer);
    for (const barriercase& c : cases)
    {
        SCOPED_TRACE(c.producer * 10 + c.consumer);
        EXPECT_EQ(qzrenderer_vulkan_StorageBarrierStage(c.producer), c.source);
        EXPECT_EQ(qzrenderer_vulkan_StorageBarrierStage(c.consumer), c.destination);
        // Each case has a fresh context and list, so the entry count below belongs to this one
        // barrier.
        qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, meshtest::MeshText("cb_barrier"));
        qzrenderer_vulkan_commandlist list(meshtest::MeshText("dcl_barrier"));
        draw.command_list = &list;
        qztest_logcapture log;
        start.renderer.gl_StorageBufferBarrier(&draw, c.producer, c.consumer, *buffer);
        if (c.source == 0)
        {
            // Vulkan has no barrier without a stage: nothing is recorded, and the log says why.
            EXPECT_EQ(list.GetEntryCount(), 0u);
            EXPECT_TRUE(log.Contains("(storage buffer barrier between stages 3 and 2 dropped)\n")) << log.GetText();
            continue;
        }
        ASSERT_EQ(list.GetEntryCount(), 1u);
        // The kind must be checked before the cast below, as it alone says which record type lies
        // at the entry's offset in the list's data.
        ASSERT_EQ(list.GetEntries()[0].kind, qzrenderer_vulkan_commandlist::kPipelineBarrier);
        const auto* record = reinterpret_cast<const qzrenderer_vulkan_commandlist::pipelinebarrier_record*>(
            list.GetData() + list.GetEntries()[0].offset);
        EXPECT_EQ(record->source_stages, c.source);
        EXPECT_EQ(record->destination_stages, c.destination);
        EXPECT_EQ(record->memory_barrier_count, 0u);
        EXPECT_EQ(record->image_barrier_count, 0u);
        ASSERT_EQ(record->buffer_barrier_count, 1u);
        EXPECT_EQ(record->buffer_barrier.srcAccessMask, VK_ACCESS_SHADER_WRITE_BIT);
        EXPECT_EQ(record->buffer_barrier.dstAccessMask, VK_ACCESS_SHADER_READ_BIT);
        // Equal family indices on both sides mean that the barrier transfers no queue ownership.
        EXPECT_EQ(record->buffer_barrier.srcQueueFamilyIndex, 0u);
        EXPECT_EQ(record->buffer_barrier.dstQueueFamilyIndex, 0u);
        EXPECT_EQ(record->buffer_barrier.buffer, object.buffer.buffer.buffer);
        EXPECT_EQ(record->buffer_barrier.offset, 0u);
        // The barrier covers the whole 48-byte buffer from offset 0.
        EXPECT_EQ(record->buffer_barrier.size, 48u);
    }

    // The vertex-input barrier: transfer writes before vertex-attribute reads.
    qzrenderer_vulkan_drawcontext draw(start.renderer, start.main, meshtest::MeshText("cb_vertex"));
    qzrenderer_vulkan_commandlist list(meshtest::MeshText("dcl_vertex"));
    draw.command_list = &list;
    start.renderer.gl_VertexInputBarrier(&draw);
    ASSERT_EQ(list.GetEntryCount(), 1u);
    const auto* record = reinterpret_cast<const qzrenderer_vulkan_commandlist::pipelinebarrier_record*>(
        list.GetData() + list.GetEntries()[0].offset);
    EXPECT_EQ(record->source_stages, VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(record->destination_stages, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT);
    // This one is a global memory barrier, tied to no particular buffer, so one call covers the
    // uploads to whichever vertex buffers the draws read.
    ASSERT_EQ(record->memory_barrier_count, 1u);
    EXPECT_EQ(record->memory_barrier.srcAccessMask, VK_ACCESS_TRANSFER_WRITE_BIT);
    EXPECT_EQ(record->memory_barrier.dstAccessMask, VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT);
    EXPECT_EQ(record->buffer_barrier_count, 0u);
}

TEST(qzrenderer_vulkan, DrawsCountTheirElementsAndPrimitivesUntilTheStatisticsAreRead)
{
    struct countcase
    {
        uint32_t indices;
        uint32_t vertices;
        uint64_t elements;
        uint64_t primitives;
    };

    // With indices, the index count is taken for both elements and primitives, and the vertex
    // count is ignored, as 300 and 30 show. Without them, the vertices are the elements and a
    // third of them, rounded down, the primitives: 300 gives 100, and 2 gives 0.
    const countcase cases[] = {{300, 0, 300, 300}, {0, 300, 300, 100}, {300, 30, 300, 300}, {0, 2, 2, 0}};
    // One renderer serves all cases, so a counter that is not cleared by the read would also spoil
    // the next case.
    qzrenderer_vulkan renderer;
    for (const countcase& c : cases)
    {
        SCOPED_TRACE(c.indices * 1000 + c.vertices);
        renderer.stat_matrix_updates.fetch_add(2);
        renderer.stat_descriptor_binds.fetch_add(3);
        renderer.CountDraw(c.indices, c.vertices);
        qzrenderer_statistics statistics;
        renderer.gl_GetStatistics(statistics);
        EXPECT_EQ(statistics.draw_calls, 1);
        EXPECT_EQ(statistics.elements, c.elements);
        EXPECT_EQ(statistics.primitives, c.primitives);
        EXPECT_EQ(statistics.matrix_updates, 2);
        EXPECT_EQ(statistics.descriptor_binds, 3);
        // Read once: the next frame starts from nothing.
        renderer.gl_GetStatistics(statistics);
        EXPECT_EQ(statistics.draw_calls, 0);
        EXPECT_EQ(statistics.elements, 0u);
        EXPECT_EQ(statistics.primitives, 0u);
        EXPECT_EQ(statistics.matrix_updates, 0);
        EXPECT_EQ(statistics.descriptor_binds, 0);
    }
}

TEST(qzrenderer_vulkan_mesh, TheSwapSendsTheUploadsOfMeshesMadeOutsideABracketAheadOfTheFrameOnLavapipe)
{
    QZTEST_LAVAPIPE_START(start);
    meshtest::readablebuffers readable;
    const std::vector<uint8_t> vertices = {9, 8, 7, 6, 5, 4, 3, 2};
    qzrenderer_mesh mesh;
    start.renderer.gl_MeshCreateNonIndexed(start.main, meshtest::MeshText("swapped"), mesh,
                                           meshtest::MeshList(vertices), meshtest::MeshFormat(4), 0);
    // The upload is still waiting in the main context's holder; without this check, the null
    // expected after the swap would prove nothing.
    ASSERT_NE(start.main->current_holder, nullptr);
    // The holder goes with the first submission that carries a command buffer: one frame's, begun and ended.
    qzrenderer_commandbuffer frame(meshtest::MeshText("frame"));
    start.renderer.gl_CommandBufferEnd(start.renderer.gl_CommandBufferBegin(start.main, &frame, false), 0);
    EXPECT_EQ(start.renderer.gl_SwapBuffer(), 0);
    // The swap has closed the open holder and handed it on, and the empty list below shows that
    // its upload went out with this submission and is not left queued.
    EXPECT_EQ(start.main->current_holder, nullptr);
    EXPECT_TRUE(start.renderer.staging_submits.IsEmpty());
    start.renderer.gl_Finish();
    EXPECT_EQ(meshtest::ReadMeshBuffer(start, meshtest::VulkanMesh(mesh).vertex_buffer), vertices);
    // The next swap finds the holder done and gives its staging buffer back.
    EXPECT_EQ(start.renderer.gl_SwapBuffer(), 0);
    for (const auto& staging : start.main->fixed_staging)
    {
        // A count that is not zero would mark a staging buffer as still taken, and it could not be
        // used for later uploads.
        EXPECT_EQ(staging->in_use.load(), 0);
    }
}
