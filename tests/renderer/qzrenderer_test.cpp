/*
 * Tests what the base renderer does by itself, using a null back end that records the operations
 * reaching it. Textures are queued through static functions and created when an instance processes
 * the queue. The queue and the current renderer are shared by the whole process, so each test has
 * to leave both empty for the next one. The remaining tests cover the default answers of the base
 * operations, the frame index, who owns the current renderer, and the copying of pixels.
 */
#include "core/memory/qzmemory.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_resource.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Declared but not defined, so the tests can pass texture pointers around without looking inside a
// texture.
class qztexture;

namespace
{
// Distinct addresses to stand for textures; the queue only hands out pointers, so none is dereferenced.
qztexture* Fake(int index)
{
    // Each byte gives one address, so the index must stay within 0 to 7. The storage is static,
    // which makes the same index give the same pointer in every call.
    static char storage[8];
    return reinterpret_cast<qztexture*>(&storage[index]);
}

int FakeNumber(const qztexture& texture)
{
    // The reverse of Fake: the distance in bytes from the first address is the index.
    return int(reinterpret_cast<const char*>(&texture) - reinterpret_cast<const char*>(Fake(0)));
}

// Stands for objects of types defined above this library; the base operations never touch them.
template <typename T> T& Opaque()
{
    // Each type T gets its own block, and repeated calls for one type return the same object.
    // Nothing is constructed in it, so the reference may be passed on but not read.
    alignas(16) static char storage[64];
    return *reinterpret_cast<T*>(storage);
}

// Adds nothing to its base. It serves where a call wants a buffer or an output pointer that is
// already filled.
struct resource : qzrenderer_resource
{
};

// Counts its deaths; the allocator check below also shows it is freed.
class dyingrenderer : public qztest_nullrenderer
{
public:
    // The counter is held by reference and is written in the destructor, so it has to outlive the
    // renderer.
    explicit dyingrenderer(int& deaths)
        : m_Deaths(deaths)
    {
    }

    ~dyingrenderer() override { ++m_Deaths; }

private:
    int& m_Deaths;
};
} // namespace

TEST(qzrenderer, ProcessesQueuedTexturesOnceInOrderAndFreesFlaggedPixels)
{
    qztest_nullrenderer renderer(qzrenderer::kind::vulkan);
    qzlist<uint8_t> kept;
    qzlist<uint8_t> freed;
    kept.Resize(16, 1);
    freed.Resize(16, 2);
    // The queue keeps the pointer to the pixel list, as the freeing seen below shows, so the list
    // must live until the texture is processed or unqueued.
    qzrenderer::QueueTexture(Fake(0), &kept, -1, false);
    qzrenderer::QueueTexture(Fake(1), &freed, 2, true);
    // The whole second request is dropped, not merged. The level reduction stays -1 rather than 5,
    // and the list is not freed although this call sets the flag.
    qzrenderer::QueueTexture(Fake(0), &kept, 5, true); // already queued: ignored
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 2u);

    auto* ctx = &Opaque<qzrenderer_state>();
    // The handle and the state are handed through to each creation as they are, so an
    // unconstructed state will do here.
    EXPECT_EQ(renderer.ProcessPendingTextures(renderer.GetSharedObject(), ctx), 2u);
    EXPECT_EQ(renderer.created, (std::vector<qztexture*>{Fake(0), Fake(1)}));
    EXPECT_EQ(renderer.level_reductions, (std::vector<int32_t>{-1, 2}));
    // QueueTexture takes no size limit, and processing passes 0 for it.
    EXPECT_EQ(renderer.size_limits, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(renderer.contexts, (std::vector<qzrenderer_state*>{ctx, ctx}));
    EXPECT_EQ(renderer.handles, (std::vector<void*>(2, renderer.GetSharedObject())));
    EXPECT_EQ(kept.count, 16u);
    EXPECT_EQ(freed.count, 0u);
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
    // A second run finds nothing, since processing removed the entries.
    EXPECT_EQ(renderer.ProcessPendingTextures(nullptr, nullptr), 0u);
}

TEST(qzrenderer, UnqueueKeepsTheOrderOfTheRest)
{
    qztest_nullrenderer renderer;
    for (int i = 0; i < 4; ++i)
    {
        qzrenderer::QueueTexture(Fake(i), nullptr, 0, true);
    }
    qzrenderer::UnqueueTexture(Fake(1));
    qzrenderer::UnqueueTexture(Fake(7)); // never queued: nothing
    EXPECT_FALSE(qzrenderer::IsTextureQueued(Fake(1)));
    EXPECT_TRUE(qzrenderer::IsTextureQueued(Fake(2)));
    // Processing shows the remaining order and also empties the shared queue for the tests that
    // follow.
    renderer.ProcessPendingTextures(nullptr, nullptr);
    EXPECT_EQ(renderer.created, (std::vector<qztexture*>{Fake(0), Fake(2), Fake(3)}));
}

TEST(qzrenderer, NullTexturesAreRefusedWithALogLine)
{
    // The capture has to exist before the calls whose log lines it counts.
    qztest_logcapture log;
    qzrenderer::QueueTexture(nullptr, nullptr, 0, true);
    qzrenderer::UnqueueTexture(nullptr);
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
    EXPECT_EQ(log.Count("(QueueTexture: no texture)"), 1);
    EXPECT_EQ(log.Count("(UnqueueTexture: no texture)"), 1);
}

// Creating a texture replaces its device object, whose destructor takes the texture out of the queue; that
// used to wait forever on the lock processing holds. A texture that dies during processing is not created, and
// one queued during processing waits for the next call.
TEST(qzrenderer, DeviceObjectsDyingDuringProcessingNeitherBlockNorLeaveDeadEntries)
{
    // Stands for a device object that takes its texture out of the queue when it dies, which is
    // how UnqueueTexture comes to be called from inside processing.
    struct unqueuing : qzrenderer_resource
    {
        explicit unqueuing(qztexture* owner)
            : texture(owner)
        {
        }

        ~unqueuing() override { qzrenderer::UnqueueTexture(texture); }

        qztexture* texture;
    };

    // Four objects exist but only textures 0 to 2 are queued at first. Those still alive at the
    // end of the test unqueue once more, which does nothing by then.
    std::unique_ptr<qzrenderer_resource> objects[4];
    for (int i = 0; i < 4; ++i)
    {
        objects[i] = std::make_unique<unqueuing>(Fake(i));
    }
    qzlist<uint8_t> pixels[3];
    for (int i = 0; i < 3; ++i)
    {
        pixels[i].Resize(4, 9);
        qzrenderer::QueueTexture(Fake(i), &pixels[i], 0, true);
    }

    qztest_nullrenderer renderer;
    renderer.on_create = [&](qztexture& texture)
    {
        const int number = FakeNumber(texture);
        // The new object is built first, and the assignment then destroys the old one. Its
        // destructor calls UnqueueTexture for the very texture being created.
        objects[number] = std::make_unique<unqueuing>(&texture); // the old object unqueues its texture
        if (number == 0)
        {
            objects[1].reset();                                   // texture 1 dies before its turn
            pixels[1].FreeAll();                                  // as a dying texture frees its pixels
            qzrenderer::QueueTexture(Fake(3), nullptr, 0, false); // waits for the next call
        }
    };
    // Texture 0 is created, texture 1 is skipped because its object died during that creation, and
    // texture 2 is created. Texture 3 was added during the run, so the result is 2 and not 3.
    EXPECT_EQ(renderer.ProcessPendingTextures(nullptr, nullptr), 2u);
    EXPECT_EQ(renderer.created, (std::vector<qztexture*>{Fake(0), Fake(2)}));
    // Texture 0 was unqueued in the middle of its own creation, so processing must still know its
    // pixel list and flag after the entry is gone.
    EXPECT_EQ(pixels[0].count, 0u) << "created textures still have their flagged pixels freed";
    EXPECT_EQ(pixels[2].count, 0u);
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 1u);
    EXPECT_TRUE(qzrenderer::IsTextureQueued(Fake(3)));

    // Without the callback, the next run creates texture 3 and leaves its object in place for the
    // reset below.
    renderer.on_create = nullptr;
    EXPECT_EQ(renderer.ProcessPendingTextures(nullptr, nullptr), 1u);
    EXPECT_EQ(renderer.created.back(), Fake(3));
    objects[3].reset(); // unqueues a texture no longer queued: nothing
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
}

TEST(qzrenderer, BaseOperationsAnswerTheirDefaults)
{
    qztest_nullrenderer renderer;
    // Calls through the base reference reach the defaults wherever the null renderer does not
    // override them. Operations without a result are followed by a comma and 0, so for them the
    // test shows only that they can be called and stay away from the back end.
    qzrenderer& base = renderer;
    auto* ctx = &Opaque<qzrenderer_state>();
    auto& shader = Opaque<qzxglshader>();
    auto& mesh = Opaque<qzrenderer_mesh>();
    resource buffer;
    std::unique_ptr<qzrenderer_resource> out = std::make_unique<resource>();
    const qzstring_u8 name("cb_render");

    // name, result (0 for operations without one, pointers as 1 when set)
    const std::pair<const char*, std::function<int64_t()>> cases[] = {
        {"gl_HasThreadedCommandBuffers", [&] { return base.gl_HasThreadedCommandBuffers(); }},
        {"gl_HasPrimitiveRestart", [&] { return base.gl_HasPrimitiveRestart(); }},
        {"gl_HasBaseVertexDraws", [&] { return base.gl_HasBaseVertexDraws(); }},
        {"gl_HasDebugOutput", [&] { return base.gl_HasDebugOutput(); }},
        {"gl_HasLayeredRendering", [&] { return base.gl_HasLayeredRendering(); }},
        {"gl_HasTextureArrays", [&] { return base.gl_HasTextureArrays(); }},
        {"gl_HasTextureBuffers", [&] { return base.gl_HasTextureBuffers(); }},
        {"gl_HasViewportIndexed", [&] { return base.gl_HasViewportIndexed(); }},
        {"gl_HasPackedVertexFormat", [&] { return base.gl_HasPackedVertexFormat(); }},
        {"gl_HasTopLeftOrigin", [&] { return base.gl_HasTopLeftOrigin() ? 0 : 1; }}, // the one true answer
        {"gl_HasCompute", [&] { return base.gl_HasCompute(); }},
        {"gl_GetStatistics",
         [&]
         {
             // The fields start at values other than zero, so the sum is 0 only if the call clears
             // them all and returns the same object. Left untouched they would add up to 3 + 4 + 5
             // + 6 = 18.
             qzrenderer_statistics statistics;
             statistics.memory_blocks = 3;
             statistics.memory_bytes = 4;
             statistics.draw_calls = 5;
             statistics.primitives = 6;
             qzrenderer_statistics& filled = base.gl_GetStatistics(statistics);
             return int64_t(&filled != &statistics) + statistics.memory_blocks + int64_t(statistics.memory_bytes) +
                    statistics.draw_calls + int64_t(statistics.primitives);
         }},
        {"gl_VertexInputBarrier", [&] { return base.gl_VertexInputBarrier(ctx), 0; }},
        {"gl_CommandBufferCreate",
         [&] { return base.gl_CommandBufferCreate(name, 1024, 1024, 0, true, 65536, 65536) != nullptr; }},
        {"gl_CommandBufferCreateDeferred",
         [&] { return base.gl_CommandBufferCreateDeferred(nullptr, name, Opaque<qzrenderer_commandbuffer>()), 0; }},
        {"gl_CommandBufferBegin", [&] { return base.gl_CommandBufferBegin(nullptr, nullptr, true) != nullptr; }},
        {"gl_CommandBufferEnd", [&] { return base.gl_CommandBufferEnd(ctx, 0), 0; }},
        {"gl_CommandBuffersSubmit", [&] { return base.gl_CommandBuffersSubmit(), 0; }},
        {"gl_StagingBuffersBegin", [&] { return base.gl_StagingBuffersBegin(nullptr), 0; }},
        {"gl_StagingBuffersEnd", [&] { return base.gl_StagingBuffersEnd(nullptr), 0; }},
        {"gl_CommandBufferEndRecording", [&] { return base.gl_CommandBufferEndRecording(nullptr), 0; }},
        {"gl_CommandListCreate",
         [&]
         {
             // Filled again before the call, so finding it null afterwards shows that the base
             // operation emptied it instead of leaving it alone.
             out = std::make_unique<resource>();
             return int64_t(base.gl_CommandListCreate(out, name) != nullptr) + int64_t(out != nullptr);
         }},
        {"gl_CommandListExecute", [&] { return base.gl_CommandListExecute(ctx, &buffer), 0; }},
        {"gl_IndirectBufferCreate",
         [&]
         {
             out = std::make_unique<resource>();
             return int64_t(base.gl_IndirectBufferCreate(name, out, 16, false)) + int64_t(out != nullptr);
         }},
        {"gl_DrawIndirect", [&] { return base.gl_DrawIndirect(ctx, shader, 1, mesh, mesh, buffer, 4), 0; }},
        {"gl_StorageBufferCreate",
         [&]
         {
             // The sum is 0 only if the call reports failure and also clears the output pointer.
             out = std::make_unique<resource>();
             return int64_t(base.gl_StorageBufferCreate(out, 256, true, name)) + int64_t(out != nullptr);
         }},
        {"gl_StorageBufferUpdate", [&] { return base.gl_StorageBufferUpdate(ctx, buffer, nullptr, 0), 0; }},
        {"gl_Dispatch", [&] { return base.gl_Dispatch(ctx, shader, 8, 8), 0; }},
        {"gl_StorageBufferBarrier", [&] { return base.gl_StorageBufferBarrier(ctx, 0, 1, buffer), 0; }},
        {"gl_MemoryStatisticsLog", [&] { return base.gl_MemoryStatisticsLog(), 0; }},
        {"gl_ResetBindings", [&] { return base.gl_ResetBindings(), 0; }},
        {"CanCreateOnThisThread", [&] { return base.qzrenderer::CanCreateOnThisThread(); }},
    };
    // The last entry names the base class in its call, which bypasses virtual dispatch and runs
    // the base version even where a derived class overrides it.
    for (const auto& [slot, call] : cases)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(call(), 0);
    }
    EXPECT_TRUE(renderer.GetCalls().empty()) << "base behaviours reach no operation of the back end";
}

TEST(qzrenderer, BaseFieldsStartAtTheirDefaults)
{
    // Constant, so only getters can be called and nothing can alter the defaults while they are
    // read.
    const qztest_nullrenderer renderer(qzrenderer::kind::vulkan);
    EXPECT_EQ(renderer.GetKind(), qzrenderer::kind::vulkan);
    EXPECT_EQ(renderer.GetMaxTextureSize(), 4096);
    EXPECT_EQ(renderer.GetTextureSizeCap(), 4096);
    EXPECT_EQ(renderer.GetMaxAnisotropy(), 0.0f);
    EXPECT_EQ(renderer.GetMaxViewportWidth(), 0.0);
    EXPECT_EQ(renderer.GetMaxViewportHeight(), 0.0);
    EXPECT_EQ(renderer.GetMipLevelDrop(), 0);
    EXPECT_EQ(renderer.GetVideoMemoryMiB(), 0u);
    EXPECT_FALSE(renderer.IsDepthReversed());
    EXPECT_EQ(renderer.GetFrameIndexValue(), 0);
    EXPECT_EQ(renderer.GetFrameCount(), 0);
    EXPECT_EQ(renderer.GetUnusableTextureIndices().count, 0u);
    EXPECT_EQ(renderer.GetApiVersion(), 0);
    EXPECT_EQ(renderer.GetVendorText().GetLength(), 0u);
    EXPECT_EQ(renderer.GetRendererText().GetLength(), 0u);
    EXPECT_EQ(renderer.GetVersionText().GetLength(), 0u);
    EXPECT_EQ(renderer.GetStorageBufferSet(), nullptr);
}

TEST(qzrenderer, FrameIndexRunsRoundTheFrameCount)
{
    qztest_nullrenderer renderer;
    // The count starts at 0 and the index wraps at it, so it has to be set before the first swap.
    renderer.SetFrameCount(3);
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; ++i)
    {
        // The index is read before each swap, so the first value seen is 0. With three frames the
        // third swap brings it back from 2 to 0.
        seen.push_back(renderer.gl_GetFrameIndex());
        EXPECT_EQ(renderer.gl_SwapBuffer(), 0);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1}));
    renderer.AddUnusableTextureIndex(27);
    // The same index is kept once, so the count below is 1.
    renderer.AddUnusableTextureIndex(27);
    EXPECT_EQ(renderer.GetUnusableTextureIndices().count, 1u);
    EXPECT_TRUE(renderer.IsTextureIndexUnusable(27));
    EXPECT_FALSE(renderer.IsTextureIndexUnusable(26));
}

TEST(qzrenderer, CurrentIsClearedWhenThatRendererDies)
{
    // Holds only if no earlier test left a renderer set.
    EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
    {
        // The inner block ends the renderer's life while it is current, and its destructor must
        // clear the pointer so that no one reads a dead object.
        qztest_nullrenderer renderer(qzrenderer::kind::vulkan);
        qzrenderer::SetCurrent(&renderer);
        EXPECT_EQ(qzrenderer::GetCurrent(), &renderer);
    }
    EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
}

TEST(qzrenderer, MakeCurrentOwnsAndDestroyCurrentFreesOnlyWhatItOwns)
{
    // Taken before the first allocation, so the comparison at the end shows that each renderer's
    // memory was returned as well as its destructor run.
    const int64_t liveBytes = qzmemory_GetLiveBytes();
    int firstDeaths = 0;
    int secondDeaths = 0;
    int ownDeaths = 0;
    qzrenderer::MakeCurrent(new dyingrenderer(firstDeaths));
    auto* second = new dyingrenderer(secondDeaths);
    // Ownership passes to MakeCurrent, which destroys the renderer it owned before. The raw
    // pointer stays usable only until that happens to this one too.
    qzrenderer::MakeCurrent(second);
    EXPECT_EQ(firstDeaths, 1);
    EXPECT_EQ(qzrenderer::GetCurrent(), second);
    // Passing the owned renderer again must not destroy it, or the current pointer would be left
    // dangling.
    qzrenderer::MakeCurrent(second); // already owned: kept
    EXPECT_EQ(secondDeaths, 0);
    {
        dyingrenderer own(ownDeaths); // its caller owns it
        // SetCurrent changes which renderer is current but not which one is owned, so the second
        // renderer is still owned while another is current.
        qzrenderer::SetCurrent(&own);
        qzrenderer::DestroyCurrent(); // frees the owned one, never the caller's
        EXPECT_EQ(secondDeaths, 1);
        EXPECT_EQ(ownDeaths, 0);
        EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
        // Nothing is owned any more, so DestroyCurrent only clears the pointer. Deleting this
        // renderer would be an error, because it lives on the stack.
        qzrenderer::SetCurrent(&own);
        qzrenderer::DestroyCurrent();
        EXPECT_EQ(ownDeaths, 0);
        EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
    }
    EXPECT_EQ(ownDeaths, 1);
    EXPECT_EQ(firstDeaths, 1);
    EXPECT_EQ(secondDeaths, 1);
    qzrenderer::DestroyCurrent(); // nothing left
    EXPECT_EQ(qzmemory_GetLiveBytes(), liveBytes);
}

TEST(qzrenderer, CopyPixelsTakesTheAskedBytesOnlyWhenTheListHoldsThem)
{
    qzlist<uint8_t> pixels;
    for (uint8_t i = 0; i < 8; ++i)
    {
        // The values 10 to 17 differ from the 1 that fills the target list, so leftovers would
        // show.
        pixels.PushBack(uint8_t(10 + i));
    }
    // bytes asked, bytes copied
    const std::pair<uint64_t, uint64_t> cases[] = {{8, 8}, {3, 3}, {9, 0}, {0, 0}};
    for (const auto& [asked, copied] : cases)
    {
        SCOPED_TRACE(asked);
        qzlist<uint8_t> copy;
        copy.Resize(5, 1); // whatever it held goes
        // The return value is the size of the source list, 8 in each case, and not the number
        // copied. Asking for 9 of 8 bytes copies nothing at all rather than the 8 that exist.
        EXPECT_EQ(qzrenderer::CopyPixels(pixels, asked, copy), 8u);
        // Stops the test on a wrong size, because the loop below indexes the copy up to that size.
        ASSERT_EQ(copy.count, copied);
        for (uint64_t i = 0; i < copied; ++i)
        {
            EXPECT_EQ(copy[i], pixels[i]);
        }
    }
    pixels.FreeAll(); // as ProcessPendingTextures leaves a flagged list
    qzlist<uint8_t> copy;
    // A freed source reports 0, which lets a caller tell freed pixels from a request that was too
    // large.
    EXPECT_EQ(qzrenderer::CopyPixels(pixels, 1, copy), 0u);
    EXPECT_EQ(copy.count, 0u);
}
