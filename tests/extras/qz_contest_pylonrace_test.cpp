#include "core/numerics/qzvector3d.h"
#include "extras/qz_contest_pylonrace.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_racetracker.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_scenefollowedmodel.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasprogram.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_scriptedpilot.h"
#include "support/qztest_transcript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using pylon_window = qz_extras_base::window_kind;

// Where a racer crosses a turn pylon's plane: offset metres along the gate's lateral axis from the pylon (a right
// turn's opening lies on the negative side), ahead metres along its forward axis, height metres above its base.
qzvector3d PylonPoint(const qz_scenery_gate& gate, double offset, double ahead, double height)
{
    return {gate.position.x + offset * gate.lateral.x + ahead * gate.forward.x,
            gate.position.y + offset * gate.lateral.y + ahead * gate.forward.y, gate.position.z + height};
}
} // namespace

// default-field's pylon race on the whole program: the trainer flies both laps round the pylons, leaving the third
// pylon of lap 2 on the wrong side. The messages, laps, penalty and race time follow from the course record; the
// best time reaches the scenery's hiscores and, at shutdown, its conditions file.
TEST(qz_contest_pylonrace, DefaultFieldsCourseFlownOnTheWholeProgram)
{
    constexpr double kFrame = 1.0 / 64.0;
    constexpr double kHeight = 10.0; // m above the pylons' feet: a miss counts only below the pylon's height
    constexpr double kSpeed = 20.0;  // m/s
    qztest_extrasprogram stack;
    stack.Startup();
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    ASSERT_NE(contests, nullptr);
    ASSERT_EQ(contests->pylon_races.count, 1u);
    auto* window = dynamic_cast<qz_contest_pylonrace*>(qz_extras_base::GetWindow(pylon_window::pylon_race));
    ASSERT_NE(window, nullptr);
    qzsimplayer* player = qzsim::GetPlayer(0);
    ASSERT_NE(player, nullptr);
    auto* aircraft = dynamic_cast<qzsim_scenefollowedmodel*>(player->GetAircraft());
    ASSERT_NE(aircraft, nullptr);

    qztest_clock clock(kFrame);
    qztest_transcript transcript(clock);
    window->OnMenu();
    ASSERT_TRUE(window->IsShown());
    qz_scenery_race& course = *window->GetCourse();
    ASSERT_EQ(course.gates.count, 3u);
    ASSERT_EQ(course.number_of_laps, 2);
    ASSERT_EQ(course.lap_list.count, 7u);

    // Each pylon passed 20 m inside its turn, flown straight 40 m either side of its plane; the third of lap 2
    // passed 20 m outside it.
    const qz_scenery_gate* flown[] = {course.gates[0], course.gates[1], course.gates[2], course.gates[0],
                                      course.gates[1], course.gates[2], course.gates[0]};
    const int missedAt = 5;
    qztest_flightscript flight(PylonPoint(*flown[0], -20.0, -40.0, kHeight), 309.0);
    for (int i = 0; i < 7; ++i)
    {
        const double offset = i == missedAt ? 20.0 : -20.0;
        if (i > 0)
        {
            flight.MoveTo(PylonPoint(*flown[i], offset, -40.0, kHeight), kSpeed);
        }
        flight.MoveTo(PylonPoint(*flown[i], offset, 40.0, kHeight), kSpeed);
    }
    qztest_scriptedpilot pilot(flight, *aircraft->GetSceneModel(), clock);

    double raceTime = 0.0;
    bool timing = false;
    while (clock.GetTime() < flight.GetEndTime() && !window->IsFinished(0))
    {
        clock.Advance();
        pilot.Step();
        qz_extras_base::UpdateAll(kFrame);
        if (timing)
        {
            raceTime += kFrame;
        }
        timing = timing || qz_extras_base::GetShared().contest_running != 0;
    }
    ASSERT_TRUE(window->IsFinished(0));

    std::vector<std::string> gates;
    for (const qztest_transcript::entry& e : transcript.entries)
    {
        if (e.kind == "console" && (e.text.rfind("Passed", 0) == 0 || e.text.rfind("Missed", 0) == 0 ||
                                    e.text.rfind("Timing", 0) == 0 || e.text.rfind("Race", 0) == 0))
        {
            gates.push_back(e.text);
        }
    }
    EXPECT_EQ(gates, (std::vector<std::string>{"Timing Started.", "Passed Pylon No.2", "Passed Pylon No.3",
                                               "Passed Pylon No.1", "Passed Pylon No.2", "Missed Pylon No.3",
                                               "Passed Pylon No.1", "Race Finished."}));
    const qz_scenery_racetracker& racer = *course.GetRacer(0);
    EXPECT_EQ(racer.GetLapsDone(), 2);
    EXPECT_DOUBLE_EQ(racer.GetTotalPenalty(), course.penalty_for_miss);
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().contest_clock, raceTime);
    EXPECT_DOUBLE_EQ(course.GetBest(), raceTime);

    const int32_t entry = qz_scenery_extras::kPylonRaces * int32_t(qz_scenery_extras::kSlotsPerList);
    window->Close();
    stack.Shutdown();
    EXPECT_DOUBLE_EQ(qzsim::GetSettings().hiscores[entry], raceTime);
    ASSERT_TRUE(std::filesystem::exists(stack.ConditionsFile()));

    qzsim::GetSettings().hiscores[entry] = 0.0;
    stack.Startup();
    ASSERT_NE(qz_scenery_extras::GetCurrent(), nullptr);
    EXPECT_DOUBLE_EQ(qz_scenery_extras::GetCurrent()->pylon_races[0]->GetBest(), raceTime);
}
