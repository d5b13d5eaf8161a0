#include "renderer/qzrenderer_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

namespace
{
using memory_kind = qzrenderer_memory::kind;
} // namespace

TEST(qzrenderer_memory, AddsAndRemovesEachKindApart)
{
    for (const memory_kind what : {memory_kind::target_buffers, memory_kind::device_buffers})
    {
        const memory_kind other =
            what == memory_kind::target_buffers ? memory_kind::device_buffers : memory_kind::target_buffers;
        const uint64_t before = qzrenderer_memory::Get(what);
        const uint64_t otherBefore = qzrenderer_memory::Get(other);
        qzrenderer_memory::Add(what, 1000);
        qzrenderer_memory::Add(what, 24);
        EXPECT_EQ(qzrenderer_memory::Get(what) - before, 1024u);
        EXPECT_EQ(qzrenderer_memory::Get(other), otherBefore);
        qzrenderer_memory::Remove(what, 1024);
        EXPECT_EQ(qzrenderer_memory::Get(what), before);
    }
}

TEST(qzrenderer_memory, RemovingMoreThanCountedLeavesZero)
{
    const uint64_t before = qzrenderer_memory::Get(memory_kind::device_buffers);
    qzrenderer_memory::Remove(memory_kind::device_buffers, before + 100);
    EXPECT_EQ(qzrenderer_memory::Get(memory_kind::device_buffers), 0u);
    qzrenderer_memory::Add(memory_kind::device_buffers, before);
}

TEST(qzrenderer_memory, SampleBytesFollowTheFormatsSizes)
{
    // Internal formats (values from the OpenGL registry) and the bytes a sample takes; a 32-bit float depth with
    // 8 stencil bits is padded to 64 bits.
    const struct
    {
        uint32_t format;
        uint32_t bytes;
    } cases[] = {
        {0x8229, 1},  // GL_R8
        {0x822B, 2},  // GL_RG8
        {0x822D, 2},  // GL_R16F
        {0x81A5, 2},  // GL_DEPTH_COMPONENT16
        {0x8058, 4},  // GL_RGBA8
        {0x88F0, 4},  // GL_DEPTH24_STENCIL8
        {0x8CAC, 4},  // GL_DEPTH_COMPONENT32F
        {0x881A, 8},  // GL_RGBA16F
        {0x8230, 8},  // GL_RG32F
        {0x8CAD, 8},  // GL_DEPTH32F_STENCIL8
        {0x8814, 16}, // GL_RGBA32F
        {0x1234, 4},  // not a format: the common size
    };

    for (const auto& row : cases)
    {
        EXPECT_EQ(qzrenderer_memory::GetSampleBytes(row.format), row.bytes) << std::hex << row.format;
    }
}
