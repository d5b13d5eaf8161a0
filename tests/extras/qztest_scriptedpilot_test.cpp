/*
 * Flies models from a script and checks what the simulation reads back. A scripted pilot takes a
 * flight script, a model and a clock, and each Step writes the script's state at the clock's
 * present time into the model. The tests therefore choose the order of Advance and Step, and with
 * it the last time that gets written. Moving the model from outside shifts the rest of the script
 * to the new place. One flight is also judged through the autopilot block, and its console, sound
 * and score events are compared as text.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "support/qztest_clock.h"
#include "support/qztest_flatground.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_namedcontroller.h"
#include "support/qztest_scriptedpilot.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_transcript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace qztest_scriptedpilot_testing
{
constexpr float kGreen[4] = {0.1f, 1.0f, 0.1f, 1.0f};

// Eastbound at 10 m/s, 50 m up.
qztest_flightscript Eastbound()
{
    // 10 m/s for 10 s, so the line ends at x = 100 with the script's clock at 10 s.
    return qztest_flightscript({0.0, 0.0, 50.0}, 90.0).Line(10.0, 10.0);
}

// A helicopter lifts off, switches to autorotation, comes down 10 m east and stands; a small judge, built the way
// the contests read a pilot, announces what it sees. The transcript's text.
std::string FlyAutorotation()
{
    qztest_clock clock;
    qztest_flatground ground(0.0);
    qztest_transcript transcript(clock);
    qztest_soundrecorder sound(&transcript);
    qzsim_fakescene scene;
    qztest_namedcontroller controller({"Pitch", "Heli-Engine", "TailRotor", "Autorotation"});
    // The script begins with ground contact set, because the helicopter stands on the ground
    // before it climbs.
    qztest_flightscript script({0.0, 0.0, 0.0}, 90.0, qztest_flightscript::kGroundContact);
    // The hover and the climb end at 0.5 + 4 = 4.5 s, where autorotation comes on, at a height of
    // 5 m/s x 4 s = 20 m.
    script.Hover(0.5).Climb(0.0, 5.0, 4.0).Set(qztest_flightscript::kAutorotation, true).Hover(0.5);
    // The descent starts at 5 s and covers sqrt(10^2 + 20^2) = 22.36 m at 4 m/s, which takes 5.59
    // s. Touchdown is at 10.59 s, and the first frame to see it is the one at 10.6 s.
    script.Landing({10.0, 0.0, 0.0}, 90.0, 4.0).Hover(1.0);
    qztest_scriptedpilot pilot(script, scene.models[4], clock, {0.8, 20.0, 0x2});
    pilot.SetController(&controller);

    qz_autopilot block;
    block.AttachModel(&controller);
    qzsoundinstance* success = nullptr;
    sound.LoadSound(success, "contest_success.wav", qzstring_path(), qzstring_path(), false);
    qz_autopilot::flight_state previous;
    // The clock advances after the body, so the state at time 0 is judged too.
    for (; clock.GetTime() <= script.GetEndTime(); clock.Advance())
    {
        // The model must hold this frame's state before the block reads it, or the judge would lag
        // a frame behind.
        pilot.Step();
        block.ReadFlightState(*qzsim::FindSceneModel(4));
        const qz_autopilot::flight_state& now = block.GetFlightState();
        // Each event fires on the change from zero to nonzero, so a state that lasts is announced
        // once and not on every frame.
        if (now.airborne != 0 && previous.airborne == 0)
        {
            qz_extras_console::Show(qzstring::ConstructFromChars(16, "Airborne"), kGreen, 6.0, 0);
        }
        if (now.autorotation != 0 && previous.autorotation == 0)
        {
            qz_extras_console::Clear();
            qz_extras_console::Show(qzstring::ConstructFromChars(16, "Autorotation"), kGreen, 6.0, 0);
        }
        // The model already touches the ground at time 0, so the time check keeps that first
        // contact from being scored as a landing.
        if (now.ground_contact != 0 && previous.ground_contact == 0 && clock.GetTime() > 0.0)
        {
            sound.Play(success, false, 1.0, 0.8);
            char score[64];
            std::snprintf(score, sizeof(score), "landed %.3f m east, %.3f m up", now.position.x, now.height);
            transcript.Score(score);
        }
        // Stored last, because the comparisons above need the state of the step before.
        previous = now;
    }
    // Released while the recorder that loaded it is still alive.
    qzsoundinstance_Delete(success);
    return transcript.Dump();
}
} // namespace qztest_scriptedpilot_testing

using namespace qztest_scriptedpilot_testing;

TEST(qztest_scriptedpilot, WritesTheScriptIntoTheFakeModel)
{
    qztest_clock clock;
    qzsim_fakescene scene;
    // The three settings are read back below as size, minimum speed and flags, and the size serves
    // as the reach too.
    qztest_scriptedpilot pilot(Eastbound(), scene.models[2], clock, {1.5, 40.0, 0x401});
    // The clock advances before each step, so the last state written is the one at 30 / 60 = 0.5
    // s, 5 m along the line.
    for (int i = 0; i < 30; ++i)
    {
        clock.Advance();
        pilot.Step();
    }
    const qzsim_followedmodel& model = *qzsim::FindSceneModel(2);
    EXPECT_NEAR(model.GetPosition().x, 5.0, 1e-9);
    EXPECT_NEAR(model.GetVelocity().x, 10.0, 1e-9);
    EXPECT_EQ(model.GetSize(), 1.5);
    EXPECT_EQ(model.GetReach(), 1.5);
    EXPECT_EQ(model.GetMinimumSpeed(), 40.0);
    EXPECT_EQ(model.GetFlags(), 0x401);
    EXPECT_EQ(model.GetCrashState(), 0);
}

TEST(qztest_scriptedpilot, PlacingTheModelReanchorsTheScript)
{
    qztest_clock clock;
    qzsim_fakescene scene;
    qzsim_fakemodel& model = scene.models[3];
    qztest_flightscript script = Eastbound();
    script.Crash().Hover(5.0);
    qztest_scriptedpilot pilot(script, model, clock);
    // A contest puts the model at its start before the flight.
    model.SetPlacement({100.0, 200.0, 5.0}, qzmatrix3d());
    for (int i = 0; i < 60; ++i)
    {
        pilot.Step();
        clock.Advance();
    }
    // Here the step comes before the advance, so the 60th step writes the state at 59 / 60 s,
    // 9.833 m past the start.
    EXPECT_NEAR(model.position.x, 100.0 + 10.0 * 59.0 / 60.0, 1e-9);
    EXPECT_NEAR(model.position.y, 200.0, 1e-9);
    EXPECT_NEAR(model.position.z, 5.0, 1e-9);
    EXPECT_NEAR(model.velocity.x, 10.0, 1e-9);

    // Crashed at the line's end, then put back as a reset does: no longer crashed, and still where it was placed.
    while (clock.GetTime() < 10.5)
    {
        pilot.Step();
        clock.Advance();
    }
    EXPECT_EQ(model.GetCrashState(), 1);
    // By now the script is past its crash and hovering, so the newly placed model has no speed and
    // stays where it was put.
    model.SetPlacement({-20.0, 0.0, 1.0}, qzmatrix3d());
    pilot.Step();
    EXPECT_EQ(model.GetCrashState(), 0);
    EXPECT_EQ(model.velocity.x, 0.0);
    EXPECT_NEAR(model.position.x, -20.0, 1e-9);
    EXPECT_NEAR(model.position.z, 1.0, 1e-9);
}

TEST(qztest_scriptedpilot, DrivesARealSceneModel)
{
    qztest_clock clock;
    qzscenemodel aircraft(nullptr, qzstring_u8("trainer"));
    qztest_flightscript script({0.0, -100.0, 20.0}, 0.0, qztest_flightscript::kInLauncher);
    script.Hover(0.5).Set(qztest_flightscript::kInLauncher, false).Landing({0.0, 0.0, 0.0}, 0.0, 20.0);
    script.Hover(1.0).Crash();
    qztest_scriptedpilot pilot(script, aircraft, clock, {0.7, 25.0, 0x1});
    qzsim_scenefollowedmodel model(&aircraft);
    // Checked before any step, so the launcher state has to be in the model as soon as the pilot
    // is built.
    EXPECT_TRUE(model.IsWaitingInLauncher());
    while (clock.GetTime() < 1.0)
    {
        clock.Advance();
        pilot.Step();
    }
    EXPECT_FALSE(model.IsWaitingInLauncher());
    EXPECT_FALSE(model.HasGroundContact());
    // The descent runs 100 m along y and 20 m down, a path of 101.98 m, so 20 m/s along it leaves
    // 19.61 m/s along y.
    EXPECT_NEAR(model.GetVelocity().y, 20.0 * 100.0 / std::hypot(100.0, 20.0), 1e-9);
    // After half a second of descent the script is near y = -90, so this shifts the rest of the
    // flight by about 40 m along y. The offset is added to the script's end point of 0 below.
    model.SetPlacement({0.0, -50.0, 10.0}, qzmatrix3d());
    // Advancing before the step makes the last step fall at or after the script's end, where the
    // crash is set.
    while (clock.GetTime() < script.GetEndTime())
    {
        clock.Advance();
        pilot.Step();
    }
    EXPECT_TRUE(model.HasGroundContact());
    EXPECT_EQ(model.GetCrashState(), 1);
    EXPECT_NEAR(model.GetPosition().y, 0.0 + pilot.GetOffset().y, 1e-9);
    EXPECT_EQ(model.GetMinimumSpeed(), 25.0);
    EXPECT_EQ(model.GetReach(), 0.7);
}

TEST(qztest_scriptedpilot, TwoRunsGiveTheSameTranscript)
{
    const std::string first = FlyAutorotation();
    // The second flight builds its clock, scene and recorder anew, so a difference would mean that
    // something carried over from the first.
    EXPECT_EQ(first, FlyAutorotation());
    // The climb begins at 0.5 s, and at 0.6667 s, ten frames later, the model is 0.83 m up and
    // counts as airborne.
    EXPECT_EQ(first, "0.6667 console pilot=0 rgba=0.100,1.000,0.100,1.000 seconds=6.00 Airborne\n"
                     "4.5000 clear\n"
                     "4.5000 console pilot=0 rgba=0.100,1.000,0.100,1.000 seconds=6.00 Autorotation\n"
                     "10.6000 play loop=0 speed=1.000 volume=0.800 contest_success.wav\n"
                     "10.6000 score landed 10.000 m east, 0.000 m up\n");
}
