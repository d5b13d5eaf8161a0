/*
 * Checks the program's test switch, which writes "test ..." lines to the log about the aircraft,
 * pointer, memory, shown frames and movable objects. The switch is one object reached through
 * Get(), so tests that need a mode hold a guard that sets it, resets what the switch remembers and
 * turns it off at the end. They then feed it made-up clocks, scenes and a fixed camera, and look
 * for exact text in a log capture. The order of the calls counts: a window pixel is named only
 * after NoteViewDrawn, and that call has to follow the guard's reset.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "graphics/procedural/smokegraphics.h"
#include "physics/model/qzmodel.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "sim/qzsim_testswitch.h"
#include "support/qztest_logcapture.h"
#include "world/dynamic_object.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Sets the program's switch for one test and puts it back off.
struct testswitch_mode
{
    // Setting the mode alone would leave what an earlier test noted, such as the time of the last
    // line or that a view was drawn, so a reset follows.
    explicit testswitch_mode(qzsim_testswitch::mode mode)
    {
        qzsim_testswitch::Get().SetMode(mode);
        qzsim_testswitch::Get().Reset();
    }

    ~testswitch_mode()
    {
        // Runs even when an ASSERT leaves the test early, so a failed test doesn't leave the
        // switch logging for the next one.
        qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
        qzsim_testswitch::Get().Reset();
    }
};

// A drawn part whose world box is given.
class testswitch_boxobject : public qzscene_object
{
public:
    // The corners are world coordinates, low and high along each axis; a test can thus place a
    // part without a mesh or graphics data.
    testswitch_boxobject(const qzvector3d& low, const qzvector3d& high)
        : qzscene_object(nullptr, qzmatrix4d(), qzstring_u8("box"), 1, false, kPartsByPatch)
        , m_Low(low)
        , m_High(high)
    {
    }

    void GetCorners(qzscene_corners& corners) override
    {
        qzscene_bounds::TransformBoxCorners(m_Low, m_High, transform, corners);
    }

    void GetWorldBox(qzvector3d& boxMin, qzvector3d& boxMax) override
    {
        // Returned as given, without the transform, so the expected pixel can be worked out from
        // the constructor's numbers.
        boxMin = m_Low;
        boxMax = m_High;
    }

    void GetWorldSphere(qzvector3d& sphereCentre, double& sphereRadius) override
    {
        sphereCentre = m_Low;
        sphereRadius = 0.0;
    }

    bool Cull(qzcamera&, const qzcamera&, bool, bool, double, qzscene_drawlists*, int32_t) override { return true; }

private:
    qzvector3d m_Low;
    qzvector3d m_High;
};

// Looking along +x from the origin with a 90° window: a point at distance 10 lies on the window's edge when it
// is 10 to the side.
qzcamera TestSwitchCamera()
{
    qzcamera camera;
    // The camera keeps its default place and direction; the matrices have to be brought up to date
    // before anything is projected with them.
    camera.UpdateMatrices();
    return camera;
}
} // namespace

TEST(qzsim_testswitch, ParsesOnlyItsTwoValues)
{
    using mode = qzsim_testswitch::mode;
    // The match is exact: capitals as in "HIDE" and a trailing space as in "1 " are not accepted.
    // Even "0" counts as an unknown value, though it gives the same mode as no value.
    const std::pair<const char*, mode> cases[] = {
        {"1", mode::log}, {"hide", mode::hide}, {"", mode::off},   {nullptr, mode::off},
        {"0", mode::off}, {"HIDE", mode::off},  {"1 ", mode::off}, {"yes", mode::off},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text == nullptr ? "(null)" : text);
        // A new capture for each case, so a warning from one value can't satisfy the check of the
        // next.
        qztest_logcapture log;
        EXPECT_EQ(qzsim_testswitch::Parse(text), expected);
        // Null and empty mean the switch was not set and give no warning. The null test has to
        // stand before text[0] is read.
        const bool unknown = expected == mode::off && text != nullptr && text[0] != 0;
        EXPECT_EQ(log.Contains("WARNING: unknown test switch"), unknown) << log.GetText();
    }
    qztest_logcapture log;
    // Each of the two control characters becomes one underscore, so the logged text keeps its
    // length of five.
    EXPECT_EQ(qzsim_testswitch::Parse("bad\x01\x7f"), mode::off);
    EXPECT_TRUE(log.Contains("'bad__'")) << "control characters are not logged: " << log.GetText();
}

TEST(qzsim_testswitch, ProjectsIntoWindowPixelsFromTheTopLeft)
{
    const qzcamera camera = TestSwitchCamera();

    struct Case
    {
        qzvector3d point;
        bool seen;
        double x;
        double y;
    };

    // +y is to the camera's left, +z up.
    const Case cases[] = {
        {{10, 0, 0}, true, 400, 300}, {{10, 5, 0}, true, 200, 300},   {{10, -10, 0}, true, 800, 300},
        {{10, 0, 5}, true, 400, 150}, {{20, 0, -10}, true, 400, 450}, {{-10, 0, 0}, false, 0, 0},
        {{0, 3, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        double x = -1.0;
        double y = -1.0;
        // An ASSERT, because after a wrong answer the coordinates below would mean nothing.
        ASSERT_EQ(qzsim_testswitch::Project(camera, c.point, 800, 600, x, y), c.seen);
        if (c.seen)
        {
            EXPECT_NEAR(x, c.x, 1e-6);
            EXPECT_NEAR(y, c.y, 1e-6);
        }
    }
    double x = 0.0;
    double y = 0.0;
    // A window without width has no pixels, so even a point straight ahead is refused.
    EXPECT_FALSE(qzsim_testswitch::Project(camera, {10, 0, 0}, 0, 600, x, y));
}

TEST(qzsim_testswitch, LogsOncePerSecondAndHidesOnlyInHideMode)
{
    const qzcamera camera = TestSwitchCamera();
    for (const qzsim_testswitch::mode mode :
         {qzsim_testswitch::mode::off, qzsim_testswitch::mode::log, qzsim_testswitch::mode::hide})
    {
        SCOPED_TRACE(int(mode));
        qzscene scene(nullptr);
        qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->state.position = {10.0, 5.0, 0.0};
        testswitch_mode on(mode);
        // Has to come after the guard, whose reset would wipe it out; without it the lines would
        // say window=none.
        qzsim_testswitch::Get().NoteViewDrawn();
        qztest_logcapture log;
        // The first argument decides when a line is due, the second is the time printed. 5.0 logs
        // t=1.000; 5.5 and 5.99 are less than a second later and stay silent; 6.0 logs t=2.000 and
        // 7.5 logs t=3.500, which makes three lines.
        for (const double clock : {5.0, 5.5, 5.99, 6.0, 7.5})
        {
            qzsim_testswitch::Get().Report(clock, clock - 4.0, aircraft, &camera, 800, 600);
        }
        const bool logging = mode != qzsim_testswitch::mode::off;
        EXPECT_EQ(log.Count("test t="), logging ? 3 : 0) << log.GetText();
        if (logging)
        {
            EXPECT_TRUE(log.Contains("test t=1.000 position=10.000 5.000 0.000 window=200.0 300.0 fps=0.0 "
                                     "frame_step=0.00ms compute_step=0.00ms render=0.00ms cirrus=0\n"));
            EXPECT_TRUE(log.Contains("test t=2.000 "));
            EXPECT_TRUE(log.Contains("test t=3.500 "));
        }
        // Hiding acts on the model's own visible flag, and the log mode has to leave that at 1. It
        // is read before the model is taken out of the scene.
        EXPECT_EQ(aircraft->visible, mode == qzsim_testswitch::mode::hide ? 0 : 1);
        scene.RemoveSceneModel(aircraft);
    }
}

TEST(qzsim_testswitch, LogsTheMemoryWithItsFirstLineAndOnceInFlight)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qztest_logcapture log;
    // Runs for three delays, so a memory line that came back after every delay would be counted.
    // Steps of 0.5 are exact in binary, so the clock gathers no rounding error.
    for (double clock = 5.0; clock < 5.0 + 3.0 * qzsim_testswitch::kMemoryFlightDelay; clock += 0.5)
    {
        qzsim_testswitch::Get().Report(clock, clock, nullptr, nullptr, 800, 600);
        // Until the delay has passed since the first report, the start line has to be the only
        // one.
        if (clock < 5.0 + qzsim_testswitch::kMemoryFlightDelay)
        {
            EXPECT_EQ(log.Count("test memory "), 1) << clock;
        }
    }
    EXPECT_EQ(log.Count("test memory start resident="), 1) << log.GetText();
    EXPECT_EQ(log.Count("test memory flight resident="), 1) << log.GetText();
    EXPECT_EQ(log.Count("test memory "), 2);
    // A test program has code and a heap of its own.
    EXPECT_FALSE(log.Contains("anonymous=0.0MB")) << log.GetText();
    EXPECT_FALSE(log.Contains("files=0.0MB")) << log.GetText();
}

TEST(qzsim_testswitch, SaysWhatItCannotSee)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = {-3.0, 0.0, 0.0};
    const qzcamera camera = TestSwitchCamera();
    // With a view noted as drawn, the window=none below can come only from the missing camera or
    // from the aircraft's place behind it.
    qzsim_testswitch::Get().NoteViewDrawn();
    qztest_logcapture log;
    // The clocks lie a full second apart so that each call gives a line: first no aircraft, then
    // an aircraft but no camera, then both with the aircraft 3 m behind.
    qzsim_testswitch::Get().Report(0.0, 0.0, nullptr, &camera, 800, 600);
    qzsim_testswitch::Get().Report(1.0, 0.5, aircraft, nullptr, 800, 600);
    qzsim_testswitch::Get().Report(2.0, 1.0, aircraft, &camera, 800, 600);
    EXPECT_TRUE(
        log.Contains("test t=0.000 no aircraft fps=0.0 frame_step=0.00ms compute_step=0.00ms render=0.00ms cirrus=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=0.500 position=-3.000 0.000 0.000 window=none fps=0.0 frame_step=0.00ms "
                             "compute_step=0.00ms render=0.00ms cirrus=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=1.000 position=-3.000 0.000 0.000 window=none fps=0.0 frame_step=0.00ms "
                             "compute_step=0.00ms render=0.00ms cirrus=0\n"))
        << "behind the camera";
    // Pilot 0's active view, when given, ends every kind of line.
    qzsim_testswitch::Get().Report(3.0, 1.5, nullptr, &camera, 800, 600, {}, "view_follow");
    qzsim_testswitch::Get().Report(4.0, 2.0, aircraft, nullptr, 800, 600, {}, "view_fixed", "glider2m");
    EXPECT_TRUE(
        log.Contains("test t=1.500 no aircraft fps=0.0 frame_step=0.00ms compute_step=0.00ms render=0.00ms cirrus=0 "
                     "view=view_follow\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=2.000 position=-3.000 0.000 0.000 window=none fps=0.0 frame_step=0.00ms "
                             "compute_step=0.00ms render=0.00ms cirrus=0 view=view_fixed model=glider2m\n"))
        << log.GetText();
    scene.RemoveSceneModel(aircraft);
}

// The first frame step runs before any view has set its window: the camera it is handed has no projection yet, so
// the first line names no pixel; once pilot 0's view has been drawn the pixel is known.
TEST(qzsim_testswitch, NamesAPixelOnlyOnceAViewHasBeenDrawn)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = {10.0, 5.0, 0.0};
    const qzcamera camera = TestSwitchCamera();
    qztest_logcapture log;
    // Aircraft and camera are the same in both reports, so NoteViewDrawn alone turns window=none
    // into the pixel 200.0 300.0.
    qzsim_testswitch::Get().Report(0.0, 0.0, aircraft, &camera, 800, 600);
    qzsim_testswitch::Get().NoteViewDrawn();
    qzsim_testswitch::Get().Report(1.0, 1.0, aircraft, &camera, 800, 600);
    EXPECT_TRUE(log.Contains("test t=0.000 position=10.000 5.000 0.000 window=none fps=0.0 frame_step=0.00ms "
                             "compute_step=0.00ms render=0.00ms cirrus=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=1.000 position=10.000 5.000 0.000 window=200.0 300.0 fps=0.0 frame_step=0.00ms "
                             "compute_step=0.00ms render=0.00ms cirrus=0\n"))
        << log.GetText();
    scene.RemoveSceneModel(aircraft);
}

// The line carries the frame figures it is handed: the rate with one decimal, the durations in milliseconds.
TEST(qzsim_testswitch, LineCarriesTheLastSecondsFrameFigures)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->state.position = {10.0, 5.0, 0.0};
    const qzcamera camera = TestSwitchCamera();
    qzsim_testswitch::Get().NoteViewDrawn();
    qztest_logcapture log;
    qzsim_framefigures::second figures;
    figures.frames = 36;
    // 36.04 has to appear as 36.0, and the durations, given in seconds, as milliseconds with two
    // decimals: 0.00125 becomes 1.25ms and 0.02449 becomes 24.49ms.
    figures.frame_rate = 36.04;
    figures.frame_step = 0.00125;
    figures.compute_step = 0.0031;
    figures.render = 0.02449;
    qzsim_testswitch::Get().Report(2.0, 1.0, aircraft, &camera, 800, 600, figures);
    // Without an aircraft the line loses its position and pixel but still carries the same
    // figures.
    qzsim_testswitch::Get().Report(3.0, 2.0, nullptr, &camera, 800, 600, figures);
    EXPECT_TRUE(log.Contains("test t=1.000 position=10.000 5.000 0.000 window=200.0 300.0 fps=36.0 "
                             "frame_step=1.25ms compute_step=3.10ms render=24.49ms cirrus=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=2.000 no aircraft fps=36.0 frame_step=1.25ms")) << log.GetText();
    scene.RemoveSceneModel(aircraft);
}

// An aircraft with a smoke trail ends its line with the count of particles drawn; one without says nothing of smoke.
TEST(qzsim_testswitch, CountsTheAircraftsDrawnSmokeParticles)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    aircraft->model = new qzmodel;
    smokegraphics* trail = qzmemory_Create<smokegraphics>();
    aircraft->model->GetVisualNodes().PushBack(trail);
    // The trail picks out its data by message ID, so these three have to be set before the
    // messages below can reach it.
    trail->m_InterpolationsID.id = 7;
    trail->m_DensitiesID.id = 8;
    trail->m_OpacitiesID.id = 9;
    trail->SetUp(qzstring());
    const std::vector<double> ones(smokegraphics::kPoints, 1.0);
    for (uint32_t id : {8u, 9u})
    {
        // The length is passed in bytes, hence the factor sizeof(double).
        trail->HandleMessage({id, ones.data(), uint32_t(ones.size() * sizeof(double))});
    }
    // Forty lone points, one particle each.
    std::vector<uint8_t> chain(3 * smokegraphics::kPoints, 1);
    for (int32_t i = 0; i < smokegraphics::kPoints; ++i)
    {
        chain[size_t(smokegraphics::kPoints + i)] = uint8_t(i);
        chain[size_t(2 * smokegraphics::kPoints + i)] = uint8_t(i);
    }
    trail->HandleMessage({7, chain.data(), uint32_t(chain.size())});
    qztest_logcapture log;
    qzsim_testswitch::Get().Report(2.0, 1.0, aircraft, nullptr, 800, 600);
    // Hides smoke for the whole program, not just this trail, so ShowAll has to follow before
    // other tests run. The trail keeps its data, yet the count falls from 40 to 0 because only
    // drawn particles are counted.
    smokegraphics_HideAll();
    qzsim_testswitch::Get().Report(3.0, 2.0, aircraft, nullptr, 800, 600);
    smokegraphics_ShowAll();
    EXPECT_TRUE(log.Contains("render=0.00ms cirrus=0 smoke=40 smokeshare=0.000\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("render=0.00ms cirrus=0 smoke=0 smokeshare=0.000\n")) << log.GetText();
    scene.RemoveSceneModel(aircraft);
}

// "cirrus=1" says the scene drew a cirrus sheet since the last line; a second without one says "cirrus=0".
TEST(qzsim_testswitch, LineSaysWhetherACirrusSheetWasDrawnSinceTheLastLine)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qztest_logcapture log;
    // Three draws still give "cirrus=1": the figure is a yes or no, not a count. Report is handed
    // no scene here and has to find the living one itself.
    scene.cirrus_draws += 3;
    qzsim_testswitch::Get().Report(0.0, 0.0, nullptr, nullptr, 800, 600);
    qzsim_testswitch::Get().Report(1.0, 1.0, nullptr, nullptr, 800, 600);
    // The test does not set the counter back, so the switch has to tell new draws from ones it has
    // already reported.
    scene.cirrus_draws += 1;
    qzsim_testswitch::Get().Report(2.0, 2.0, nullptr, nullptr, 800, 600);
    EXPECT_TRUE(log.Contains("test t=0.000 no aircraft fps=0.0 frame_step=0.00ms compute_step=0.00ms render=0.00ms "
                             "cirrus=1\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=1.000 no aircraft fps=0.0 frame_step=0.00ms compute_step=0.00ms render=0.00ms "
                             "cirrus=0\n"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("test t=2.000 no aircraft fps=0.0 frame_step=0.00ms compute_step=0.00ms render=0.00ms "
                             "cirrus=1\n"))
        << log.GetText();
}

// While the scene has a cumulus field the line names its clouds of the last frame and its active tiles; a holder
// whose field did not build adds nothing.
TEST(qzsim_testswitch, LineNamesTheCumulusFieldWhileThereIsOne)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qztest_logcapture log;
    scene.cumulus_holder = new qzscene_cumulusholder();
    qzsim_testswitch::Get().Report(0.0, 0.0, nullptr, nullptr, 800, 600);
    // The first report met a holder without a field, and its line has to end right after
    // "cirrus=0". Now there is a field, and the visible clouds come before the slash, the active
    // tiles after it: 262/49.
    scene.cumulus_holder->field = new qzscene_cloud_cumulus();
    scene.cumulus_holder->field->stat_visible = 262;
    scene.cumulus_holder->field->stat_active_tiles = 49;
    qzsim_testswitch::Get().Report(1.0, 1.0, nullptr, nullptr, 800, 600);
    EXPECT_TRUE(log.Contains("render=0.00ms cirrus=0\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("render=0.00ms cirrus=0 cumulus=262/49\n")) << log.GetText();
}

// Over water the line counts the contacts the aircraft's splash drew since the line before; without water it is
// silent about them.
TEST(qzsim_testswitch, CountsTheSplashContactsDrawnSinceTheLastLineOverWater)
{
    testswitch_mode on(qzsim_testswitch::mode::log);
    qzscene scene(nullptr);
    qzscenemodel* aircraft = new qzscenemodel(&scene, qzstring_u8("floats"));
    scene.AddSceneModel(aircraft, 0, 0, 0, 0);
    qztest_logcapture log;
    // The contacts are counted before there is water. This line is silent about them and doesn't
    // use them up, so the first line over water still reports 3.
    aircraft->splash_contacts_drawn = 3;
    qzsim_testswitch::Get().Report(1.0, 1.0, aircraft, nullptr, 800, 600);
    EXPECT_FALSE(log.Contains("splash=")) << log.GetText();
    // An ASSERT, since without an ocean none of the lines below could appear.
    ASSERT_GT(scene.AddOcean(), 0);

    const struct
    {
        uint64_t drawn;
        const char* line_end;
    } seconds[] = {{3, "render=0.00ms cirrus=0 splash=3\n"},
                   {43, "render=0.00ms cirrus=0 splash=40\n"},
                   {43, "render=0.00ms cirrus=0 splash=0\n"}};

    // Goes on one second after the report at 1.0, so that every pass of the loop is due for a
    // line.
    double clock = 2.0;
    for (const auto& second : seconds)
    {
        aircraft->splash_contacts_drawn = second.drawn;
        qzsim_testswitch::Get().Report(clock, clock, aircraft, nullptr, 800, 600);
        clock += 1.0;
        EXPECT_TRUE(log.Contains(second.line_end)) << log.GetText();
    }
    scene.RemoveSceneModel(aircraft);
}

// The pointer is logged only when what the frame drew changed: opaque at a new place, fading, or left out.
TEST(qzsim_testswitch, LogsThePointerOnlyWhenItChanges)
{
    struct pointer_frame
    {
        bool drawn;
        bool opaque;
        int32_t x;
        int32_t y;
    };

    // Eight frames, five lines: shown at 200 150, a repeat, shown at 201 150, fading, a repeat,
    // hidden, a move while hidden that is not logged, and shown again. The last one is logged
    // although its place is the one shown before.
    const pointer_frame frames[] = {{true, true, 200, 150},  {true, true, 200, 150},  {true, true, 201, 150},
                                    {true, false, 201, 150}, {true, false, 201, 150}, {false, false, 201, 150},
                                    {false, false, 0, 0},    {true, true, 201, 150}};
    for (const qzsim_testswitch::mode mode : {qzsim_testswitch::mode::off, qzsim_testswitch::mode::log})
    {
        SCOPED_TRACE(int(mode));
        testswitch_mode on(mode);
        qztest_logcapture log;
        for (const pointer_frame& frame : frames)
        {
            qzsim_testswitch::Get().NotePointer(frame.drawn, frame.opaque, frame.x, frame.y);
        }
        if (mode == qzsim_testswitch::mode::off)
        {
            EXPECT_EQ(log.Count("test pointer"), 0) << log.GetText();
            continue;
        }
        const std::string text = log.GetText();
        const std::string expected[] = {"test pointer shown 200 150\n", "test pointer shown 201 150\n",
                                        "test pointer fading\n", "test pointer hidden\n",
                                        "test pointer shown 201 150\n"};
        size_t at = 0;
        for (const std::string& line : expected)
        {
            SCOPED_TRACE(line);
            // Searching on from the end of the last match checks the order too. It also keeps the
            // final "shown 201 150" from being matched by the earlier, identical line.
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << text;
            at += line.size();
        }
        // The loop proves that the five lines are there in order; the count proves that there are
        // no others.
        EXPECT_EQ(log.Count("test pointer"), 5) << text;
    }
}

// A frame on the window is marked after a frame that logged something and those after it: at least two, and all
// within 0.6 s of the shell's clock, so a test sees a still state settle without waiting for the next line. The
// mark comes after what was logged; then no more.
TEST(qzsim_testswitch, MarksShownFramesOnlyAfterFramesThatLogged)
{
    struct
    {
        // At 0.07 s the frames 0 to 8 fall within the limit (8 * 0.07 = 0.56, 9 * 0.07 = 0.63),
        // which makes 9 marks. At 0.5 s only the second frame does, but two must follow the one
        // that logged, so the frame at 1.0 is marked as well: 3.
        double interval; // s between two frames
        int marks;       // frames marked from the one that logged on
    } const cases[] = {{0.07, 9}, {0.5, 3}};

    for (const qzsim_testswitch::mode mode : {qzsim_testswitch::mode::off, qzsim_testswitch::mode::log})
    {
        for (const auto& frames : cases)
        {
            SCOPED_TRACE(::testing::Message() << int(mode) << " every " << frames.interval << " s");
            testswitch_mode on(mode);
            qztest_logcapture log;
            qzsim_testswitch& test = qzsim_testswitch::Get();
            double clock = 100.0;
            // The frames lie a second apart, longer than the marking period, so any marks still
            // due run out here and the count taken below is a steady start.
            for (int frame = 0; frame < 40; ++frame)
            {
                test.NoteFramePresented(clock); // whatever the binary logged before, and its marks
                clock += 1.0;
            }
            const int first = log.Count("test frame shown");
            test.NoteFramePresented(clock);
            EXPECT_EQ(log.Count("test frame shown"), first) << "nothing was logged since";
            clock += 1.0;
            // Not a line of the switch itself: any text that reaches the log has to set off the
            // marks.
            qzsysdebug::Debug(false, "test", "state drawn\n");
            // Twenty frames reach past the last mark due even at the short interval (19 * 0.07 =
            // 1.33 s), so marks that did not stop would be counted.
            for (int frame = 0; frame < 20; ++frame)
            {
                test.NoteFramePresented(clock + frame * frames.interval);
            }
            const bool logging = mode != qzsim_testswitch::mode::off;
            EXPECT_EQ(log.Count("test frame shown"), first + (logging ? frames.marks : 0)) << log.GetText();
            if (logging)
            {
                const std::string text = log.GetText();
                const size_t drawn = text.find("state drawn");
                // Starts the search at the logged text, so only a mark that comes after it counts.
                EXPECT_NE(text.find("test frame shown", drawn), std::string::npos) << text;
            }
        }
    }
}

TEST(qzsim_testswitch, NamesEachMovableObjectsPixelOnceAfterTheFirstDrawnView)
{
    // Uses the hide mode, so the lines for movable objects are shown to appear in that mode too.
    testswitch_mode on(qzsim_testswitch::mode::hide);
    qzscene scene(nullptr);
    // A mill drawn as two parts, a tower and a rotor above it, whose boxes together span 10 m ahead from 4 m to
    // 6 m to the left and 1 m down to 1 m up; a post drawn by nothing, standing behind the camera.
    qzscenemodel* mill = new qzscenemodel(&scene, qzstring_u8("mill"));
    scene.AddSceneModel(mill, 0, 1, 0, 0);
    // Either part alone would give another pixel: the tower's middle (10, 4.5, -0.5) lies at 220,
    // 315 and the rotor's (10, 5.5, 0.5) at 180, 285. Only the box around both has its middle at
    // 200, 300.
    testswitch_boxobject tower({10.0, 4.0, -1.0}, {10.0, 5.0, 0.0});
    testswitch_boxobject rotor({10.0, 5.0, 0.0}, {10.0, 6.0, 1.0});
    mill->graphics_object_list.PushBack(&tower);
    mill->graphics_object_list.PushBack(&rotor);
    qzscenemodel* post = new qzscenemodel(&scene, qzstring_u8("post"));
    scene.AddSceneModel(post, 0, 1, 0, 0);
    post->state.position = {-10.0, 0.0, 0.0};
    auto* scenery = new qzscenery(qzstring("field"), qzstring("scenery/")); // the program's current one deletes it
    // An entry refers to its model by ID. "gone" has -1, which belongs to no model, and must add
    // no line.
    for (const auto& [name, id] : {std::pair{"mill", mill->id}, std::pair{"post", post->id}, std::pair{"gone", -1}})
    {
        dynamic_object& entry = *scenery->dynamic_objects.EmplaceBack();
        entry.name = qzstring::ConstructFromChars(16, name);
        entry.index = id;
    }
    qzsim::SetScenery(scenery);
    const qzcamera camera = TestSwitchCamera();
    qztest_logcapture log;
    // A call that comes too early must not use up the single report, or the two lines expected
    // later would be missing.
    qzsim_testswitch::Get().ReportMovableObjects(&scene, &camera, 800, 600); // no view drawn yet
    EXPECT_EQ(log.Count("test movable"), 0) << log.GetText();
    qzsim_testswitch::Get().NoteViewDrawn();
    qzsim_testswitch::Get().ReportMovableObjects(&scene, &camera, 800, 600);
    // Repeats the call to show that each object is named once and not every frame.
    qzsim_testswitch::Get().ReportMovableObjects(&scene, &camera, 800, 600);
    // The boxes' middle (10, 5, 0) lies half way to the window's left edge on its middle row.
    EXPECT_EQ(log.Count("test movable mill window=200.0 300.0\n"), 1) << log.GetText();
    // The post has no parts and so no box; its position, 10 m behind the camera, gives no pixel.
    EXPECT_EQ(log.Count("test movable post window=none\n"), 1) << log.GetText();
    EXPECT_EQ(log.Count("test movable"), 2) << log.GetText();
    // The current scenery is shared by the whole program, so it is put back to none for the tests
    // that follow.
    qzsim::SetScenery(nullptr);
    // The two parts live on the stack, so the model has to let go of them before it is removed
    // from the scene.
    mill->graphics_object_list.Clear();
    scene.RemoveSceneModel(mill);
    scene.RemoveSceneModel(post);
}
