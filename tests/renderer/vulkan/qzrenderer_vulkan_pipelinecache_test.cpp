/*
 * Exercises what the Vulkan renderer does with its pipeline cache file and what else start-up
 * creates: pools, free queries, the main context's fixed staging and the attach-clear buffers. The
 * first test gives hand-built headers to the fit check and needs no device; the others start a
 * surfaceless renderer and are skipped without lavapipe. The file is written when a renderer is
 * destroyed, so the cache tests take the driver's data inside a block and read the file after it.
 * Start-up messages are checked through a log capture that has to exist before the step that logs
 * them.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
qzstring PipelineCacheText(const std::string& text)
{
    return qzstring::ConstructFromChars(1024, text.c_str());
}

// A pipeline-cache header as Vulkan lays it out, little-endian words.
std::vector<uint8_t> PipelineCacheHeader(uint32_t length, uint32_t version, uint32_t vendor, uint32_t device,
                                         const uint8_t* uuid)
{
    // The four words fill bytes 0 to 15 and the UUID bytes 16 to 31. The length argument is only
    // stored, never used to size the vector, so a caller can build a header that claims 16 or 40
    // bytes while still holding 32.
    std::vector<uint8_t> bytes(32, 0);
    const uint32_t words[] = {length, version, vendor, device};
    std::memcpy(bytes.data(), words, sizeof(words));
    std::memcpy(bytes.data() + 16, uuid, VK_UUID_SIZE);
    return bytes;
}

qzlist<uint8_t> PipelineCacheList(const std::vector<uint8_t>& bytes)
{
    // The fit check takes a qzlist, so the bytes are copied over one at a time; an empty vector
    // gives an empty list.
    qzlist<uint8_t> list;
    for (uint8_t byte : bytes)
    {
        list.PushBack(byte);
    }
    return list;
}

// What the driver hands out for the renderer's cache right now.
std::vector<uint8_t> PipelineCacheDriverData(const qzrenderer_vulkan& renderer)
{
    using GetData = VkResult (*)(VkDevice, VkPipelineCache, size_t*, void*);
    // Needs a live device and a non-null cache, so callers assert the cache first and call this
    // before the renderer leaves its scope.
    const auto get = qzvk_Call<GetData>(qzvk.vkGetPipelineCacheData);
    size_t size = 0;
    // With a null data pointer Vulkan reports only the size needed. The second call takes that
    // size as its capacity and stores the count really written, which is why the vector is resized
    // once more.
    EXPECT_EQ(get(renderer.device, renderer.pipeline_cache, &size, nullptr), VK_SUCCESS);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(get(renderer.device, renderer.pipeline_cache, &size, bytes.data()), VK_SUCCESS);
    bytes.resize(size);
    return bytes;
}

uint32_t PipelineCacheWordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copying avoids a misaligned or wrongly typed read through a cast pointer. Nothing checks the
    // offset here: the caller must make sure that offset + 4 lies within the bytes.
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
}
} // namespace

TEST(qzrenderer_vulkan, PipelineCacheDataFitOnlyWithTheDevicesHeader)
{
    VkPhysicalDeviceProperties properties = {};
    properties.vendorID = 0x10005;
    properties.deviceID = 0x77;
    for (uint8_t i = 0; i < VK_UUID_SIZE; ++i)
    {
        // Gives 1, 8, 15 and so on up to 106, all different and none zero, so a UUID compared at
        // the wrong offset would not match by chance.
        properties.pipelineCacheUUID[i] = uint8_t(i * 7 + 1);
    }
    uint8_t otherUuid[VK_UUID_SIZE];
    std::memcpy(otherUuid, properties.pipelineCacheUUID, VK_UUID_SIZE);
    // Only the last byte differs, 0x6a becoming 0x95, so a comparison that stops before the
    // sixteenth byte would wrongly accept this UUID.
    otherUuid[15] ^= 0xff;

    struct fit_case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fits;
    };

    // The length word stays 32 although the vector grows to 100 bytes: it counts the header alone,
    // not the 68 bytes of data behind it.
    std::vector<uint8_t> withData = PipelineCacheHeader(32, 1, 0x10005, 0x77, properties.pipelineCacheUUID);
    withData.resize(100, 0xab);
    std::vector<uint8_t> cut = PipelineCacheHeader(32, 1, 0x10005, 0x77, properties.pipelineCacheUUID);
    // One byte short of a full header, the closest size that must still be refused.
    cut.resize(31);
    // From the header length cases on, each refused entry changes a single field of a header that
    // would otherwise fit, so a dropped check fails under one name. A length of 40 is refused
    // because only 32 bytes are there.
    const fit_case cases[] = {
        {"header alone", PipelineCacheHeader(32, 1, 0x10005, 0x77, properties.pipelineCacheUUID), true},
        {"header and data", withData, true},
        {"empty", {}, false},
        {"shorter than a header", cut, false},
        {"header length below 32", PipelineCacheHeader(16, 1, 0x10005, 0x77, properties.pipelineCacheUUID), false},
        {"header length past the end", PipelineCacheHeader(40, 1, 0x10005, 0x77, properties.pipelineCacheUUID), false},
        {"header version 2", PipelineCacheHeader(32, 2, 0x10005, 0x77, properties.pipelineCacheUUID), false},
        {"other vendor", PipelineCacheHeader(32, 1, 0x1002, 0x77, properties.pipelineCacheUUID), false},
        {"other device", PipelineCacheHeader(32, 1, 0x10005, 0x78, properties.pipelineCacheUUID), false},
        {"other cache UUID", PipelineCacheHeader(32, 1, 0x10005, 0x77, otherUuid), false},
    };
    for (const fit_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qzrenderer_vulkan_PipelineCacheFits(PipelineCacheList(c.bytes), properties), c.fits);
    }
}

TEST(qzrenderer_vulkan, PipelineCacheFileIsWrittenAtTeardownAndHandedOverOnTheNextStart)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qztest_tempfolder folder("qzvk_plc");
    const std::string path = folder.File("qz_vk_plc.dat");
    std::vector<uint8_t> firstData;
    VkPhysicalDeviceProperties properties = {};
    {
        // The block ends the renderer, and its teardown writes the file. The driver's data and the
        // device properties are copied out beforehand because neither can be asked for afterwards.
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), PipelineCacheText(path), false, true));
        ASSERT_NE(renderer.pipeline_cache, nullptr);
        properties = renderer.device_properties;
        firstData = PipelineCacheDriverData(renderer);
        EXPECT_FALSE(std::filesystem::exists(path)); // written at teardown only
    }
    const std::vector<uint8_t> file = qztest_tempfolder::Read(path);
    EXPECT_EQ(file, firstData);
    // Must stop the test on a short file, since the word reads and the memcmp below reach up to
    // byte 31 unchecked.
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(PipelineCacheWordAt(file, 0), 32u);
    EXPECT_EQ(PipelineCacheWordAt(file, 4), 1u);
    EXPECT_EQ(PipelineCacheWordAt(file, 8), properties.vendorID);
    EXPECT_EQ(PipelineCacheWordAt(file, 12), properties.deviceID);
    EXPECT_EQ(std::memcmp(file.data() + 16, properties.pipelineCacheUUID, VK_UUID_SIZE), 0);
    // No temporary is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder.GetPath()), std::filesystem::directory_iterator()), 1);

    // Starts before the second renderer so that a refusal logged during Init would be caught.
    qztest_logcapture log;
    {
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), PipelineCacheText(path), false, true));
        ASSERT_NE(renderer.pipeline_cache, nullptr);
        // The driver reporting the file's own bytes shows that the cache was filled from it on
        // this start.
        EXPECT_EQ(PipelineCacheDriverData(renderer), file);
    }
    EXPECT_FALSE(log.Contains("does not fit")) << log.GetText();
    EXPECT_EQ(qztest_tempfolder::Read(path), file);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_vulkan, ForeignOrCutPipelineCacheFilesAreNotHandedToTheDriverAndGetReplaced)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    const uint8_t zeroUuid[VK_UUID_SIZE] = {};
    // Length 32 and version 1 are well formed here, so it is the identity of the device that rules
    // this file out. The second file, 20 bytes long, fails earlier because it cannot hold a
    // header.
    std::vector<uint8_t> foreign = PipelineCacheHeader(32, 1, 0x1234, 0x5678, zeroUuid);
    foreign.resize(64, 0x5a);
    const std::vector<std::vector<uint8_t>> files = {foreign, std::vector<uint8_t>(20, 0x20)};
    for (const std::vector<uint8_t>& bytes : files)
    {
        SCOPED_TRACE(bytes.size());
        // A new folder for each case keeps the file written by one teardown from being found by
        // the next start.
        qztest_tempfolder folder("qzvk_plc_bad");
        const std::string path = folder.File("qz_vk_plc.dat");
        qztest_tempfolder::Write(path, bytes);
        qztest_logcapture log;
        std::vector<uint8_t> driverData;
        {
            qzrenderer_vulkan renderer;
            renderer.SetSurfaceless(true);
            ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), PipelineCacheText(path), false, true));
            ASSERT_NE(renderer.pipeline_cache, nullptr);
            driverData = PipelineCacheDriverData(renderer);
        }
        // A refused file costs one message and nothing more: Init still succeeds and a cache is
        // still made. Teardown then overwrites the bad file with the driver's data.
        EXPECT_EQ(log.Count("(pipeline cache file '" + path + "' does not fit this device)\n"), 1) << log.GetText();
        EXPECT_EQ(qztest_tempfolder::Read(path), driverData);
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_vulkan, EmptyCachePathGivesNoCacheAndStartUpMakesPoolsAndFreeQueries)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qzrenderer_vulkan renderer;
    renderer.SetSurfaceless(true);
    // An empty cache path is no error. Start-up succeeds with a null cache, and a later request to
    // save has nothing to write and returns false.
    ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), qzstring(), false, true));
    EXPECT_EQ(renderer.pipeline_cache, nullptr);
    EXPECT_FALSE(renderer.SavePipelineCache(PipelineCacheText("/nonexistent/qz_vk_plc.dat")));
    EXPECT_NE(renderer.descriptor_pool, nullptr);
    EXPECT_NE(renderer.occlusion_query_pool, nullptr);
    ASSERT_EQ(renderer.free_queries.GetCount(), 128u);
    // The free list starts with the indexes 0 to 127 in rising order, each present once.
    for (uint32_t i = 0; i < 128; ++i)
    {
        EXPECT_EQ(renderer.free_queries[i], i);
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_vulkan, StartUpMakesTheMainContextItsFixedStagingAndTheAttachClearBuffers)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qztest_logcapture log;
    {
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), qzstring(), false, true));
        ASSERT_NE(renderer.allocator, nullptr);
        ASSERT_NE(renderer.main_context, nullptr);
        EXPECT_EQ(renderer.main_context->name, qzstring_u8("main"));
        // These figures pin the table for a device that is not an integrated GPU. A change to that
        // table has to change them together with the count and the 122MB in the log text below.
        EXPECT_EQ(renderer.main_context->fixed_staging.GetCount(), 280u);
        EXPECT_EQ(renderer.main_context->fixed_smallest, 16384u);
        EXPECT_EQ(renderer.main_context->fixed_largest, 2796216u);
        EXPECT_EQ(renderer.attach_clear_buffers.GetCount(), 4u);
        EXPECT_EQ(renderer.attach_clear_index, 0u);
    }
    // lavapipe is a CPU device, not an integrated GPU: the larger table.
    EXPECT_TRUE(log.Contains("pre allocated=280  staging buffer size = 122MB\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("integrated gpu = 0\n"));
    EXPECT_TRUE(log.Contains("memory types 1:\n")) << log.GetText(); // lavapipe: one type, one heap
    EXPECT_TRUE(log.Contains("memory heaps 1:\n"));
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_vulkan, AnIntegratedGpuGetsTheSmallerFixedStagingTable)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    qzrenderer_vulkan renderer;
    renderer.SetSurfaceless(true);
    ASSERT_TRUE(renderer.Init(PipelineCacheText("shader_vulkan/"), qzstring(), false, true));
    qztest_logcapture log;
    {
        // The table follows the reported device type alone; a second context stands in for "main".
        qzrenderer_vulkan_threadcontext stand_in(renderer, qzstring_u8("main"));
        // main_context is a plain pointer and main_context_owner keeps the real context. The
        // pointer must be set back before the block ends, or the renderer would be left pointing
        // at a destroyed local.
        renderer.main_context = &stand_in;
        renderer.device_properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
        renderer.PreallocateMainStaging();
        EXPECT_EQ(stand_in.fixed_staging.GetCount(), 120u);
        // The largest size equals that of the larger table; the two differ in count, 120 against
        // 280, and in total, 47MB against 122MB.
        EXPECT_EQ(stand_in.fixed_largest, 2796216u);
        renderer.main_context = renderer.main_context_owner.get();
    }
    EXPECT_TRUE(log.Contains("pre allocated=120  staging buffer size = 47MB\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("integrated gpu = 1\n"));
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}
