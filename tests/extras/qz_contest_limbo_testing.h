/*
 * Sets up a small flying world for tests of the limbo and balloon contests and takes it down
 * again. The contest text goes through a temporary file and the file parser into contests, two
 * players get fake models, and the framework makes the windows. A test gives a pilot a script with
 * Fly and moves time with RunUntil or RunFor; each frame advances the shared clock, steps the
 * pilots, then updates the framework. Console texts and sounds land in one transcript, which Shown
 * and Played search. Players, windows, settings and autopilot blocks are global, so TearDown must
 * put them back for the next test.
 */
#pragma once
#include "core/strings/qzstring.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_contest_balloon.h"
#include "extras/qz_contest_limbo.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "file/qzfile.h"
#include "gui/base/qzguitext.h"
#include "qz_scenery_limbo_testing.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_flatground.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_namedcontroller.h"
#include "support/qztest_scriptedpilot.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_transcript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Two limbo courses over the origin, passed north and south (4 m and 10 m wide, bar at 2 m lowered 0.2 m a pass,
// ten turns), and a balloon field of three balloons, as a scenery file lists them. Their models are fakes.
inline const char kLimboTestContests[] = R"(<[file][][]
    <[string8][limbo_contest][Narrow]
        <[string8][geometry_name][no_course]>
        <[string8][folder_name][limbo_test]>
        <[string8][physics_name][bar]>
        <[float64][limbo_height][2]>
        <[float64][limbo_heightstep][0.2]>
        <[float64][limbo_width][4]>
        <[qzvector3d][limbo_position][0 0 0]>
        <[float64][limbo_direction][0]>
        <[int32][number_of_turns][10]>
        <[float64][available_time][90]>
        <[int32][penalty_for_damage][10]>
        <[qzvector3d][viewer_position][-20 0 1.7]>
    >
    <[string8][limbo_contest][Wide]
        <[string8][geometry_name][no_course]>
        <[string8][folder_name][limbo_test]>
        <[string8][physics_name][bar]>
        <[float64][limbo_height][2]>
        <[float64][limbo_heightstep][0.2]>
        <[float64][limbo_width][10]>
        <[qzvector3d][limbo_position][0 0 0]>
        <[float64][limbo_direction][0]>
        <[int32][number_of_turns][10]>
        <[float64][available_time][90]>
        <[int32][penalty_for_damage][10]>
        <[qzvector3d][viewer_position][-20 0 1.7]>
    >
    <[string8][balloon_pop][Field]
        <[qzvector3d][contest_position][0 100 2]>
        <[qzvector3d][contest_size][20 20 10]>
        <[qzvector3d][start_position][0 80 0]>
        <[qzvector3d][viewer_position][-20 80 1.7]>
        <[int32][number_of_balloons][3]>
        <[float64][available_time][120]>
        <[int32][penalty_for_damage][50]>
        <[string8][physics_name][balloon_red]>
        <[string8][physics_name][balloon_yellow]>
        <[string8][physics_name][balloon_white]>
    >
>
)";

inline std::string LimboText(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

// The limbo and balloon windows made by the framework on the GUI root, the contests above as the loaded scenery's
// with the balloons made, flat ground, pilots flying fake models by script, the console and the contest sounds
// kept in a transcript.
class limbo_contest_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("contests.tsc");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadText is given its path.
        std::ofstream(path) << kLimboTestContests;
        m_Root = m_File.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        contests.reset(qz_scenery_extras::CreateFromDefinition(m_Root));
        // A failed ASSERT returns from SetUp at once. GoogleTest then skips the test body but
        // still runs TearDown, which therefore has to cope with a half-built fixture, such as one
        // with no active window.
        ASSERT_NE(contests, nullptr);
        ASSERT_EQ(contests->limbo_courses.GetCount(), 2u);
        ASSERT_EQ(contests->balloon_fields.GetCount(), 1u);
        qz_scenery_extras::CreateBalloons(*contests->balloon_fields[0]);
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
        // The ids are indices into scene.models, so pilot 0 flies model 1 and pilot 1 flies model
        // 2; Fly relies on the same offset of one.
        first.SetAircraftId(1);
        second.SetAircraftId(2);
        for (const int32_t id : {1, 2})
        {
            scene.models[id].size = 0.5;
            scene.models[id].reach = 0.5;
            scene.models[id].position = {};
        }
        first.SetController(&firstController);
        second.SetController(&secondController);
        qzsim::GetSettings().extras_volume = 0.5f;
        // Both contests are installed before CreateWindows, so that Limbo() and Balloon() find
        // their windows under their kinds.
        qz_contest_limbo::Install();
        qz_contest_balloon::Install();
        qz_extras_base::CreateWindows();
    }

    void TearDown() override
    {
        // The scripted pilots go first, since they were given the scene's models, the clock and
        // the controllers.
        pilots.clear();
        if (qz_extras_base* active = qz_extras_base::GetActive())
        {
            active->Close();
        }
        // The factories outlive the fixture; cleared, they leave nothing of these two contests for
        // the next test's CreateWindows.
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::limbo, nullptr);
        qz_extras_base::SetWindowFactory(qz_extras_base::window_kind::balloon_pop, nullptr);
        qz_extras_base::ReleaseSounds();
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            *qz_autopilot::GetBlock(b) = qz_autopilot();
        }
        // The global player slots hold addresses of this fixture's members, so they must be
        // emptied before the members are destroyed.
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().extras_volume = 0.75f;
        m_Gui.reset();
        // Members are destroyed in reverse order of declaration, so without this reset m_Root and
        // m_File would go before the contests made from them.
        contests.reset();
    }

    qz_contest_limbo& Limbo()
    {
        return *dynamic_cast<qz_contest_limbo*>(qz_extras_base::GetWindow(qz_extras_base::window_kind::limbo));
    }

    qz_contest_balloon& Balloon()
    {
        return *dynamic_cast<qz_contest_balloon*>(qz_extras_base::GetWindow(qz_extras_base::window_kind::balloon_pop));
    }

    // The pilot's model flies the script from the clock's present time on.
    void Fly(int32_t pilot, const qztest_flightscript& script)
    {
        // Pilots may be given scripts in any order: Fly(1, ...) on an empty list makes two slots
        // and leaves slot 0 null, which RunUntil passes over. A second call for the same pilot
        // replaces the earlier script.
        if (pilots.size() <= size_t(pilot))
        {
            pilots.resize(size_t(pilot) + 1);
        }
        pilots[size_t(pilot)] = std::make_unique<qztest_scriptedpilot>(script, scene.models[pilot + 1], clock,
                                                                       qztest_modelvalues{0.5, 30.0, 1});
        pilots[size_t(pilot)]->SetController(pilot == 0 ? &firstController : &secondController);
    }

    // Frames until the clock reaches the time: each pilot's script, then the extras step.
    void RunUntil(double time)
    {
        // The tolerance keeps rounding in the summed clock from adding a frame: at 0.9999999999 a
        // run to 1.0 ends. A time between two frames is overrun by less than one frame.
        while (clock.GetTime() + 1e-9 < time)
        {
            // The clock moves before the pilots, and they move before the framework, so that the
            // contests judge model positions belonging to the present frame.
            clock.Advance();
            for (const auto& pilot : pilots)
            {
                if (pilot)
                {
                    pilot->Step();
                }
            }
            qz_extras_base::UpdateAll(clock.GetFrameTime());
        }
    }

    void RunFor(double seconds) { RunUntil(clock.GetTime() + seconds); }

    // Pilots count from 0 here, but the panel's pilot blocks count from 1.
    std::string PilotLine(qz_extras_base& window, int32_t pilot, int32_t line)
    {
        return LimboText(window.GetScorePanel()->GetPilotLine(pilot + 1, line)->GetText());
    }

    std::string HeaderLine(qz_extras_base& window, int32_t line)
    {
        return LimboText(window.GetScorePanel()->GetHeaderLine(line)->GetText());
    }

    // The console's messages with that text, a repeat of the one before left out as the console does.
    int Shown(const std::string& text) const
    {
        int count = 0;
        std::string previous;
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            // A cleared console has nothing to repeat, so the same text counts again: A, A, clear,
            // A gives 2. Sounds in between do not reset the comparison, and neither does the pilot
            // a message was for.
            if (e.kind == "clear")
            {
                previous.clear();
            }
            if (e.kind != "console")
            {
                continue;
            }
            count += e.text == text && e.text != previous ? 1 : 0;
            previous = e.text;
        }
        return count;
    }

    // Unlike Shown, this counts every play, immediate repeats included.
    int Played(const std::string& name) const
    {
        int count = 0;
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            count += e.kind == "play" && e.text == name ? 1 : 0;
        }
        return count;
    }

    // The order of these members matters: the transcript is built on the clock, the sound recorder
    // on the transcript, and the host on the scene.
    qztest_clock clock;
    qztest_transcript transcript{clock};
    qztest_soundrecorder sound{&transcript};
    qztest_flatground ground;
    qzsim_fakescene scene;
    limbo_fakehost host{scene};
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};
    qztest_namedcontroller firstController{{"Autorotation"}};
    qztest_namedcontroller secondController{{"Autorotation"}};
    std::vector<std::unique_ptr<qztest_scriptedpilot>> pilots;
    std::unique_ptr<qz_scenery_extras> contests; // the loaded scenery's

private:
    std::unique_ptr<qztest_extrasgui> m_Gui;
    qztest_tempfolder m_Folder{"qz_contest_limbo"};
    qzfile m_File;
    qzfile_chunkref m_Root;
};
