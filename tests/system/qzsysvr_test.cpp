/*
 * Checks the VR system against a scripted back end and a renderer that draws nothing, so no
 * headset or graphics device takes part. The rig makes its renderer the current one and registers
 * the script; a test then adjusts the script, creates the back end, creates the render targets
 * and, where needed, the overlay or a rendered frame, in that order. Results are read back from
 * the renderer's recorded requests and passes, from the script and from the captured log. The
 * holder tests go one level up and let the holder choose among registered back ends. Static
 * helpers such as the grid and hand input builders are called directly, without a rig.
 */
#include "core/strings/qzstring_path.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_vrbackend.h"
#include "system/qzavatar.h"
#include "system/qzsysvr.h"
#include "system/qzsysvr_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Null renderer that makes framebuffer objects (unless the name is refused) and keeps what each creation asked for.
class vrtargetrenderer : public qztest_nullrenderer
{
public:
    // One framebuffer request. It is stored whether or not the request succeeds, so the list
    // counts attempts and not finished framebuffers.
    struct creation
    {
        std::string name;
        uint32_t width = 0;
        uint32_t height = 0;
        bool depth = false;
        bool stencil = false;
        uint8_t multisample = 0;
    };

    // Records the request first and refuses afterwards, so a refused framebuffer still shows up in
    // the list. On success an object is attached, which is how the tests tell a made target from
    // an empty one; a refused framebuffer is left as it was.
    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool depth, bool stencil) override
    {
        // Built from pointer and length, so no terminating null is relied on.
        const std::string name(framebuffer.name.GetData(), framebuffer.name.GetLength());
        creations.push_back({name, framebuffer.width, framebuffer.height, depth, stencil, framebuffer.multisample});
        if (name == refused)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    // Lets the base class do its work with the same arguments but drops its answer and reports
    // success, so the code under test carries on with the pass.
    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_nullrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColor, clearDepth, clearStencil,
                                                clearColour, viewport, passName);
        return true;
    }

    // In order of request: with two eye targets, index 0 is the left eye and index 1 the right.
    std::vector<creation> creations;
    // Compared with the whole name, so refusing one eye leaves the other eye and the overlay
    // alone.
    std::string refused;
};

// Member order matters. The registration is initialised from the script, so the script has to come
// first, and the system comes last so that it is destroyed while the renderer, script and
// registration still exist. The destructor's body runs before the members go, so no renderer is
// current while the system is torn down.
struct vrrig
{
    // The script is already registered when its kind is set here. Both sides share the one object,
    // so a test may still change it after building the rig, provided it does so before the call
    // that reads the change.
    explicit vrrig(int32_t kind = 0)
    {
        script->kind = kind;
        qzrenderer::SetCurrent(&renderer);
    }

    ~vrrig() { qzrenderer::SetCurrent(nullptr); }

    vrtargetrenderer renderer;
    std::shared_ptr<qztest_vrscript> script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    qzsysvr system;
};

} // namespace

TEST(qzsysvr, KindOneFallsBackToKindZeroAndNoneStartingLeavesTheHolderEmpty)
{
    struct vrkindcase
    {
        int32_t asked;
        bool kindOneStarts;
        bool kindZeroStarts;
        int32_t started; // -1: none
    };

    // Row two asks for kind 1, which does not start, and gets kind 0. The last row asks for kind
    // 0, which does not start, and gets nothing although kind 1 would have started: the fallback
    // goes one way only.
    const vrkindcase cases[] = {
        {1, true, true, 1}, {1, false, true, 0}, {1, false, false, -1}, {0, true, true, 0}, {0, true, false, -1},
    };
    for (const vrkindcase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.asked) + " " + std::to_string(c.kindOneStarts) +
                     std::to_string(c.kindZeroStarts));
        auto zero = std::make_shared<qztest_vrscript>();
        zero->kind = 0;
        zero->start_ok = c.kindZeroStarts;
        auto one = std::make_shared<qztest_vrscript>();
        one->kind = 1;
        one->start_ok = c.kindOneStarts;
        // Both registrations last for one pass of the loop, so a case sees only its own two
        // scripts. The holder is declared after them and is therefore destroyed before they are.
        const qztest_vrregistration registerZero(zero);
        const qztest_vrregistration registerOne(one);
        qzsysvr_holder holder;
        EXPECT_EQ(holder.Start(c.asked), c.started >= 0);
        if (c.started >= 0)
        {
            ASSERT_NE(holder.GetSystem(), nullptr);
            ASSERT_NE(holder.GetSystem()->GetBackend(), nullptr);
            EXPECT_EQ(holder.GetSystem()->GetBackend()->GetKind(), c.started);
        }
        else
        {
            EXPECT_EQ(holder.GetSystem(), nullptr);
        }
    }
}

TEST(qzsysvr, RenderScaleIsClampedAndLogged)
{
    // One value below the range, one above and one inside: 0.2 is raised to 0.50, 5.0 is cut to
    // 3.00 and 1.4 passes unchanged.
    const std::pair<double, const char*> cases[] = {{0.2, "sf=0.50"}, {5.0, "sf=3.00"}, {1.4, "sf=1.40"}};
    for (const auto& [scale, text] : cases)
    {
        SCOPED_TRACE(text);
        vrrig rig;
        ASSERT_TRUE(rig.system.CreateBackend(0));
        // Created after the back end, so the text searched below comes from making the targets.
        const qztest_logcapture log;
        EXPECT_TRUE(rig.system.CreateRenderTargets(nullptr, scale, false, 0));
        EXPECT_NE(log.GetText().find(text), std::string::npos) << log.GetText();
        // The system's scale and the one recorded by the script must agree. The clamped number
        // itself is checked only through the log text above.
        EXPECT_DOUBLE_EQ(rig.system.GetRenderScale(), rig.script->last_scale);
    }
}

TEST(qzsysvr, SampleTypeFollowsMultisamplingUnlessPostAntiAliasing)
{
    // Setting, post flag, expected type. The type is not the setting itself: 3 gives 4, and 7,
    // which lies outside 0 to 3, gives 2. With the post flag, 3 gives 0 instead of 4.
    const std::tuple<int32_t, bool, uint32_t> cases[] = {{0, false, 0}, {1, false, 1}, {3, false, 4}, {2, false, 2},
                                                         {7, false, 2}, {3, true, 0},  {0, true, 0}};
    for (const auto& [multisampling, post, type] : cases)
    {
        SCOPED_TRACE(std::to_string(multisampling) + " " + std::to_string(post));
        EXPECT_EQ(qzsysvr::GetSampleType(multisampling, post), type);
    }
}

TEST(qzsysvr, PostAntiAliasedTargetsHaveNoDepthYetTheLineShowsStencil)
{
    for (const bool post : {false, true})
    {
        SCOPED_TRACE(post);
        vrrig rig;
        // Each entry is id, width and height, so the first one appears in the log as (0: 100x80).
        rig.script->targets = {{0, 100, 80}, {1, 100, 80}};
        ASSERT_TRUE(rig.system.CreateBackend(0));
        const qztest_logcapture log;
        ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, post, 3));
        // The whole line is matched, double spaces and line end included, so a change of the log
        // format fails here. Only the sample type differs between the two runs: setting 3 gives 4
        // without the post flag and 0 with it.
        const std::string line = std::string("render targets 2:  sf=1.00  sample_type=") + (post ? "0" : "4") +
                                 "  stencil=1  (0: 100x80)  (1: 100x80)\n";
        EXPECT_NE(log.GetText().find(line), std::string::npos) << log.GetText();
        ASSERT_EQ(rig.renderer.creations.size(), 2u);
        EXPECT_EQ(rig.renderer.creations[0].name, "vr_eye_left");
        EXPECT_EQ(rig.renderer.creations[1].name, "vr_eye_right");
        for (const vrtargetrenderer::creation& made : rig.renderer.creations)
        {
            // Depth alone depends on the flag. Stencil is requested in both runs, in agreement
            // with the stencil=1 of the log line.
            EXPECT_EQ(made.depth, !post);
            EXPECT_TRUE(made.stencil);
            EXPECT_EQ(made.multisample, post ? 0 : 4);
        }
    }
}

// The eye targets take the sample type the multisampling setting asks for, so the back ends make as many samples.
TEST(qzsysvr, EyeTargetsTakeTheSampleTypeOfTheSetting)
{
    const std::pair<int32_t, uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {7, 2}};
    for (const auto& [multisampling, type] : cases)
    {
        SCOPED_TRACE(multisampling);
        vrrig rig;
        ASSERT_TRUE(rig.system.CreateBackend(0));
        ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, multisampling));
        // This script is given no targets of its own, so two eyes are what its defaults must lead
        // to. The assertion also guards the loop below from passing on an empty list.
        ASSERT_EQ(rig.renderer.creations.size(), 2u);
        for (const vrtargetrenderer::creation& made : rig.renderer.creations)
        {
            EXPECT_EQ(made.multisample, type);
        }
        // The framebuffer the system keeps must carry the count as well, not just the request the
        // renderer saw.
        EXPECT_EQ(rig.system.GetEyeRenderTarget(0).multisample, type);
    }
}

TEST(qzsysvr, AnIdWithoutTargetGivesTheEmptyRecord)
{
    vrrig rig;
    ASSERT_TRUE(rig.system.CreateBackend(0));
    ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0));
    EXPECT_NE(rig.system.GetEyeRenderTarget(0).GetObject(), nullptr);
    // No target has id 5. The caller still gets a reference it can read: no object behind it and
    // an aspect of 1 instead of 0.
    const qzrenderer_framebuffer& none = rig.system.GetEyeRenderTarget(5);
    EXPECT_EQ(none.GetObject(), nullptr);
    EXPECT_FLOAT_EQ(none.aspect, 1.0f);
}

TEST(qzsysvr, FailingEyeFramebufferIsLoggedAndEndsTheTargets)
{
    struct vrfailcase
    {
        const char* refused;
        int32_t width; // of the right eye's target
        bool result;
    };

    // The first row succeeds, the second fails because the renderer refuses the right eye, and the
    // third fails on a width of 0. The test renderer never looks at sizes, so the last failure has
    // to be raised by the system.
    const vrfailcase cases[] = {{"", 64, true}, {"vr_eye_right", 64, false}, {"", 0, false}};
    for (const vrfailcase& c : cases)
    {
        SCOPED_TRACE(std::string(c.refused) + " " + std::to_string(c.width));
        vrrig rig;
        rig.renderer.refused = c.refused;
        rig.script->targets = {{0, 64, 64}, {1, c.width, 64}};
        ASSERT_TRUE(rig.system.CreateBackend(0));
        const qztest_logcapture log;
        EXPECT_EQ(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0), c.result);
        // Both directions at once: the message has to be there when the call fails and has to be
        // absent when it succeeds.
        EXPECT_EQ(log.GetText().find("(error creating screen eye framebuffer)") != std::string::npos, !c.result);
        EXPECT_NE(rig.system.GetEyeRenderTarget(0).GetObject(), nullptr); // made before the failure, kept
    }
}

// Four vertices of four floats make one strip. The left quad spans x from -1 to 0 and the right
// one 0 to 1, both over the full height, while the centre quad spans ±0.7 by ±1.4. Each shows its
// whole texture, with v = 1 at the top.
TEST(qzsysvr, EyeMeshesAreTheLeftRightAndCentreQuads)
{
    // (x, y, u, v) of each triangle strip.
    const float expected[3][16] = {
        {-1, 1, 0, 1, -1, -1, 0, 0, 0, 1, 1, 1, 0, -1, 1, 0},
        {0, 1, 0, 1, 0, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0},
        {-0.7f, 1.4f, 0, 1, -0.7f, -1.4f, 0, 0, 0.7f, 1.4f, 1, 1, 0.7f, -1.4f, 1, 0},
    };
    for (int32_t mesh = 0; mesh < 3; ++mesh)
    {
        // Compared without tolerance, so the vertices must be these very float values.
        const std::array<float, 16> vertices = qzsysvr::GetEyeMeshVertices(mesh);
        EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), expected[mesh])) << mesh;
    }
    vrrig rig;
    // The meshes are created in the order of the indices used above: 0 left, 1 right, 2 centre.
    rig.system.CreateEyeMeshes(nullptr);
    EXPECT_EQ(rig.renderer.meshes_created, (std::vector<std::string>{"vr_left", "vr_right", "vr_center"}));
}

TEST(qzsysvr, OverlayTargetFollowsTheWindowRatio)
{
    vrrig rig;
    rig.script->targets = {{0, 1512, 1680}, {1, 1512, 1680}};
    ASSERT_TRUE(rig.system.CreateBackend(0));
    ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0));
    // The first parameter is the window's height over its width, here 0.5625.
    const float parameters[5] = {1080.0f / 1920.0f, 0.6f, 0.4f, 0.1f, -0.1f};
    ASSERT_TRUE(rig.system.CreateOverlay(parameters));
    EXPECT_EQ(rig.system.GetOverlayFramebuffer().width, 1512u);
    // The width is that of the eye target, and 1512 × 0.5625 = 850.5, which has to become 850 and
    // not 851.
    EXPECT_EQ(rig.system.GetOverlayFramebuffer().height, 850u);
    EXPECT_EQ(rig.renderer.meshes_created.back(), "vr_overlay_vb");
}

TEST(qzsysvr, FailingOverlayTargetLeavesAnEmptyPanel)
{
    vrrig rig;
    // Only the overlay is refused, so the eye targets made below still succeed and the failure
    // belongs to CreateOverlay alone.
    rig.renderer.refused = "vr_overlay";
    ASSERT_TRUE(rig.system.CreateBackend(0));
    ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0));
    const float parameters[5] = {0.5625f, 0.6f, 0.4f, 0.1f, -0.1f};
    EXPECT_FALSE(rig.system.CreateOverlay(parameters));
    EXPECT_EQ(rig.system.GetOverlayMesh().vertex_count, 0u);
    EXPECT_EQ(rig.system.GetOverlayMesh().renderer_object, nullptr);
    // The target has to fail before a mesh is requested; otherwise a panel would exist with
    // nothing to show.
    EXPECT_TRUE(rig.renderer.meshes_created.empty());
}

TEST(qzsysvr, OverlayGridIsAPanelBentBackAtItsSides)
{
    const float parameters[5] = {0.75f, 0.6f, 0.4f, 0.1f, -0.1f};
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    qzsysvr::BuildOverlayGrid(parameters, vertices, indices);
    // 100 vertices, a grid of 10 by 10, with five floats each: x ahead, y to the left, z up, then
    // the two texture coordinates.
    ASSERT_EQ(vertices.size(), 100u * 5u);
    // A 10 by 10 grid has 9 × 9 = 81 cells, and two triangles of three indices per cell make 486.
    ASSERT_EQ(indices.size(), 486u);
    // An index of 100 or more would point past the last vertex.
    EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [](uint32_t index) { return index < 100; }));
    // The starting values lie outside the panel, whose y stays within ±0.4, so the first vertex
    // already replaces both limits.
    float minY = 1.0f;
    float maxY = -1.0f;
    float maxX = 0.0f;
    for (size_t v = 0; v < 100; ++v)
    {
        minY = std::min(minY, vertices[v * 5 + 1]);
        maxY = std::max(maxY, vertices[v * 5 + 1]);
        maxX = std::max(maxX, vertices[v * 5]);
    }
    EXPECT_NEAR(maxY - minY, 0.8f, 1e-5f); // wide
    EXPECT_NEAR(maxX, 0.6f, 1e-3f);        // ahead, its middle columns nearly flat
    // A side column against the panel's plane, and the height centred 0.1 m low, 0.8 × ratio tall.
    EXPECT_NEAR(vertices[0], 0.6f - 0.016f, 1e-5f);
    // Vertex 9 is on a side column too. The setback of 0.016 equals 0.1 × 0.4 × 0.4, the fourth
    // parameter times the square of the third, which is half the width.
    EXPECT_NEAR(vertices[9 * 5], 0.6f - 0.016f, 1e-5f);
    // The bottom edge is at -0.1 - 0.3 = -0.4 and the top edge, checked next at the last vertex,
    // at -0.1 + 0.3 = 0.2.
    EXPECT_NEAR(vertices[2], -0.1f - 0.4f * 0.75f, 1e-5f);
    EXPECT_NEAR(vertices[99 * 5 + 2], -0.1f + 0.4f * 0.75f, 1e-4f);
    // The first column is on the viewer's left (+y) and shows the texture's left edge.
    EXPECT_NEAR(vertices[1], 0.4f, 1e-5f);
    EXPECT_NEAR(vertices[3], 0.0f, 1e-5f);
}

TEST(qzsysvr, HandInputsKeepEmptyHandsAndTakeEachSidesLastRecord)
{
    qzsysvr_device right;
    right.id = 1001;
    right.pose.position[0] = 0.3;
    right.index_curl = 0.25;
    right.trigger = 0.5;
    right.grip = 0.75;
    right.thumb_down = 1.0;
    qzsysvr::hand_input hands[2];
    qzsysvr::BuildHandInputs({right}, hands);
    EXPECT_EQ(hands[0].pose.position[0], 0.0);
    // A hand without a record still gets a 1 on the diagonal of its rotation, not a matrix of
    // zeros.
    EXPECT_EQ(hands[0].pose.rotation[1][1], 1.0);
    EXPECT_EQ(hands[0].pointing, 0.0);
    EXPECT_EQ(hands[0].grip, 0.0);
    EXPECT_EQ(hands[1].pose.position[0], 0.3);
    // Pointing is the opposite of the index curl: 1 - 0.25 = 0.75. In the same way a thumb_down of
    // 1 gives a thumb_up of 0 below. The empty hand above has a pointing of 0, so this inversion
    // is not applied where no record exists.
    EXPECT_EQ(hands[1].pointing, 0.75);
    EXPECT_EQ(hands[1].trigger, 0.5);
    EXPECT_EQ(hands[1].grip, 0.75);
    EXPECT_EQ(hands[1].thumb_up, 0.0);

    qzsysvr_device later = right;
    later.id = 1005;
    later.trigger = 0.9;
    // Both records belong to the right side and the array is reused. The later one in the list
    // wins, so the trigger goes from 0.5 to 0.9.
    qzsysvr::BuildHandInputs({right, later}, hands);
    EXPECT_EQ(hands[1].trigger, 0.9);
}

TEST(qzsysvr, NoTrackedDeviceMeansNoHandsToneMappingOrLight)
{
    for (const bool tracked : {false, true})
    {
        SCOPED_TRACE(tracked);
        vrrig rig;
        if (tracked)
        {
            qzsysvr_device left;
            left.id = 1000;
            left.left_hand = 1;
            rig.script->samples = {left};
        }
        ASSERT_TRUE(rig.system.CreateBackend(0));
        ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0));
        qzrenderer_state ctx(qzstring_u8("global"));
        // Only a change of the counter is tested, not its size, so the frame may advance it by
        // more than one.
        const int32_t lightCounter = ctx.light_counter;
        rig.system.RenderEyes(&ctx, nullptr, 1.0f, 0.5f);
        EXPECT_EQ(rig.system.HandsPosed(), tracked);
        EXPECT_EQ(ctx.light_counter != lightCounter, tracked);
        EXPECT_EQ(ctx.light0_exposure.x, tracked ? 28000.0 : 0.0);
        EXPECT_EQ(ctx.tonemapping.x, tracked ? 0.15 : 0.0);
        // Each eye cleared with the brightness' colour.
        ASSERT_EQ(rig.renderer.render_passes.size(), 2u);
        EXPECT_EQ(rig.renderer.render_passes[0].name, "vr_eye");
        // These checks run with and without a tracked device: the eyes are cleared to the same
        // colour in both cases.
        EXPECT_FLOAT_EQ(rig.renderer.render_passes[0].clear_colour[0], 0.05f);
        EXPECT_FLOAT_EQ(rig.renderer.render_passes[0].clear_colour[2], 0.4f);
    }
}

TEST(qzsysvr, TrackedHandsPoseTheAvatarInEveryEyePass)
{
    vrrig rig;
    qzsysvr_device right;
    right.id = 1001;
    right.pose.position[0] = 0.4;
    right.trigger = 1.0;
    rig.script->samples = {right};
    ASSERT_TRUE(rig.system.CreateBackend(0));
    ASSERT_TRUE(rig.system.CreateRenderTargets(nullptr, 1.0, false, 0));
    qzavatar& avatar = rig.system.GetAvatar();
    const std::string hands = std::string(QZ_SOURCE_DIR) + "/data/objects/hands/hands.qzd";
    // The avatar needs its bones loaded and then prepared before the frame, because the pose is
    // read back from the bone list and the bone buffer. The file comes from the source tree, so
    // the test needs that tree at run time.
    ASSERT_TRUE(avatar.LoadBones(qzstring_path::ConstructFromChars(hands.size(), hands.c_str())));
    avatar.PrepareBones();
    avatar.root.position[2] = 5.0; // the eye pass puts the hands in the tracking frame again
    qzrenderer_state ctx(qzstring_u8("global"));
    rig.system.RenderEyes(&ctx, nullptr, 1.0f, 0.5f);
    EXPECT_EQ(avatar.root.position[2], 0.0);
    EXPECT_EQ(avatar.hands[1].pose.position[0], 0.4);
    EXPECT_EQ(avatar.hands[1].trigger, 1.0);
    // The hand's x of 0.4 arrives in the bone's matrix with its sign turned.
    EXPECT_NEAR(avatar.bone_list[8].a1, -0.4, 1e-12);
    // Sixteen values for each of 50 matrices, 800 in total.
    EXPECT_EQ(avatar.GetBoneBuffer().count, 50u * 16u);
}

TEST(qzsysvr_device, StickTravelTrailsTheSamplesByOneUpdate)
{
    // Stick x of each sample and whether the touchpad is touched; the travel after taking it.
    const std::tuple<double, bool, double> samples[] = {
        {0.1, true, 0.0}, {0.3, true, 0.0}, {0.6, true, 0.2}, {0.2, false, 0.5}, {0.9, true, 0.5}, {0.4, true, 0.5},
    };
    qzsysvr_device record;
    record.id = 1001;
    record.vibration = 0.3;
    // A step between two samples is added one update late, and only if the touchpad was touched in
    // both. The third update adds 0.3 - 0.1 = 0.2 and the fourth 0.6 - 0.3 = 0.3, giving 0.5. The
    // fourth sample is untouched, so neither the step to it nor the step away from it counts, and
    // the travel stays at 0.5.
    for (const auto& [x, touched, travel] : samples)
    {
        qzsysvr_device sample;
        sample.id = 77;
        sample.stick_x = x;
        sample.buttons = touched ? qzsysvr_device::kTouchpadTouched : 0u;
        record.Update(sample);
        EXPECT_NEAR(record.stick_travel_x, travel, 1e-12) << x;
        EXPECT_EQ(record.stick_x, x);
    }
    // The record keeps its own id and vibration; the sample's id of 77 must not replace them.
    EXPECT_EQ(record.id, 1001u);
    EXPECT_EQ(record.vibration, 0.3);
    // The previous value is that of the fifth sample, while stick_x already holds the sixth.
    EXPECT_EQ(record.previous_stick_x, 0.9);
}

TEST(qzsysvr_holder, PresenceAsksTheRegisteredBackEndsAndAnEmptyHolderLoadsNoAvatar)
{
    // Holds only while no back end is registered in the process, so a registration left behind by
    // another test would fail here.
    EXPECT_FALSE(qzsysvr_holder::IsHeadsetPresent());
    {
        auto script = std::make_shared<qztest_vrscript>();
        script->present = false;
        const qztest_vrregistration registration(script);
        EXPECT_FALSE(qzsysvr_holder::IsHeadsetPresent());
        script->present = true;
        EXPECT_TRUE(qzsysvr_holder::IsHeadsetPresent());
    }
    // The registration ended with the block above, and presence has to end with it.
    EXPECT_FALSE(qzsysvr_holder::IsHeadsetPresent());
    const qztest_logcapture log;
    qzsysvr_holder holder;
    const double block[4] = {};
    // The holder was never started. Loading an avatar must then neither create a system nor write
    // to the log.
    holder.LoadAvatar("hands", block, block);
    EXPECT_EQ(holder.GetSystem(), nullptr);
    EXPECT_TRUE(log.GetText().empty());
}
