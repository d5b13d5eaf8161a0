/*
 * Runs whole frames of the simulator's frame renderer against a renderer that logs calls instead
 * of drawing, then compares the logs with the expected order and layout. The fixture makes a
 * logging renderer, a main object, a settable host and two pilots current, because the frame code
 * reaches them through global setters rather than arguments. Tests change a setting, render some
 * frames and read what the next frames did with it. Pure helpers such as region, text and flag
 * computation are checked directly, without the fixture. The last tests put the
 * configuration-backed host in place of the fake one. Global state is restored after use, since
 * later tests in the same process share it.
 */
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "physics/visual/qzdebugdraw.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/lights/qzscene_hdr.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "scene/sky/qzscene_sunblend.h"
#include "shell/module_config.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_painterhooks_testing.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzsimscreenview.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_vrbackend.h"
#include "system/qzsysvr_holder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A command list that knows the record it belongs to.
class named_list : public qzrenderer_resource
{
public:
    explicit named_list(std::string listName)
        : name(std::move(listName))
    {
    }

    std::string name;
};

// The null renderer of the explicit-command-buffer kind with working framebuffers and command lists; it logs
// passes, list replays and the quads made.
class framerender_renderer : public qztest_nullrenderer
{
public:
    // The explicit-command-buffer kind makes the frame record into named command buffers and
    // replay them, which is what the order checks below rely on.
    framerender_renderer()
        : qztest_nullrenderer(kind::vulkan)
    {
    }

    // The base call comes first so that its own logging happens even for a refused framebuffer.
    // Its result is ignored: success depends on the switch alone, and a refused framebuffer keeps
    // a null fbo.
    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override
    {
        qztest_nullrenderer::gl_FramebufferCreate(handle, framebuffer, type, first, second);
        if (refuse_framebuffers)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    // Works like the plain framebuffer but is off by default, so an aircraft in a test has a cube
    // map only if the test gives it an fbo by hand.
    bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                     bool second) override
    {
        qztest_nullrenderer::gl_FramebufferCreateCubemap(handle, framebuffer, type, first, second);
        if (!make_cubes)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    // With make_cubes the programs are made too, as the sky impostor needs both.
    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override
    {
        qztest_nullrenderer::gl_ProgramCreate(name, defines, program, shader, cache);
        if (!make_cubes)
        {
            return false;
        }
        qzxglshader_description description;
        // The shader describes its own inputs, and the layout is computed before the description
        // is stored in both the shader and the program, so the two agree. The counter is raised
        // before use, giving the first program the number 1 and no two programs the same number.
        shader.DescribeInterface(description);
        description.ComputeLayout();
        shader.SetDescription(description);
        program = qzxglshader_programref::MakeShared(++programs_made, name, description, nullptr);
        return true;
    }

    // The record's name is copied by length into its list, so a replay can later be identified
    // without reaching back to the record.
    void gl_CommandBufferCreateDeferred(void*, const qzstring_u8&, qzrenderer_commandbuffer& record) override
    {
        record.deferred = std::make_unique<named_list>(std::string(record.name.GetData(), record.name.GetLength()));
    }

    // The state is made on the first begin and kept for later frames, so a record has one stable
    // context address. The painter test compares that address with the context of an upload.
    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer* record, bool) override
    {
        if (record == nullptr)
        {
            return nullptr;
        }
        if (!record->state)
        {
            record->state = std::make_unique<qzrenderer_state>(record->name);
        }
        return record->state.get();
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_nullrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColorFlag, clearDepth, clearStencil,
                                                clearColor, viewport, passName);
        // Name and viewport are pushed together, so equal indices in the two logs belong to the
        // same pass. The name must not be null, as a string is built from it.
        passes.emplace_back(passName);
        pass_viewports.push_back(viewport);
        return true;
    }

    void gl_CommandListExecute(qzrenderer_state*, qzrenderer_resource* list) override
    {
        // The cast holds because the deferred lists are made as named_list above; a list of
        // another type must not reach this method.
        replayed.push_back(static_cast<named_list*>(list)->name);
    }

    // Counts the meshes logged under the name "fb_ss". The log grows over a test, so callers take
    // a count first and compare later counts with it.
    int CountQuads() const
    {
        int count = 0;
        for (const std::string& name : meshes_created)
        {
            count += name == "fb_ss" ? 1 : 0;
        }
        return count;
    }

    bool refuse_framebuffers = false;
    bool make_cubes = false; // cube maps and programs are refused unless set
    int32_t programs_made = 0;
    std::vector<std::string> passes;
    std::vector<qzrenderer_rect> pass_viewports;
    std::vector<std::string> replayed;
};

// A host with a settable window and scale that logs what the frame asks of the GUI and the overlays.
class framerender_host : public qzsim_renderhost
{
public:
    void GetWindowSize(int32_t& windowWidth, int32_t& windowHeight) const override
    {
        windowWidth = width;
        windowHeight = height;
    }

    double GetContentScale() const override { return scale; }

    bool ShowsPhysicsInfo() const override { return physics_info; }

    // The position is dropped and just the size kept. The number of entries also tells how often
    // the GUI was laid out, which the layout test uses.
    void SetGuiScreenRect(int32_t, int32_t, int32_t rectWidth, int32_t rectHeight) override
    {
        gui_rects.push_back({rectWidth, rectHeight});
    }

    // The countdown is copied at the time of the call, because the pilot's value changes from
    // frame to frame. The pilot is dereferenced, so a view without one must not get this far.
    void DrawViewOverlays(qzrenderer_state*, const qzrenderer_framebuffer&, qzsimplayer* pilot, qzcamera&) override
    {
        overlay_pilots.push_back(pilot);
        overlay_countdowns.push_back(pilot->GetCubeMapCountdown());
    }

    void RenderGui(qzrenderer_state*, const qzmatrix4d&, const qzrenderer_rect&) override { ++gui_renders; }

    // The odd default height makes a stacked split leave a remainder: 201 rows give two halves of
    // 100.
    int32_t width = 320;
    int32_t height = 201;
    double scale = 1.0;
    bool physics_info = false;
    std::vector<std::pair<int32_t, int32_t>> gui_rects;
    std::vector<qzsimplayer*> overlay_pilots;
    std::vector<int32_t> overlay_countdowns;
    int gui_renders = 0;
};

// Shared setting for tests that render frames: one active pilot, no split, and a window of the
// host's size.
class qzsim_framerender_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The renderer becomes current before the main object is built and stays so until after it
        // is destroyed, so construction and destruction both run with a current renderer.
        qzrenderer::SetCurrent(&renderer);
        main = std::make_unique<qzsim_main>(host.width, host.height);
        qzsim_main::SetCurrent(main.get());
        qzsim_framerender::Get().SetHost(&host);
        // The frame renderer outlives a single test, so its remembered layout is dropped;
        // otherwise a window of the same size could pass for unchanged and the new main object
        // would get no views.
        qzsim_framerender::Get().ResetLayout();
        qzsim::SetPlayer(0, &pilot0);
        qzsim::SetPlayer(1, &pilot1);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().splitscreen = 0;
    }

    // The globals point at members of this fixture, so they are cleared before those members go.
    // The main object is destroyed while the renderer is still current, and the renderer is
    // withdrawn last.
    void TearDown() override
    {
        qzsim::SetScenery(nullptr);
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().splitscreen = 0;
        qzsim_framerender::Get().SetHost(nullptr);
        qzsim_framerender::Get().ResetLayout();
        qzsim_main::SetCurrent(nullptr);
        main.reset();
        qzrenderer::SetCurrent(nullptr);
    }

    // Renders without a headset: the last argument is the headset holder, which the headset tests
    // pass themselves. Settings changed before the call take effect in its first frame.
    void RenderFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            qzsim::RenderFrame(1.0, 0.02, nullptr);
        }
    }

    framerender_renderer renderer;
    framerender_host host;
    std::unique_ptr<qzsim_main> main;
    qzsimplayer pilot0{0, nullptr};
    qzsimplayer pilot1{1, nullptr};
};

// Uses expectations rather than assertions, so a wrong region reports all its differing values at
// once.
void ExpectRegion(const qzrenderer_rect& region, int32_t x, int32_t y, int32_t width, int32_t height)
{
    EXPECT_EQ(region.x, x);
    EXPECT_EQ(region.y, y);
    EXPECT_EQ(region.width, width);
    EXPECT_EQ(region.height, height);
}
} // namespace

// Mode 0 is the whole window, 1 stacks the views and 2 sets them side by side. Rows count from the
// bottom, so index 0 of a stacked split, the upper view, starts at 481 / 2 = 240 and ends at row
// 479; row 480 belongs to neither view. Likewise column 640 is left over in mode 2.
TEST(qzsimscreenview, RegionsFollowTheSplitModeAndRoundHalvesDown)
{
    struct region_case
    {
        int32_t mode, index, x, y, width, height;
    };

    // A 641 × 481 window: both halves of either split round down.
    const region_case cases[] = {
        {0, 0, 0, 0, 641, 481}, {1, 0, 0, 240, 641, 240}, {1, 1, 0, 0, 641, 240},
        {2, 0, 0, 0, 320, 481}, {2, 1, 320, 0, 320, 481},
    };
    for (const region_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.index));
        ExpectRegion(qzsimscreenview::ComputeRegion(c.mode, c.index, 641, 481), c.x, c.y, c.width, c.height);
    }
}

// Each vertex is x, y, u, v, in the order upper left, lower left, upper right, lower right.
// Positions map the window to -1 to 1: the right half starts at 200 / 400 * 2 - 1 = 0. Texture
// coordinates run from 0 to 1 whatever the region, since a view's picture fills its own part.
TEST(qzsimscreenview, QuadCoversTheRegionInDeviceCoordinates)
{
    float quad[16];
    // The right half of a 400 × 200 window: x from 0 to 1, the full height.
    qzsimscreenview::ComputeQuad(qzsimscreenview::ComputeRegion(2, 1, 400, 200), 400, 200, quad);
    const float right[16] = {0, 1, 0, 1, 0, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(quad[i], right[i]) << i;
    }
    // The upper half of a stacked 400 × 200 window: y from 0 to 1.
    qzsimscreenview::ComputeQuad(qzsimscreenview::ComputeRegion(1, 0, 400, 200), 400, 200, quad);
    const float upper[16] = {-1, 1, 0, 1, -1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(quad[i], upper[i]) << i;
    }
}

// The text ends 4 pixels before the right edge, with room for at least seven characters. "FPS 30"
// has six but is placed like "FPS 999", at 800 - 70 - 4 = 726, so the text does not jump between
// two and three digits; four digits move it to 716.
TEST(qzsim_framerender, FrameRateTextColourWordingAndPlace)
{
    struct rate_case
    {
        double rate;
        const char16_t* text;
        float red, green;
        float x; // window 800, '#' 10 pixels wide
    };

    // The limit of 25 is tested on the unrounded rate: exactly 25 is yellow without a warning,
    // while 24.9 is red and warns although it is printed as 25.
    const rate_case cases[] = {
        {30.0, u"FPS 30", 0.0f, 1.0f, 800 - 70 - 4},
        {25.0, u"FPS 25", 1.0f, 1.0f, 800 - 70 - 4},
        {24.9, u"Warning! FPS too low: 25", 1.0f, 0.0f, 800 - 240 - 4}, // 24 characters: all on screen
        {4.0, u"Warning! FPS too low: 4", 1.0f, 0.0f, 800 - 230 - 4},
        {999.0, u"FPS 999", 0.0f, 1.0f, 800 - 70 - 4},
        {1000.0, u"FPS 1000", 0.0f, 1.0f, 800 - 80 - 4},
    };
    for (const rate_case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const qzsim_framerender::frame_rate_text text = qzsim_framerender::ChooseFrameRateText(c.rate, 10.0f, 800);
        EXPECT_TRUE(text.text == qzstring::ConstructFromUtf16(64, c.text));
        EXPECT_EQ(text.colour[0], c.red);
        EXPECT_EQ(text.colour[1], c.green);
        EXPECT_EQ(text.colour[2], 0.0f);
        EXPECT_EQ(text.colour[3], 1.0f);
        EXPECT_EQ(text.x, c.x);
    }
}

TEST(qzsim_framerender, PassFlagsCountdownAndSunDate)
{
    // The first switch takes the bits 0x70f000 out of the base value; the other two add bits the
    // base lacks. The sum needs more than 32 bits, so the flags must stay in a 64-bit type.
    EXPECT_EQ(qzsim_framerender::ComputePassFlags(false, false, false), 0x57afcffu);
    EXPECT_EQ(qzsim_framerender::ComputePassFlags(true, false, false), 0x50a0cffu);
    EXPECT_EQ(qzsim_framerender::ComputePassFlags(false, true, true), 0x57afcffu | 0x2020000000u | 0x2000000u);
    // The countdown runs 3, 2, 1, 0 and rests at 0. Values outside that range, such as 4 and -1,
    // fall straight to 0 instead of counting on.
    const int32_t countdown[][2] = {{3, 2}, {2, 1}, {1, 0}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& step : countdown)
    {
        EXPECT_EQ(qzsim_framerender::CountDownCubeMap(step[0]), step[1]) << step[0];
    }
    // The date is fixed and only the hour follows the time of day, as the fraction times 23.999.
    // The limit applies to the hours, not to the fraction: 2.0 gives 47.998, cut to 23.999999999,
    // whereas a fraction cut to 1 would have given 23.999.
    const qz_time_utc noon = qzsim_framerender::ComputeSunDate(0.5);
    EXPECT_EQ(noon.time_year, 2011);
    EXPECT_EQ(noon.time_month, 9);
    EXPECT_EQ(noon.time_day, 7);
    EXPECT_DOUBLE_EQ(noon.time_hours, 0.5 * 23.999);
    EXPECT_EQ(qzsim_framerender::ComputeSunDate(2.0).time_hours, 23.999999999);
    EXPECT_EQ(qzsim_framerender::ComputeSunDate(-1.0).time_hours, 0.0);
}

// One frame with a single view and no headset. The eight records are replayed even where they hold
// no pass, as "cb_vr" does here; "cb_all" is missing from the list because it is the one that does
// the replaying.
TEST_F(qzsim_framerender_fixture, AllReplaysTheRecordsInOrderAndNamesThePasses)
{
    RenderFrames(1);
    const std::vector<std::string> order = {
        "cb_mmrr",          "cb_cube_maps",       "cb_camera_view", "cb_shadow_maps",
        "cb_light_culling", "cb_scene_rendering", "cb_2d",          "cb_vr"};
    EXPECT_EQ(renderer.replayed, order);
    const std::vector<std::string> passes = {"simulator", "2d"};
    EXPECT_EQ(renderer.passes, passes);
    EXPECT_EQ(host.gui_renders, 1);
    EXPECT_GE(qzsim_framerender::Get().render_time, 0.0);
}

TEST_F(qzsim_framerender_fixture, SplitModeRebuildsTheViewsOnTheNextFrame)
{
    RenderFrames(1);
    ASSERT_EQ(main->views.size(), 1u);
    ExpectRegion(main->views[0]->region, 0, 0, 320, 201);

    // The setting alone changes nothing until a frame runs. Side by side, the width of 320 splits
    // into two columns of 160 at the full height.
    qzsim::GetSettings().splitscreen = 2;
    RenderFrames(1);
    ASSERT_EQ(main->views.size(), 2u);
    ExpectRegion(main->views[0]->region, 0, 0, 160, 201);
    ExpectRegion(main->views[1]->region, 160, 0, 160, 201);
    // One pilot flies: both views show pilot 0.
    EXPECT_EQ(main->views[0]->pilot, &pilot0);
    EXPECT_EQ(main->views[1]->pilot, &pilot0);
    EXPECT_EQ(main->views[1]->stage->GetTarget().width, 160u);

    qzsim::GetSettings().splitscreen = 1;
    // With two active pilots the second view gets its own pilot, instead of sharing pilot 0 as
    // above.
    qzsim::SetActivePlayerCount(2);
    RenderFrames(1);
    ASSERT_EQ(main->views.size(), 2u);
    // An odd height: both halves 100 rows, the upper one first.
    ExpectRegion(main->views[0]->region, 0, 100, 320, 100);
    ExpectRegion(main->views[1]->region, 0, 0, 320, 100);
    EXPECT_EQ(main->views[1]->pilot, &pilot1);
    const std::vector<std::string> passes = {"simulator", "simulator", "2d"};
    // Drops the passes of the rebuilding frames, so the comparison covers one settled frame: one
    // pass for each view, then one 2d pass shared by both.
    renderer.passes.clear();
    RenderFrames(1);
    EXPECT_EQ(renderer.passes, passes);

    qzsim::GetSettings().splitscreen = 0;
    RenderFrames(1);
    ASSERT_EQ(main->views.size(), 1u);
    ExpectRegion(main->views[0]->region, 0, 0, 320, 201);
    EXPECT_EQ(main->split_mode, 0);
}

TEST_F(qzsim_framerender_fixture, OnlyALayoutChangeRebuildsViewsGuiAndTarget)
{
    RenderFrames(1);
    ASSERT_EQ(host.gui_rects.size(), 1u);
    // Quads and the view's address serve as baselines. Three frames with the same window and scale
    // must leave both alone, as well as the GUI rectangle.
    const int quads = renderer.CountQuads();
    const qzsimscreenview* first = main->views[0].get();
    RenderFrames(3);
    EXPECT_EQ(renderer.CountQuads(), quads);
    EXPECT_EQ(main->views[0].get(), first);
    EXPECT_EQ(host.gui_rects.size(), 1u);

    // The scale alone counts as a layout change. The view's target grows to 320 * 2 by 201 * 2,
    // while the window keeps its size.
    host.scale = 2.0;
    RenderFrames(1);
    EXPECT_EQ(renderer.CountQuads(), quads + 1);
    EXPECT_EQ(host.gui_rects.size(), 2u);
    EXPECT_EQ(main->views[0]->stage->GetTarget().width, 640u);
    EXPECT_EQ(main->views[0]->stage->GetTarget().height, 402u);

    host.width = 200;
    host.height = 100;
    RenderFrames(1);
    ASSERT_EQ(host.gui_rects.size(), 3u);
    EXPECT_EQ(host.gui_rects.back(), (std::pair<int32_t, int32_t>{200, 100}));
    // The scale is still 2 here, yet the 2d target is 200 by 100: it follows the window size, and
    // only the views' targets are multiplied by the scale.
    EXPECT_EQ(main->scene_2d->framebuffer.width, 200u);
    EXPECT_EQ(main->scene_2d->framebuffer.height, 100u);
}

TEST_F(qzsim_framerender_fixture, CubeMapIsRenderedOnceTwoFramesAfterTheTimeOfDayChanges)
{
    qzscene scene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    // The renderer refuses cube maps in this test, so the aircraft gets its fbo by hand; the frame
    // can then treat the map as present.
    aircraft->cube_map.fbo = std::make_unique<qzrenderer_fbo>();
    aircraft->view_values[3] = 3.0;
    pilot0.SetAircraftId(aircraft->id);
    qzsim::SetScenery(new qzscenery("test", "scenery/"));
    qzsim::GetSettings().time_of_day = 0.25;
    RenderFrames(4); // the first frame places the sun: the map is due then too
    // The counter belongs to the shared frame renderer and may already hold renders from other
    // tests, so the test compares against this value and not against zero.
    const uint64_t settled = qzsim_framerender::Get().cube_map_renders;
    EXPECT_EQ(aircraft->view_values[3], 1.0); // the desktop view resets the enlargement

    qzsim::GetSettings().time_of_day = 0.75;
    // Four frames cover the whole countdown. The change sets it to 3, and the single render falls
    // in the frame that sees 1, leaving the frames at 3 and 2 for the sky to change first.
    host.overlay_countdowns.clear();
    RenderFrames(4);
    EXPECT_EQ(qzsim_framerender::Get().cube_map_renders, settled + 1);
    const std::vector<int32_t> seen = {3, 2, 1, 0}; // as the view's pass sees it; rendered at 1
    EXPECT_EQ(host.overlay_countdowns, seen);
    EXPECT_EQ(qzsim::GetScenery()->GetSunTime(), 0.75);
    // The pilot refers to the aircraft by id, so the link is cut before the model leaves the
    // scene.
    pilot0.SetAircraftId(-1);
    scene.RemoveSceneModel(aircraft);
}

// The sky can be lit without the frame seeing the time of day change (a scenery places its own sun): the cube map
// follows once the simulated date has moved on by more than 244 s since its last drawing.
TEST_F(qzsim_framerender_fixture, CubeMapIsRedrawnOnceTheDateMovedOnBeyond244Seconds)
{
    qzscene scene{nullptr};
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->cube_map.fbo = std::make_unique<qzrenderer_fbo>();
    pilot0.SetAircraftId(aircraft->id);

    struct step
    {
        double seconds; // how far the date moves, s
        uint64_t renders;
    };

    // The steps 243 and 250 lie on either side of the limit. Moving back by 300 s draws nothing,
    // so the comparison is signed: only a date later than the last drawing counts.
    const step steps[] = {{200.0, 0}, {243.0, 0}, {250.0, 1}, {-300.0, 0}, {3600.0, 1}};
    // Taken from the function itself, 23.999 rather than 24, so that turning seconds into a
    // fraction of the day undoes exactly what the frame does to get the hours.
    const double hoursPerDay = qzsim_framerender::ComputeSunDate(1.0).time_hours;
    for (const step& s : steps)
    {
        SCOPED_TRACE(s.seconds);
        // A new scenery for each step gets its sun placed and the map drawn at 0.25, so each
        // distance is measured from the same date and not from the step before.
        qzsim::SetScenery(new qzscenery("test", "scenery/"));
        qzsim::GetSettings().time_of_day = 0.25;
        RenderFrames(4); // the new scenery's sun is placed and the map drawn
        const uint64_t settled = qzsim_framerender::Get().cube_map_renders;
        // For 250 s this is 0.25 + 250 / 3600 / 23.999, about 0.252894.
        const double moved = 0.25 + s.seconds / 3600.0 / hoursPerDay;
        // The scenery's sun time and the setting get the same value and the update flag is
        // cleared, so the frame finds no change of the time of day. Only the date is left to
        // trigger a drawing.
        qzsim::GetScenery()->SetSunTime(moved);
        qzsim::GetScenery()->SetSunUpdateFlag(false);
        qzsim::GetSettings().time_of_day = moved;
        RenderFrames(4);
        EXPECT_EQ(qzsim_framerender::Get().cube_map_renders, settled + s.renders);
    }
    pilot0.SetAircraftId(-1);
    scene.RemoveSceneModel(aircraft);
}

TEST_F(qzsim_framerender_fixture, ShadowRequestSetsTheScenesShadowsUpAtTheNextFrame)
{
    struct step
    {
        int32_t split_count; // as the start-up left it; -1: never set up
        bool request;
        uint64_t splits;      // after one frame
        bool still_requested; // the request waits for a scene it can serve
    };

    // A request is used up when the scene has a split count to work with, even a count of 1. With
    // -1 nothing is set up and the request stays for a later frame; without a request the splits
    // stay at 0 whatever the count.
    const step steps[] = {{4, true, 4, false}, {4, false, 0, false}, {1, true, 1, false}, {-1, true, 0, true}};
    for (const step& s : steps)
    {
        SCOPED_TRACE(s.split_count);
        // Taking the request also clears it, so one left over from the previous step or test
        // cannot set this scene's shadows up.
        qzsim::TakeShadowInitRequest();
        // The frame finds the scene without being handed it, so the scene just has to exist while
        // the frame runs. A new one for each step starts without splits.
        qzscene scene{nullptr};
        ASSERT_NE(scene.shadow, nullptr);
        scene.shadow_split_count = s.split_count;
        scene.shadow_map_size = 64;
        if (s.request)
        {
            qzsim::RequestShadowInit();
        }
        RenderFrames(1);
        EXPECT_EQ(scene.shadow->splits.count, s.splits);
        EXPECT_EQ(qzsim::TakeShadowInitRequest(), s.still_requested);
    }
}

TEST_F(qzsim_framerender_fixture, MissingStagesPilotsAndSceneAreSkipped)
{
    // Stages without targets, no pilots, no scene: each frame still composes and replays.
    renderer.refuse_framebuffers = true;
    // With one active pilot both views would show pilot 0, so removing that one leaves both views
    // without a pilot.
    qzsim::SetPlayer(0, nullptr);
    qzsim::GetSettings().splitscreen = 2;
    RenderFrames(2);
    ASSERT_EQ(main->views.size(), 2u);
    EXPECT_EQ(main->views[0]->pilot, nullptr);
    EXPECT_TRUE(host.overlay_pilots.empty());
    EXPECT_EQ(std::count(renderer.passes.begin(), renderer.passes.end(), "simulator"), 0);
    // Two frames of eight records each: the replay does not depend on a view having been drawn.
    EXPECT_EQ(renderer.replayed.size(), 16u);

    // A view whose stage could not be allocated is skipped everywhere.
    renderer.refuse_framebuffers = false;
    qzsim::SetPlayer(0, &pilot0);
    // The views made while framebuffers were refused would otherwise be kept, since a settled
    // layout is not rebuilt; the new width forces new stages.
    host.width = 300; // a new layout
    RenderFrames(1);
    // Takes away the second view's stage after the layout has settled, so the next frame meets the
    // gap without rebuilding it. The first view and the 2d pass must still be drawn.
    main->views[1]->stage.reset();
    renderer.passes.clear();
    RenderFrames(1);
    const std::vector<std::string> passes = {"simulator", "2d"};
    EXPECT_EQ(renderer.passes, passes);
}

TEST_F(qzsim_framerender_fixture, HeadsetDrawsBothEyesBeforeThe2dPass)
{
    auto script = std::make_shared<qztest_vrscript>();
    // The scripted backend is registered before the holder starts, so that the holder can find it.
    // The script is shared with the test, which reads the logged calls from it afterwards.
    qztest_vrregistration registration{script};
    qzsysvr_holder holder;
    ASSERT_TRUE(holder.Start(0));
    ASSERT_TRUE(holder.CreateRenderTargets(1.0, 0, true, 0));
    qzsim_frame& frame = qzsim_frame::Get();
    // The frame object is shared between tests, so its pause state is put back at the end.
    const bool wasPaused = frame.paused;
    frame.paused = false;
    qzsim::RenderFrame(1.0, 0.02, &holder);
    // Flying in the headset, the desktop shows the mirror: no view of its own.
    const std::vector<std::string> flying = {"vr_eye_left", "vr_eye_right", "2d"};
    EXPECT_EQ(renderer.passes, flying);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "BeginFrame"), 1);
    // Paused, the desktop view is drawn as well; the eyes still come first.
    frame.paused = true;
    renderer.passes.clear();
    qzsim::RenderFrame(1.0, 0.02, &holder);
    const std::vector<std::string> paused = {"vr_eye_left", "vr_eye_right", "simulator", "2d"};
    EXPECT_EQ(renderer.passes, paused);
    frame.paused = wasPaused;
    // The holder is local and is gone before TearDown destroys the main object, which must not
    // keep a pointer to the headset.
    main->vr = nullptr;
}

TEST_F(qzsim_framerender_fixture, HeadsetDrawsTheSkyImpostorsFaceOnceAFrameBeforeTheEyes)
{
    // Set before the first frame, because the impostor needs both its cube map and its programs
    // when the frame comes to make them.
    renderer.make_cubes = true;
    qzscene scene{nullptr};
    scene.InitSunAndMoon(nullptr);
    scene.sky_impostor_density = 1.0;
    auto script = std::make_shared<qztest_vrscript>();
    qztest_vrregistration registration{script};
    qzsysvr_holder holder;
    ASSERT_TRUE(holder.Start(0));
    ASSERT_TRUE(holder.CreateRenderTargets(1.0, 0, true, 0));
    qzsim_frame& frame = qzsim_frame::Get();
    const bool wasPaused = frame.paused;

    struct step
    {
        bool paused;
        std::vector<std::string> passes;
    };

    // Flying, the head's camera draws the face; paused, the desktop view does, and only it: one face a frame.
    const step steps[] = {
        {false, {"sky_impostor", "vr_eye_left", "vr_eye_right", "2d"}},
        {true, {"vr_eye_left", "vr_eye_right", "sky_impostor", "simulator", "2d"}},
    };
    for (const step& s : steps)
    {
        SCOPED_TRACE(s.paused);
        frame.paused = s.paused;
        // The log is cleared for each step, so the comparison shows where in the frame the face is
        // drawn as well as how often.
        renderer.passes.clear();
        qzsim::RenderFrame(1.0, 0.02, &holder);
        EXPECT_EQ(renderer.passes, s.passes);
    }
    ASSERT_NE(scene.sky_impostor, nullptr);
    // Two frames were rendered and each drew one face, which rules out a second face drawn for the
    // other eye or view.
    EXPECT_EQ(scene.sky_impostor->faces_drawn, 2u);
    frame.paused = wasPaused;
    main->vr = nullptr;
}

TEST_F(qzsim_framerender_fixture, WithoutMainObjectNothingIsDrawn)
{
    // The main object still exists; only the global pointer is cleared. The frame must return
    // before any pass or replay, and TearDown can destroy the object as usual.
    qzsim_main::SetCurrent(nullptr);
    RenderFrames(1);
    EXPECT_TRUE(renderer.passes.empty());
    EXPECT_TRUE(renderer.replayed.empty());
}

TEST(qzsim_configrenderhost, ReadsTheSwitchesFromTheConfigurationAndMendsABadScale)
{
    // Without a configuration the host falls back to fixed answers: scale 1, no frame rate, lens
    // flare shown.
    const qzsim_configrenderhost absent(nullptr);
    EXPECT_EQ(absent.GetContentScale(), 1.0);
    EXPECT_FALSE(absent.ShowsFrameRate());
    EXPECT_TRUE(absent.ShowsLensFlare());

    module_config config(qzstring("/nonexistent/"), qzstring("base.mcf"));
    const qzsim_configrenderhost host(&config);
    // The host was made before this write, so it has to read the configuration at each call;
    // values copied at construction would fail here.
    config.Write(
        [](qzsettings_sim& settings)
        {
            settings.graphics_content_scale_factor = 1.5;
            settings.graphics_show_fps = true;
            settings.vr_show_lens_flare = false;
        });
    EXPECT_EQ(host.GetContentScale(), 1.5);
    EXPECT_TRUE(host.ShowsFrameRate());
    EXPECT_FALSE(host.ShowsLensFlare());
    // A usable scale is positive. NaN is a case of its own because it compares false with
    // everything, so a test for "zero or less" alone would let it through.
    for (const double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()})
    {
        config.Write([bad](qzsettings_sim& settings) { settings.graphics_content_scale_factor = bad; });
        EXPECT_EQ(host.GetContentScale(), 1.0) << bad;
    }
}

// The "Show physics info" key flips the debug-drawing switch; the program's host hands it to the frame renderer,
// which then asks the scene for the physics lines.
TEST(qzsim_configrenderhost, PhysicsInfoFollowsTheShowPhysicsInfoKey)
{
    // A host without a configuration is enough, as this switch comes from the shared debug-drawing
    // object and not from the settings.
    const qzsim_configrenderhost host(nullptr);
    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.SetOn(false);
    EXPECT_FALSE(host.ShowsPhysicsInfo());
    qzsim::GetCommandHost().TogglePhysicsInfo();
    EXPECT_TRUE(host.ShowsPhysicsInfo());
    const uint64_t flags = qzsim_framerender::ComputePassFlags(false, host.ShowsPhysicsInfo(), false);
    // Other bits are set in the flags too, so the bit is masked out before it is compared.
    EXPECT_EQ(flags & qzsim_framerender::kPassPhysicsInfo, qzsim_framerender::kPassPhysicsInfo);
    qzsim::GetCommandHost().TogglePhysicsInfo();
    EXPECT_FALSE(host.ShowsPhysicsInfo());
    draw.SetOn(false);
}

// While the physics info is shown, each view draws the lines the last physics step recorded over the scene.
TEST_F(qzsim_framerender_fixture, PhysicsInfoDrawsTheLastStepsLinesInTheView)
{
    qzscene scene{nullptr};
    qzdebugdraw& draw = qzdebugdraw::Get();
    // Recording is opened just around the one line, and presenting the frame then makes the
    // recorded lines available to the views. The order matters: the line has to be recorded before
    // the frame is presented.
    draw.SetOn(true);
    draw.SetRecording(true);
    qzdebugdraw_Line({1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, qzdebugdraw_colour{});
    draw.SetRecording(false);
    draw.PresentFrame(true);
    // Counts two-point draws made with this scene's vertex-colour shader, which tells the physics
    // line from the rest of the frame. Clearing the log afterwards makes each call count just the
    // frame since the last one.
    const auto lineDraws = [&]()
    {
        int count = 0;
        for (const qztest_nullrenderer::draw_record& record : renderer.draws)
        {
            count += record.shader == &scene.shader_vcolor && record.primitive == 0 && record.points.size() == 2;
        }
        renderer.draws.clear();
        return count;
    };
    // The line stays presented in both rounds. Only the host's switch differs, so its absence in
    // the second round comes from the pass flags and not from missing lines.
    for (const bool shown : {true, false})
    {
        SCOPED_TRACE(shown);
        host.physics_info = shown;
        RenderFrames(1);
        EXPECT_EQ(lineDraws(), shown ? 1 : 0);
    }
    draw.SetOn(false);
    draw.PresentFrame(false);
}

TEST_F(qzsim_framerender_fixture, LensFlareIntensityIsTheSceneryBacklightClamped)
{
    qzscene scene{nullptr};
    scene.sunblend = new qzscene_sunblend(); // the scene deletes it
    qzscenery* scenery = new qzscenery("test", "scenery/");
    qzsim::SetScenery(scenery);
    // Values within 0 to 1 pass unchanged, 1.7 becomes 1 and -0.5 becomes 0. NaN must end as 0,
    // which a clamp made of plain comparisons does not guarantee.
    const std::pair<double, double> cases[] = {
        {0.4, 0.4}, {1.7, 1.0}, {-0.5, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& [backlight, intensity] : cases)
    {
        SCOPED_TRACE(backlight);
        scenery->sun_backlight_strength = backlight;
        RenderFrames(1);
        EXPECT_EQ(scene.sunblend->intensity, intensity);
    }
}

namespace
{
// The command-list renderer that also logs region uploads with their context, and list replays, in call order.
class uploadrenderer : public framerender_renderer
{
public:
    void gl_TextureUpdateRegion(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x, int32_t y,
                                int32_t width, int32_t height) override
    {
        framerender_renderer::gl_TextureUpdateRegion(ctx, texture, data, x, y, width, height);
        events.push_back("upload");
        upload_contexts.push_back(ctx);
        upload_textures.push_back(&texture);
        // The first byte is copied during the call, since the pixel data need not outlive it. The
        // data must not be null or empty.
        upload_first_bytes.push_back(*static_cast<const uint8_t*>(data));
    }

    void gl_CommandListExecute(qzrenderer_state* ctx, qzrenderer_resource* list) override
    {
        framerender_renderer::gl_CommandListExecute(ctx, list);
        events.push_back("replay");
    }

    std::vector<std::string> events;
    std::vector<qzrenderer_state*> upload_contexts;
    std::vector<const qztexture*> upload_textures;
    std::vector<uint8_t> upload_first_bytes;
};

// The program's render host as the frame renderer's, for one test.
struct programrenderhost
{
    programrenderhost()
    {
        qzsim_framerender::Get().SetHost(&host);
        qzsim_framerender::Get().ResetLayout();
    }

    // The destructor's body runs before the host member is destroyed, so the frame renderer loses
    // its pointer while the host still exists.
    ~programrenderhost()
    {
        qzsim_framerender::Get().SetHost(nullptr);
        qzsim_framerender::Get().ResetLayout();
    }

    qzsim_configrenderhost host{nullptr};
};
} // namespace

// The program's host hands the current main object's painter its uploads on the context of "cb_all", the record that
// replays all others, before any replay; without the painter hooks the frame has no painter and still submits.
TEST(qzsim_configrenderhost, PainterUploadsGoIntoTheAllRecordBeforeTheReplay)
{
    uploadrenderer renderer;
    qztest_currentrenderer current{&renderer};
    programrenderhost program;
    {
        // The hooks are in place before the main object, which gets its painter through them, and
        // they outlive it because locals are destroyed in reverse order.
        simpainterhooks hooks;
        qzsim_main main(64, 32);
        qzsim_main::SetCurrent(&main);
        qzpaint* painter = main.GetPainter();
        ASSERT_NE(painter, nullptr);
        // Sixteen bytes hold a region of 2 by 2 pixels at four bytes each. The first byte is
        // marked so that the upload can be recognised in the log.
        qzlist<uint8_t> pixels(16);
        pixels[0] = 42;
        // This only queues the upload; the renderer receives it during the frame, which must also
        // leave the queue empty.
        painter->GetCommandList()->QueueUpload(&painter->GetGradientTexture(), 3, 0, 2, 2, pixels);
        qzsim_framerender::Get().Render(1.0, 0.02, nullptr);
        // Withdrawn before the assertions, because a failing one leaves the test at once and would
        // otherwise leave a global pointer to a destroyed object.
        qzsim_main::SetCurrent(nullptr);

        ASSERT_EQ(renderer.upload_contexts.size(), 1u);
        ASSERT_TRUE(main.records[qzsim_main::kAll].buffer);
        qzrenderer_state* all = main.records[qzsim_main::kAll].buffer->state.get();
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(renderer.upload_contexts[0], all);
        EXPECT_EQ(std::string(all->name.GetData(), all->name.GetLength()), "cb_all");
        EXPECT_EQ(renderer.upload_textures[0], painter->GetGradientTexture().Get());
        EXPECT_EQ(renderer.upload_first_bytes[0], 42);
        EXPECT_EQ(painter->GetCommandList()->GetUploadCount(), 0u);
        // One upload followed by eight replays: the painter's texture has to be up to date before
        // the recorded lists that may draw with it run.
        std::vector<std::string> expected(9, "replay");
        expected[0] = "upload";
        EXPECT_EQ(renderer.events, expected);
    }

    renderer.events.clear();
    // The hooks of the block above are gone with it, so the second main object is built without a
    // painter, and the frame must still replay its eight records with no upload among them.
    ASSERT_EQ(qzsim_painterhooks::Get().create, nullptr);
    qzsim_main main(64, 32);
    qzsim_main::SetCurrent(&main);
    EXPECT_EQ(main.GetPainter(), nullptr);
    qzsim_framerender::Get().Render(1.0, 0.02, nullptr);
    qzsim_main::SetCurrent(nullptr);
    EXPECT_EQ(renderer.events, std::vector<std::string>(8, "replay"));
}
