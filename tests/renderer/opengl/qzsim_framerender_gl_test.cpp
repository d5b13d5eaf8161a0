#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_sky.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
constexpr int32_t kFrameWidth = 128;
constexpr int32_t kFrameHeight = 96;

// A solid box in one colour, drawn by the scene's object pass through the per-vertex colour shader.
class colourbox : public qzscene_testing::boxprobe
{
public:
    colourbox(const qzvector3d& boxMin, const qzvector3d& boxMax, const float (&colour)[4], qzxglshader& shader)
        : boxprobe(boxMin, boxMax)
        , m_Min(boxMin)
        , m_Max(boxMax)
        , m_Shader(shader)
    {
        std::copy(colour, colour + 4, m_Colour);
    }

    bool IsOwnedByScene(int32_t) const override { return false; }

    bool HasCustomDraw() const override { return true; }

    void DrawCustom(qzrenderer_state* ctx, const qzcamera&, const qzmatrix4d&, qzxglpatch*, int32_t,
                    const qzrenderer_pipelinestate&, const qzxgltexture_set&) override
    {
        // The six faces, two triangles each, from the box's corners (bit 0 x, bit 1 y, bit 2 z).
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        qzlist<qzrenderer_vertex1> vertices;
        for (const auto& face : kFaces)
        {
            for (int corner : {face[0], face[1], face[2], face[0], face[2], face[3]})
            {
                qzrenderer_vertex1 vertex;
                std::copy(m_Colour, m_Colour + 4, vertex.attribute2);
                vertex.position[0] = float((corner & 1) != 0 ? m_Max.x : m_Min.x);
                vertex.position[1] = float((corner & 2) != 0 ? m_Max.y : m_Min.y);
                vertex.position[2] = float((corner & 4) != 0 ? m_Max.z : m_Min.z);
                vertex.position[3] = 1.0f;
                vertices.PushBack(vertex);
            }
        }
        qzrenderer_pipelinestate state;
        state.cull_mode = 0; // both windings: the faces need no care
        qzrenderer::GetCurrent()->gl_PipelineStateSet(ctx, state);
        qzrenderer::GetCurrent()->gl_DrawStreamedLayout1(ctx, m_Shader, 1, vertices);
    }

private:
    qzvector3d m_Min;
    qzvector3d m_Max;
    float m_Colour[4] = {};
    qzxglshader& m_Shader;
};

class glframe_host : public qzsim_renderhost
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = kFrameWidth;
        height = kFrameHeight;
    }
};

bool ReadComposition(const qzsim_main& main, qzlist<uint8_t>& pixels)
{
    int32_t width = kFrameWidth;
    int32_t height = kFrameHeight;
    qzrenderer_fbo* target = main.scene_2d ? main.scene_2d->framebuffer.GetObject() : nullptr;
    return target != nullptr && target->ReadPixelsRGBA(width, height, pixels) &&
           pixels.GetCount() == uint64_t(kFrameWidth) * kFrameHeight * 4;
}

// Red, green and blue of the composed picture at (x, y) from the lower left.
struct rgb
{
    int r;
    int g;
    int b;
};

rgb PixelAt(const qzlist<uint8_t>& pixels, int32_t x, int32_t y)
{
    const uint64_t at = (uint64_t(y) * kFrameWidth + uint64_t(x)) * 4;
    return rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
}

// With sky (the program's noon sun over the home field) or without: the sky dome behind everything, then the
// objects. Without a sky the view's clear colour stays where no object is.
void FollowedBoxFrame(bool withSky)
{
    qztest_WithOpenGLRenderer(
        [withSky](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shippedShaders;
            qzxglshader_simple_vcolor shader;
            ASSERT_TRUE(shader.Load());
            qzscene scene{nullptr};
            if (withSky)
            {
                scene.InitSunAndMoon(nullptr);
                scene.UpdateSunAndMoon(qzscene_sky::HomeFieldTime(0.5), 8.0, 47.0);
                ASSERT_NE(scene.sky, nullptr);
            }
            const float green[4] = {0.2f, 0.7f, 0.2f, 1.0f};
            const float red[4] = {0.9f, 0.1f, 0.1f, 1.0f};
            colourbox ground({-500.0, -500.0, -1.0}, {500.0, 500.0, 0.0}, green, shader);
            colourbox box({-1.0, -1.0, 9.0}, {1.0, 1.0, 11.0}, red, shader);
            ASSERT_TRUE(scene.AddCustomObject(&ground));
            ASSERT_TRUE(scene.AddCustomObject(&box));
            qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("box"));
            scene.AddSceneModel(aircraft, 0, 0, 0, 0);

            qzsim_fakemodel followed;
            followed.position = qzvector3d{0.0, 0.0, 10.0};
            followed.reach = 1.5;
            qzsim::SetSceneModelLookup([&](int32_t id) -> qzsim_followedmodel*
                                       { return id == aircraft->id ? &followed : nullptr; });
            qzsimplayer pilot{0, nullptr};
            pilot.SetAircraftId(aircraft->id);
            pilot.CreateModelViews(nullptr);
            pilot.SelectView(&pilot.GetFollowView());
            qzsim::SetPlayer(0, &pilot);
            qzsim::SetActivePlayerCount(1);
            qzsim::GetSettings().splitscreen = 0;

            qzsim_main main(kFrameWidth, kFrameHeight);
            qzsim_main::SetCurrent(&main);
            glframe_host host;
            qzsim_framerender& render = qzsim_framerender::Get();
            render.SetHost(&host);
            render.ResetLayout();

            qzsim::RenderFrame(1.0, 0.02, nullptr);
            qzlist<uint8_t> shown;
            ASSERT_TRUE(ReadComposition(main, shown));
            box.enabled = 0;
            qzsim::RenderFrame(1.02, 0.02, nullptr);
            qzlist<uint8_t> hidden;
            ASSERT_TRUE(ReadComposition(main, hidden));

            if (withSky)
            {
                // The top rows look into the clear noon sky: a light to medium blue, as bright as a sunlit field
                // in the picture (the dark display of the plain exposed radiance read about (6, 13, 32)).
                for (const int32_t x : {2, kFrameWidth / 2, kFrameWidth - 3})
                {
                    const rgb sky = PixelAt(shown, x, kFrameHeight - 2);
                    EXPECT_GT(sky.b, sky.r + 40) << "sky not blue at x " << x;
                    EXPECT_GE(sky.b, 110) << "dark sky at x " << x;
                    EXPECT_GE(0.2126 * sky.r + 0.7152 * sky.g + 0.0722 * sky.b, 50.0) << "dark sky at x " << x;
                }
            }
            // Sky and ground: the picture is not one colour.
            uint64_t differentFromFirst = 0;
            for (uint64_t i = 4; i < shown.GetCount(); i += 4)
            {
                differentFromFirst += shown[i] != shown[0] || shown[i + 1] != shown[1] || shown[i + 2] != shown[2];
            }
            EXPECT_GT(differentFromFirst, 0u);
            // The view follows the model, so it stands in the middle of the picture; hiding it changes that block.
            uint64_t changed = 0;
            for (int32_t y = kFrameHeight / 2 - 4; y < kFrameHeight / 2 + 4; ++y)
            {
                for (int32_t x = kFrameWidth / 2 - 4; x < kFrameWidth / 2 + 4; ++x)
                {
                    const uint64_t at = (uint64_t(y) * kFrameWidth + uint64_t(x)) * 4;
                    changed += shown[at] != hidden[at] || shown[at + 1] != hidden[at + 1];
                }
            }
            EXPECT_GT(changed, 32u);
            // Far from the middle nothing moved.
            EXPECT_EQ(shown[0], hidden[0]);
            EXPECT_EQ(shown[1], hidden[1]);

            render.SetHost(nullptr);
            render.ResetLayout();
            qzsim_main::SetCurrent(nullptr);
            main.Release();
            qzsim::SetPlayer(0, nullptr);
            qzsim::SetSceneModelLookup(nullptr);
            scene.RemoveSceneModel(aircraft);
            scene.RemoveObject(box.id);
            scene.RemoveObject(ground.id);
        });
}

} // namespace

TEST(qzsim_framerender, OneRealFrameShowsTheFollowedModelOverTheGround)
{
    FollowedBoxFrame(false);
}

TEST(qzsim_framerender, TheNoonSkyFillsTheViewAboveTheGround)
{
    FollowedBoxFrame(true);
}
