/*
 * The tests drive the binoculars window against a renderer that records calls instead of drawing,
 * so they check how often framebuffers, passes and draws occur and with what values, not pixels.
 * The fixture builds one scene with an aircraft, two pilots and an open window; a test changes one
 * condition, calls RenderOffscreen and then perhaps DrawContents, and reads the record. That order
 * matters, since DrawContents shows only what an earlier RenderOffscreen produced. The last two
 * tests need no window: they call MakeCamera directly and multiply points through its matrices by
 * hand.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_modelview.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_gui.h"
#include "support/qztest_targetrenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace
{
// (x, y, z, w) of world point p through the camera's view and projection.
std::array<double, 4> Clip(const qzcamera& camera, const qzvector3d& p)
{
    // Both results start at zero because the loops below add to them.
    std::array<double, 4> eye{};
    std::array<double, 4> clip{};
    const double in[4] = {p.x, p.y, p.z, 1.0};
    for (int row = 0; row < 4; ++row)
    {
        for (int k = 0; k < 4; ++k)
        {
            // The matrices are stored column by column, so row `row` of column k is m[k * 4 +
            // row], and a translation sits in elements 12 to 14.
            eye[size_t(row)] += camera.view.m[k * 4 + row] * in[k];
        }
    }
    for (int row = 0; row < 4; ++row)
    {
        for (int k = 0; k < 4; ++k)
        {
            // The projection takes the eye-space point, not the world point. The result is not
            // divided by w; the caller does that to compare with the window's edges at -1 and 1.
            clip[size_t(row)] += camera.projection.m[k * 4 + row] * eye[size_t(k)];
        }
    }
    return clip;
}

// The view half of Clip alone, for checks of distance and side in metres before the projection
// distorts them.
std::array<double, 4> Eye(const qzcamera& camera, const qzvector3d& p)
{
    std::array<double, 4> eye{};
    const double in[4] = {p.x, p.y, p.z, 1.0};
    for (int row = 0; row < 4; ++row)
    {
        for (int k = 0; k < 4; ++k)
        {
            eye[size_t(row)] += camera.view.m[k * 4 + row] * in[k];
        }
    }
    return eye;
}

// Pilot 1 whose aircraft (framing radius 1) stands 50 m due +x of the viewer (the origin: no scenery), in a scene
// of the simulator's main object, and its binoculars window open on the GUI harness.
class qzguiviewwindow_modelview_fixture : public ::testing::Test
{
protected:
    // The renderer is made current first, because the main object and the window create their
    // resources on it. The record is cleared last, so every count in a test starts at zero.
    void SetUp() override
    {
        qzrenderer::SetCurrent(&renderer);
        gui = std::make_unique<qztest_gui>();
        main = std::make_unique<qzsim_main>(800, 600);
        qzsim_main::SetCurrent(main.get());
        main->scene = &scene;
        aircraft = AddModel(qzvector3d{50.0, 0.0, 0.0}, 1.0);
        pilots[0].SetAircraftId(aircraft->id);
        qzsim::SetPlayer(0, &pilots[0]);
        qzsim::SetPlayer(1, &pilots[1]);
        window = Add(pilots[0]);
        renderer.ClearCalls(); // the main object's own targets and the window's opening are not the test's
    }

    // Takes things down from the users to the used: the windows go while their pilots, scene and
    // renderer still exist. It also has to cope with a test that already removed the aircraft or
    // cleared main->scene, so it works on the fixture's own scene member and not through main.
    void TearDown() override
    {
        gui.reset(); // the root deletes the windows
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        // Removes from the end until the list is empty, which covers however many models a test
        // added, including none.
        while (!scene.models.IsEmpty())
        {
            scene.RemoveSceneModel(scene.models[scene.models.count - 1]);
        }
        main->scene = nullptr;
        qzsim_main::SetCurrent(nullptr);
        main.reset();
        qzrenderer::SetCurrent(nullptr);
    }

    // The scene holds the model from here on; tests take it out with RemoveSceneModel and never
    // delete it. The radius is the framing radius MakeCamera works with, not a size measured from
    // any geometry.
    qzscenemodel* AddModel(const qzvector3d& position, double radius)
    {
        auto* model = new qzscenemodel(&scene, qzstring_u8("aircraft"));
        scene.AddSceneModel(model, 0, 0, 0, 0);
        model->state.position = position;
        model->radius = radius;
        return model;
    }

    // The GUI root owns the window, so the returned pointer is valid only until the harness is
    // reset. The content is sized after Open, which gives each test the same start of 256 × 192.
    qzguiviewwindow_modelview* Add(qzsimplayer& pilot)
    {
        auto* added = new qzguiviewwindow_modelview(&pilot);
        qztest_gui::Root().AddFreeChild(added, 1, {});
        added->Open();
        SetContent(*added, 256, 192);
        return added;
    }

    // The minimum is set to zero first so that it can't hold up a small size such as the folded 0
    // × 0. The absolute rectangle is refreshed at once, because no layout pass runs between this
    // and the render.
    static void SetContent(qzguiviewwindow_modelview& target, int32_t width, int32_t height)
    {
        qzguiframe* content = target.GetContentArea();
        content->SetMinSize(0, 0);
        content->SetSize(width, height);
        content->UpdateAbsoluteRect();
    }

    // Counts since the end of SetUp and adds up over a test, so a second framebuffer shows as 2.
    int Creations() const { return renderer.CountCalls("gl_FramebufferCreate"); }

    int Passes() const { return int(renderer.render_passes.size()); }

    // Declared first and so destroyed last, after everything below that may have made resources on
    // it.
    qztest_targetrenderer renderer;
    std::unique_ptr<qztest_gui> gui;
    std::unique_ptr<qzsim_main> main;
    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr;
    qzsimplayer pilots[2] = {qzsimplayer(0, nullptr), qzsimplayer(1, nullptr)};
    qzguiviewwindow_modelview* window = nullptr;
};

TEST_F(qzguiviewwindow_modelview_fixture, RendersTheAircraftIntoAFramebufferOfTheContentSize)
{
    ASSERT_EQ(window->GetContentArea()->GetAbsoluteRect().width, 256);
    window->RenderOffscreen();
    EXPECT_EQ(Creations(), 1);
    const qzrenderer_framebuffer& target = window->GetFramebuffer();
    EXPECT_EQ(std::string(target.name.GetData(), target.name.GetLength()), "model_fbo");
    EXPECT_EQ(target.width, 256u);
    EXPECT_EQ(target.height, 192u);
    ASSERT_EQ(Passes(), 1);
    EXPECT_EQ(renderer.render_passes[0].name, "model");
    EXPECT_EQ(renderer.render_passes[0].framebuffer, &target);
    EXPECT_EQ(renderer.render_passes[0].clear_colour, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(std::string(window->GetCommandBuffer().name.GetData()), "cb_view_model_0");
    EXPECT_DOUBLE_EQ(window->GetValueModel(qzguiviewwindow::kModelViewDistance).GetValue(), 50.0);
}

// The framebuffer is kept while the content's width differs from its own by less than sixteen
// pixels, in either direction.
TEST_F(qzguiviewwindow_modelview_fixture, TheFramebufferFollowsTheContentFromSixteenPixelsOn)
{
    struct row
    {
        int32_t width;
        int creations;
        uint32_t framebufferWidth;
    };

    // One window runs through all the rows, so the creations add up. From 256, both 270 and 242
    // are 14 off and keep the framebuffer; 272 is 16 off and replaces it. The last 256 is then 16
    // off the new 272, so a third one is made: the comparison is with the current framebuffer, not
    // the first.
    const row rows[] = {{256, 1, 256}, {270, 1, 256}, {242, 1, 256}, {272, 2, 272}, {256, 3, 256}};
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.width);
        SetContent(*window, r.width, 192);
        window->RenderOffscreen();
        EXPECT_EQ(Creations(), r.creations);
        EXPECT_EQ(window->GetFramebuffer().width, r.framebufferWidth);
    }
}

TEST_F(qzguiviewwindow_modelview_fixture, ClosingFreesTheFramebufferAndReopeningMakesItAgain)
{
    window->RenderOffscreen();
    ASSERT_NE(window->GetFramebuffer().GetObject(), nullptr);
    window->Close();
    EXPECT_EQ(window->GetFramebuffer().GetObject(), nullptr);
    EXPECT_EQ(window->GetShader().GetProgram().GetRecord(), nullptr);
    EXPECT_EQ(window->GetShader().GetTextureSet().GetCount(), 0u);
    // Taken after Close, so the difference below belongs to the reopening alone.
    const int programs = renderer.CountCalls("gl_ProgramCreate");
    window->Open();
    EXPECT_EQ(renderer.CountCalls("gl_ProgramCreate"), programs + 1); // the program is asked for again
    window->RenderOffscreen();
    EXPECT_EQ(Creations(), 2);
    EXPECT_NE(window->GetFramebuffer().GetObject(), nullptr);
}

// The content keeps its size between the two renders, so the second creation can only come from
// the missing object.
TEST_F(qzguiviewwindow_modelview_fixture, ALostFramebufferIsMadeAgain)
{
    window->RenderOffscreen();
    const_cast<qzrenderer_framebuffer&>(window->GetFramebuffer()).Destroy(); // as a renderer switch leaves it
    window->RenderOffscreen();
    EXPECT_EQ(Creations(), 2);
    EXPECT_EQ(Passes(), 2);
}

TEST_F(qzguiviewwindow_modelview_fixture, DrawsThePictureOverTheContentOnlyOnceRendered)
{
    window->DrawContents();
    EXPECT_EQ(renderer.CountCalls("gl_DrawStreamedLayout2"), 0);
    window->RenderOffscreen();
    window->DrawContents();
    ASSERT_EQ(renderer.CountCalls("gl_DrawStreamedLayout2"), 1);
    const auto& draw = renderer.draws.back();
    EXPECT_EQ(draw.shader_name, "simple_tex0");
    ASSERT_EQ(draw.textures.size(), 1u);
    EXPECT_EQ(draw.textures[0].first, 0u);
}

TEST_F(qzguiviewwindow_modelview_fixture, NothingIsRenderedWithoutPilotAircraftSceneModelExtentOrContent)
{
    struct row
    {
        const char* name;
        std::function<void()> change;
    };

    // The changes capture `this` and read the members when they run, so each acts on the aircraft
    // and window of the latest SetUp and not on those present when the table was built.
    const row rows[] = {
        {"no aircraft", [this] { pilots[0].SetAircraftId(-1); }},
        {"no such scene model", [this] { pilots[0].SetAircraftId(aircraft->id + 100); }},
        {"aircraft removed while shown",
         [this]
         {
             // The pilot still holds the removed model's id, so the window must look the model up
             // again at each render instead of keeping a pointer.
             scene.RemoveSceneModel(aircraft);
             aircraft = nullptr;
         }},
        {"no scene", [this] { main->scene = nullptr; }},
        {"framing radius 0", [this] { aircraft->radius = 0.0; }},
        {"content folded to the title", [this] { SetContent(*window, 0, 0); }},
        {"no pilot", [this] { window->SetPlayer(nullptr); }},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Each row gets a fresh fixture. The first TearDown matches the SetUp already run by the
        // test framework, and the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        r.change();
        window->RenderOffscreen();
        EXPECT_EQ(Creations(), 0);
        EXPECT_EQ(Passes(), 0);
        window->DrawContents();
        EXPECT_EQ(renderer.CountCalls("gl_DrawStreamedLayout2"), 0);
    }
}

TEST_F(qzguiviewwindow_modelview_fixture, EachPilotsWindowRendersItsOwnAircraftIntoItsOwnCommandBuffer)
{
    // 30 m due -y of the viewer, so distance and direction both differ from the first aircraft's,
    // and a mix-up between the two windows would show in either.
    qzscenemodel* second = AddModel(qzvector3d{0.0, -30.0, 0.0}, 2.0);
    pilots[1].SetAircraftId(second->id);
    qzguiviewwindow_modelview* other = Add(pilots[1]);
    window->RenderOffscreen();
    other->RenderOffscreen();
    EXPECT_EQ(std::string(other->GetCommandBuffer().name.GetData()), "cb_view_model_1");
    EXPECT_DOUBLE_EQ(other->GetValueModel(qzguiviewwindow::kModelViewDistance).GetValue(), 30.0);
    EXPECT_NEAR(other->GetCamera().direction.y, -1.0, 1e-12);
    EXPECT_NEAR(window->GetCamera().direction.x, 1.0, 1e-12);
    EXPECT_NE(&window->GetFramebuffer(), &other->GetFramebuffer());
    ASSERT_EQ(Passes(), 2);
    EXPECT_EQ(renderer.render_passes[1].framebuffer, &other->GetFramebuffer());
}

TEST(qzguiviewwindow_modelview, TheCameraLooksAlongTheLineOfSightFromTenMetresBeforeTheAircraft)
{
    qzcamera camera;
    qzguiviewwindow_modelview::MakeCamera(camera, {50.0, 0.0, 2.0}, {0.0, 0.0, 2.0}, 1.0, 256.0, 256.0);
    EXPECT_NEAR(camera.direction.x, 1.0, 1e-12);
    EXPECT_NEAR(camera.direction.y, 0.0, 1e-12);
    EXPECT_NEAR(camera.direction.z, 0.0, 1e-12);
    // The aircraft's centre lies 10 m straight ahead in eye space (looking down -z).
    const std::array<double, 4> eye = Eye(camera, {50.0, 0.0, 2.0});
    EXPECT_NEAR(eye[0], 0.0, 1e-9);
    EXPECT_NEAR(eye[1], 0.0, 1e-9);
    EXPECT_NEAR(eye[2], -10.0, 1e-9);

    // With viewer and aircraft at one point there is no line of sight to normalise; the camera
    // then looks along +z instead of yielding NaN.
    qzguiviewwindow_modelview::MakeCamera(camera, {3.0, 4.0, 5.0}, {3.0, 4.0, 5.0}, 1.0, 256.0, 256.0);
    EXPECT_NEAR(camera.direction.x, 0.0, 1e-12);
    EXPECT_NEAR(camera.direction.y, 0.0, 1e-12);
    EXPECT_NEAR(camera.direction.z, 1.0, 1e-12);
}

TEST(qzguiviewwindow_modelview, AnyFramingRadiusFillsTheWindowAlikeAtAnyDistance)
{
    struct row
    {
        double radius;
        double distance;
    };

    const row rows[] = {{0.5, 20.0}, {5.0, 400.0}, {1.0, 50.0}};
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.radius);
        qzcamera camera;
        // 0.6 and 0.8 form a unit vector, so the centre lies exactly r.distance away, on a line
        // that follows neither axis. For 400 m it is (240, 320, 0).
        const qzvector3d centre{r.distance * 0.6, r.distance * 0.8, 0.0};
        qzguiviewwindow_modelview::MakeCamera(camera, centre, {0.0, 0.0, 0.0}, r.radius, 256.0, 128.0);
        // A point r to the side of the centre meets the window's side edge, one r × H / W above it the top edge.
        const qzvector3d side{centre.x + r.radius * camera.left.x, centre.y + r.radius * camera.left.y, 0.0};
        // The window is 256 × 128, so H / W is 0.5. With a radius of 5 the point lies 2.5 m above
        // the centre.
        const qzvector3d above{centre.x, centre.y, r.radius * 0.5};
        const std::array<double, 4> atSide = Clip(camera, side);
        const std::array<double, 4> atTop = Clip(camera, above);
        // On an edge x / w or y / w is 1 in size; the sign only tells which of the two opposite
        // edges it is, so it is dropped.
        EXPECT_NEAR(std::fabs(atSide[0] / atSide[3]), 1.0, 1e-9);
        EXPECT_NEAR(std::fabs(atTop[1] / atTop[3]), 1.0, 1e-9);
    }
}
} // namespace
