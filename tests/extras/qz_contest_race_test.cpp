/*
 * Flies fake models round small courses and checks what the pylon race and the air race say, play,
 * time and penalise. A test adds a course to the current contest container, opens a window with
 * OnMenu, which takes the course up, and then lets Fly run frames. In each frame the clock
 * advances, the pilots and sticks are written, the framework updates, and the test's onFrame looks
 * at the result. Console texts and sounds are read back from one transcript, panel texts from the
 * window. Some tests skip the flight and call FinishPilot or Reposition directly. Tests that loop
 * over cases must close the window before they take its course away.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_contest_airrace.h"
#include "extras/qz_contest_pylonrace.h"
#include "extras/qz_contest_race.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_racetracker.h"
#include "file/qzfile.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "qz_scenery_race_testing.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_clock.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_flightscript.h"
#include "support/qztest_gui.h"
#include "support/qztest_namedcontroller.h"
#include "support/qztest_scriptedpilot.h"
#include "support/qztest_soundrecorder.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_transcript.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kind = qz_extras_base::window_kind;
using script = qztest_flightscript;
// The racers' size, reference speed (their minimum speed, 10 m/s as the fixture gives them) and kind.
const qztest_modelvalues kRacer{1.0, 10.0, 0x1};

std::string ContestText(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

// An empty contest container made current, to which a test adds its own courses.
class race_contests
{
public:
    race_contests()
    {
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("race.tsc");
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the path goes to LoadText.
        std::ofstream(path) << "<[file][][]\n>\n";
        root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        contests.reset(qz_scenery_extras::CreateFromDefinition(root));
    }

    // Destruction runs from the last member to the first: contests goes before the root and file
    // it was made from, and the folder goes last.
    qztest_tempfolder m_Folder{"qz_contest_race"};
    qzfile file;
    qzfile_chunkref root;
    std::unique_ptr<qz_scenery_extras> contests;
};

// The GUI with both race windows made by the framework, pilot 1 (and pilot 2 when asked) flying fake models with a
// "Throttle" stick at half, the console and the contest sounds in a transcript; frames of 1/64 s, so that the race
// clock's sums are exact.
class qz_contest_race_fixture : public ::testing::Test
{
protected:
    static constexpr double kFrame = 1.0 / 64.0;

    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qz_contest_pylonrace::Install();
        qz_contest_airrace::Install();
        qz_extras_base::CreateWindows();
        // Both players get a slot and a stick, but only the first gets an aircraft here; the
        // second has none until SecondPilot.
        for (int32_t pilot = 0; pilot < 2; ++pilot)
        {
            qzsim::SetPlayer(pilot, &players[pilot]);
            players[pilot].SetController(&controllers[pilot]);
            controllers[pilot].Set("Throttle", 0.5f);
        }
        players[0].SetAircraftId(1);
        scene.models[1].position = {0.0, -50.0, 5.0};
        scene.models[1].minimumSpeed = 10.0;
        // The race windows put this name after their own title, as in "Air Race Trainer".
        scene.models[1].displayName = qzstring("Trainer");
        qzsim::GetSettings().extras_volume = 0.5f;
    }

    void TearDown() override
    {
        // Goes through every window kind, so that a window left open by a failed assertion is
        // closed too. This has to come before the contests are released, because a shown window
        // still points at its course.
        for (int32_t k = 0; k < int32_t(kind::count); ++k)
        {
            if (qz_extras_base* window = qz_extras_base::GetWindow(kind(k)); window != nullptr && window->IsShown())
            {
                window->Close();
            }
            qz_extras_base::SetWindowFactory(kind(k), nullptr);
        }
        qz_extras_base::ReleaseSounds();
        qz_extras_base::ForgetWindows();
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            *qz_autopilot::GetBlock(b) = qz_autopilot();
        }
        // Opening the air race switches this global flag on, and it would otherwise carry over
        // into the next test.
        qz_scenery_extras::show_helpers = false;
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::GetSettings().extras_volume = 0.75f;
        contests.contests.reset();
        m_Gui.reset();
    }

    // Called before OnMenu in the tests here, so that the window already sees two pilots when it
    // sets the course up.
    void SecondPilot()
    {
        qzsim::SetActivePlayerCount(2);
        players[1].SetAircraftId(2);
        scene.models[2].position = {20.0, -50.0, 5.0};
        scene.models[2].minimumSpeed = 10.0;
    }

    // The course becomes the scenery's (owned by the container).
    qz_scenery_race* AddCourse(std::unique_ptr<qz_scenery_race> course, bool airRace)
    {
        // The container holds plain pointers, so the unique_ptr gives up ownership here. A test
        // that wants the course gone earlier clears the list and deletes the course itself.
        qz_scenery_race* raw = course.release();
        (airRace ? contests.contests->air_races : contests.contests->pylon_races).PushBack(raw);
        return raw;
    }

    static qz_contest_pylonrace& Pylon()
    {
        return *dynamic_cast<qz_contest_pylonrace*>(qz_extras_base::GetWindow(kind::pylon_race));
    }

    static qz_contest_airrace& Air()
    {
        return *dynamic_cast<qz_contest_airrace*>(qz_extras_base::GetWindow(kind::air_race));
    }

    // Frames for the given seconds: the pilots write their frame and hold their sticks at half throttle,
    // the framework steps, then the test's own look at the frame.
    void Fly(std::vector<qztest_scriptedpilot*> pilots, double seconds)
    {
        // No tolerance is needed as long as the times are whole frames: sums of 1/64 are exact in
        // binary, so 2.5 s is just 160 frames. Other durations run on to the next whole frame.
        const double end = clock.GetTime() + seconds;
        while (clock.GetTime() < end)
        {
            clock.Advance();
            for (qztest_scriptedpilot* pilot : pilots)
            {
                pilot->Step();
            }
            for (qztest_namedcontroller& controller : controllers)
            {
                // Written anew each frame because a penalty overwrites the stick. It has to come
                // before UpdateAll, so that onFrame sees what the framework made of the value and
                // not the test's own 0.5.
                controller.Set("Throttle", 0.5f);
            }
            qz_extras_base::UpdateAll(kFrame);
            if (onFrame)
            {
                onFrame();
            }
        }
    }

    // The console texts since the transcript began, with the pilot they were for.
    std::vector<std::string> Console(int32_t pilot = -1) const
    {
        // A pilot of -1 takes the messages of both pilots; 0 or 1 takes only those addressed to
        // that pilot. Repeats are kept, in the order they were written.
        std::vector<std::string> out;
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            if (e.kind == "console" && (pilot < 0 || e.pilot == pilot))
            {
                out.push_back(e.text);
            }
        }
        return out;
    }

    // Gives the first match, or null if the text never came. The pointer leads into the entries
    // vector, so it holds only until the transcript grows or is cleared.
    const qztest_transcript::entry* Find(const std::string& text) const
    {
        for (const qztest_transcript::entry& e : transcript.entries)
        {
            if (e.kind == "console" && e.text == text)
            {
                return &e;
            }
        }
        return nullptr;
    }

    bool Played(const std::string& sound) const
    {
        return std::any_of(transcript.entries.begin(), transcript.entries.end(),
                           [&](const qztest_transcript::entry& e) { return e.kind == "play" && e.text == sound; });
    }

    static std::string Line(const qz_extras_base& window, int32_t block, int32_t line)
    {
        return ContestText(window.GetScorePanel()->GetPilotLine(block, line)->GetText());
    }

    static std::string Header(const qz_extras_base& window, int32_t line)
    {
        return ContestText(window.GetScorePanel()->GetHeaderLine(line)->GetText());
    }

    static void ExpectColour(const float (&actual)[4], const qzvector4f& expected)
    {
        EXPECT_FLOAT_EQ(actual[0], expected.x);
        EXPECT_FLOAT_EQ(actual[1], expected.y);
        EXPECT_FLOAT_EQ(actual[2], expected.z);
        EXPECT_FLOAT_EQ(actual[3], expected.w);
    }

    // Copies the vector into an array so that both overloads end in the same four comparisons.
    static void ExpectColour(const qzvector4f& actual, const qzvector4f& expected)
    {
        const float rgba[4] = {actual.x, actual.y, actual.z, actual.w};
        ExpectColour(rgba, expected);
    }

    // A standard gate at the origin, then a turn pylon of the kind 100 m north of it, both facing north; one lap.
    qz_scenery_race* AddTurnCourse(const char* turnKind, bool airRace)
    {
        const qz_scenery_race_testgate gates[] = {{"standard", {0.0, 0.0, 0.0}, 0.0},
                                                  {turnKind, {0.0, 100.0, 0.0}, 0.0}};
        return AddCourse(MakeTestCourse(gates, 1, 5.0, {0.0, -50.0, 5.0}), airRace);
    }

    // The transcript needs the clock and the recorder needs the transcript, so these three stay in
    // this order.
    qztest_clock clock{kFrame};
    qztest_transcript transcript{clock};
    qztest_soundrecorder recorder{&transcript};
    qzsim_fakescene scene;
    qzsimplayer players[2] = {qzsimplayer{0, nullptr}, qzsimplayer{1, nullptr}};
    qztest_namedcontroller controllers[2] = {qztest_namedcontroller{"Throttle", "Elevator"},
                                             qztest_namedcontroller{"Throttle", "Elevator"}};
    race_contests contests;
    // Empty unless a test sets it. The lambdas capture locals of the test body by reference, so
    // they may run only from a Fly call within that body.
    std::function<void()> onFrame;

private:
    std::unique_ptr<qztest_extrasgui> m_Gui;
};

using qz_contest_race_test = qz_contest_race_fixture;
using qz_contest_pylonrace_test = qz_contest_race_fixture;
using qz_contest_airrace_test = qz_contest_race_fixture;

// Northwards at 20 m/s and 5 m up from x, just over 50 m before the first gate of a test line: no frame lies on a
// gate's plane, where a step counts as no crossing.
script North(double x, double seconds)
{
    // A frame covers 0.3125 m. Frame 160 lies at y = -0.1 and frame 161 at about 0.21, so the
    // crossing of a gate at y = 0 falls between them; a start at -50.0 would put frame 160 exactly
    // on the plane.
    return script({x, -50.1, 5.0}, 0.0).Line(20.0, seconds);
}
} // namespace

TEST_F(qz_contest_race_test, BothRacesJoinTheFrameworksWindows)
{
    ASSERT_NE(qz_extras_base::GetWindow(kind::pylon_race), nullptr);
    ASSERT_NE(qz_extras_base::GetWindow(kind::air_race), nullptr);
    EXPECT_EQ(ContestText(Pylon().GetHelpTopic()), "pylonrace");
    EXPECT_EQ(ContestText(Air().GetHelpTopic()), "airrace");
    EXPECT_EQ(ContestText(Pylon().GetRaceText(qz_contest_race::kTextTitle)), "F5D Pylon Race");
    // An empty text means the race has no such message, which is why the air race passes a start
    // line in silence.
    EXPECT_EQ(ContestText(Air().GetRaceText(qz_contest_race::kTextStartLine)), "");
    EXPECT_EQ(ContestText(Pylon().GetRaceText(qz_contest_race::kTextStartLine)), "Passed start line.");
    // The count is one past the last text; asking for it yields an empty string.
    EXPECT_EQ(ContestText(Pylon().GetRaceText(qz_contest_race::kTextCount)), "");
    EXPECT_FALSE(Pylon().GetAssistGroup()->IsShown()); // no trainer assist in a race
    EXPECT_FALSE(Air().GetAssistGroup()->IsShown());
}

TEST_F(qz_contest_race_test, TheMenuOpensOnlyWithACourseAnAircraftAndTheWindowHidden)
{
    // The container is still empty here. The next steps supply one missing condition at a time, so
    // each refusal has a single cause.
    Pylon().OnMenu();
    EXPECT_FALSE(Pylon().IsShown()) << "no course";

    AddCourse(MakeTestLine(3, 1), false);
    players[0].SetAircraftId(-1);
    Pylon().OnMenu();
    EXPECT_FALSE(Pylon().IsShown()) << "no aircraft";

    players[0].SetAircraftId(1);
    Pylon().OnMenu();
    ASSERT_TRUE(Pylon().IsShown());
    EXPECT_EQ(Console(), (std::vector<std::string>{"Press spacebar or 'Start'"}));
    EXPECT_EQ(ContestText(Pylon().GetTitleItem()->GetText()), "F5D Pylon Race Trainer");
    // With no best time on record the pylon race shows zeros, where the air race leaves this line
    // blank.
    EXPECT_EQ(Header(Pylon(), 2), "Best Time: 00:00.00");
    EXPECT_FALSE(Pylon().GetContestList()->GetParentItem()->IsShown()) << "one course: no list";
    EXPECT_TRUE(Pylon().GetShowHelpers()->IsShown());
    EXPECT_EQ(Line(Pylon(), 1, 3), "Laps to go: 1");

    // Even a refused OnMenu could write a prompt or play a sound, so the test compares the
    // transcript's length and not just the window's state.
    const size_t before = transcript.entries.size();
    Pylon().OnMenu();
    EXPECT_EQ(transcript.entries.size(), before) << "a shown window is left alone";

    // There is one course, at index 0, so 1 is the first index out of range.
    Pylon().SetupCourse(1);
    EXPECT_EQ(Pylon().GetCourse(), nullptr) << "an index past the list selects none";
}

TEST_F(qz_contest_race_test, TheFirstPassOfGateOneStartsTheClockForBothPilots)
{
    AddCourse(MakeTestLine(3, 1), false);
    SecondPilot();
    Pylon().OnMenu();
    // Drops the prompt written by OnMenu, so that the checks below see only messages from the
    // flight.
    transcript.entries.clear();
    qztest_scriptedpilot first(North(0.0, 10.0), scene.models[1], clock, kRacer);
    // Starts 30 m behind the first pilot at the same speed, hence 1.5 s later at the gate.
    qztest_scriptedpilot second(script({2.0, -80.1, 5.0}, 0.0).Line(20.0, 10.0), scene.models[2], clock, kRacer);

    // Pilot 1 reaches gate 1 after 2.5 s, pilot 2 after 4 s.
    Fly({&first, &second}, 3.0);
    EXPECT_TRUE(Pylon().IsTiming(0));
    EXPECT_TRUE(Pylon().IsTiming(1));
    EXPECT_EQ(qz_extras_base::GetShared().contest_running, 1);
    // The start is written to the console once, for the pilot who caused it, although both pilots'
    // panel lines show it.
    EXPECT_EQ(Console(), (std::vector<std::string>{"Timing Started."}));
    EXPECT_EQ(Line(Pylon(), 1, 1), "Timing Started.");
    EXPECT_EQ(Line(Pylon(), 2, 1), "Timing Started.");
    EXPECT_TRUE(Played("contest_timing_started.wav"));

    // At 4.5 s the second pilot is through gate 1 and the first is at about y = 40, still short of
    // gate 2. For the second pilot gate 1 is an ordinary pass, as the clock already runs.
    Fly({&first, &second}, 1.5);
    EXPECT_EQ(Console(1), (std::vector<std::string>{"Passed Pylon No.1"}));
    EXPECT_EQ(Line(Pylon(), 2, 1), "Passed Pylon No.1");
}

TEST_F(qz_contest_airrace_test, JumpingFromGateTwoToFiveShowsTheSkippedGatesThenTheFifth)
{
    // The gates stand 100 m apart northwards from the origin, so gate 5 is at y = 400.
    AddCourse(MakeTestLine(6, 1), true);
    Air().OnMenu();
    transcript.entries.clear();
    // Through gates 1 and 2, round gates 3 and 4 outside their miss band, back in through gate 5.
    script flight({0.0, -50.1, 5.0}, 0.0);
    flight.MoveTo({0.0, 150.0, 5.0}, 20.0).MoveTo({40.0, 200.0, 5.0}, 20.0).MoveTo({40.0, 370.0, 5.0}, 20.0);
    flight.MoveTo({0.0, 390.1, 5.0}, 20.0).MoveTo({0.0, 420.0, 5.0}, 20.0);
    qztest_scriptedpilot pilot(flight, scene.models[1], clock, kRacer);
    Fly({&pilot}, flight.GetEndTime());

    // Nothing is said while gates 3 and 4 are flown round; passing gate 5 reveals both misses.
    // They are charged together, 2 times 5 s in one penalty message, before the pass itself is
    // announced.
    EXPECT_EQ(Console(), (std::vector<std::string>{"Timing Started.", "Passed Gate No.2", "Missed Gate No.3",
                                                   "Missed Gate No.4", "Penalty: 10.0", "Passed Gate No.5"}));
    ExpectColour(Find("Missed Gate No.3")->colour, qz_extras_base::kRed);
    ExpectColour(Find("Missed Gate No.4")->colour, qz_extras_base::kRed);
    ExpectColour(Find("Passed Gate No.5")->colour, qz_extras_base::kGreen);
}

TEST_F(qz_contest_pylonrace_test, AMissIsServedWithTheThrottleTakenAway)
{
    qz_scenery_race* course = AddCourse(MakeTestLine(4, 1), false);
    // The times checked below rest on this value, so the test states it as a premise.
    ASSERT_DOUBLE_EQ(course->penalty_for_miss, 5.0);
    Pylon().OnMenu();
    // Through gate 1, past gate 2 10 m to the right (inside its miss band), then round gate 3 outside its band.
    script flight({0.0, -50.1, 5.0}, 0.0);
    flight.MoveTo({0.0, 50.0, 5.0}, 20.0).MoveTo({10.0, 90.0, 5.0}, 20.0).MoveTo({10.0, 150.0, 5.0}, 20.0);
    flight.MoveTo({40.0, 180.0, 5.0}, 20.0).MoveTo({40.0, 260.0, 5.0}, 20.0);
    qztest_scriptedpilot pilot(flight, scene.models[1], clock, kRacer);
    // Block 0 belongs to the first pilot; it is enabled while a penalty holds the throttle and
    // released afterwards.
    qz_autopilot& block = *qz_autopilot::GetBlock(0);

    bool missed = false;
    double lastHeld = -1.0; // s of penalty left in the last frame that held the throttle
    double emptiedAt = -1.0;
    std::vector<std::string> penaltyLines;
    onFrame = [&]
    {
        const std::string line = Line(Pylon(), 1, 2);
        // Latches on the first frame that reports the miss, the only one in which the penalty
        // message and its sound are sure to be the newest entries.
        if (!missed && Find("Missed Pylon No.2") != nullptr)
        {
            missed = true;
            EXPECT_EQ(Console().back(), "Penalty: 5.0");
            EXPECT_TRUE(Played("contest_penalty.wav"));
            EXPECT_EQ(transcript.entries.back().text, "contest_penalty.wav");
        }
        if (missed && !line.empty())
        {
            penaltyLines.push_back(line);
            EXPECT_TRUE(block.IsEnabled());
            // Fly put 0.5 on the stick just before the update, so a negative value can only come
            // from the framework.
            EXPECT_LT(controllers[0].Get("Throttle"), 0.0f) << "pulled towards idle";
            lastHeld = qz_extras_base::GetShared().penalty_timer[0];
        }
        // Records only the first frame in which the countdown has gone, when the timer must be at
        // zero and the autopilot released.
        if (missed && line.empty() && emptiedAt < 0.0)
        {
            emptiedAt = clock.GetTime();
            EXPECT_LT(qz_extras_base::GetShared().penalty_timer[0], 1e-12);
            EXPECT_FALSE(block.IsEnabled());
        }
    };
    // After gate 2 the script still has more than 8 s to fly, long enough for the 5 s penalty to
    // run out in view.
    Fly({&pilot}, flight.GetEndTime());

    ASSERT_TRUE(missed);
    ASSERT_FALSE(penaltyLines.empty());
    // The first line shows the full penalty, so the frame of the miss has not yet taken anything
    // off it.
    EXPECT_EQ(penaltyLines.front(), "Penalty: 00:05.00");
    EXPECT_GE(lastHeld, 0.0);
    // The time left in the last held frame is under 1/64 s, so the throttle was not given back a
    // frame early.
    EXPECT_LT(lastHeld, kFrame) << "held until the penalty ran out";
    EXPECT_GT(emptiedAt, 0.0);
    // The clean pass of gate 1 sounded success; the miss did not.
    EXPECT_DOUBLE_EQ(course->GetRacer(0)->GetTotalPenalty(), 5.0);
}

TEST_F(qz_contest_race_test, TheFirstFinisherSetsTheBestAndWinsWithTwoPilots)
{
    // The two-pilot round must come last, as SecondPilot is not undone between rounds.
    for (const int32_t pilots : {1, 2})
    {
        SCOPED_TRACE(pilots);
        transcript.entries.clear();
        qz_scenery_race* course = AddCourse(MakeTestLine(3, 1), false);
        // Slow enough for 59.87 to beat, so that finishing counts as a new best.
        course->best = 600.0;
        if (pilots == 2)
        {
            SecondPilot();
        }
        Pylon().OnMenu();
        ASSERT_EQ(Pylon().GetCourse(), course);
        // Sets the race clock by hand and finishes directly; no flight is needed to test what
        // finishing does.
        qz_extras_base::GetShared().contest_clock = 59.87;
        Pylon().FinishPilot(0);
        EXPECT_DOUBLE_EQ(course->GetBest(), 59.87);
        EXPECT_EQ(Header(Pylon(), 2), "Best Time: 00:59.87");
        ASSERT_NE(Find("New best time!"), nullptr);
        EXPECT_NE(Find("Flight Time: 00:59.87"), nullptr);
        EXPECT_TRUE(Played("contest_applause.wav"));
        EXPECT_EQ(Find("The Winner is: Player 1") != nullptr, pilots == 2);
        EXPECT_EQ(Line(Pylon(), 1, 1), pilots == 2 ? "Winner!" : "Race Finished.");

        if (pilots == 2)
        {
            EXPECT_EQ(qz_extras_base::GetShared().contest_running, 1) << "pilot 2 still flies";
            // Faster than the first finisher's 59.87, so the best would change if the second
            // finish were compared at all.
            qz_extras_base::GetShared().contest_clock = 50.0;
            Pylon().FinishPilot(1);
            EXPECT_DOUBLE_EQ(course->GetBest(), 59.87) << "only the first finisher sets the best";
            EXPECT_EQ(Pylon().GetFirstFinisher(), 0);
        }
        EXPECT_EQ(qz_extras_base::GetShared().contest_running, 0);
        // The window lets go of the course first, then the list, and only then is it deleted;
        // otherwise one of them would be left with a dangling pointer.
        Pylon().Close();
        contests.contests->pylon_races.Clear();
        delete course;
    }
}

TEST_F(qz_contest_race_test, TheRaceClockIsTheSumOfTheFrameTimesFromTheStart)
{
    // One lap of two gates: gate 1, gate 2, and gate 1 again to finish.
    AddCourse(MakeTestLine(2, 1), false);
    Pylon().OnMenu();
    script flight({0.0, -50.1, 5.0}, 0.0);
    // The way back runs 100 m to the side, so that gate 1 is crossed northwards again. From one
    // pass of it to the next is about 600 m, or 30 s at 20 m/s.
    flight.MoveTo({0.0, 150.0, 5.0}, 20.0).MoveTo({100.0, 150.0, 5.0}, 20.0).MoveTo({100.0, -50.0, 5.0}, 20.0);
    flight.MoveTo({0.0, -50.1, 5.0}, 20.0).MoveTo({0.0, 20.0, 5.0}, 20.0);
    qztest_scriptedpilot pilot(flight, scene.models[1], clock, kRacer);
    double sum = 0.0;
    bool counting = false;
    onFrame = [&]
    {
        // Adding comes before the flag is set, so the frame that starts the race is not counted.
        // The finishing frame is left out as well, because IsFinished is already true when onFrame
        // runs; it is added after the flight.
        if (counting && !Pylon().IsFinished(0))
        {
            sum += kFrame;
        }
        counting = counting || qz_extras_base::GetShared().contest_running != 0;
    };
    Fly({&pilot}, flight.GetEndTime());
    ASSERT_TRUE(Pylon().IsFinished(0));
    sum += kFrame; // the finishing frame counted before the finish
    // Holds to double precision because each term is 1/64; a frame time that is not exact in
    // binary could drift from the window's own sum.
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().contest_clock, sum);
    EXPECT_NE(Find("Flight Time: " + ContestText(qz_contest_race::FormatRaceTime(sum))), nullptr);
    EXPECT_TRUE(Played("contest_finished.wav"));
    // With a single pilot the race just finishes; nobody is declared the winner.
    EXPECT_EQ(Find("Winner!"), nullptr);
}

TEST_F(qz_contest_race_test, ACrashNearTheNextGateSkipsItAndEitherCrashPaysHalfAMiss)
{
    const struct
    {
        const char* name;
        bool homeward; // the whole lap flown first, then round to the finish, the lap list's last gate
        qzvector3d crash;
        // For three gates and one lap the list has four entries, gate 1 closing it, so index 3 is
        // the finish.
        uint64_t next; // the lap list's index of the gate ahead at the crash
        bool skips;
        qzvector3d towards; // a point the new heading points at: the gate after, the gate ahead, or along the nose
    } cases[] = {
        {"at gate 2", false, {2.0, 90.0, 3.0}, 1, true, {0.0, 200.0, 0.0}},
        {"far from gate 2", false, {2.0, 70.0, 3.0}, 1, false, {0.0, 100.0, 0.0}},
        // No gate follows the finish: none is skipped and the model keeps its nose, south, not turned to the gate.
        {"at the finish", true, {2.0, 10.0, 3.0}, 3, false, {2.0, -100.0, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned to the member instead of declared anew, so that Fly and the pilot created below
        // go on using the same clock.
        clock = qztest_clock(kFrame);
        transcript.entries.clear();
        const qz_scenery_race_testgate gates[] = {{"standard", {0.0, 0.0, 0.0}, 0.0},
                                                  {"standard", {0.0, 100.0, 0.0}, 0.0},
                                                  {"standard", {0.0, 200.0, 0.0}, 0.0}};
        qz_scenery_race* course = AddCourse(MakeTestCourse(gates, 1, 5.0, {0.0, -50.0, 5.0}, 10.0, 8.0), false);
        Pylon().OnMenu();
        script flight({0.0, -50.1, 5.0}, 0.0);
        if (c.homeward)
        {
            // Flies through all three gates and makes a half turn to the right, so that only the
            // finish is left when the model comes back south.
            flight.MoveTo({0.0, 210.0, 5.0}, 20.0).Turn(10.0, 180.0, script::side::right, 20.0);
        }
        else
        {
            flight.MoveTo({0.0, 20.0, 5.0}, 20.0);
        }
        // The two seconds after the crash give the framework frames in which to report it and
        // offer the reposition, both checked below.
        flight.MoveTo(c.crash, 20.0).Crash().Hover(2.0);
        qztest_scriptedpilot pilot(flight, scene.models[1], clock, kRacer);
        Fly({&pilot}, flight.GetEndTime());
        ASSERT_NE(Find("Model damaged!"), nullptr);
        ASSERT_EQ(course->GetRacer(0)->GetNextGate().index, c.next);
        EXPECT_NE(Find("Press Space to reposition."), nullptr);

        // Taken before Reposition, since a skipped gate counts as reached and raises the number by
        // one.
        const int32_t reachedBefore = course->GetRacer(0)->GetGatesReached();
        int32_t counter = 0;
        Pylon().Reposition(counter);
        const qzsim_fakemodel& model = scene.models[1];
        EXPECT_EQ(Find("Skipping Gate because of Crash") != nullptr, c.skips);
        EXPECT_EQ(course->GetRacer(0)->GetGatesReached(), reachedBefore + (c.skips ? 1 : 0));
        EXPECT_NEAR(model.position.x, c.crash.x, 1e-9);
        EXPECT_NEAR(model.position.y, c.crash.y, 1e-9);
        // The model comes back 4 m above the crash point, here from 3 m to 7 m, with x and y
        // unchanged.
        EXPECT_NEAR(model.position.z, c.crash.z + 4.0, 1e-9);
        // The new velocity is 16 m/s along the line from the crash to the expected target. For the
        // crash at gate 2 that is (-2, 110), about 110.02 m long, giving roughly (-0.29, 16.0);
        // for the far one it is (-2, 30), giving about (-1.06, 15.96).
        const double dx = c.towards.x - c.crash.x;
        const double dy = c.towards.y - c.crash.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        EXPECT_NEAR(model.velocity.x, dx / length * 16.0, 1e-6);
        EXPECT_NEAR(model.velocity.y, dy / length * 16.0, 1e-6);
        EXPECT_NE(Find("Aircraft repositioned!"), nullptr);
        EXPECT_NE(Find("Penalty: 2.0"), nullptr);
        // The crash costs the same whether or not a gate was skipped.
        EXPECT_DOUBLE_EQ(course->GetRacer(0)->GetTotalPenalty(), 2.0);
        EXPECT_EQ(transcript.entries.back().text, "contest_respawn.wav");
        Pylon().Close();
        contests.contests->pylon_races.Clear();
        delete course;
    }
}

TEST_F(qz_contest_pylonrace_test, SpaceBeforeTheFirstGateRestartsAtTheStart)
{
    qz_scenery_race* course = AddCourse(MakeTestLine(3, 1), false);
    course->race_start_direction = 90.0;
    Pylon().OnMenu();
    // After 1 s the model is at (30, -30.1), still ahead of gate 1 and well away from the start,
    // so a return to the start shows in its position.
    qztest_scriptedpilot pilot(North(30.0, 1.0), scene.models[1], clock, kRacer);
    Fly({&pilot}, 1.0);
    transcript.entries.clear();
    int32_t counter = 0;
    // With the clock not yet started this is a fresh start and not a rescue: the console gets the
    // two opening messages and no penalty.
    Pylon().Reposition(counter);
    EXPECT_EQ(Console(), (std::vector<std::string>{"Ready for Pylon Race.", "Fly across Start Line."}));
    ExpectColour(Find("Fly across Start Line.")->colour, qz_contest_race::kCyan);
    EXPECT_EQ(Line(Pylon(), 1, 1), "Fly across Start Line.");
    EXPECT_NEAR(scene.models[1].position.x, 0.0, 1e-9);
    EXPECT_NEAR(scene.models[1].position.y, -50.0, 1e-9);
    EXPECT_TRUE(Played("contest_ready.wav"));
}

TEST_F(qz_contest_race_test, OnlyThePylonRaceAnnouncesTheStartLine)
{
    for (const bool airRace : {false, true})
    {
        SCOPED_TRACE(airRace ? "air race" : "pylon race");
        clock = qztest_clock(kFrame);
        const qz_scenery_race_testgate gates[] = {{"standard", {0.0, 0.0, 0.0}, 0.0},
                                                  {"startline", {0.0, 50.0, 0.0}, 0.0},
                                                  {"standard", {0.0, 100.0, 0.0}, 0.0}};
        qz_scenery_race* course = AddCourse(MakeTestCourse(gates, 1, 5.0, {0.0, -50.0, 5.0}), airRace);
        // The two window types do not convert to each other, so one branch is cast to the common
        // base for the conditional to have a type.
        qz_contest_race& window = airRace ? static_cast<qz_contest_race&>(Air()) : Pylon();
        window.OnMenu();
        transcript.entries.clear();
        // Ends at about y = 110, past all three gates but without the second pass of gate 1 that
        // would finish the lap.
        qztest_scriptedpilot pilot(North(0.0, 8.0), scene.models[1], clock, kRacer);
        Fly({&pilot}, 8.0);
        // The start line takes no number: the third gate on the course is announced as No.2 in
        // both races.
        EXPECT_EQ(Console(),
                  airRace ? (std::vector<std::string>{"Timing Started.", "Passed Gate No.2"})
                          : (std::vector<std::string>{"Timing Started.", "Passed start line.", "Passed Pylon No.2"}));
        window.Close();
        (airRace ? contests.contests->air_races : contests.contests->pylon_races).Clear();
        delete course;
    }
}

TEST_F(qz_contest_airrace_test, SetUpShowsTheHelpersAndTakesTheFollowView)
{
    AddCourse(MakeTestLine(3, 1), true);
    // Begins in another view, so that finding the follow view afterwards proves that opening the
    // race switched to it.
    players[0].SelectFixedView();
    Air().OnMenu();
    ASSERT_TRUE(Air().IsShown());
    EXPECT_TRUE(qz_scenery_extras::show_helpers);
    EXPECT_TRUE(Air().GetShowHelpers()->IsChecked());
    EXPECT_EQ(players[0].GetActiveView(), &players[0].GetFollowView());
    EXPECT_EQ(ContestText(Air().GetTitleItem()->GetText()), "Air Race Trainer");
    EXPECT_EQ(Header(Air(), 2), "") << "the air race shows a best time only when one is set";
}

TEST_F(qz_contest_pylonrace_test, TheCourseListOffersEveryCourseAndSetsTheChosenOneUp)
{
    qz_scenery_race* first = AddCourse(MakeTestLine(3, 1), false);
    qz_scenery_race* second = AddCourse(MakeTestLine(4, 2), false);
    first->display_name = qzstring("Short");
    second->display_name = qzstring("Long");
    // The second opening shows that the list is rebuilt, with two entries again and not four, and
    // that the choice falls back to the first course.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        Pylon().OnMenu();
        qzguiselectablegroup* group = Pylon().GetContestList()->GetList()->GetGroup();
        ASSERT_EQ(group->GetMembers().count, 2u) << "the entries of an earlier opening go";
        EXPECT_TRUE(Pylon().GetContestList()->GetParentItem()->IsShown());
        EXPECT_EQ(Pylon().GetCourse(), first);
        // Selecting an entry sets the course up at once, so its two laps are on the panel without
        // any further step.
        group->Select(group->GetMembers()[1]);
        EXPECT_EQ(Pylon().GetCourse(), second);
        EXPECT_EQ(Line(Pylon(), 1, 3), "Laps to go: 2");
        Pylon().Close();
    }
}

TEST_F(qz_contest_race_test, ReachingTheTurnPylonAsksTheRightPilotForTheTurn)
{
    const struct
    {
        const char* name;
        bool airRace;
        const char* kind;
        int32_t pilot; // 0-based; pilot 2 races beside an idle pilot 1
    } cases[] = {
        {"air race, left turn, pilot 1", true, "turn_left", 0},
        {"pylon race, right turn, pilot 1", false, "turn_right", 0},
        {"air race, right turn, pilot 2", true, "turn_right", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        clock = qztest_clock(kFrame);
        // Once added, the second pilot stays for later cases, so the two-pilot case has to be the
        // last in the table.
        if (c.pilot == 1)
        {
            SecondPilot();
        }
        qz_scenery_race* course = AddTurnCourse(c.kind, c.airRace);
        qz_contest_race& window = c.airRace ? static_cast<qz_contest_race&>(Air()) : Pylon();
        window.OnMenu();
        transcript.entries.clear();
        // Through gate 1, out to the pylon's closed side, then across its line 20 m short of it, towards the open
        // side; the flight ends before the pylon, so no pass follows the turn.
        const double open = qz_scenery_gate::KindFromName(c.kind) == qz_scenery_gate::kTurnLeft ? 1.0 : -1.0;
        // For a right turn open is -1: the path goes out to x = 20 at y = 70, then over to x = -20
        // at y = 90, crossing the pylon's line x = 0 at y = 80. A left turn is the mirror image.
        script flight({0.0, -50.1, 5.0}, 0.0);
        flight.MoveTo({0.0, 50.0, 5.0}, 20.0).MoveTo({-20.0 * open, 70.0, 5.0}, 20.0);
        flight.MoveTo({20.0 * open, 90.0, 5.0}, 20.0);
        qztest_scriptedpilot pilot(flight, scene.models[c.pilot + 1], clock, kRacer);
        Fly({&pilot}, flight.GetEndTime());

        // Both messages belong to the pilot who flew, even when that is the second one, since the
        // start is credited to whoever passes gate 1 first.
        EXPECT_EQ(Console(c.pilot), (std::vector<std::string>{"Timing Started.", "Make your turn!"}));
        EXPECT_TRUE(Console(1 - c.pilot).empty()) << "nothing for the other pilot";
        const qztest_transcript::entry* turn = Find("Make your turn!");
        ASSERT_NE(turn, nullptr);
        ExpectColour(turn->colour, qz_contest_race::kCyan);
        EXPECT_EQ(Line(window, c.pilot + 1, 1), "Make your turn!");
        ExpectColour(window.GetScorePanel()->GetPilotLine(c.pilot + 1, 1)->GetColour(), qz_contest_race::kCyan);
        // Counts plays where Played would only tell whether there was one: the call must sound
        // once and not again in every frame beyond the line.
        EXPECT_EQ(std::count_if(transcript.entries.begin(), transcript.entries.end(),
                                [](const qztest_transcript::entry& e)
                                { return e.kind == "play" && e.text == "contest_ready_for_turn.wav"; }),
                  1);
        // The request for the turn does not count as a pass, so the racer's next gate must not
        // have moved on.
        EXPECT_EQ(course->GetRacer(c.pilot)->GetNextGate().Get(), course->gates[1]) << "the pylon is still ahead";

        window.Close();
        (c.airRace ? contests.contests->air_races : contests.contests->pylon_races).Clear();
        delete course;
    }
}
