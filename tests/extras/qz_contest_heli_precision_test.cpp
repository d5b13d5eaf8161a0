/*
 * Checks the helicopter precision contest from its menu entry to the final score, without a real
 * flight. The fixture starts a GUI, records console lines and sounds, and puts fake models in
 * place of the helicopter and the two balls. A test makes a heli_scenery, which supplies the
 * course list, and then opens the window. For a run it points the course at the fake balls and
 * drags the red one along x, while UpdateAll carries each frame to the open window. The window,
 * the shared contest state and the console sink outlive a single test, so the fixture resets them
 * all at the end.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_view.h"
#include "extras/qz_contest_heli_precision.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_heliprecision.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "extras/qz_scenery_heliprecision_testing.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "physics/model/modelinformation.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_gui.h"
#include "support/qztest_soundrecorder.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qz_contest_heli_precision_testing
{
std::string HeliText(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

// The GUI started in the data folder with its fonts, pilot 1 flying a fake helicopter (id 1) and the red and blue
// balls as fake models (ids 5 and 6) that the tests move; the console and the sounds recorded.
class qz_contest_heli_precision_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qz_extras_console::sink sink;
        sink.context = &console;
        // The sink functions capture nothing and reach the recorded lines through the context
        // pointer. Because clear empties the same vector, it holds only what was shown since the
        // last clear.
        sink.show = [](void* context, const qzstring& text, const float*, double, int32_t)
        { static_cast<std::vector<std::string>*>(context)->push_back(HeliText(text)); };
        sink.clear = [](void* context) { static_cast<std::vector<std::string>*>(context)->clear(); };
        qz_extras_console::SetSink(sink);
        qzsim::SetPlayer(0, &first);
        first.SetAircraftId(1);
        scene.models[1].position = {0.0, 0.0, 1.0};
        scene.models[1].flags = int32_t(modelinformation::kHelicopter);
        scene.models[5].position = {-1.01, 0.0, 0.03};
        scene.models[5].groundContact = true;
        scene.models[6].position = {0.0, 0.0, 0.5};
        // The windows are made only after the sink, the pilot and the fake models are in place, so
        // whatever they show or look up from here on meets the test's own objects.
        qz_extras_base::CreateWindows(); // the contest sounds
        qz_contest_heli_precision::CreateWindow();
        window = qz_contest_heli_precision::GetWindow();
    }

    void TearDown() override
    {
        // A heli_scenery made in the test body is already destroyed when this runs, so a window
        // that is still shown is closed without its course list. Closing has to come before the
        // GUI is released.
        if (window != nullptr && window->IsShown())
        {
            window->Close();
        }
        qz_extras_base::ReleaseSounds();
        // The shared state is static; a contest left running would otherwise carry over into the
        // next test.
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        // The old sink points to this fixture's console, which is destroyed with the fixture.
        qz_extras_console::SetSink({});
        qzsim::SetPlayer(0, nullptr);
        m_Gui.reset();
        // CreateWindow keeps a window that exists, so the stored pointer is dropped to let the
        // next SetUp make a new one.
        qz_contest_heli_precision::ForgetWindow();
    }

    // The course's balls are the fake models.
    static void UseFakeBalls(qz_scenery_heliprecision& course)
    {
        course.red_ball_id = 5;
        course.blue_ball_id = 6;
    }

    // The red ball dragged along x at 2 m/s to x, a frame at a time through the framework's step.
    void DragTo(double x)
    {
        // A frame moves the ball by 2.0 / 60, about 0.033 m, so going from -1.01 to 21 takes about
        // 661 frames or 11 s of contest time. The ball may stop up to one frame's step past x, and
        // nothing happens at all when it is already there.
        const double dt = 1.0 / 60.0;
        while (scene.models[5].position.x < x)
        {
            scene.models[5].position.x += 2.0 * dt;
            qz_extras_base::UpdateAll(dt);
        }
    }

    // Compares whole lines, and only those shown since the console was last cleared.
    bool Said(const std::string& text) const
    {
        for (const std::string& line : console)
        {
            if (line == text)
            {
                return true;
            }
        }
        return false;
    }

    bool Played(const std::string& name) const
    {
        for (const auto& call : sound.calls)
        {
            if (call.name == name)
            {
                return true;
            }
        }
        return false;
    }

    qztest_soundrecorder sound;
    std::vector<std::string> console;
    qzsim_fakescene scene;
    qzsimplayer first{0, nullptr};
    qz_contest_heli_precision* window = nullptr;

private:
    // Released in TearDown, while the fake scene, the console and the sound recorder it was used
    // with still exist.
    std::unique_ptr<qztest_extrasgui> m_Gui;
};

using qz_contest_heli_precision_test = qz_contest_heli_precision_fixture;
} // namespace qz_contest_heli_precision_testing

using namespace qz_contest_heli_precision_testing;

TEST_F(qz_contest_heli_precision_test, OpeningWithoutACourseListDoesNothing)
{
    // The window itself is made in SetUp even without courses; it is Open that gives up.
    ASSERT_NE(window, nullptr);
    window->Open();
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(console.empty());
}

TEST_F(qz_contest_heli_precision_test, OneCourseStartsAtOpening)
{
    heli_scenery scenery(1);
    window->Open();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetCurrentCourse(), scenery.list->GetCourse(0));
    // With a single course there is nothing to choose, so the list stays hidden and the run is
    // prepared at once.
    EXPECT_FALSE(window->GetContestList()->IsShown());
    EXPECT_FALSE(window->GetShowHelpersRow()->IsShown()) << "neither the label nor the box";
    const std::vector<std::string> expected = {"Ready for Heli Precision Contest", "Fly across Start Line."};
    EXPECT_EQ(console, expected);
    EXPECT_EQ(HeliText(window->GetScorePanel()->GetHeaderLine(2)->GetText()), "HiScore: 0");
    EXPECT_EQ(scenery.list->GetCourse(0)->GetGates().GetCount(), 4u);
}

// The model's name makes the title longer than the window was drawn for: the window widens so that it shows whole
// before the title bar's buttons.
TEST_F(qz_contest_heli_precision_test, TheTitleWithTheModelsNameShowsWhole)
{
    // The name has to be set before Open, so that the title is built with it.
    scene.models[1].displayName = qzstring("Trainer Heli");
    heli_scenery scenery(1);
    window->Open();
    for (int i = 0; i < 3; ++i)
    {
        qzgui_Root->Relayout();
    }
    const auto* title = dynamic_cast<const qzguitext*>(window->GetTitleItem());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(HeliText(title->GetText()), "Heli Precision Flight Trainer Heli");
    // Measured as the window makes its title text.
    qzguitext probe(title->GetText(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
    probe.Relayout();
    // The left edge of the title plus its measured width must not pass the left edge of the button
    // frame. The probe supplies the width the text needs, whatever room the title was given.
    EXPECT_LE(title->GetAbsoluteRect().x + probe.GetOuterSize(0), window->GetTitleButtonFrame()->GetAbsoluteRect().x);
}

TEST_F(qz_contest_heli_precision_test, TwoCoursesOfferTheFirstInTheList)
{
    heli_scenery scenery(2);
    window->Open();
    EXPECT_TRUE(window->GetContestList()->IsShown());
    EXPECT_EQ(window->GetCurrentCourse(), scenery.list->GetCourse(0));
    window->OnChildEvent(window->GetContestList()); // still the first: the same course
    EXPECT_EQ(window->GetCurrentCourse(), scenery.list->GetCourse(0));
}

TEST_F(qz_contest_heli_precision_test, CleanFinishBeatingTheBestIsANewHiscoreOnce)
{
    heli_scenery scenery(1);
    // Without this the course would look at other model ids and dragging the fake red ball would
    // have no effect on it.
    UseFakeBalls(*scenery.list->GetCourse(0));
    window->Open();
    DragTo(21.0);
    EXPECT_TRUE(Said("Timing Started."));
    EXPECT_TRUE(Said("Contest Finished."));
    EXPECT_TRUE(Said("Total Score: 360"));
    EXPECT_TRUE(Said("New HiScore: 360.0 points"));
    EXPECT_TRUE(Played("contest_applause.wav"));
    EXPECT_EQ(qz_extras_base::GetShared().contest_running, 0);
    EXPECT_DOUBLE_EQ(scenery.list->GetCourse(0)->GetBest(), 360.0);

    // Start also clears the console, so the checks below see the second run only.
    window->Start();
    scene.models[5].position.x = -1.01;
    // The last position is moved together with the ball, so that the next step does not take the
    // jump from about 21 back to -1.01 as a movement along the course.
    scenery.list->GetCourse(0)->red_last = scene.models[5].position;
    DragTo(21.0);
    EXPECT_TRUE(Said("Total Score: 360"));
    EXPECT_FALSE(Said("New HiScore: 360.0 points")); // equal is no new best
}

TEST_F(qz_contest_heli_precision_test, CrashWhileTheClockRunsDisqualifies)
{
    heli_scenery scenery(1);
    UseFakeBalls(*scenery.list->GetCourse(0));
    window->Open();
    // Far enough to cross the start line but well short of the finish, so the clock is still
    // running when the model breaks.
    DragTo(2.0);
    ASSERT_EQ(qz_extras_base::GetShared().contest_running, 1);
    scene.models[1].crashState = 1;
    // One frame is enough: the crash is noticed by the next update, which ends the run with a
    // score of 0.
    qz_extras_base::UpdateAll(1.0 / 60.0);
    EXPECT_TRUE(Said("Disqualified! (Model damaged)"));
    EXPECT_DOUBLE_EQ(scenery.list->GetCourse(0)->total[0], 0.0);
    EXPECT_TRUE(scenery.list->GetCourse(0)->run_over[0]);
    EXPECT_EQ(qz_extras_base::GetShared().contest_running, 0);
}

TEST_F(qz_contest_heli_precision_test, PilotTwoIsNeverEvaluated)
{
    heli_scenery scenery(1);
    UseFakeBalls(*scenery.list->GetCourse(0));
    window->Open();
    // This puts the ball well past where it stood at the opening, but the update is given pilot
    // index 1, so the course must stay in state 0.
    scene.models[5].position.x = 1.0;
    window->Update(1, 1.0 / 60.0);
    EXPECT_EQ(scenery.list->GetCourse(0)->state, 0);
    EXPECT_FALSE(window->GetScorePanel()->GetPilotBlock(2)->IsShown());
}

TEST_F(qz_contest_heli_precision_test, ChangingTheLevelRebuildsTheCorridorAndStartsANewRun)
{
    heli_scenery scenery(1);
    window->Open();
    qz_scenery_heliprecision& course = *scenery.list->GetCourse(0);
    EXPECT_DOUBLE_EQ(course.GetCorridorWidth(), 2.5);
    // Set by hand to stand for a run under way; its return to 0 below shows that the new level
    // began a new run.
    course.state = 1;
    qzguiselectablegroup* group = window->GetLevelList()->GetList()->GetGroup();
    // The members are in the order of the levels, counted from 0, so the third entry gives level
    // 2.
    group->Select(group->GetMembers()[2]);
    window->OnChildEvent(window->GetLevelList());
    EXPECT_EQ(course.level, 2);
    EXPECT_DOUBLE_EQ(course.GetCorridorWidth(), 1.0);
    // A gate reaches half the corridor's width to each side: 1.0 / 2 = 0.5.
    EXPECT_NEAR(course.GetGates()[1]->lateral_maximum, 0.5, 1e-6);
    EXPECT_EQ(course.state, 0);
    EXPECT_EQ(console.front(), "Ready for Heli Precision Contest");
}

TEST_F(qz_contest_heli_precision_test, OneResetRequestStartsOneRun)
{
    heli_scenery scenery(1);
    window->Open();
    qz_scenery_heliprecision& course = *scenery.list->GetCourse(0);
    course.state = 1;
    // Emptied so that the exact comparison at the end can show a single pair of opening lines, and
    // thus a single start.
    console.clear();
    int32_t counter = 0;
    // The course list only raises the counter. If it also restarted the run, one request would
    // start two runs together with Reposition.
    scenery.list->OnResetRequest(&counter);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(course.state, 1); // the active window is restarted by the extras listener, once
    int32_t hostCounter = 0;
    window->Reposition(hostCounter);
    EXPECT_EQ(course.state, 0);
    const std::vector<std::string> expected = {"Ready for Heli Precision Contest", "Fly across Start Line."};
    EXPECT_EQ(console, expected);
}

TEST_F(qz_contest_heli_precision_test, ListEventsWithoutASelectionAreIgnored)
{
    heli_scenery scenery(2);
    window->Open();
    // An event can arrive while no entry is selected. The window then has to keep its course and
    // level instead of using an index that does not exist.
    window->GetContestList()->GetList()->GetGroup()->ClearSelection();
    window->OnChildEvent(window->GetContestList());
    window->GetLevelList()->GetList()->GetGroup()->ClearSelection();
    window->OnChildEvent(window->GetLevelList());
    EXPECT_EQ(window->GetCurrentCourse(), scenery.list->GetCourse(0));
    EXPECT_EQ(scenery.list->GetCourse(0)->level, 0);
}

TEST_F(qz_contest_heli_precision_test, ClosingTakesTheCourseAway)
{
    heli_scenery scenery(1);
    window->Open();
    window->Close();
    // The window must not hold on to the course after closing, nor stay registered as the active
    // contest.
    EXPECT_EQ(window->GetCurrentCourse(), nullptr);
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
}

TEST_F(qz_contest_heli_precision_test, MenuEntrySitsWithTheContestsAndSaysWhyItIsUnavailable)
{
    auto* bar = new qzguimenubar;
    qztest_gui::Root().AddFreeChild(bar, 12, {});
    bar->SetParent(&qztest_gui::Root());
    // The bar has to be current before the menu is added, and the contests must be in the menu
    // before CreateWindow, because the new entry is placed relative to them. SetUp made the window
    // without a menu bar, so this second call adds the entry only.
    qzguimenubar::SetCurrent(bar);
    qzguimenubar::AddMenu(qzstring("Extras"), 1);
    qz_extras_base::BuildContestsMenu();
    qz_contest_heli_precision::CreateWindow();
    EXPECT_EQ(qz_contest_heli_precision::GetWindow(), window); // made once
    qzguipulldownselector* entry = qz_contest_heli_precision::GetMenuEntry();
    ASSERT_NE(entry, nullptr);
    const qzguiitemlist& items = bar->GetLastMenu()->GetAllChildren();
    const uint64_t balloon = items.IndexOf(qz_extras_base::GetMenuEntry(qz_extras_base::menu_entry::balloon_pop));
    // The entry sits directly before the balloon contest's entry.
    EXPECT_EQ(items.IndexOf(entry) + 1, balloon);

    const struct
    {
        uint32_t flags;
        int courses; // -1: no course list
        const char* note;
    } cases[] = {{modelinformation::kHelicopter, 1, ""},
                 {modelinformation::kAirplane, 1, "(helicopter required)"},
                 {modelinformation::kHelicopter, -1, "(unavailable in scenery)"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        // The scenery lives for one pass of the loop. For -1 the pointer stays null, so no course
        // list exists while the availability is worked out.
        std::unique_ptr<heli_scenery> scenery = c.courses >= 0 ? std::make_unique<heli_scenery>(c.courses) : nullptr;
        scene.models[1].flags = int32_t(c.flags);
        qz_contest_heli_precision::UpdateAvailability();
        EXPECT_EQ(HeliText(entry->GetNote()), c.note);
        // An empty note and an enabled entry go together: a disabled entry has to give its reason.
        EXPECT_EQ(entry->GetState() != qzguiitem::kDisabled, std::string(c.note).empty());
    }
    // A model loaded in flight: the course list's model-change event offers the entry as it suits the new model.
    {
        heli_scenery scenery(1);
        for (const uint32_t flags : {modelinformation::kAirplane, modelinformation::kHelicopter})
        {
            SCOPED_TRACE(flags);
            scene.models[1].flags = int32_t(flags);
            // UpdateAvailability is not called here, so the event alone has to refresh the entry.
            // The last case above left it disabled, and the helicopter pass shows it becoming
            // available again.
            scenery.list->OnModelChange();
            EXPECT_EQ(entry->GetState() != qzguiitem::kDisabled, flags == modelinformation::kHelicopter);
        }
    }
    // The stored entries and the current bar belong to a GUI that TearDown takes apart, so they
    // are dropped here before another test can use them.
    qz_extras_base::ForgetMenuEntries();
    qz_contest_heli_precision::ForgetWindow();
    qzguimenubar::SetCurrent(nullptr);
}
