/*
 * Checks how loaded shaders share program records through one list: a load finds a record with its
 * key or builds and lists a new one, and the last release takes the record out again. The tests
 * install a renderer that counts builds, load small shaders and compare record pointers, build
 * counts and the length of the list. They cover the keys used under Vulkan and OpenGL, failed
 * builds, many threads at once, and a record that gets listed while another build of the same key
 * is still running.
 */
#include "support/qztest_logcapture.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_definelist.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
class cachedshader : public qzxglshader
{
public:
    cachedshader(const qzstring_u8& name, const qzstring_u8& fileName, qzxglshader_literal define1 = "",
                 qzxglshader_literal define2 = "")
        : qzxglshader(name, fileName, define1, define2)
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        ++described;
        // The last argument is the stage, not a count: a single vec4 gives the 16-byte uniform
        // buffer that the first test expects.
        description.AddUniform("cached_colour", qzxglshader_description::kTypeVec4, 2);
        return description;
    }

    // Tells whether a load asked this shader for its interface or reused the description in a
    // shared record.
    int described = 0;
};

// The shader must be loaded, because the record is dereferenced without a check. The texts keep
// the record's order, which matters since order is part of the OpenGL key.
std::vector<std::string> ProgramDefines(const qzxglshader& shader)
{
    std::vector<std::string> texts;
    for (const qzstring_u8& define : shader.GetProgram().GetRecord()->defines)
    {
        texts.emplace_back(define.GetData(), define.GetLength());
    }
    return texts;
}
} // namespace

TEST(qzxglshader_programlist, TwoShadersOfOneNameShareOneRecord)
{
    qzxglshader_cacherenderer renderer(qzrenderer::kind::vulkan);
    // Locals are destroyed in reverse order, so the shaders declared below go first and give up
    // their records while the renderer still exists.
    const qztest_currentrenderer current(&renderer);
    cachedshader first("lads_cached", "");
    cachedshader second("lads_cached", "");
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(first.GetProgram().GetRecord(), second.GetProgram().GetRecord());
    EXPECT_EQ(second.GetBoundProgramId(), first.GetBoundProgramId());
    EXPECT_EQ(renderer.builds.load(), 1);
    EXPECT_EQ(second.described, 0) << "the record's description serves the second shader";
    EXPECT_EQ(second.GetUniformBufferSize(), 16u);
    EXPECT_EQ(qzxglshader_GetProgramCount(), 1u);
    // Capturing starts after the loads, so the newline count covers the dump alone.
    qztest_logcapture log;
    qzxglshader_DumpPrograms();
    EXPECT_TRUE(log.Contains("shader list begin (1)\n"));
    EXPECT_TRUE(log.Contains("  shader   0:  refcount=  3  name='lads_cached'\n"));
    EXPECT_TRUE(log.Contains("shader list end\n"));
    EXPECT_EQ(log.Count("\n"), 4) << "three lines and a blank one: " << log.GetText();
    EXPECT_FALSE(log.Contains("ERROR")) << "the dump is not an error";
}

TEST(qzxglshader_programlist, OpenGlKeyIsSourceAndDefinesInOrder)
{
    qzxglshader_cacherenderer renderer(qzrenderer::kind::opengl);
    const qztest_currentrenderer current(&renderer);
    qzxglshader_definelist::Add("QZ_SHADER_USE_DEPTH_REVERSED");
    qzxglshader_definelist::Add("QZ_SHADER_USE_DEPTH_REVERSED");
    cachedshader ab("lads_ab", "lads_common", "QZ_A", "QZ_B");
    cachedshader ba("lads_ba", "lads_common", "QZ_B", "QZ_A");
    cachedshader ab2("lads_ab2", "lads_common", "QZ_A", "QZ_B");
    cachedshader other("lads_other", "lads_other", "QZ_A", "QZ_B");
    for (cachedshader* shader : {&ab, &ba, &ab2, &other})
    {
        ASSERT_TRUE(shader->Load());
    }
    EXPECT_NE(ab.GetProgram().GetRecord(), ba.GetProgram().GetRecord()) << "another order is another program";
    EXPECT_EQ(ab.GetProgram().GetRecord(), ab2.GetProgram().GetRecord());
    EXPECT_NE(ab.GetProgram().GetRecord(), other.GetProgram().GetRecord());
    EXPECT_EQ(ab2.described, 1) << "OpenGL describes before it looks up";
    // The builds are those of ab, ba and other; ab2 finds the record of ab.
    EXPECT_EQ(renderer.builds.load(), 3);
    EXPECT_EQ(qzxglshader_GetProgramCount(), 3u);
    // The shader's own defines come first and the global one follows, once, although it was added
    // twice.
    EXPECT_EQ(ProgramDefines(ab), (std::vector<std::string>{"QZ_A", "QZ_B", "QZ_SHADER_USE_DEPTH_REVERSED"}));
    qzxglshader_definelist::Remove("QZ_SHADER_USE_DEPTH_REVERSED");
    cachedshader forward("lads_fwd", "lads_common", "QZ_A", "QZ_B");
    ASSERT_TRUE(forward.Load());
    EXPECT_NE(forward.GetProgram().GetRecord(), ab.GetProgram().GetRecord()) << "the global defines are keys too";
    EXPECT_EQ(ProgramDefines(forward), (std::vector<std::string>{"QZ_A", "QZ_B"}));
    // The define list belongs to no shader or renderer and outlives this test, so it is emptied
    // for the tests that follow.
    qzxglshader_definelist::Clear();
}

TEST(qzxglshader_programlist, LastReleaseUnlistsAndIdsFollowTheCount)
{
    qzxglshader_cacherenderer renderer(qzrenderer::kind::vulkan);
    const qztest_currentrenderer current(&renderer);
    auto first = std::make_unique<cachedshader>("lads_first", "");
    auto second = std::make_unique<cachedshader>("lads_first", "");
    cachedshader kept("lads_kept", "");
    ASSERT_TRUE(first->Load());
    ASSERT_TRUE(second->Load());
    ASSERT_TRUE(kept.Load());
    EXPECT_EQ(first->GetBoundProgramId(), 1u);
    EXPECT_EQ(kept.GetBoundProgramId(), 2u);
    first.reset();
    EXPECT_EQ(qzxglshader_GetProgramCount(), 2u) << "one user is left";
    second.reset();
    EXPECT_EQ(qzxglshader_GetProgramCount(), 1u);
    cachedshader again("lads_first", "");
    ASSERT_TRUE(again.Load());
    // Only the record of kept is listed at this point, so the new one gets 1 + 1 = 2. The earlier
    // record of this name went with its last release, which is why a third build is needed.
    EXPECT_EQ(again.GetBoundProgramId(), 2u) << "the list count then, plus 1";
    EXPECT_EQ(renderer.builds.load(), 3);
}

TEST(qzxglshader_programlist, FailedBuildLeavesNoEntryAndStaysRetryable)
{
    for (const auto rendererKind : {qzrenderer::kind::opengl, qzrenderer::kind::vulkan})
    {
        qzxglshader_cacherenderer renderer(rendererKind);
        const qztest_currentrenderer current(&renderer);
        cachedshader broken("broken", "");
        qztest_logcapture log;
        EXPECT_FALSE(broken.Load());
        EXPECT_FALSE(broken.Load());
        EXPECT_EQ(log.Count("(error loading shader 'broken')"), 2);
        EXPECT_EQ(renderer.builds.load(), 2) << "nothing of the failed build is shared";
        EXPECT_EQ(qzxglshader_GetProgramCount(), 0u);
        EXPECT_EQ(broken.GetBoundProgramId(), qzxglshader::kNoProgram);
    }
}

// Eight threads load and release twenty names in rounds; every record is unlisted by its last release, so the list
// ends empty and no find ever shares a record that is being destroyed.
TEST(qzxglshader_programlist, ConcurrentLoadsAndReleasesLeaveTheListEmpty)
{
    qzxglshader_cacherenderer renderer(qzrenderer::kind::vulkan);
    const qztest_currentrenderer current(&renderer);
    constexpr int kThreads = 8;
    constexpr int kRounds = 10000;
    constexpr int kNames = 20;
    static const qzstring_u8 names[kNames] = {"n00", "n01", "n02", "n03", "n04", "n05", "n06", "n07", "n08", "n09",
                                              "n10", "n11", "n12", "n13", "n14", "n15", "n16", "n17", "n18", "n19"};
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &failures]
            {
                // Each thread has its own twenty shader objects, so what the threads contend for
                // is the shared program list and its records. The ten programs a thread still
                // holds after its last round are released when this vector is destroyed, before
                // the join returns.
                std::vector<std::unique_ptr<cachedshader>> shaders;
                for (const qzstring_u8& name : names)
                {
                    shaders.push_back(std::make_unique<cachedshader>(name, ""));
                }
                for (int round = 0; round < kRounds; ++round)
                {
                    // 7 and 20 have no common factor, so any 20 rounds in a row visit every name.
                    // The release below is half the names further on, which is the shader loaded
                    // ten rounds earlier. With t = 0, round 0 loads n00 and round 10 loads n10 (70
                    // % 20) and releases n00 (80 % 20). In the first ten rounds the released
                    // shader has not been loaded yet.
                    cachedshader& loaded = *shaders[size_t((round * 7 + t) % kNames)];
                    // Reads the record as well as checking the load: every name has three
                    // characters, so another length would betray a record destroyed while in use.
                    if (!loaded.Load() || loaded.GetProgram().GetRecord()->source_name.GetLength() != 3)
                    {
                        failures.fetch_add(1);
                    }
                    shaders[size_t((round * 7 + t + kNames / 2) % kNames)]->GetProgram().Release();
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(qzxglshader_GetProgramCount(), 0u);
}

// A second thread may list the same key while the first builds it: the first then shares the listed record, so the
// list never holds one key twice or two records with one id.
TEST(qzxglshader_programlist, ARecordListedDuringTheBuildIsSharedInsteadOfListedTwice)
{
    for (const auto rendererKind : {qzrenderer::kind::opengl, qzrenderer::kind::vulkan})
    {
        qzxglshader_cacherenderer renderer(rendererKind);
        const qztest_currentrenderer current(&renderer);
        cachedshader racing("lads_racing", "lads_racing");
        qzlist<qzstring_u8> defines;
        qzxglshader_programref program;
        cachedshader other("lads_racing", "lads_racing");
        // Reproduces the race on one thread. The lookup for this key finds nothing and the build
        // callback starts; inside it, other loads the same key, builds and lists its own record.
        // When the callback returns, the key is already listed, so program must receive that
        // record. The nested load also requires that the list can be used while a build is
        // running.
        const bool built = qzxglshader_CreateProgram(rendererKind, qzstring_u8("lads_racing"), defines, program, racing,
                                                     [&other](qzxglshader_program& record)
                                                     {
                                                         // The other shader loads and lists the name meanwhile.
                                                         EXPECT_TRUE(other.Load());
                                                         // This build succeeds too, so the record is given up
                                                         // because its key is already listed and not because
                                                         // it failed.
                                                         record.backend_program =
                                                             std::make_unique<qzrenderer_resource>();
                                                         return true;
                                                     });
        ASSERT_TRUE(built);
        EXPECT_EQ(program.GetRecord(), other.GetProgram().GetRecord());
        EXPECT_EQ(program.GetId(), other.GetProgram().GetId());
        EXPECT_EQ(qzxglshader_GetProgramCount(), 1u);
    }
}
