/*
 * Checks how a framebuffer record describes its target and owns its back-end object through
 * creation, re-creation and refusal. A fake renderer is made current before a record creates
 * anything; the record's calls reach it and come back with an object that counts its own
 * destruction. Comparing that count and the recorded calls with the record's fields shows whether
 * an old object was released and whether a bad size got as far as the back end.
 */
#include "renderer/qzrenderer_framebuffer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

namespace
{

// Counts how many back-end objects die, so a re-creation can be seen to destroy exactly one.
class countedfbo : public qzrenderer_fbo
{
public:
    explicit countedfbo(int& deaths)
        : m_Deaths(deaths)
    {
    }

    ~countedfbo() override { ++m_Deaths; }

private:
    // Refers to a counter inside the renderer, so the object must die first. The tests ensure this
    // by declaring the renderer before the record, since locals are destroyed in reverse order.
    int& m_Deaths;
};

// Null renderer whose framebuffer creations make counted objects and answer as told; a refusal still leaves an
// object behind, as a back end failing half-way would.
class fborenderer : public qztest_nullrenderer
{
public:
    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override
    {
        // The base call records the name that CountCalls looks up. The assignment after it
        // destroys any object the record still holds, so a replaced object adds one to deaths even
        // if the record had not let go of it beforehand.
        qztest_nullrenderer::gl_FramebufferCreate(handle, framebuffer, type, first, second);
        framebuffer.fbo = std::make_unique<countedfbo>(deaths);
        last_depth = first;
        last_stencil = second;
        return accept;
    }

    bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                     bool second) override
    {
        // The depth and stencil flags are not kept here, so last_depth and last_stencil go on
        // describing the last plain creation.
        qztest_nullrenderer::gl_FramebufferCreateCubemap(handle, framebuffer, type, first, second);
        framebuffer.fbo = std::make_unique<countedfbo>(deaths);
        return accept;
    }

    void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo) override
    {
        // This call and the non-owning one return nothing, so accept has no effect on them.
        qztest_nullrenderer::gl_FramebufferCreateForSwapChain(fbo);
        fbo = std::make_unique<countedfbo>(deaths);
    }

    void gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>& fbo, void* parameter) override
    {
        qztest_nullrenderer::gl_FramebufferCreateNonOwning(fbo, parameter);
        // Kept for comparison and not followed, so a test may pass any address.
        last_parameter = parameter;
        fbo = std::make_unique<countedfbo>(deaths);
    }

    // Stays as set until a test changes it, so one false refuses all later plain and cubemap
    // creations.
    bool accept = true;
    int deaths = 0;
    bool last_depth = false;
    bool last_stencil = false;
    void* last_parameter = nullptr;
};

// Makes the renderer current for one test and clears it afterwards.
class currentrenderer
{
public:
    currentrenderer() { qzrenderer::SetCurrent(&renderer); }

    // The destructor body runs before the renderer member is destroyed, so the current pointer is
    // cleared while it is still valid.
    ~currentrenderer() { qzrenderer::SetCurrent(nullptr); }

    fborenderer renderer;
};

// The viewport has to cover the whole target from its origin.
void ExpectViewport(const qzrenderer_framebuffer& record, int32_t width, int32_t height, float aspect)
{
    EXPECT_EQ(record.viewport.x, 0);
    EXPECT_EQ(record.viewport.y, 0);
    EXPECT_EQ(record.viewport.width, width);
    EXPECT_EQ(record.viewport.height, height);
    EXPECT_FLOAT_EQ(record.viewport.aspect, aspect);
}

} // namespace

TEST(qzrenderer_framebuffer, StartsEmpty)
{
    // No renderer is made current here: an empty record has to be built, read and destroyed
    // without one.
    qzrenderer_framebuffer record;
    EXPECT_TRUE(record.name == qzstring_u8());
    EXPECT_EQ(record.attachment_kind, 0);
    EXPECT_EQ(record.width, 0u);
    EXPECT_EQ(record.height, 0u);
    EXPECT_FLOAT_EQ(record.aspect, 1.0f);
    EXPECT_EQ(record.layer_count, 0);
    EXPECT_EQ(record.texture_type, 2);
    EXPECT_EQ(record.texture_target, 0);
    EXPECT_EQ(record.multisample, 0);
    EXPECT_EQ(record.texture_option, 1);
    ExpectViewport(record, 0, 0, 1.0f);
    EXPECT_EQ(record.GetObject(), nullptr);
}

TEST(qzrenderer_framebuffer, AspectIsHeightOverWidthAndOneWhenEitherIsZero)
{
    // 1080 / 1920 = 0.5625. A zero width would divide by zero and a zero height would give aspect
    // 0, so both fall back to 1.
    const struct
    {
        uint32_t width;
        uint32_t height;
        float aspect;
    } cases[] = {{1920, 1080, 0.5625f}, {1080, 1920, 1920.0f / 1080.0f}, {640, 0, 1.0f}, {0, 480, 1.0f}, {0, 0, 1.0f}};

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(qzrenderer_framebuffer::ComputeAspect(c.width, c.height), c.aspect)
            << c.width << "x" << c.height;
    }
}

TEST(qzrenderer_framebuffer, CreateStoresSizeViewportLayersAndFlags)
{
    currentrenderer current;
    qzrenderer_framebuffer record;
    ASSERT_TRUE(record.Create(nullptr, "main_render", 1920, 1080, 0, 0, 2, 0, true, true, false, false));
    EXPECT_TRUE(record.name == qzstring_u8("main_render"));
    EXPECT_EQ(record.width, 1920u);
    EXPECT_EQ(record.height, 1080u);
    EXPECT_FLOAT_EQ(record.aspect, 0.5625f);
    ExpectViewport(record, 1920, 1080, 0.5625f);
    EXPECT_EQ(record.layer_count, 1); // 0 asked
    EXPECT_EQ(record.texture_option, 1);
    EXPECT_NE(record.GetObject(), nullptr);
    EXPECT_TRUE(current.renderer.last_depth);
    EXPECT_TRUE(current.renderer.last_stencil);

    // Depth-only targets never multisample; cascades keep their layer count.
    ASSERT_TRUE(record.Create(nullptr, "shadow", 1024, 1024, 4, 2, 23, 3, false, false, true, true));
    EXPECT_EQ(record.multisample, 0);
    EXPECT_EQ(record.layer_count, 4);
    EXPECT_EQ(record.texture_option, 0);
    // The shadow creation asked for multisampling as well and got 0. On the same record the
    // request is now honoured, so the earlier 0 must not stick.
    ASSERT_TRUE(record.Create(nullptr, "scene_hdr", 800, 600, 1, 0, 2, 0, true, true, true, false));
    EXPECT_EQ(record.multisample, 1);
}

TEST(qzrenderer_framebuffer, RefusedCreationLeavesNoObjectAndKeepsDescription)
{
    currentrenderer current;
    qzrenderer_framebuffer record;
    // This creation succeeds with a size, a layer and multisampling, so the zeros checked below
    // can come only from the refusal.
    ASSERT_TRUE(record.Create(nullptr, "old", 640, 480, 1, 0, 2, 0, true, true, true, false));
    current.renderer.accept = false;
    EXPECT_FALSE(record.Create(nullptr, "shadow", 2048, 2048, 3, 2, 23, 3, false, false, false, false));
    EXPECT_EQ(record.GetObject(), nullptr);
    EXPECT_EQ(current.renderer.deaths, 2); // the old object and the one the refusal left
    // Values that measure the target return to empty, although 2048 x 2048 and 3 layers were asked
    // for.
    EXPECT_EQ(record.width, 0u);
    EXPECT_EQ(record.height, 0u);
    EXPECT_EQ(record.layer_count, 0);
    EXPECT_EQ(record.multisample, 0);
    EXPECT_FLOAT_EQ(record.aspect, 1.0f);
    ExpectViewport(record, 0, 0, 1.0f);
    // The description is that of the refused request, not of "old".
    EXPECT_TRUE(record.name == qzstring_u8("shadow"));
    EXPECT_EQ(record.attachment_kind, 2);
    EXPECT_EQ(record.texture_type, 23);
    EXPECT_EQ(record.texture_target, 3);
}

TEST(qzrenderer_framebuffer, RecreationDestroysThePreviousObjectOnce)
{
    currentrenderer current;
    {
        // The inner scope makes the record's destructor run before the last count is read.
        qzrenderer_framebuffer record;
        ASSERT_TRUE(record.Create(nullptr, "main_render", 640, 480, 1, 0, 2, 0, true, true, false, false));
        EXPECT_EQ(current.renderer.deaths, 0);
        ASSERT_TRUE(record.Create(nullptr, "main_render", 800, 600, 1, 0, 2, 0, true, true, false, false));
        EXPECT_EQ(current.renderer.deaths, 1);
        ASSERT_TRUE(record.CreateCubemap(nullptr, "model_cubemap_fbo_a", 256, 256));
        EXPECT_EQ(current.renderer.deaths, 2);
        // The caller passes no layer count for a cubemap; its six faces are the layers.
        EXPECT_EQ(record.layer_count, 6);
        EXPECT_EQ(record.texture_target, 2);
        EXPECT_EQ(record.texture_option, 0);
        EXPECT_EQ(current.renderer.CountCalls("gl_FramebufferCreate"), 2);
        EXPECT_EQ(current.renderer.CountCalls("gl_FramebufferCreateCubemap"), 1);
    }
    EXPECT_EQ(current.renderer.deaths, 3); // with its owner
}

TEST(qzrenderer_framebuffer, NotPositiveSizesGiveNoObjectAndAnErrorLine)
{
    currentrenderer current;
    // Zero and negative values are tried in both dimensions.
    const int32_t sizes[][2] = {{0, 0}, {0, 480}, {640, 0}, {-640, 480}, {640, -1}};
    for (const auto& size : sizes)
    {
        // Built before Create so that it catches the error line, and anew for each size so that an
        // earlier size's line cannot satisfy the check.
        qztest_logcapture log;
        qzrenderer_framebuffer record;
        EXPECT_FALSE(record.Create(nullptr, "main_render", size[0], size[1], 1, 0, 2, 0, true, true, false, false));
        EXPECT_EQ(record.GetObject(), nullptr);
        EXPECT_EQ(record.width, 0u);
        ExpectViewport(record, 0, 0, 1.0f);
        EXPECT_TRUE(log.Contains("(framebuffer 'main_render' size")) << log.GetText();
        // There is no result to test, so the rejection shows in the missing object and, after the
        // loop, in a call count of 0.
        record.CreateForSwapChain(size[0], size[1]);
        EXPECT_EQ(record.GetObject(), nullptr);
    }
    EXPECT_EQ(current.renderer.CountCalls("gl_FramebufferCreate"), 0);
    EXPECT_EQ(current.renderer.CountCalls("gl_FramebufferCreateForSwapChain"), 0);
}

TEST(qzrenderer_framebuffer, SwapChainAndNonOwningHaveNoLayersAndReplaceTheirObject)
{
    currentrenderer current;
    qzrenderer_framebuffer record;
    record.CreateForSwapChain(1920, 1080);
    ASSERT_NE(record.GetObject(), nullptr);
    EXPECT_EQ(record.layer_count, 0);
    ExpectViewport(record, 1920, 1080, 0.5625f);
    int target = 7;
    // The one death is the swap chain's object, replaced by the new one. The aspect becomes 500 /
    // 1000 = 0.5.
    record.CreateNonOwning(1000, 500, &target);
    EXPECT_EQ(current.renderer.deaths, 1);
    EXPECT_EQ(current.renderer.last_parameter, &target);
    EXPECT_EQ(record.layer_count, 0);
    ExpectViewport(record, 1000, 500, 0.5f);
}
