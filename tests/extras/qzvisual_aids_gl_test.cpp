/*
 * Draws the trail, the guide circle and the height label with a real OpenGL renderer and counts
 * pixels to show that they appear. DrawAidsView renders the scene from one camera into a small
 * offscreen target and returns its pixels, and CountAidsPixels counts those that pass a colour
 * test. The aids must be updated, and the trail refreshed, before a view is drawn. The tests also
 * check that the aids leave the scene's list when cleared or destroyed.
 */
#include "core/memory/qzlist.h"
#include "extras/qzvisual_flightpath.h"
#include "extras/qzvisual_flightpath_object.h"
#include "extras/qzvisual_guidelines.h"
#include "extras/qzvisual_landmarks.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/draw/qzscene_viewinfo.h"
#include "scene/qzscene.h"
#include "sim/qzsim_fakemodel.h"
#include "support/qztest_camera.h"
#include "support/qztest_flatground.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The aids drawn through the scene's view pass on llvmpipe into a small target cleared to blue.
namespace
{
constexpr int32_t kAidsView = 128;

std::vector<uint8_t> DrawAidsView(qzrenderer_opengl& renderer, qzscene& scene, qzcamera camera)
{
    qzrenderer_framebuffer target;
    EXPECT_TRUE(target.Create(nullptr, "aids_view_target", kAidsView, kAidsView, 1, 0, 2, 0, true, true, false, false));
    // Blue gives the tests a background with no red or green in it, so a colour test on those two
    // channels can't match an empty pixel.
    const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "aids_view"));
    // The projection is set inside the pass and before the scene draws, since the draw call itself
    // isn't given it separately.
    renderer.SetProjectionMatrix(ctx, camera.projection);
    scene.Draw(ctx, camera, qzscene_passmask::kMainView, 0.0, 0.02, qzscene_viewinfo{});
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kAidsView;
    int32_t height = kAidsView;
    qzlist<uint8_t> pixels;
    // The pixels are read only after the pass and the command buffer have ended, when the drawing
    // is complete.
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// Pixels that test true, of the whole view.
template <typename Test> int CountAidsPixels(const std::vector<uint8_t>& image, Test test)
{
    int count = 0;
    // Written as i + 3 < size because the size is unsigned: size - 3 would wrap round to a huge
    // number for an empty image. An incomplete last pixel is skipped.
    for (uint64_t i = 0; i + 3 < image.size(); i += 4)
    {
        count += test(&image[i]) ? 1 : 0;
    }
    return count;
}

// The shipped data folder as the working folder while it lives.
class aids_data_folder
{
public:
    aids_data_folder()
        : m_Before(std::filesystem::current_path())
    {
        // The working folder belongs to the whole process, so every relative path opened while
        // this object lives starts from the data folder.
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    }

    // Runs on early returns from a failed ASSERT too, so later tests get their old working folder
    // back.
    ~aids_data_folder() { std::filesystem::current_path(m_Before); }

    // A copy would set the folder back a second time, at a moment of its own, so copying is ruled
    // out.
    aids_data_folder(const aids_data_folder&) = delete;
    aids_data_folder& operator=(const aids_data_folder&) = delete;

private:
    std::filesystem::path m_Before;
};

bool NotClear(const uint8_t* p)
{
    // Compares exactly with the clear colour, so even a faint blend counts as drawn. Alpha is
    // ignored.
    return !(p[0] == 0 && p[1] == 0 && p[2] == 255);
}

// A 2 m model flying along +x at 20 m 40 m high, sampled over 2 s.
struct trail_model : qzsim_fakemodel
{
    trail_model()
    {
        position = {0.0, 0.0, 40.0};
        velocity = {20.0, 0.0, 0.0};
        size = 2.0;
        maximumSpeed = 30.0;
    }
};
} // namespace

TEST(qzvisual_flightpath, StripShowsFromAboveAndBelowWithoutWritingDepth)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzscene scene(renderer.GetGlobalState());
            {
                qzvisual_flightpath path;
                ASSERT_TRUE(path.Create(scene));
                trail_model model;
                // The reset starts the trail at x = 0. The 100 frames after it add 0.4 m each,
                // which is 20 m/s x 0.02 s, for a trail of 40 m.
                path.Update(model, 0.02, true);
                for (int frame = 0; frame < 100; ++frame)
                {
                    model.position.x += 0.4;
                    path.Update(model, 0.02, false);
                }
                path.RefreshObject(model.position);
                // With the depth test on and depth writing off, nearer things hide the trail, but
                // the see-through trail never hides what is drawn after it.
                const qzrenderer_pipelinestate state = qzvisual_flightpath_object::GetDrawState();
                EXPECT_EQ(state.cull_mode, 0);
                EXPECT_EQ(state.depth_test_disabled, 0);
                EXPECT_EQ(state.depth_write_disabled, 1);
                EXPECT_EQ(state.depth_function, 0);
                EXPECT_EQ(state.blend.blend_enabled, 1);
                // The ribbon lies flat: it shows from above and, with no culling, from below alike.
                const qzcamera above = qztest_camera::Perspective({20.0, 0.0, 60.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0});
                const qzcamera below = qztest_camera::Perspective({20.0, 0.0, 20.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0});
                const int fromAbove = CountAidsPixels(DrawAidsView(renderer, scene, above), NotClear);
                const int fromBelow = CountAidsPixels(DrawAidsView(renderer, scene, below), NotClear);
                // Four full rows' worth, 512 of the 16384 pixels, so a few stray pixels wouldn't
                // pass.
                EXPECT_GT(fromAbove, kAidsView * 4);
                EXPECT_GT(fromBelow, kAidsView * 4);
                path.Clear();
                // Clearing changes the trail's data, so the object is refreshed again before the
                // next draw.
                path.RefreshObject(model.position);
                EXPECT_EQ(CountAidsPixels(DrawAidsView(renderer, scene, above), NotClear), 0) << "a cleared trail";
            }
            EXPECT_EQ(scene.kind_lists[6].count, 0u) << "the trail left the scene with its holder";
        });
}

TEST(qzvisual_guidelines, CircleAndLabelDrawUnderTheModel)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            // Must exist before Build, which finds the guide and font files relative to the
            // working folder.
            const aids_data_folder here;
            qztest_flatground ground(0.0);
            qzscene scene(renderer.GetGlobalState());
            qzvisual_guidelines guides;
            guides.Build(scene);
            ASSERT_NE(guides.GetCircle(), nullptr);
            ASSERT_NE(guides.GetLabel(), nullptr) << "the label's font and shader load";
            // Comes before the first draw, so that textures still waiting from the load, such as
            // the font's, are handled by then.
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            const qzvector3d model{0.0, 0.0, 6.0};
            const qzvector3d eye{0.0, -5.0, 3.0};
            guides.Update(model, 1.0, eye);
            // Close by, looking down at the ground ring under the model.
            const qzcamera ring = qztest_camera::Perspective(eye, {0.0, 5.0, -3.0});
            const int green = CountAidsPixels(DrawAidsView(renderer, scene, ring),
                                              [](const uint8_t* p) { return p[1] > 80 && p[0] < 40; });
            EXPECT_GT(green, 200) << "the guide's green";
            // A narrow view straight at the label, which keeps a small size on screen: light text over its shadow.
            const qzvector3d label = guides.GetLabel()->GetTextPosition();
            const qzcamera narrow = qztest_camera::Perspective(eye, {label.x - eye.x, label.y - eye.y, label.z - eye.z},
                                                               {0.0, 0.0, 1.0}, 0.05);
            const std::vector<uint8_t> text = DrawAidsView(renderer, scene, narrow);
            EXPECT_EQ(guides.GetLabel()->GetLastDrawCount(), 2) << "shadow, then text";
            // High red and green together mean a light colour, which neither the blue background
            // nor a dark shadow has.
            const int light = CountAidsPixels(text, [](const uint8_t* p) { return p[0] > 150 && p[1] > 150; });
            EXPECT_GT(light, 4) << "the label's light text";
            guides.Clear();
            EXPECT_EQ(scene.kind_lists[6].count, 0u);
        });
}
