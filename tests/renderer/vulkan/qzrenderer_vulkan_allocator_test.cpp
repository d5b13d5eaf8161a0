/*
 * Checks how the renderer's Vulkan allocator places, aligns, merges and frees memory, with no real
 * device behind it. allocator_world points the global function table qzvk at plain fake functions
 * and describes a device with two memory types; the tests then ask the allocator directly or go
 * through CreateBuffer and CreateImage. The fakes hand out counted handles and keep live counts in
 * fake_memory and fake_resources, so a test can tell whether memory was taken and given back. This
 * state is static, so one world exists at a time, and its blocks must be freed before it ends.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint32_t kLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr uint32_t kHost = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Device memory of a fake device: handles counted up, every allocation succeeds unless told otherwise.
struct fake_memory
{
    // Moves only when an allocation succeeds, so a value still at 0x1000 proves that no memory was
    // handed out. The first handle is 0x1010.
    std::atomic<uintptr_t> next = 0x1000;
    // Allocations minus frees; 0 at the end of a test means that nothing leaked. Atomic, like its
    // neighbours, because the thread test enters the fakes from eight threads.
    std::atomic<int> live = 0;
    std::atomic<int> failNext = 0; // allocations to refuse with VK_ERROR_OUT_OF_DEVICE_MEMORY
    // Not lowered by FakeUnmap, so 0 means that no block was ever mapped.
    std::atomic<int> maps = 0;

    // Returned by reference so that allocator_world can set it. The fakes are plain functions
    // without a user argument and find their counters here. The pointer itself is not atomic: it
    // is set before threads start and cleared after they are joined.
    static fake_memory*& Current()
    {
        static fake_memory* current = nullptr;
        return current;
    }
};

VkResult FakeAllocate(VkDevice, const VkMemoryAllocateInfo*, const VkAllocationCallbacks*, VkDeviceMemory* memory)
{
    fake_memory& fake = *fake_memory::Current();
    // A refusal leaves the handle counter and the live count alone. With failNext = 1 the first
    // call fails and the retry succeeds, which lets a test drive a fallback to its end.
    if (fake.failNext > 0)
    {
        --fake.failNext;
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    *memory = reinterpret_cast<VkDeviceMemory>(fake.next.fetch_add(0x10) + 0x10);
    ++fake.live;
    return VK_SUCCESS;
}

void FakeFree(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*)
{
    // The handle is not looked up, so a block freed twice would show as a live count below zero.
    --fake_memory::Current()->live;
}

VkResult FakeMap(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkFlags, void** mapped)
{
    // The address given out below is a fixed number with no memory behind it. It may be compared
    // with null but must not be read or written.
    ++fake_memory::Current()->maps;
    *mapped = reinterpret_cast<void*>(uintptr_t(0x40000000));
    return VK_SUCCESS;
}

void FakeUnmap(VkDevice, VkDeviceMemory)
{
}

// Buffers and images of the fake device: handles counted up; requirements of the asked size, alignment 256,
// both memory types allowed; the driver may wish memory of its own.
struct fake_resources
{
    // Plain integers are enough here: the thread test asks the allocator for memory directly and
    // creates no buffers or images.
    uintptr_t next = 0x9000;
    // Only grows, unlike live, so 0 tells that the driver was never asked to create anything.
    int creates = 0;
    int live = 0;
    bool wishDedicated = false;
    // Byte size of the buffer or image created last. The requirement fakes answer with it whatever
    // handle they are given, so a resource must be queried before the next one is created.
    uint64_t imageSize = 0;

    static fake_resources& Get()
    {
        static fake_resources resources;
        return resources;
    }
};

VkResult FakeCreateBuffer(VkDevice, const VkBufferCreateInfo* info, const VkAllocationCallbacks*, VkBuffer* buffer)
{
    fake_resources& fake = fake_resources::Get();
    ++fake.creates;
    ++fake.live;
    fake.next += 0x10;
    fake.imageSize = info->size;
    *buffer = reinterpret_cast<VkBuffer>(fake.next);
    return VK_SUCCESS;
}

void FakeDestroyBuffer(VkDevice, VkBuffer, const VkAllocationCallbacks*)
{
    --fake_resources::Get().live;
}

VkResult FakeCreateImage(VkDevice, const VkImageCreateInfo* info, const VkAllocationCallbacks*, VkImage* image)
{
    fake_resources& fake = fake_resources::Get();
    ++fake.creates;
    ++fake.live;
    fake.next += 0x10;
    // Counts four bytes per texel of a single level: 512 x 512 gives 1048576. The width is widened
    // first so that the product is computed in 64 bits.
    fake.imageSize = uint64_t(info->extent.width) * info->extent.height * 4;
    *image = reinterpret_cast<VkImage>(fake.next);
    return VK_SUCCESS;
}

void FakeDestroyImage(VkDevice, VkImage, const VkAllocationCallbacks*)
{
    --fake_resources::Get().live;
}

void FakeBufferRequirements2(VkDevice, const VkBufferMemoryRequirementsInfo2*, VkMemoryRequirements2* requirements)
{
    requirements->memoryRequirements = {fake_resources::Get().imageSize, 256, 0x3};
    // The cast takes the first chained structure as it comes, without a look at its sType, so the
    // caller must chain a VkMemoryDedicatedRequirements there.
    static_cast<VkMemoryDedicatedRequirements*>(requirements->pNext)->prefersDedicatedAllocation =
        fake_resources::Get().wishDedicated ? 1 : 0;
}

void FakeBufferRequirements(VkDevice, VkBuffer, VkMemoryRequirements* requirements)
{
    *requirements = {fake_resources::Get().imageSize, 256, 0x3};
}

void FakeImageRequirements(VkDevice, VkImage, VkMemoryRequirements* requirements)
{
    *requirements = {fake_resources::Get().imageSize, 256, 0x3};
}

VkResult FakeBindBuffer(VkDevice, VkBuffer, VkDeviceMemory, VkDeviceSize)
{
    return VK_SUCCESS;
}

VkResult FakeBindImage(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize)
{
    return VK_SUCCESS;
}

// Only D24_UNORM_S8_UINT can be a depth attachment.
void FakeDepthFormats(VkPhysicalDevice, VkFormat format, VkFormatProperties* properties)
{
    *properties = {};
    properties->optimalTilingFeatures =
        format == VK_FORMAT_D24_UNORM_S8_UINT ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT : 0;
}

// A renderer over the fake device: type 0 device-local, type 1 host-visible and coherent; 1024 MiB of device
// memory.
class allocator_world
{
public:
    // Member order matters: table is built before this body overwrites qzvk, and it is destroyed
    // last, after the renderer that calls through qzvk.
    allocator_world()
    {
        qzvk.vkAllocateMemory = &FakeAllocate;
        qzvk.vkFreeMemory = &FakeFree;
        qzvk.vkMapMemory = &FakeMap;
        qzvk.vkUnmapMemory = &FakeUnmap;
        qzvk.vkCreateBuffer = &FakeCreateBuffer;
        qzvk.vkDestroyBuffer = &FakeDestroyBuffer;
        qzvk.vkCreateImage = &FakeCreateImage;
        qzvk.vkDestroyImage = &FakeDestroyImage;
        qzvk.vkGetBufferMemoryRequirements2KHR = &FakeBufferRequirements2;
        qzvk.vkGetImageMemoryRequirements = &FakeImageRequirements;
        qzvk.vkGetBufferMemoryRequirements = &FakeBufferRequirements;
        qzvk.vkBindBufferMemory = &FakeBindBuffer;
        qzvk.vkBindImageMemory = &FakeBindImage;
        qzvk.vkGetPhysicalDeviceFormatProperties = &FakeDepthFormats;
        renderer.buffer_requirements2 = 1;
        // The static outlives each test. Without this reset, counts and handles of an earlier test
        // would carry over into the next.
        fake_resources::Get() = fake_resources();
        fake_memory::Current() = &memory;
        renderer.device = reinterpret_cast<VkDevice>(uintptr_t(0x10));
        renderer.memory_properties.memoryTypeCount = 2;
        // The second number is the heap index, so each type has a heap of its own.
        renderer.memory_properties.memoryTypes[0] = {kLocal, 0};
        renderer.memory_properties.memoryTypes[1] = {kHost, 1};
        // With a granularity of 1, buffers and images may lie side by side without an extra gap,
        // so the offsets in the tests follow from size and alignment alone.
        renderer.device_properties.limits.bufferImageGranularity = 1;
        // Sets the budget the fallback tests count on: 70 percent of 1024 MiB is 716.8 MiB.
        renderer.SetVideoMemoryMiB(1024);
    }

    // Runs before the members are destroyed. From here on FakeFree would go through a null
    // pointer, so chunks must be freed, and an allocator owned by the renderer reset, before the
    // world goes.
    ~allocator_world()
    {
        renderer.device = nullptr; // nothing of the fake device is destroyed
        fake_memory::Current() = nullptr;
    }

    // Takes the two steps of placing a resource: picks a memory type for the flags, then asks the
    // allocator for a chunk. kind is 0 for images and 1 for buffers. flags goes in and may come
    // back changed, which is how a test sees that the chunk landed in other memory than it asked
    // for.
    qzrenderer_vulkan_memorychunk Get(qzrenderer_vulkan_allocator& allocator, int32_t kind, uint64_t size,
                                      uint64_t alignment, uint32_t& flags)
    {
        // The mask 0x3 admits types 0 and 1, even in the test that leaves the device with one
        // type.
        VkMemoryRequirements requirements = {size, alignment, 0x3};
        VkMemoryAllocateInfo info = {};
        info.memoryTypeIndex = renderer.FindMemoryType("test", requirements.memoryTypeBits, flags, nullptr);
        return allocator.Allocate("test", kind, requirements, flags, info, false);
    }

    qztest_vulkan_faketable table;
    fake_memory memory;
    qzrenderer_vulkan renderer;
};

// Every block covered by its ordered chunks; no two free chunks touch; used chunks aligned and large enough.
void ExpectSoundBlocks(const qzrenderer_vulkan_allocator& allocator, uint64_t alignment)
{
    // A failed ASSERT leaves this helper only; the calling test goes on after it.
    for (const qzrenderer_vulkan_memoryblock& block : allocator.GetBlocks())
    {
        // End of the chunks seen so far. Each chunk must begin exactly there, which rules out gaps
        // and overlaps in one pass, and the final value must equal the block size.
        uint64_t at = 0;
        for (uint64_t i = 0; i < block.chunks.GetCount(); ++i)
        {
            const qzrenderer_vulkan_memorychunk& chunk = block.chunks[i];
            ASSERT_EQ(chunk.offset, at);
            at += chunk.size;
            if (chunk.used != 0)
            {
                // The resource starts at aligned_offset, and the padding before it belongs to the
                // chunk. Its end is therefore measured from the aligned start, not from offset.
                ASSERT_EQ(chunk.aligned_offset % alignment, 0u);
                ASSERT_LE(chunk.aligned_offset + chunk.requested_size, chunk.offset + chunk.size);
            }
            else if (i + 1 < block.chunks.GetCount())
            {
                // Two free chunks in a row mean that a merge was missed when one of them was
                // freed. The last chunk has no successor, hence the bound above.
                ASSERT_NE(block.chunks[i + 1].used, 0);
            }
        }
        ASSERT_EQ(at, block.size);
    }
}
} // namespace

TEST(qzrenderer_vulkan_allocator, PlacesImagesInBlocksBySizeClass)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kLocal;
    // 300 MiB: a block of its own size holding one chunk.
    qzrenderer_vulkan_memorychunk big = world.Get(allocator, 0, 300 * kMiB, 256, flags);
    ASSERT_NE(big.memory, nullptr);
    ASSERT_EQ(allocator.GetBlocks().GetCount(), 1u);
    // A chunk takes its size plus the alignment, so that an aligned start fits wherever the chunk
    // begins.
    EXPECT_EQ(allocator.GetBlocks()[0].size, 300 * kMiB + 256);
    EXPECT_EQ(allocator.GetBlocks()[0].chunks.GetCount(), 1u);
    // Two 100 MiB images share a 256 MiB block; a third makes a second.
    qzrenderer_vulkan_memorychunk a = world.Get(allocator, 0, 100 * kMiB, 256, flags);
    qzrenderer_vulkan_memorychunk b = world.Get(allocator, 0, 100 * kMiB, 256, flags);
    EXPECT_EQ(a.memory, b.memory);
    // a and b take 200 MiB + 512 bytes of their 256 MiB block. Less than 56 MiB is left, so c
    // opens a new block, the third together with that of big.
    qzrenderer_vulkan_memorychunk c = world.Get(allocator, 0, 100 * kMiB, 256, flags);
    EXPECT_NE(c.memory, a.memory);
    EXPECT_EQ(allocator.GetBlocks().GetCount(), 3u);
    // 64 KiB goes to a small-chunk block, which a 2 MiB image never uses.
    qzrenderer_vulkan_memorychunk small = world.Get(allocator, 0, 64 * 1024, 256, flags);
    // Counts on a new block being appended at the end of the list.
    const uint64_t smallBlock = allocator.GetBlocks().GetCount() - 1;
    EXPECT_EQ(allocator.GetBlocks()[smallBlock].max_chunk_size, kMiB);
    qzrenderer_vulkan_memorychunk two = world.Get(allocator, 0, 2 * kMiB, 256, flags);
    EXPECT_NE(two.memory, small.memory);
    ExpectSoundBlocks(allocator, 256);
    // Freeing a block's only chunk deletes the block.
    const uint64_t blocks = allocator.GetBlocks().GetCount();
    // The result is compared with a count taken just before, so it does not matter which block
    // took the 2 MiB image.
    allocator.Free(big);
    EXPECT_EQ(big.memory, nullptr);
    EXPECT_EQ(allocator.GetBlocks().GetCount(), blocks - 1);
    // The list holds pointers because Free empties the record it is given; copies would leave the
    // originals filled.
    for (qzrenderer_vulkan_memorychunk* chunk : {&a, &b, &c, &small, &two})
    {
        allocator.Free(*chunk);
    }
    EXPECT_TRUE(allocator.GetBlocks().IsEmpty());
    EXPECT_EQ(world.memory.live, 0);
}

TEST(qzrenderer_vulkan_allocator, FreedNeighboursMergeIntoOneChunk)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kHost;
    qzrenderer_vulkan_memorychunk chunks[3];
    for (qzrenderer_vulkan_memorychunk& chunk : chunks)
    {
        // The three chunks of 1 MiB + 256 bytes lie back to back at the start of one block, with
        // the unused rest as a fourth.
        chunk = world.Get(allocator, 1, kMiB, 256, flags);
    }
    // The middle chunk goes first, while both its neighbours are in use, so nothing merges yet.
    // Freeing the first must then join it with the free chunk behind it, and four chunks become
    // three.
    allocator.Free(chunks[1]);
    allocator.Free(chunks[0]);
    // The block is deleted with its last chunk, so this reference must not be used after the final
    // Free below.
    const qzrenderer_vulkan_memoryblock& block = allocator.GetBlocks()[0];
    ASSERT_EQ(block.chunks.GetCount(), 3u); // free, used, free rest
    EXPECT_EQ(block.chunks[0].used, 0);
    EXPECT_EQ(block.chunks[0].offset, 0u);
    // The alignment padding comes back with the chunks: 2 * 1048832 = 2097664 bytes.
    EXPECT_EQ(block.chunks[0].size, 2 * (kMiB + 256));
    EXPECT_NE(block.mapped, nullptr); // host-visible blocks are mapped at creation
    allocator.Free(chunks[2]);
}

TEST(qzrenderer_vulkan_allocator, AlignsTheResourceInsideItsChunk)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kHost;
    qzrenderer_vulkan_memorychunk first = world.Get(allocator, 1, 100, 4, flags); // 104 + 4 bytes
    qzrenderer_vulkan_memorychunk second = world.Get(allocator, 1, 1000, 256, flags);
    // The first chunk spans 100 + 4 = 104 bytes, so the second begins at 104. The next multiple of
    // 256 is 256, and the resource ends at 256 + 1000 = 1256, inside the chunk's end at 104 + 1256
    // = 1360.
    EXPECT_EQ(second.offset, 104u);
    EXPECT_EQ(second.aligned_offset, 256u);
    EXPECT_LE(second.aligned_offset + second.requested_size, second.offset + second.size);
    allocator.Free(first);
    allocator.Free(second);
}

TEST(qzrenderer_vulkan_allocator, BuffersLeaveDeviceLocalMemoryPastSeventyPercentImagesDoNot)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kLocal;
    // This request alone is 78 percent of the budget. It starts from zero use and has to stay
    // device-local, as it is what puts the later requests past the limit of 716.8 MiB.
    qzrenderer_vulkan_memorychunk large = world.Get(allocator, 1, 800 * kMiB, 256, flags); // 800 of 1024 MiB
    qztest_logcapture log;
    // A variable of its own, because Get may change the flags; the image below likewise has to
    // start from kLocal.
    uint32_t bufferFlags = kLocal;
    qzrenderer_vulkan_memorychunk buffer = world.Get(allocator, 1, kMiB, 256, bufferFlags);
    EXPECT_EQ(bufferFlags, kHost);
    EXPECT_TRUE(log.Contains("fallback to non device local memory for 1048576 bytes\n"));
    uint32_t imageFlags = kLocal;
    qzrenderer_vulkan_memorychunk image = world.Get(allocator, 0, kMiB, 256, imageFlags);
    // Kind 0 is exempt from the limit: same size and same memory use as for the buffer, yet the
    // flags stay as asked.
    EXPECT_EQ(imageFlags, kLocal);
    for (qzrenderer_vulkan_memorychunk* chunk : {&large, &buffer, &image})
    {
        allocator.Free(*chunk);
    }
}

// A device whose only memory type is device-local: past the budget a buffer has nowhere else to go and must not
// be given host flags with a type that cannot be mapped.
TEST(qzrenderer_vulkan_allocator, BudgetFallbackWithoutAHostVisibleTypeKeepsTheBufferDeviceLocal)
{
    allocator_world world;
    // Hides type 1. Its entry is still in the array, but only the first memoryTypeCount entries
    // are valid.
    world.renderer.memory_properties.memoryTypeCount = 1;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kLocal;
    qzrenderer_vulkan_memorychunk large = world.Get(allocator, 1, 800 * kMiB, 256, flags);
    qztest_logcapture log;
    uint32_t bufferFlags = kLocal;
    qzrenderer_vulkan_memorychunk buffer = world.Get(allocator, 1, kMiB, 256, bufferFlags);
    EXPECT_NE(buffer.memory, nullptr);
    EXPECT_EQ(bufferFlags, kLocal);
    // Vulkan forbids mapping memory that is not host-visible, so neither the large block nor the
    // one for the small buffer may have been mapped.
    EXPECT_EQ(world.memory.maps, 0);
    EXPECT_TRUE(log.Contains("no host visible memory type for 'test': it stays in device local memory\n"));
    for (const qzrenderer_vulkan_memoryblock& block : allocator.GetBlocks())
    {
        EXPECT_EQ(block.memory_type, 0u);
        EXPECT_EQ(block.mapped, nullptr);
    }
    allocator.Free(large);
    allocator.Free(buffer);
}

TEST(qzrenderer_vulkan_allocator, OutOfDeviceMemoryRetriesHostVisible)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    // Refuses the first allocation only; the second attempt, from the other memory type, gets
    // through.
    world.memory.failNext = 1;
    uint32_t flags = kLocal;
    qztest_logcapture log;
    qzrenderer_vulkan_memorychunk chunk = world.Get(allocator, 1, kMiB, 256, flags);
    EXPECT_NE(chunk.memory, nullptr);
    EXPECT_EQ(flags & kLocal, 0u);
    // 268435456 is 256 MiB: the line names the size of the refused block, not the 1 MiB that was
    // asked for.
    EXPECT_TRUE(log.Contains("out of device memory. trying non device local memory for 268435456 bytes\n"));
    EXPECT_EQ(allocator.GetBlocks()[0].memory_type, 1u);
    allocator.Free(chunk);
}

TEST(qzrenderer_vulkan_allocator, EmptyDumpWritesNothing)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    qztest_logcapture log;
    allocator.DumpStatistics();
    // Not even the headings appear, which a dump with one block does write.
    EXPECT_EQ(log.GetText(), "");
}

TEST(qzrenderer_vulkan_MemoryFlagsToText, NamesTheSetBitsInOrder)
{
    // 0x7 sets the three lowest bits, which are named from the lowest up with slashes between.
    // 0x1000 has no name and is left out without a stray slash, so 0x1008 gives just host_cached.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x7, "dl/host_visible/host_coherent"}, {0, ""}, {0x10, "lazy"}, {0x1000 | 0x8, "host_cached"}};
    for (const auto& [flags, text] : cases)
    {
        const qzstring_u8 found = qzrenderer_vulkan_MemoryFlagsToText(flags);
        // Built from pointer and length, so the comparison does not lean on a terminating zero.
        EXPECT_EQ(std::string(found.GetData(), found.GetLength()), text);
    }
}

TEST(qzrenderer_vulkan_allocator, RandomAllocationsKeepEveryBlockSoundAndTheFiguresTrue)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    // The fixed seed makes a failure repeat in the next run of the same build.
    std::mt19937 random(334);
    std::vector<qzrenderer_vulkan_memorychunk> held;
    // Three sizes lie below the 1 MiB limit of the small-chunk blocks and two above it. The random
    // extra of up to 4095 bytes does not carry 700 KiB over that limit.
    const uint64_t sizes[] = {4096, 64 * 1024, 700 * 1024, 2 * kMiB, 9 * kMiB};
    for (int step = 0; step < 100000; ++step)
    {
        // With nothing held there is nothing to free, so an allocation is forced; otherwise the
        // chance is even.
        if (held.empty() || random() % 2 == 0)
        {
            uint32_t flags = random() % 2 == 0 ? kLocal : kHost;
            qzrenderer_vulkan_memorychunk chunk =
                world.Get(allocator, int32_t(random() % 2), sizes[random() % 5] + random() % 4096, 256, flags);
            ASSERT_NE(chunk.memory, nullptr);
            held.push_back(chunk);
            allocator.PublishStatistics();
        }
        else
        {
            const size_t index = random() % held.size();
            allocator.Free(held[index]);
            // Fills the hole with the last record instead of shifting the vector. If the freed
            // record is the last one, it is assigned to itself and then dropped.
            held[index] = held.back();
            held.pop_back();
        }
        // The check walks the chunks of all blocks, so it runs on 1031 of the 100000 steps.
        if (step % 97 == 0)
        {
            ExpectSoundBlocks(allocator, 256);
            // The loop publishes after allocating but not after freeing, so the figures are
            // brought up to date before they are compared.
            allocator.PublishStatistics();
            uint64_t bytes = 0;
            for (const qzrenderer_vulkan_memoryblock& block : allocator.GetBlocks())
            {
                bytes += block.size;
            }
            // allocations counts chunks, while bytes adds up whole blocks with their free space.
            // That is why bytes is compared with the block sizes and not with the sizes held.
            ASSERT_EQ(world.renderer.memory_figures.allocations.load(), uint32_t(held.size()));
            ASSERT_EQ(world.renderer.memory_figures.blocks.load(), uint32_t(allocator.GetBlocks().GetCount()));
            ASSERT_EQ(world.renderer.memory_figures.bytes.load(), bytes);
        }
    }
    for (qzrenderer_vulkan_memorychunk& chunk : held)
    {
        allocator.Free(chunk);
    }
    EXPECT_TRUE(allocator.GetBlocks().IsEmpty());
    EXPECT_EQ(world.memory.live, 0);
}

TEST(qzrenderer_vulkan_buffer, LargeBuffersTakeDedicatedMemoryAndFallBackToBlocksWhenRefused)
{
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused);
        allocator_world world;
        world.renderer.allocator = std::make_unique<qzrenderer_vulkan_allocator>(world.renderer);
        // Dedicated memory is tried first, so a single refusal hits it and the block allocation
        // after it succeeds. wishDedicated stays false, which leaves the size of 300 MiB as the
        // reason for trying.
        world.memory.failNext = refused ? 1 : 0;
        qzrenderer_vulkan_buffer buffer;
        qztest_logcapture log;
        ASSERT_TRUE(world.renderer.CreateBuffer(buffer, uint32_t(300 * kMiB), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kLocal,
                                                qzstring_u8("vertices")));
        // Without a refusal the buffer has memory of its own and there is no block. After a
        // refusal one block holds it, and the dedicated figures stay at 0.
        EXPECT_EQ(buffer.memory.dedicated, refused ? 0 : 1);
        EXPECT_EQ(world.renderer.memory_figures.dedicated_allocations.load(), refused ? 0u : 1u);
        EXPECT_EQ(world.renderer.memory_figures.dedicated_bytes.load(), refused ? 0 : 300 * kMiB);
        EXPECT_EQ(world.renderer.allocator->GetBlocks().GetCount(), refused ? 1u : 0u);
        buffer.Release();
        EXPECT_EQ(buffer.buffer, nullptr);
        EXPECT_TRUE(world.renderer.allocator->GetDedicated().IsEmpty());
        EXPECT_TRUE(world.renderer.allocator->GetBlocks().IsEmpty());
        EXPECT_EQ(world.memory.live, 0);
        EXPECT_EQ(fake_resources::Get().live, 0);
        // Left to the renderer's destructor, the allocator would go only after the world has
        // cleared the current fake_memory, so it is dropped here.
        world.renderer.allocator.reset();
    }
}

TEST(qzrenderer_vulkan_image, LazyMemoryWithoutSuchATypeLandsInDeviceLocalMemoryWithTheFlagsAsAsked)
{
    allocator_world world;
    world.renderer.allocator = std::make_unique<qzrenderer_vulkan_allocator>(world.renderer);
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.extent = {512, 512, 1};
    qzrenderer_vulkan_image image;
    // Type 0 offers the device-local bit alone, so no type has both bits. The search must do
    // without the lazy bit, while the block still records the flags that were asked for.
    const uint32_t lazy = kLocal | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
    ASSERT_TRUE(world.renderer.CreateImage(image, info, lazy, qzstring_u8("msaa")));
    ASSERT_EQ(world.renderer.allocator->GetBlocks().GetCount(), 1u);
    EXPECT_EQ(world.renderer.allocator->GetBlocks()[0].memory_type, 0u);
    EXPECT_EQ(world.renderer.allocator->GetBlocks()[0].property_flags, lazy);
    image.Release();
    EXPECT_EQ(fake_resources::Get().live, 0);
    world.renderer.allocator.reset();
}

TEST(qzrenderer_vulkan_buffer, EmptyRecordsAndEmptySizesDoNothing)
{
    allocator_world world;
    qztest_logcapture log;
    qzrenderer_vulkan_buffer buffer;
    EXPECT_FALSE(
        world.renderer.CreateBuffer(buffer, 0, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kLocal, qzstring_u8("none")));
    // The size is refused before the driver is called, so there is no handle to give back.
    EXPECT_EQ(fake_resources::Get().creates, 0);
    EXPECT_TRUE(log.Contains("ERROR:  (buffer 'none' of 0 bytes refused)\n"));
    buffer.Release();
    qzrenderer_vulkan_buffer other;
    buffer.MoveAssign(other);
    EXPECT_EQ(buffer.buffer, nullptr);
    EXPECT_EQ(buffer.renderer, nullptr);
    qzrenderer_vulkan_image image;
    image.Release();
    EXPECT_EQ(image.image, nullptr);
    // The direct path without an allocator counts its memory itself, and gives it back.
    ASSERT_TRUE(world.renderer.CreateBuffer(buffer, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kLocal, qzstring_u8("a")));
    EXPECT_EQ(world.renderer.memory_figures.allocations.load(), 1u);
    // The handle and its memory change hands, and buffer is left empty, so a single release gives
    // them back. The statistics below still show one allocation of 4096 bytes: a move is not
    // counted again.
    other.MoveAssign(buffer);
    EXPECT_EQ(buffer.buffer, nullptr);
    qzrenderer_statistics statistics;
    world.renderer.gl_GetStatistics(statistics);
    EXPECT_EQ(statistics.memory_allocations, 1);
    EXPECT_EQ(statistics.memory_bytes, 4096u);
    other.Release();
    EXPECT_EQ(world.renderer.memory_figures.allocations.load(), 0u);
    EXPECT_EQ(world.renderer.memory_figures.bytes.load(), 0u);
    EXPECT_EQ(world.memory.live, 0);
}

// Flags no memory type offers: the resource is refused with the line and given back, on both paths, and no memory
// of a type the resource does not allow is ever allocated.
TEST(qzrenderer_vulkan_buffer, NoSuitableMemoryTypeRefusesTheResourceOnBothPaths)
{
    const struct
    {
        bool allocator;
        bool image;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.allocator ? "allocator " : "direct ") + (c.image ? "image" : "buffer"));
        allocator_world world;
        if (c.allocator)
        {
            world.renderer.allocator = std::make_unique<qzrenderer_vulkan_allocator>(world.renderer);
        }
        qztest_logcapture log;
        const uint32_t protectedMemory = 0x20; // protected memory, which the fake device has not
        if (c.image)
        {
            VkImageCreateInfo info = {};
            info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
            info.extent = {64, 64, 1};
            qzrenderer_vulkan_image image;
            EXPECT_FALSE(world.renderer.CreateImage(image, info, protectedMemory, qzstring_u8("secret")));
            EXPECT_EQ(image.image, nullptr);
        }
        else
        {
            qzrenderer_vulkan_buffer buffer;
            EXPECT_FALSE(world.renderer.CreateBuffer(buffer, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, protectedMemory,
                                                     qzstring_u8("secret")));
            EXPECT_EQ(buffer.buffer, nullptr);
        }
        EXPECT_TRUE(log.Contains("(unable to find suitable memory type for '"));
        // A resource made so that its requirements could be read must have been destroyed again on
        // refusal.
        EXPECT_EQ(fake_resources::Get().live, 0);
        EXPECT_EQ(world.memory.live, 0);
        // Says more than the live count, which would also be 0 after an allocation and a free.
        EXPECT_EQ(world.memory.next.load(), 0x1000u);
        world.renderer.allocator.reset();
    }
}

TEST(qzrenderer_vulkan, ChoosesTheFirstDepthFormatTheDeviceCanAttach)
{
    // Needed for its function table: ChooseDepthFormat is static and gets a null physical device,
    // which FakeDepthFormats ignores.
    allocator_world world;
    // The answer is the same with and without stencil, because the fake lets a single format be a
    // depth attachment and that one carries stencil as well.
    for (const bool stencil : {false, true})
    {
        VkFormat format = VK_FORMAT_UNDEFINED;
        EXPECT_TRUE(qzrenderer_vulkan::ChooseDepthFormat(nullptr, format, stencil));
        EXPECT_EQ(format, VK_FORMAT_D24_UNORM_S8_UINT);
    }
}

TEST(qzrenderer_vulkan_allocator, EightThreadsAllocatingAndFreeingKeepTheBlocksSound)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // t is captured by value, since the loop goes on changing it while the thread runs.
        threads.emplace_back(
            [&world, &allocator, t]
            {
                // Generator and held list belong to the thread, so the threads meet only in the
                // allocator and the world. The seeds 1000 to 1007 give each thread its own
                // sequence.
                std::mt19937 random(uint32_t(1000 + t));
                std::vector<qzrenderer_vulkan_memorychunk> held;
                for (int step = 0; step < 2000; ++step)
                {
                    if (held.empty() || random() % 2 == 0)
                    {
                        uint32_t flags = random() % 2 == 0 ? kLocal : kHost;
                        held.push_back(
                            world.Get(allocator, int32_t(random() % 2), 4096 + random() % (4 * kMiB), 256, flags));
                        allocator.PublishStatistics();
                    }
                    else
                    {
                        const size_t index = random() % held.size();
                        allocator.Free(held[index]);
                        held[index] = held.back();
                        held.pop_back();
                    }
                }
                for (qzrenderer_vulkan_memorychunk& chunk : held)
                {
                    allocator.Free(chunk);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // The threads use world and allocator by reference, so they must end before the checks and
        // before either goes out of scope.
        thread.join();
    }
    std::lock_guard lock(allocator.GetMutex());
    ExpectSoundBlocks(allocator, 256);
    EXPECT_TRUE(allocator.GetBlocks().IsEmpty());
    EXPECT_EQ(world.memory.live.load(), 0);
}

TEST(qzrenderer_vulkan_allocator, FreeingAnUnknownChunkSaysSoAndEmptiesTheRecordOnly)
{
    allocator_world world;
    qzrenderer_vulkan_allocator allocator(world.renderer);
    uint32_t flags = kHost;
    qzrenderer_vulkan_memorychunk held = world.Get(allocator, 1, kMiB, 256, flags);
    // Same offset and sizes as held but another memory handle, so the search has to go by the
    // handle to tell them apart.
    qzrenderer_vulkan_memorychunk stranger = held;
    stranger.memory = reinterpret_cast<VkDeviceMemory>(uintptr_t(0xabc0));
    qztest_logcapture log;
    allocator.Free(stranger);
    EXPECT_EQ(stranger.memory, nullptr);
    // 1048832 is 1048576 + 256, the size with its alignment padding.
    EXPECT_TRUE(log.Contains("ERROR:  (unable to free chunk '000000000000abc0' with 1048832 bytes)\n"));
    // Only the stranger's record was emptied. The chunk of held is still in use and can be freed
    // by its owner below.
    EXPECT_EQ(allocator.CountChunksInUse(), 1u);
    allocator.DumpStatistics();
    EXPECT_TRUE(log.Contains("memory blocks = 1:\n"));
    EXPECT_TRUE(log.Contains("dedicated memory blocks = 0:\n"));
    allocator.Free(held);
}
