#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_vrbackend.h"
#include "system/qzavatar.h"
#include "system/qzsysvr.h"
#include "system/qzsysvr_device.h"
#include "system/qzsysvr_holder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{
constexpr int32_t kHandTargetSide = 128;
constexpr double kHandRed[4] = {1.0, 0.0, 0.0, 1.0};
constexpr double kHandBlue[4] = {0.0, 0.0, 1.0, 1.0};

// The hand model is found under the program's data folder, as in the running program.
class handsdatafolder
{
public:
    handsdatafolder() { std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data"); }

    ~handsdatafolder() { std::filesystem::current_path(m_Before); }

    handsdatafolder(const handsdatafolder&) = delete;
    handsdatafolder& operator=(const handsdatafolder&) = delete;

private:
    std::filesystem::path m_Before = std::filesystem::current_path();
};

// The right controller held 0.33 m ahead and 0.1 m to the right of the head, fingers to the left across the view,
// its up axis towards the eyes: a curling finger moves down the picture in front of the others. The left hand is
// tracked too, far out of view.
void HandSamples(qztest_vrscript& script, double trigger, double pointingCurl)
{
    qzsysvr_device right;
    right.id = 1001;
    right.left_hand = 0;
    right.pose.position[0] = 0.33;
    right.pose.position[1] = -0.1;
    const double rows[3][3] = {{0.0, 1.0, 0.0}, {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            right.pose.rotation[r][c] = rows[r][c];
        }
    }
    right.trigger = trigger;
    right.index_curl = pointingCurl;
    qzsysvr_device left;
    left.id = 1000;
    left.left_hand = 1;
    left.pose.position[0] = -2.0;
    script.samples = {left, right};
}

// A VR session on the scripted back end with 128 × 128 eye targets with depth, no panel and the hands loaded in red
// (right) and blue (left).
struct handsession
{
    handsession()
    {
        script->targets = {{0, kHandTargetSide, kHandTargetSide}, {1, kHandTargetSide, kHandTargetSide}};
        holder->Start(0);
        holder->CreateEyeMeshes();
        created = holder->CreateRenderTargets(1.0, 0, false, 0);
        loaded =
            holder->GetSystem() != nullptr && holder->GetSystem()->LoadAvatar(nullptr, "hands", kHandBlue, kHandRed);
    }

    std::shared_ptr<qztest_vrscript> script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    std::unique_ptr<qzsysvr_holder> holder = std::make_unique<qzsysvr_holder>();
    bool created = false;
    bool loaded = false;
};

// Eye 0's camera as the eye pass builds it for the identity head pose.
qzcamera HandEyeCamera(const qztest_vrscript& script)
{
    qzcamera camera;
    camera.CreateFromWindow(qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0},
                            qzvector3d{0.0, script.eye_offset, 0.0}, -1.0, 1.0, -1.0, 1.0, 0.1, 100.0, false);
    return camera;
}

// The pixel (column, row from the bottom) a world point falls on; none outside the target.
std::optional<std::array<int32_t, 2>> HandPixelOf(const qzcamera& camera, const double (&p)[3])
{
    qzmatrix4d clip;
    qzmatrix4d::Multiply(camera.projection, camera.view, clip);
    double out[4];
    for (int r = 0; r < 4; ++r)
    {
        out[r] = clip.m[r] * p[0] + clip.m[4 + r] * p[1] + clip.m[8 + r] * p[2] + clip.m[12 + r];
    }
    if (!(out[3] > 0.0))
    {
        return std::nullopt;
    }
    const int32_t x = int32_t(std::floor((out[0] / out[3] + 1.0) * 0.5 * kHandTargetSide));
    const int32_t y = int32_t(std::floor((out[1] / out[3] + 1.0) * 0.5 * kHandTargetSide));
    if (x < 0 || y < 0 || x >= kHandTargetSide || y >= kHandTargetSide)
    {
        return std::nullopt;
    }
    return std::array<int32_t, 2>{x, y};
}

// Where a point of the hand model, held by bone alone, lands after the CPU's pose.
void HandSkinned(const qzavatar& avatar, uint64_t bone, const double (&model)[3], double (&world)[3])
{
    qzmatrix4d skin;
    qzmatrix4d::Multiply(avatar.bone_list[bone].world, avatar.bone_list[bone].inverse_bind, skin);
    for (int r = 0; r < 3; ++r)
    {
        world[r] = skin.m[r] * model[0] + skin.m[4 + r] * model[1] + skin.m[8 + r] * model[2] + skin.m[12 + r];
    }
}

std::array<uint8_t, 4> HandPixel(const qzlist<uint8_t>& pixels, const std::array<int32_t, 2>& at)
{
    const size_t i = (size_t(at[1]) * size_t(kHandTargetSide) + size_t(at[0])) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool HandReadEye(const handsession& session, qzlist<uint8_t>& pixels)
{
    int32_t width = kHandTargetSide;
    int32_t height = kHandTargetSide;
    const qzrenderer_framebuffer& target = session.holder->GetEyeRenderTarget(0);
    return target.GetObject() != nullptr && target.GetObject()->ReadPixelsRGBA(width, height, pixels);
}
} // namespace

TEST(qzavatar, EyePassBlendsTheHandOnceOverWhatIsBehindIt)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const handsdatafolder data;
            handsession session;
            ASSERT_TRUE(session.created);
            ASSERT_TRUE(session.loaded);
            HandSamples(*session.script, 0.0, 0.0);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float handsAlpha = 0.5f;
            session.holder->RenderEyes(ctx, nullptr, 1.0f, handsAlpha);
            renderer.gl_Finish();
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(HandReadEye(session, pixels));
            // The eye pass's own clear colour behind, the right hand's red at (0.5 × 0.8 + 0.2) over it.
            const double alpha = 0.6;
            const std::array<uint8_t, 4> clear = {uint8_t(std::lround(0.05 * 255.0)), 0,
                                                  uint8_t(std::lround(0.4 * 255.0)), 255};
            int32_t handPixels = 0;
            for (int32_t y = 0; y < kHandTargetSide; ++y)
            {
                for (int32_t x = 0; x < kHandTargetSide; ++x)
                {
                    const std::array<uint8_t, 4> p = HandPixel(pixels, {x, y});
                    if (p[0] == clear[0] && p[1] == clear[1] && p[2] == clear[2])
                    {
                        continue;
                    }
                    ++handPixels;
                    // Blended once: the blue that stays is the clear colour's share, whatever the light on the red.
                    ASSERT_NEAR(p[2], (1.0 - alpha) * clear[2], 1.5) << x << "," << y;
                    ASSERT_NEAR(p[1], 0, 1) << x << "," << y;
                    ASSERT_GE(p[0], std::lround((1.0 - alpha) * clear[0] + alpha * 0.4 * 255.0) - 1) << x << "," << y;
                    ASSERT_LE(p[0], std::lround((1.0 - alpha) * clear[0] + alpha * 255.0) + 1) << x << "," << y;
                }
            }
            EXPECT_GT(handPixels, 200);
        });
}

TEST(qzavatar, ShaderSkinningPutsABentFingerWhereThePoseDoes)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const handsdatafolder data;
            handsession session;
            ASSERT_TRUE(session.created);
            ASSERT_TRUE(session.loaded);
            const qzcamera camera = HandEyeCamera(*session.script);
            qzavatar& avatar = session.holder->GetSystem()->GetAvatar();
            // The middle of the index finger's last segment in the hand model, as loaded (scaled by 1.1).
            const qzavatar_bone& joint = avatar.bone_list[10];
            const qzavatar_bone& tip = avatar.bone_list[11];
            const double middle[3] = {(joint.r0.x + tip.r0.x) / 2.0, (joint.r0.y + tip.r0.y) / 2.0,
                                      (joint.r0.z + tip.r0.z) / 2.0};
            std::array<int32_t, 2> bentAt{};
            std::array<int32_t, 2> straightAt{};
            std::array<uint8_t, 4> clear{};
            for (const double trigger : {1.0, 0.0})
            {
                SCOPED_TRACE(trigger);
                HandSamples(*session.script, trigger, 0.0);
                qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
                session.holder->RenderEyes(ctx, nullptr, 1.0f, 1.0f);
                renderer.gl_Finish();
                double world[3];
                HandSkinned(avatar, 10, middle, world);
                const std::optional<std::array<int32_t, 2>> at = HandPixelOf(camera, world);
                ASSERT_TRUE(at.has_value());
                (trigger > 0.0 ? bentAt : straightAt) = *at;
                qzlist<uint8_t> pixels;
                ASSERT_TRUE(HandReadEye(session, pixels));
                clear = HandPixel(pixels, {0, 0});
                // Opaque red, lit at least by the shader's ambient share; none of the clear colour's blue left.
                const std::array<uint8_t, 4> hand = HandPixel(pixels, *at);
                EXPECT_GE(hand[0], 100) << (*at)[0] << "," << (*at)[1];
                EXPECT_LE(hand[2], 1) << (*at)[0] << "," << (*at)[1];
                if (trigger == 0.0)
                {
                    // The straight finger has left the place where the bent one was.
                    const std::array<uint8_t, 4> there = HandPixel(pixels, bentAt);
                    EXPECT_EQ((std::array<uint8_t, 3>{there[0], there[1], there[2]}),
                              (std::array<uint8_t, 3>{clear[0], clear[1], clear[2]}))
                        << bentAt[0] << "," << bentAt[1];
                }
            }
            // The bend moved the finger by some pixels, not within one.
            EXPECT_GT(std::abs(bentAt[0] - straightAt[0]) + std::abs(bentAt[1] - straightAt[1]), 8);
        });
}

TEST(qzavatar, AnUntrackedHandAtTheOriginIsDrawnClear)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            const handsdatafolder data;
            handsession session;
            ASSERT_TRUE(session.loaded);
            HandSamples(*session.script, 0.0, 0.0);
            // The right hand 0.1 m from the tracking origin: not counted as tracked.
            session.script->samples[1].pose.position[0] = 0.1;
            session.script->samples[1].pose.position[1] = 0.0;
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            session.holder->RenderEyes(ctx, nullptr, 1.0f, 1.0f);
            renderer.gl_Finish();
            qzlist<uint8_t> pixels;
            ASSERT_TRUE(HandReadEye(session, pixels));
            const std::array<uint8_t, 4> clear = HandPixel(pixels, {0, 0});
            for (int32_t y = 0; y < kHandTargetSide; y += 3)
            {
                for (int32_t x = 0; x < kHandTargetSide; x += 3)
                {
                    // The colour stays; the target's alpha takes the hand's (0), as the blend writes it.
                    const std::array<uint8_t, 4> p = HandPixel(pixels, {x, y});
                    ASSERT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}),
                              (std::array<uint8_t, 3>{clear[0], clear[1], clear[2]}))
                        << x << "," << y;
                }
            }
        });
}
