/*
 * Times a Vulkan memory allocator on its own and measures how badly it fragments, by pointing the
 * global function table at stubs that hand out made-up handles. Each benchmark builds a
 * bench_device, whose constructor fills that table and the renderer's limits, then an allocator
 * over its renderer, and draws chunks through BenchGet. Sizes come from a fixed seed, so repeated
 * runs of one build see the same workload. Chunks still held are freed before the allocator and
 * the device go away.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
// A device whose memory calls cost nothing, so that the figures are the allocator's own work.
uintptr_t benchNextMemory = 0x1000;

VkResult BenchAllocate(VkDevice, const VkMemoryAllocateInfo*, const VkAllocationCallbacks*, VkDeviceMemory* memory)
{
    // Advancing first gives each block its own non-null handle, starting at 0x1010; the counter is
    // not reset between devices.
    benchNextMemory += 0x10;
    *memory = reinterpret_cast<VkDeviceMemory>(benchNextMemory);
    return VK_SUCCESS;
}

void BenchFree(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*)
{
}

VkResult BenchMap(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkFlags, void** mapped)
{
    *mapped = reinterpret_cast<void*>(uintptr_t(0x40000000));
    return VK_SUCCESS;
}

void BenchUnmap(VkDevice, VkDeviceMemory)
{
}

// A renderer over that device: one device-local type, one host-visible; 8 GiB of device memory.
struct bench_device
{
    bench_device()
    {
        qzvk.vkAllocateMemory = &BenchAllocate;
        qzvk.vkFreeMemory = &BenchFree;
        qzvk.vkMapMemory = &BenchMap;
        qzvk.vkUnmapMemory = &BenchUnmap;
        renderer.device = reinterpret_cast<VkDevice>(uintptr_t(0x10));
        renderer.memory_properties.memoryTypeCount = 2;
        renderer.memory_properties.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
        renderer.memory_properties.memoryTypes[1] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 1};
        renderer.device_properties.limits.bufferImageGranularity = 1024;
        renderer.SetVideoMemoryMiB(8192);
    }

    // The destructor body runs before members are destroyed, so the renderer's own destructor
    // finds a null device, not the made-up handle.
    ~bench_device() { renderer.device = nullptr; }

    qzrenderer_vulkan renderer;
};

qzrenderer_vulkan_memorychunk BenchGet(qzrenderer_vulkan_allocator& allocator, int32_t kind, uint64_t size)
{
    uint32_t flags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    // Alignment is 256 bytes, and the mask 0x3 allows both memory types; the flags and type index
    // 0 then choose the device-local one.
    VkMemoryRequirements requirements = {size, 256, 0x3};
    VkMemoryAllocateInfo info = {};
    info.memoryTypeIndex = 0;
    return allocator.Allocate("bench", kind, requirements, flags, info, false);
}

// Texture- and buffer-like sizes from 64 KiB to 8 MiB, seeded.
std::vector<uint64_t> BenchSizes(size_t count)
{
    std::mt19937 random(335);
    std::uniform_int_distribution<uint64_t> size(64 * 1024, 8 * 1024 * 1024);
    std::vector<uint64_t> sizes(count);
    for (uint64_t& s : sizes)
    {
        s = size(random);
    }
    return sizes;
}

// An Allocate and a Free a pair, over a standing population of 512 resources.
void qzrenderer_vulkan_allocator_AllocateFree(benchmark::State& state)
{
    bench_device device;
    qzrenderer_vulkan_allocator allocator(device.renderer);
    const std::vector<uint64_t> sizes = BenchSizes(4096);
    std::vector<qzrenderer_vulkan_memorychunk> held;
    for (size_t i = 0; i < 512; ++i)
    {
        held.push_back(BenchGet(allocator, int32_t(i % 2), sizes[i]));
    }
    size_t next = 512;
    for (auto _ : state)
    {
        // The first pass has next = 512: slot 0, kind 0, size 512. Since 512 is even, a slot and
        // its replacement share the same kind; sizes wrap round after 4096.
        const size_t slot = next % held.size();
        allocator.Free(held[slot]);
        held[slot] = BenchGet(allocator, int32_t(next % 2), sizes[next % sizes.size()]);
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
    for (qzrenderer_vulkan_memorychunk& chunk : held)
    {
        allocator.Free(chunk);
    }
}

// Fragmentation after a seeded random workload of 20000 calls: the largest free chunk left in the blocks (MiB) and
// the blocks they need.
void qzrenderer_vulkan_allocator_Fragmentation(benchmark::State& state)
{
    uint64_t largest = 0;
    uint64_t blocks = 0;
    for (auto _ : state)
    {
        // A new device, allocator and generator for each iteration replay the same workload, so
        // the last iteration's figures stand for all. Their setup is part of the time.
        bench_device device;
        qzrenderer_vulkan_allocator allocator(device.renderer);
        std::mt19937 random(335);
        const std::vector<uint64_t> sizes = BenchSizes(20000);
        std::vector<qzrenderer_vulkan_memorychunk> held;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            // Below 64 held chunks this allocates without drawing a number; from 64 on, a coin
            // toss decides. A free therefore leaves at least 63.
            if (held.size() < 64 || random() % 2 == 0)
            {
                held.push_back(BenchGet(allocator, int32_t(random() % 2), sizes[i]));
            }
            else
            {
                const size_t slot = random() % held.size();
                allocator.Free(held[slot]);
                // The last chunk fills the gap, which keeps removal constant-time; order in held
                // does not matter.
                held[slot] = held.back();
                held.pop_back();
            }
        }
        // Measured while the held chunks are still live, since freeing them first would hide the
        // fragmentation.
        largest = 0;
        for (const qzrenderer_vulkan_memoryblock& block : allocator.GetBlocks())
        {
            largest = block.GetLargestFree() > largest ? block.GetLargestFree() : largest;
        }
        blocks = allocator.GetBlocks().GetCount();
        for (qzrenderer_vulkan_memorychunk& chunk : held)
        {
            allocator.Free(chunk);
        }
    }
    // The shift drops fractions: 7.9 MiB is reported as 7.
    state.counters["largest_free_MiB"] = double(largest >> 20);
    state.counters["blocks"] = double(blocks);
}
} // namespace

BENCHMARK(qzrenderer_vulkan_allocator_AllocateFree);
BENCHMARK(qzrenderer_vulkan_allocator_Fragmentation)->Unit(benchmark::kMillisecond);
