/*
 * Tests the counted texture reference together with the two places that know a texture by pointer:
 * the cache and the renderer's queue. Copies share one texture, and the release of the last one
 * must take it out of both. This is checked step by step on one thread, then with two threads that
 * let go of the last two references at the same moment.
 */
#include "renderer/qzrenderer.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
qztexture_ref MakeQueued(const std::string& name)
{
    const qzstring_path path = qzstring_path::ConstructFromChars(name.size(), name.c_str());
    qzlist<uint8_t> pixels;
    // 2 × 2 RGBA texels take 16 bytes, each set to 3 here.
    pixels.Resize(16, 3);
    return qztexturecache::CreateTexture(path, qztexture::kTypeRgba, qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0,
                                         0, 0.0f, true, false);
}
} // namespace

TEST(qztexture_ref, CopiesShareAndTheLastReleaseRemovesFromCacheAndQueue)
{
    const uint64_t before = qztexturecache::GetCount();
    qztexture_ref first = MakeQueued("ref_share");
    ASSERT_TRUE(first);
    // A plain pointer does not count as a use. After the last release it serves only as an address
    // to ask the queue about.
    const qztexture* texture = first.Get();
    EXPECT_TRUE(qzrenderer::IsTextureQueued(texture));

    qztexture_ref second = first;
    EXPECT_EQ(first.GetUseCount(), 2u);
    EXPECT_TRUE(second == first);

    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(second.GetUseCount(), 1u);
    EXPECT_TRUE(qztexturecache::Find(qzstring_path("ref_share")));
    EXPECT_EQ(qztexturecache::GetCount(), before + 1);
    EXPECT_TRUE(qzrenderer::IsTextureQueued(texture));

    // A move hands the use over, leaving the source empty and the count at 1.
    qztexture_ref moved = std::move(second);
    EXPECT_TRUE(second.IsEmpty());
    moved = qztexture_ref(); // assignment releases the last one
    EXPECT_FALSE(qztexturecache::Find(qzstring_path("ref_share")));
    EXPECT_EQ(qztexturecache::GetCount(), before);
    EXPECT_FALSE(qzrenderer::IsTextureQueued(texture)) << "the renderer must never see a dead texture";

    qztexture_ref empty;
    empty.Release(); // nothing
    EXPECT_TRUE(qztexture_ref::GetEmpty().IsEmpty());
}

TEST(qztexture_ref, LastTwoReleasedAtOnceStillLeaveTheCache)
{
    const uint64_t before = qztexturecache::GetCount();
    for (int round = 0; round < 200; ++round)
    {
        // The name is the same in every round, so an entry left behind by one round would show up
        // in the count or be met by the next.
        qztexture_ref a = MakeQueued("ref_race");
        qztexture_ref b = a;
        const qztexture* texture = a.Get();
        std::atomic<int> ready = 0;
        std::thread first(
            [&]
            {
                // Each thread reports in and spins until both have done so, which brings the two
                // releases as close together as possible. Exactly one of them must find itself the
                // last.
                ++ready;
                while (ready < 2)
                {
                }
                a.Release();
            });
        std::thread second(
            [&]
            {
                ++ready;
                while (ready < 2)
                {
                }
                b.Release();
            });
        first.join();
        second.join();
        // Read after both joins, when neither release can still be running.
        ASSERT_EQ(qztexturecache::GetCount(), before) << "round " << round;
        ASSERT_FALSE(qzrenderer::IsTextureQueued(texture)) << "round " << round;
    }
}
