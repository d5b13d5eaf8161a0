/*
 * Keeps two running byte totals, one for each kind of driver memory, and a table of sample sizes
 * by format. The totals are lock-free atomics with relaxed ordering, which is enough because no
 * other data is published through them.
 */
#include "renderer/qzrenderer_memory.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> g_RendererMemory[2];

std::atomic<uint64_t>& RendererMemoryOf(qzrenderer_memory::kind what)
{
    return g_RendererMemory[what == qzrenderer_memory::kind::target_buffers ? 0 : 1];
}

// The GL enum values of the formats render targets are made with.
constexpr uint32_t kR8 = 0x8229;
constexpr uint32_t kRg8 = 0x822B;
constexpr uint32_t kR16f = 0x822D;
constexpr uint32_t kRgba16f = 0x881A;
constexpr uint32_t kRgba32f = 0x8814;
constexpr uint32_t kRg32f = 0x8230;
constexpr uint32_t kDepth16 = 0x81A5;
constexpr uint32_t kDepth32fStencil8 = 0x8CAD;
} // namespace

void qzrenderer_memory::Add(kind what, uint64_t bytes)
{
    RendererMemoryOf(what).fetch_add(bytes, std::memory_order_relaxed);
}

void qzrenderer_memory::Remove(kind what, uint64_t bytes)
{
    // Never below zero: a figure for a report, not an account to balance.
    std::atomic<uint64_t>& total = RendererMemoryOf(what);
    uint64_t now = total.load(std::memory_order_relaxed);
    // A failed exchange reloads now, so the difference is worked out afresh from the newest total.
    // Removing 150 from a total of 100 stores 0, where plain unsigned subtraction would wrap to a
    // huge figure.
    while (!total.compare_exchange_weak(now, now > bytes ? now - bytes : 0, std::memory_order_relaxed))
    {
    }
}

uint64_t qzrenderer_memory::Get(kind what)
{
    return RendererMemoryOf(what).load(std::memory_order_relaxed);
}

uint32_t qzrenderer_memory::GetSampleBytes(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case kR8:
        return 1;
    case kRg8:
    case kR16f:
    case kDepth16:
        return 2;
    // Four 16-bit channels or two 32-bit ones make 8 bytes.
    case kRgba16f:
    case kRg32f:
    case kDepth32fStencil8:
        return 8;
    case kRgba32f:
        return 16;
    default:
        return 4;
    }
}
