/*
 * Runs eight threads against one context's staging pool and checks that AcquireStagingBuffer hands
 * a buffer to one thread at a time. The pool holds 16 records over plain host memory; a thread
 * takes one, stamps it, reads the stamp back and releases it. The in_use flag is the shared state,
 * and storing 0 in it gives the buffer back. A thread holds one buffer at a time, so at most 8 of
 * the 16 are taken and no transient buffer should be needed.
 */
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "support/qztest_vulkanfakedevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A renderer that was never started, on the fake device; dropped again before the renderer's destructor.
struct stagingpool_fakerenderer
{
    stagingpool_fakerenderer()
    {
        renderer.device = qztest_vulkanfakedevice::Device();
        renderer.graphics_family = 0;
    }

    ~stagingpool_fakerenderer() { renderer.device = nullptr; }

    stagingpool_fakerenderer(const stagingpool_fakerenderer&) = delete;
    stagingpool_fakerenderer& operator=(const stagingpool_fakerenderer&) = delete;

    qzrenderer_vulkan renderer;
};
} // namespace

// Worker threads take their staging buffers from the main context's fixed pool: never one buffer to two at once.
TEST(qzrenderer_vulkan_threadcontext, EightThreadsShareTheFixedPoolWithoutHandingOneBufferToTwo)
{
    constexpr uint32_t kPoolSize = 16;
    constexpr uint32_t kBufferBytes = 65536;
    qztest_vulkanfakedevice fake;
    stagingpool_fakerenderer owner;
    qzrenderer_vulkan_threadcontext main(owner.renderer, qzstring_u8::ConstructFromCString("main"));
    // Host memory stands in for the mapped buffers; the records own no Vulkan objects.
    std::vector<std::vector<uint8_t>> memory(kPoolSize, std::vector<uint8_t>(kBufferBytes));
    for (uint32_t i = 0; i < kPoolSize; ++i)
    {
        auto buffer = std::make_unique<qzrenderer_vulkan_stagingbuffer>();
        buffer->buffer.size = kBufferBytes;
        // The outer vector is sized once and not grown later, so these pointers stay valid while
        // the threads run.
        buffer->buffer.memory.mapped = memory[i].data();
        main.fixed_staging.PushBack(std::move(buffer));
    }
    main.fixed_smallest = kBufferBytes;
    main.fixed_largest = kBufferBytes;

    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&main, &shared, t]
            {
                std::mt19937 random(t + 1);
                for (int step = 0; step < 2000; ++step)
                {
                    // Gives 16385 to 65535 bytes, below the 65536 of the pool's buffers, so size
                    // alone rules none of them out.
                    const uint32_t request = 16385 + random() % (kBufferBytes - 16385);
                    qzrenderer_vulkan_stagingbuffer* buffer =
                        main.AcquireStagingBuffer(request, qzstring_u8::ConstructFromCString("sb"));
                    uint8_t* bytes = buffer->GetMapped();
                    std::memset(bytes, int(t + 1), 64);
                    for (int i = 0; i < 64; ++i)
                    {
                        // A foreign value means another thread wrote into this buffer after the
                        // memset; the break counts a step at most once.
                        if (bytes[i] != uint8_t(t + 1))
                        {
                            shared.fetch_add(1);
                            break;
                        }
                    }
                    // Must follow the last read of the bytes, since another thread may claim the
                    // buffer from here on.
                    buffer->in_use.store(0);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(shared.load(), 0);
    EXPECT_TRUE(main.transient_staging.IsEmpty());
    for (const auto& buffer : main.fixed_staging)
    {
        EXPECT_EQ(buffer->in_use.load(), 0);
    }
}
