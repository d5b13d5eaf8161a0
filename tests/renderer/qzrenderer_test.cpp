#include "renderer/qzrenderer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

class qztexture;

namespace
{
// Records what it is asked to create; the queue only hands out pointers, so none is dereferenced.
class recordingrenderer : public qzrenderer
{
public:
    recordingrenderer()
        : qzrenderer(kind::vulkan)
    {
    }

    bool CreateDeviceTexture(void* shared, qztexture& texture, int32_t levelReduction, uint32_t sizeLimit) override
    {
        EXPECT_EQ(shared, this);
        EXPECT_EQ(sizeLimit, 0u);
        created.push_back(&texture);
        reductions.push_back(levelReduction);
        return true;
    }

    void* GetSharedObject() override { return this; }

    std::vector<qztexture*> created;
    std::vector<int32_t> reductions;
};

// Distinct addresses to stand for textures.
qztexture* Fake(int index)
{
    static char storage[8];
    return reinterpret_cast<qztexture*>(&storage[index]);
}
} // namespace

TEST(qzrenderer, ProcessesQueuedTexturesOnceInOrderAndFreesFlaggedPixels)
{
    recordingrenderer renderer;
    qzlist<uint8_t> kept;
    qzlist<uint8_t> freed;
    kept.Resize(16, 1);
    freed.Resize(16, 2);
    qzrenderer::QueueTexture(Fake(0), &kept, -1, false);
    qzrenderer::QueueTexture(Fake(1), &freed, 2, true);
    qzrenderer::QueueTexture(Fake(0), &kept, 5, true); // already queued: ignored
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 2u);

    EXPECT_EQ(renderer.ProcessPendingTextures(renderer.GetSharedObject()), 2u);
    EXPECT_EQ(renderer.created, (std::vector<qztexture*>{Fake(0), Fake(1)}));
    EXPECT_EQ(renderer.reductions, (std::vector<int32_t>{-1, 2}));
    EXPECT_EQ(kept.count, 16u);
    EXPECT_EQ(freed.count, 0u);
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
    EXPECT_EQ(renderer.ProcessPendingTextures(&renderer), 0u);
}

TEST(qzrenderer, UnqueueKeepsTheOrderOfTheRest)
{
    recordingrenderer renderer;
    for (int i = 0; i < 4; ++i)
    {
        qzrenderer::QueueTexture(Fake(i), nullptr, 0, true);
    }
    qzrenderer::UnqueueTexture(Fake(1));
    qzrenderer::UnqueueTexture(Fake(7)); // never queued: nothing
    EXPECT_FALSE(qzrenderer::IsTextureQueued(Fake(1)));
    EXPECT_TRUE(qzrenderer::IsTextureQueued(Fake(2)));
    renderer.ProcessPendingTextures(&renderer);
    EXPECT_EQ(renderer.created, (std::vector<qztexture*>{Fake(0), Fake(2), Fake(3)}));
}

TEST(qzrenderer, CurrentIsClearedWhenThatRendererDies)
{
    EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
    {
        recordingrenderer renderer;
        qzrenderer::SetCurrent(&renderer);
        EXPECT_EQ(qzrenderer::GetCurrent(), &renderer);
        EXPECT_EQ(qzrenderer::GetCurrent()->GetKind(), qzrenderer::kind::vulkan);
    }
    EXPECT_EQ(qzrenderer::GetCurrent(), nullptr);
}

TEST(qzrenderer, CopyPixelsTakesTheAskedBytesOnlyWhenTheListHoldsThem)
{
    qzlist<uint8_t> pixels;
    for (uint8_t i = 0; i < 8; ++i)
    {
        pixels.PushBack(uint8_t(10 + i));
    }
    // bytes asked, bytes copied
    const std::pair<uint64_t, uint64_t> cases[] = {{8, 8}, {3, 3}, {9, 0}, {0, 0}};
    for (const auto& [asked, copied] : cases)
    {
        SCOPED_TRACE(asked);
        qzlist<uint8_t> copy;
        copy.Resize(5, 1); // whatever it held goes
        EXPECT_EQ(qzrenderer::CopyPixels(pixels, asked, copy), 8u);
        ASSERT_EQ(copy.count, copied);
        for (uint64_t i = 0; i < copied; ++i)
        {
            EXPECT_EQ(copy[i], pixels[i]);
        }
    }
    pixels.FreeAll(); // as ProcessPendingTextures leaves a flagged list
    qzlist<uint8_t> copy;
    EXPECT_EQ(qzrenderer::CopyPixels(pixels, 1, copy), 0u);
    EXPECT_EQ(copy.count, 0u);
}
