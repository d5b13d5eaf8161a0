/*
 * Exercises the shared list of live textures: lookup by name, creation from memory, loading from
 * files, hand-over to the renderer and byte counts. A texture stays listed while a reference to it
 * lives; releasing the last one removes it from the list and from the creation queue. List and
 * queue are shared by the tests, which therefore compare counts with a value taken at the start. A
 * currentrenderer installs a test renderer for its scope; creation then happens at once on a
 * thread that renderer accepts, or waits in the queue for ProcessPendingTextures.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qztexture_testing;

namespace
{
// Makes a square RGBA texture of width x width x 4 bytes, each set to fill, so that the first byte
// tells which call supplied the pixels. The anisotropy of -2 lets a test see that negative values
// are stored as 0.
qztexture_ref Create(const char* name, int32_t width, uint8_t fill, bool unique, bool singleLevel = true,
                     bool createNow = false)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(uint64_t(width) * uint64_t(width) * 4, fill);
    return qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(1000, name), qztexture::kTypeRgba,
                                         qztexture::kTarget2d, width, width, 1, &pixels, singleLevel, 1, 1, 0, -2.0f,
                                         unique, createNow);
}
} // namespace

TEST(qztexturecache, FindIsCaseSensitiveAndCreateStoresLowerCase)
{
    // Creation folds the name to lower case but Find compares it as given, so a caller with a
    // mixed-case name has to fold it before looking it up.
    qztexture_ref made = Create("Cache_Case", 2, 1, false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->name == qzstring_path("cache_case"));
    EXPECT_EQ(made->anisotropy, 0.0f) << "a negative anisotropy is stored as 0";
    EXPECT_TRUE(qztexturecache::Find(qzstring_path("cache_case")) == made);
    EXPECT_TRUE(qztexturecache::Find(qzstring_path("Cache_Case")).IsEmpty());
    EXPECT_TRUE(qztexturecache::Find(qzstring_path("cache_cas")).IsEmpty());
}

TEST(qztexturecache, CreateSharesAMatchUnlessUnique)
{
    qztexture_ref first = Create("cache_share", 2, 1, false);
    qztexture_ref again = Create("CACHE_SHARE", 2, 9, false);
    EXPECT_TRUE(again == first);
    EXPECT_EQ(first->pixel_data[0], 1) << "the second pixel data is ignored";

    qztexture_ref other = Create("cache_share", 4, 9, false); // other sizes: no match
    EXPECT_FALSE(other == first);

    qztexture_ref unique = Create("cache_share", 2, 5, true);
    EXPECT_FALSE(unique == first);
    EXPECT_TRUE(qztexturecache::Find(qzstring_path("cache_share")) == first) << "Find returns the first added";
}

TEST(qztexturecache, CreateCountsTheChainUnlessSingleLevel)
{
    // Halving 256 down to 1 gives 9 levels. The count comes from the sizes; the pixels passed
    // cover only the first level.
    qztexture_ref chain = Create("cache_chain", 256, 0, true, false);
    EXPECT_EQ(chain->mip_count, 9);
    EXPECT_TRUE(chain->mipmapped);
    qztexture_ref single = Create("cache_single", 256, 0, true, true);
    EXPECT_EQ(single->mip_count, 1);
    EXPECT_FALSE(single->mipmapped);
}

TEST(qztexturecache, HandsNewTexturesToTheRenderer)
{
    threadrenderer opengl;
    {
        // Declared after the renderer it points to, so it is destroyed first and no dead renderer
        // stays installed.
        const currentrenderer current(&opengl);
        qztexture_ref now = Create("cache_now", 2, 1, true, true, true);
        ASSERT_EQ(opengl.created.size(), 1u);
        EXPECT_EQ(opengl.created[0], now.Get());
        EXPECT_EQ(opengl.level_reductions[0], 0);
        EXPECT_EQ(now->pixel_data.count, 0u) << "created at once: the memory copy goes";

        qztexture_ref later = Create("cache_later", 2, 1, true, true, false);
        EXPECT_EQ(opengl.created.size(), 1u);
        EXPECT_TRUE(qzrenderer::IsTextureQueued(later.Get()));
        // The result is the number of textures created. A queued texture keeps its pixels until
        // this call has used them.
        EXPECT_EQ(opengl.ProcessPendingTextures(nullptr, nullptr), 1u);
        EXPECT_EQ(opengl.created.back(), later.Get());
        EXPECT_EQ(later->pixel_data.count, 0u);
    }
    countingrenderer vulkan(qzrenderer::kind::vulkan);
    const currentrenderer current(&vulkan);
    qztexture_ref queued = Create("cache_vulkan", 2, 1, true, true, true);
    EXPECT_TRUE(vulkan.created.empty()) << "only the OpenGL back end creates at once";
    EXPECT_TRUE(qzrenderer::IsTextureQueued(queued.Get()));
    // The queue does not keep a texture alive: releasing the last reference takes its entry out,
    // so nothing is left to create and no entry points to a dead texture.
    queued.Release();
    EXPECT_EQ(vulkan.ProcessPendingTextures(nullptr, nullptr), 0u);
}

TEST(qztexturecache, LoadTextureSharesOneTexturePerPath)
{
    qztest_tempfolder folder("qztexturecache_test");
    WriteBmp(folder.File("shared.bmp"), 4, 2, 32);
    const uint64_t before = qztexturecache::GetCount();
    {
        qztexture_ref first = qztexturecache::LoadTexture(ToPath(folder.File("shared.bmp")), {});
        // Neither "shared" nor "shared.png" exists on disk. A missing or different extension still
        // leads to shared.bmp, and the texture is stored under the name of the file that was
        // found.
        qztexture_ref second = qztexturecache::LoadTexture(ToPath(folder.File("shared")), {});
        qztexture_ref third = qztexturecache::LoadTexture(ToPath(folder.File("shared.png")), {});
        ASSERT_TRUE(first);
        EXPECT_TRUE(second == first);
        EXPECT_TRUE(third == first);
        EXPECT_EQ(first.GetUseCount(), 3u);
        EXPECT_TRUE(first->name == ToPath(folder.File("shared.bmp")));
        EXPECT_EQ(qztexturecache::GetCount(), before + 1);
        EXPECT_TRUE(qzrenderer::IsTextureQueued(first.Get())) << "deferred creation by default";
    }
    EXPECT_EQ(qztexturecache::GetCount(), before) << "the last reference takes it out";
}

TEST(qztexturecache, ConcurrentLoadsOfOneNameLoadOnce)
{
    qztest_tempfolder folder("qztexturecache_test");
    WriteBmp(folder.File("race.bmp"), 64, 64, 24);
    countingrenderer opengl(qzrenderer::kind::opengl);
    opengl.can_create_here = true; // on every loading thread
    const currentrenderer current(&opengl);
    qztexture_loadoptions options;
    options.defer_creation = false; // each load would create its own device texture
    options.free_pixels = false;
    // A race shows only in some interleavings, so it is tried 20 times. The references die at the
    // end of each round, which takes the texture out of the cache and makes the next round load
    // the file again.
    for (int round = 0; round < 20; ++round)
    {
        const uint64_t before = qztexturecache::GetCount();
        opengl.created.clear();
        std::vector<qztexture_ref> refs(8);
        std::vector<int32_t> widthSeen(8, -1); // at return: a caller handed the unfilled placeholder sees 0
        std::vector<std::thread> threads;
        for (size_t i = 0; i < refs.size(); ++i)
        {
            // The index is captured by value because the loop changes it while the threads run.
            // Each thread writes only its own elements, and the main thread reads them after the
            // joins, so no lock is needed.
            threads.emplace_back(
                [&, i]
                {
                    refs[i] = qztexturecache::LoadTexture(ToPath(folder.File("race")), options);
                    widthSeen[i] = refs[i] ? refs[i]->width : -1;
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        ASSERT_EQ(opengl.created.size(), 1u) << "round " << round;
        for (size_t i = 0; i < refs.size(); ++i)
        {
            ASSERT_TRUE(refs[i] == refs[0]);
            ASSERT_EQ(widthSeen[i], 64) << "no caller may see the unfilled placeholder";
            // The pixels survive the creation because free_pixels is off; the 24-bit file was
            // widened to four bytes a texel.
            ASSERT_EQ(refs[i]->pixel_data.count, 64u * 64u * 4u);
        }
        EXPECT_EQ(qztexturecache::GetCount(), before + 1);
    }
}

TEST(qztexturecache, LookupsOfANameBeingLoadedSeeOnlyTheFinishedTexture)
{
    // Run under ThreadSanitizer too: lookups must not read a texture that its loader is still filling.
    qztest_tempfolder folder("qztexturecache_test");
    const std::string path = folder.File("busy.ttx");
    ASSERT_TRUE(WriteTtx(path, RgbaValue(16, 16)));
    for (int round = 0; round < 20; ++round)
    {
        qztexture_ref loaded;
        qztexture_ref created;
        qztexture_ref found;
        std::thread loader([&] { loaded = qztexturecache::LoadTexture(ToPath(path), {}); });
        std::thread creator(
            [&]
            {
                qzlist<uint8_t> pixels;
                pixels.Resize(16 * 16 * 4, 3);
                // Name and sizes equal those of the file, so if this call meets the texture being
                // loaded it has to compare itself with it, and that comparison must wait for the
                // loader.
                created = qztexturecache::CreateTexture(ToPath(path), qztexture::kTypeRgba, qztexture::kTarget2d, 16,
                                                        16, 1, &pixels, true, 0, 0, 0, 0.0f, false, false);
                found = qztexturecache::Find(ToPath(path));
            });
        loader.join();
        creator.join();
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->width, 16);
        // An empty result is accepted, since the order of the threads is left open. A texture that
        // is found must be the loader's, with its sizes filled in.
        if (found)
        {
            EXPECT_TRUE(found == loaded) << "round " << round;
            EXPECT_EQ(found->width, 16) << "round " << round;
        }
    }
}

TEST(qztexturecache, CreateComparesATextureBeingLoadedOnlyOnceItIsDone)
{
    // The test plays the loader: it holds the texture's lock while it fills in the sizes.
    qzlist<uint8_t> none;
    qztexture placeholder(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 0, 0, 0, 0, false, 0, 0.0f,
                          qzstring_path("cache_loading"), none);
    qztexture_ref loading = qztexturecache::AdoptTexture(std::move(placeholder));
    qztexture_ref created;
    {
        // Creation has to wait for this lock before it compares sizes. Compared at once, width 0
        // against 8 would be no match, and a second texture of the same name would be made.
        std::unique_lock<std::mutex> loaderLock(loading->lock);
        std::thread creator([&] { created = Create("cache_loading", 8, 1, false); });
        // Give the creator time to reach the texture; with the lock respected, the outcome does not depend on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Depth needs no filling in: the constructor already raised the 0 to 1, which is what
        // Create asks for.
        loading->width = 8;
        loading->height = 8;
        // The lock has to be released before the join: the creator may be waiting for it, and
        // joining first would hang the test.
        loaderLock.unlock();
        creator.join();
    }
    EXPECT_TRUE(created == loading) << "the finished texture is shared, not duplicated";
}

TEST(qztexturecache, KeptTexturesStayWithTheCallerAndOutOfTheRenderer)
{
    qztest_tempfolder folder("qztexturecache_test");
    WriteBmp(folder.File("kept.bmp"), 8, 8, 32);
    // With these options the pixels stay in memory and the texture is not queued, whereas the
    // default options queue it for deferred creation.
    qztexture_ref kept = qztexturecache::LoadTexture(ToPath(folder.File("kept")), qztexture_loadoptions::KeepPixels());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(qzrenderer::IsTextureQueued(kept.Get()));
    EXPECT_EQ(kept->pixel_data.count, 8u * 8u * 4u);
    EXPECT_TRUE(kept->mipmapped);
    EXPECT_EQ(kept->level_reduction, -1);
}

TEST(qztexturecache, FailedLoadsAreLoggedAndGiveTheEmptyReference)
{
    qztest_tempfolder folder("qztexturecache_test");
    // The loop below meets three kinds of bad input: a bitmap cut off just after its first bytes,
    // a bitmap of 16 bits a pixel, and bytes that do not parse as a ttx file.
    qztest_tempfolder::Write(folder.File("damaged.bmp"), {'B', 'M', 1, 2, 3});
    WriteBmp(folder.File("sixteen.bmp"), 4, 4, 16);
    qztest_tempfolder::Write(folder.File("garbage.ttx"), {0xff, 0x00, 0x13, 0x37, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                          0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c});
    const uint64_t before = qztexturecache::GetCount();
    for (const char* name : {"damaged", "sixteen", "garbage"})
    {
        SCOPED_TRACE(name);
        // The load is asked for without an extension, yet the message has to name the file that
        // was found, extension included.
        const std::string path = folder.File(name) + (name[0] == 'g' ? ".ttx" : ".bmp");
        const qztest_logcapture log;
        qztexture_ref ref = qztexturecache::LoadTexture(ToPath(folder.File(name)), {});
        EXPECT_TRUE(ref.IsEmpty());
        EXPECT_TRUE(log.Contains("failed to load texture '" + path + "' (-1)\n")) << log.GetText();
        EXPECT_EQ(qztexturecache::GetCount(), before);
    }
    {
        const qztest_logcapture log;
        EXPECT_TRUE(qztexturecache::LoadTexture(ToPath(folder.File("missing.bmp")), {}).IsEmpty());
        // A file that does not exist is reported without the (-1) that follows a file that was
        // found but could not be read, so the log tells the two cases apart.
        EXPECT_TRUE(log.Contains("failed to load texture '" + folder.File("missing.bmp") + "'\n")) << log.GetText();
    }
    for (const char* shortName : {"", "tex", "a.bm"})
    {
        const qztest_logcapture log;
        EXPECT_TRUE(qztexturecache::LoadTexture(ToPath(shortName), {}).IsEmpty());
        EXPECT_EQ(log.GetText(), "") << "a name of fewer than 5 characters fails silently";
    }

    // A later load tries the file again.
    WriteBmp(folder.File("damaged.bmp"), 2, 2, 24);
    // The failed attempt left no entry behind, so the rewritten file loads under the same name.
    EXPECT_TRUE(qztexturecache::LoadTexture(ToPath(folder.File("damaged")), {}));
}

TEST(qztexturecache, CreatesAtOnceOnlyOnTheThreadWhereTheContextLives)
{
    qztest_tempfolder folder("qztexturecache_thread");
    WriteBmp(folder.File("here.bmp"), 2, 2, 32);
    WriteBmp(folder.File("there.bmp"), 2, 2, 32);
    qztexture_loadoptions now;
    now.defer_creation = false;
    threadrenderer opengl; // bound to this thread
    const currentrenderer current(&opengl);

    // Immediate creation is only a request: it is met on the thread the renderer is bound to, and
    // elsewhere the texture goes to the queue with its pixels kept.
    const qztexture_ref made = Create("thread_here", 2, 1, true, true, true);
    const qztexture_ref loaded = qztexturecache::LoadTexture(ToPath(folder.File("here.bmp")), now);
    ASSERT_EQ(opengl.created.size(), 2u);
    EXPECT_EQ(opengl.created[0], made.Get());
    EXPECT_EQ(opengl.created[1], loaded.Get());
    for (const qztexture_ref* texture : {&made, &loaded})
    {
        EXPECT_FALSE(qzrenderer::IsTextureQueued(texture->Get()));
        EXPECT_EQ((*texture)->pixel_data.count, 0u) << "created at once: the memory copy goes";
    }

    qztexture_ref madeThere;
    qztexture_ref loadedThere;
    std::thread(
        [&]
        {
            madeThere = Create("thread_there", 2, 1, true, true, true);
            loadedThere = qztexturecache::LoadTexture(ToPath(folder.File("there.bmp")), now);
        })
        .join();
    ASSERT_FALSE(loadedThere.IsEmpty());
    EXPECT_EQ(opengl.created.size(), 2u) << "another thread only queues";
    for (const qztexture_ref* texture : {&madeThere, &loadedThere})
    {
        EXPECT_TRUE(qzrenderer::IsTextureQueued(texture->Get()));
        EXPECT_EQ((*texture)->pixel_data.count, 16u);
    }

    // The queue is worked off in order of arrival, so the texture from CreateTexture comes before
    // the one from LoadTexture. The 2 x 2 x 4 = 16 bytes of each are freed once it is created.
    EXPECT_EQ(opengl.ProcessPendingTextures(nullptr, nullptr), 2u);
    ASSERT_EQ(opengl.created.size(), 4u);
    EXPECT_EQ(opengl.created[2], madeThere.Get());
    EXPECT_EQ(opengl.created[3], loadedThere.Get());
    for (const qztexture_ref* texture : {&madeThere, &loadedThere})
    {
        EXPECT_FALSE(qzrenderer::IsTextureQueued(texture->Get()));
        EXPECT_EQ((*texture)->pixel_data.count, 0u);
    }
}

namespace
{
// Counts creations without recording them, so that the stress run allocates nothing that outlives it.
class stressrenderer : public threadrenderer
{
public:
    bool CreateDeviceTexture(void*, qzrenderer_state*, qztexture&, int32_t, uint32_t) override
    {
        // Relaxed order is enough, since no other data depends on the count and the test reads it
        // after joining the threads.
        created_count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    void* GetSharedObject() override { return nullptr; }

    std::atomic<uint64_t> created_count{0};
};
} // namespace

TEST(qztexturecache, StressOfEightThreadsLeavesCacheQueueAndMemoryAsFound)
{
    constexpr int kNames = 50;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    qztest_tempfolder folder("qztexturecache_stress");
    std::vector<qzstring_path> files;
    std::vector<qzstring_path> memoryNames;
    for (int i = 0; i < kNames; ++i)
    {
        const std::string file = folder.File("stress" + std::to_string(i) + ".bmp");
        WriteBmp(file, 2, 2, i % 2 == 0 ? 24 : 32);
        files.push_back(ToPath(file));
        memoryNames.push_back(ToPath("stress_memory_" + std::to_string(i)));
    }
    stressrenderer renderer;
    const currentrenderer current(&renderer);

    // Grow the cache list and the creation queue beyond anything the run needs, so that their kept capacity
    // does not count as memory the run left behind.
    {
        // Here 450 textures live at the same time, while the run has only 100 names and each
        // worker holds at most four references. The 400 are made unique because equal ones would
        // be shared and add a single entry.
        std::vector<qztexture_ref> warm;
        for (int i = 0; i < 400; ++i)
        {
            warm.push_back(Create("stress_warm", 1, 1, true));
        }
        for (const qzstring_path& file : files)
        {
            warm.push_back(qztexturecache::LoadTexture(file, {}));
        }
    }
    const uint64_t cachedBefore = qztexturecache::GetCount();
    ASSERT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
    // Measured once the warm-up references are gone and the queue is empty, so that the comparison
    // at the end covers the run alone.
    const int64_t liveBefore = qzmemory_GetLiveBytes();

    std::atomic<bool> stop{false};
    std::thread processor(
        [&]
        {
            // Once bound here, the renderer creates on this thread only, so the workers' requests
            // for immediate creation end up in the queue as well.
            renderer.BindToThisThread();
            while (!stop.load())
            {
                renderer.ProcessPendingTextures(nullptr, nullptr);
                std::this_thread::yield();
            }
        });
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
    {
        workers.emplace_back(
            [&, t]
            {
                qzlist<uint8_t> pixels;
                pixels.Resize(2 * 2 * 4, uint8_t(t));
                qztexture_loadoptions options;
                for (int round = 0; round < kRounds; ++round)
                {
                    for (int k = 0; k < kNames; ++k)
                    {
                        // Each worker visits all 50 names once a round, starting 7 further on than
                        // the worker before: worker 0 starts at 0, worker 1 at 7, worker 7 at 49.
                        // The workers can thus meet on a name at different stages of its load and
                        // release.
                        const int i = (k + 7 * t) % kNames;
                        // The parity depends on round and position, and for the created texture on
                        // round and thread, so the same name is requested both deferred and at
                        // once.
                        options.defer_creation = (round + k) % 2 == 0;
                        qztexture_ref made = qztexturecache::CreateTexture(memoryNames[size_t(i)], qztexture::kTypeRgba,
                                                                           qztexture::kTarget2d, 2, 2, 1, &pixels, true,
                                                                           1, 1, 0, 0.0f, false, (round + t) % 2 == 0);
                        qztexture_ref loaded = qztexturecache::LoadTexture(files[size_t(i)], options);
                        // The neighbouring file may or may not be in the cache at this moment, so
                        // an empty result is no failure; only made and loaded have to succeed.
                        qztexture_ref found = qztexturecache::Find(files[size_t((i + 1) % kNames)]);
                        qztexture_ref again = qztexturecache::Find(memoryNames[size_t(i)]);
                        if (made.IsEmpty() || loaded.IsEmpty())
                        {
                            failures.fetch_add(1);
                        }
                        // Releases in an order that changes with the round.
                        if (round % 2 == 0)
                        {
                            made.Release();
                            found.Release();
                        }
                        // In odd rounds this is the first release, in even rounds it follows made
                        // and found. What is still held goes at the end of the scope, in reverse
                        // order of declaration.
                        loaded.Release();
                    }
                }
            });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // Set only after the workers are done, so that the queue is processed during the whole run.
    // The processor is joined before the checks, which keeps it from changing queue or memory
    // while they are read.
    stop.store(true);
    processor.join();
    // Assigning an empty vector gives up the buffer, which clear() would keep until the end of the
    // test.
    workers = std::vector<std::thread>();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(renderer.created_count.load(), 0u);
    EXPECT_EQ(qztexturecache::GetCount(), cachedBefore);
    // The processor may have stopped with entries still waiting; the count is 0 all the same
    // because releasing the last reference removes the entry.
    EXPECT_EQ(qzrenderer::GetQueuedTextureCount(), 0u);
    EXPECT_EQ(qzmemory_GetLiveBytes(), liveBefore);
}

TEST(qztexturecache, LiveBytesCountEveryLevelAndLayerOfLiveTextures)
{
    const uint64_t before = qztexturecache::GetLiveBytes();
    // No pixels are passed: the count comes from type, sizes, levels and layers, here 16 x 8 x 4 =
    // 512 bytes.
    qztexture_ref flat = qztexturecache::CreateTexture("live_bytes_flat", qztexture::kTypeRgba, 0, 16, 8, 1, nullptr,
                                                       true, 1, 1, 0, 0.0f, true, false);
    EXPECT_EQ(qztexturecache::GetLiveBytes() - before, 16u * 8 * 4);
    // A six-layer chain: 16x16, 8x8, 4x4, 2x2, 1x1 of four bytes, six times.
    qztexture_ref cube = qztexturecache::CreateTexture("live_bytes_cube", qztexture::kTypeRgba, 2, 16, 16, 6, nullptr,
                                                       false, 1, 1, 0, 0.0f, true, false);
    // One layer of the chain has 341 texels, 1364 bytes; six make 8184, and with the flat texture
    // 8696.
    EXPECT_EQ(qztexturecache::GetLiveBytes() - before, 16u * 8 * 4 + 6u * 4 * (256 + 64 + 16 + 4 + 1));
    flat.Release();
    cube.Release();
    EXPECT_EQ(qztexturecache::GetLiveBytes(), before);
}

TEST(qztexturecache, LiveBytesOfChosenTexturesCountOnlyThose)
{
    const auto chosen = [](const qztexture& texture) { return texture.GetName() == qzstring_u8("chosen_bytes_in"); };
    const uint64_t before = qztexturecache::GetLiveBytes(chosen);
    qztexture_ref in = qztexturecache::CreateTexture("chosen_bytes_in", qztexture::kTypeRgba, 0, 16, 8, 1, nullptr,
                                                     true, 1, 1, 0, 0.0f, true, false);
    qztexture_ref out = qztexturecache::CreateTexture("chosen_bytes_out", qztexture::kTypeRgba, 0, 32, 8, 1, nullptr,
                                                      true, 1, 1, 0, 0.0f, true, false);
    EXPECT_EQ(qztexturecache::GetLiveBytes(chosen) - before, 16u * 8 * 4);
    EXPECT_EQ(qztexturecache::GetTextureBytes(*out.Get()), 32u * 8 * 4);
    // A null filter chooses nothing rather than everything.
    EXPECT_EQ(qztexturecache::GetLiveBytes(nullptr), 0u);
    // Depth maps (type 23) and depth with stencil (24), one and two bytes a texel in the size table, are held
    // as 32-bit depths (stencil padded to 64 bits), one level a layer even when made with the mipmap flag.
    qztexture_ref depth = qztexturecache::CreateTexture("chosen_bytes_depth", 23, 3, 16, 8, 4, nullptr, false, 1, 1, 0,
                                                        0.0f, true, false);
    qztexture_ref stencil = qztexturecache::CreateTexture("chosen_bytes_stencil", 24, 0, 16, 8, 1, nullptr, true, 1, 1,
                                                          0, 0.0f, true, false);
    // Four layers of 16 x 8 x 4 bytes make 2048, with no further levels although singleLevel was
    // false. The stencil texture takes 8 bytes a texel, 1024.
    EXPECT_EQ(qztexturecache::GetTextureBytes(*depth.Get()), 16u * 8 * 4 * 4);
    EXPECT_EQ(qztexturecache::GetTextureBytes(*stencil.Get()), 16u * 8 * 8);
    in.Release();
    out.Release();
    // The depth and stencil textures still live here, yet the sum is back at its start because the
    // filter does not choose them.
    EXPECT_EQ(qztexturecache::GetLiveBytes(chosen), before);
}

TEST(qztexturecache, PixelBytesCountThePixelsLiveTexturesStillHold)
{
    // Without a renderer nothing uploads the pixels, so the texture keeps its copy.
    const uint64_t before = qztexturecache::GetPixelBytes();
    qzlist<uint8_t> pixels;
    pixels.Resize(16 * 8 * 4);
    qztexture_ref held = qztexturecache::CreateTexture("pixel_bytes_held", qztexture::kTypeRgba, 0, 16, 8, 1, &pixels,
                                                       true, 1, 1, 0, 0.0f, true, false);
    qztexture_ref empty = qztexturecache::CreateTexture("pixel_bytes_empty", qztexture::kTypeRgba, 0, 16, 8, 1, nullptr,
                                                        true, 1, 1, 0, 0.0f, true, false);
    // The texture without pixels has the same sizes but adds nothing: this counts bytes held in
    // memory, 512 here, and not what the device texture would take.
    EXPECT_EQ(qztexturecache::GetPixelBytes() - before, 16u * 8 * 4);
    held.Release();
    empty.Release();
    EXPECT_EQ(qztexturecache::GetPixelBytes(), before);
}
