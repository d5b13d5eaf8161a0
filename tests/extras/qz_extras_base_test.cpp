/*
 * Tests the framework that the extras windows share, using a small window class that logs the
 * calls it receives. Opening a window makes it the active one, and UpdateAll then steps the shared
 * timers, reads the models into the autopilot blocks and updates the window pilot by pilot.
 * Further tests cover the assist sliders, the placing of models and viewer at a contest start,
 * sounds, help and layout. Much of this state is global, so the fixture sets it up before a test
 * and puts it back afterwards.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring_path.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguivalue.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzsimenvironment.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_groundfixture.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_extrasgui.h"
#include "support/qztest_gui.h"
#include "support/qztest_soundrecorder.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/textures/qzrenderer_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Text(const qzstring& text)
{
    return qztest_extrasgui::Text(text);
}

struct console_line
{
    std::string text;
    float colour[4];
    double seconds;
    int32_t pilot;
};

// The console as the windows wrote to it: a clear empties it, as the real one does; clears are counted.
struct console_record
{
    std::vector<console_line> lines;
    // Keeps the messages that a clear removes from lines, so that a test can count what was
    // written over a longer stretch.
    std::vector<console_line> all;
    int clears = 0;
};

// A window of the base that logs what the framework asked of it.
class extras_testwindow : public qz_extras_base
{
public:
    // The log is held by reference and shared between windows, which puts their calls into one
    // common order. It has to outlive the window.
    extras_testwindow(std::vector<std::string>& log, std::string name)
        : m_Log(log)
        , m_Name(std::move(name))
    {
    }

    void Open() override
    {
        // The base runs first and closes the window that was active, so that window's close stands
        // in the log before this open.
        qz_extras_base::Open();
        m_Log.push_back(m_Name + " open");
    }

    void Close() override
    {
        m_Log.push_back(m_Name + " close");
        qz_extras_base::Close();
    }

    // Does not call the base. After logging, it runs the optional hook, with which a test can
    // change the scene in the middle of a frame.
    void Update(int32_t pilot, double) override
    {
        m_Log.push_back(m_Name + " update " + std::to_string(pilot));
        if (onUpdate)
        {
            onUpdate(pilot);
        }
    }

    void Start() override { m_Log.push_back(m_Name + " start"); }

    qzstring GetHelpTopic() const override { return qzstring("hover_trainer"); }

    std::function<void(int32_t)> onUpdate;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// The GUI started in the data folder with the GUI fonts' glyph tables (text sizes), pilot 1 and pilot 2 in their
// slots flying fake models, the console recorded and the contest sounds going to a recorder.
class qz_extras_base_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_extrasgui>();
        qz_extras_console::sink sink;
        sink.context = &console;
        sink.show = [](void* context, const qzstring& text, const float colour[4], double seconds, int32_t pilot)
        {
            auto& record = *static_cast<console_record*>(context);
            // The colour arrives as a pointer, so its four values are copied into the record and
            // stay valid after the call.
            console_line line{Text(text), {colour[0], colour[1], colour[2], colour[3]}, seconds, pilot};
            record.lines.push_back(line);
            record.all.push_back(line);
        };
        sink.clear = [](void* context)
        {
            auto& record = *static_cast<console_record*>(context);
            record.lines.clear();
            ++record.clears;
        };
        qz_extras_console::SetSink(sink);
        qzsim::SetPlayer(0, &first);
        qzsim::SetPlayer(1, &second);
        first.SetAircraftId(1);
        scene.models[1].position = {0.0, 0.0, 10.0};
        qzsim::GetSettings().extras_volume = 0.4f;
    }

    void TearDown() override
    {
        // The sounds are released while the shared state still holds their handles; resetting the
        // state first would lose the pointers.
        qz_extras_base::ReleaseSounds();
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            *qz_autopilot::GetBlock(b) = qz_autopilot();
        }
        // The sink points at this fixture's console record, so it must be gone before the fixture
        // is destroyed.
        qz_extras_console::SetSink({});
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::SetScenery(nullptr);
        qzsim::GetSettings().extras_volume = 0.75f;
        m_Gui.reset();
    }

    // The window is added to the GUI but not opened. A test that needs it active calls Open
    // itself.
    extras_testwindow* AddWindow(const char* name)
    {
        auto* window = new extras_testwindow(log, name);
        qztest_gui::Root().AddFreeChild(window, 4, {});
        window->SetParent(&qztest_gui::Root());
        return window;
    }

    static std::string StatusOf(const qz_extras_base& window, int32_t pilot)
    {
        return Text(window.GetScorePanel()->GetPilotLine(pilot + 1, 1)->GetText());
    }

    static qzvector4f StatusColourOf(const qz_extras_base& window, int32_t pilot)
    {
        return window.GetScorePanel()->GetPilotLine(pilot + 1, 1)->GetColour();
    }

    std::vector<std::string> log;
    console_record console;
    qzsim_fakescene scene;
    qzsimplayer first{0, nullptr};
    qzsimplayer second{1, nullptr};

private:
    std::unique_ptr<qztest_extrasgui> m_Gui;
};

using qz_extras_base_test = qz_extras_base_fixture;

// The comparisons are strict, so parts that only touch do not overlap: one that ends at x 10 and
// one that starts at x 10 give false.
bool Overlap(const qzguiitem& a, const qzguiitem& b)
{
    const qzguiarea& r = a.GetAbsoluteRect();
    const qzguiarea& s = b.GetAbsoluteRect();
    return r.x < s.x + s.width && s.x < r.x + r.width && r.y < s.y + s.height && s.y < r.y + r.height;
}

// Shared edges count as inside: an item at x 90 with width 10 still fits an outer area from 0 to
// 100.
bool Inside(const qzguiitem& item, const qzguiitem& outer)
{
    const qzguiarea& r = item.GetAbsoluteRect();
    const qzguiarea& s = outer.GetAbsoluteRect();
    return r.x >= s.x && r.y >= s.y && r.x + r.width <= s.x + s.width && r.y + r.height <= s.y + s.height;
}

std::string Rect(const qzguiitem& item)
{
    const qzguiarea& r = item.GetAbsoluteRect();
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

void ExpectColour(const qzvector4f& actual, const qzvector4f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}
} // namespace

// The window is added but never opened, so the countdown stays at 30 although it is marked as
// running.
TEST_F(qz_extras_base_test, WithoutAnActiveWindowTheFrameOnlyCopiesTheVolume)
{
    AddWindow("a");
    qz_extras_base::shared_state& state = qz_extras_base::GetShared();
    state.contest_countdown = 30.0;
    state.countdown_running = 1;
    qz_extras_base::UpdateAll(0.5);
    // The setting is a float. Widened to double, 0.4f is not equal to the literal 0.4, so the
    // expected value is widened in the same way.
    EXPECT_DOUBLE_EQ(state.volume, double(0.4f));
    EXPECT_DOUBLE_EQ(state.contest_countdown, 30.0);
    EXPECT_TRUE(log.empty());
}

TEST_F(qz_extras_base_test, TheFrameStepsTimersAndPilotsInOrderAndStopsAtAPilotWithoutModel)
{
    extras_testwindow* window = AddWindow("a");
    window->Open();
    qzsim::SetActivePlayerCount(2);
    second.SetAircraftId(2);
    scene.models[2].position = {5.0, 0.0, 10.0};
    qz_extras_base::shared_state& state = qz_extras_base::GetShared();
    state.contest_countdown = 30.0;
    state.countdown_running = 1;
    state.contest_running = 1;
    state.penalty_active[1] = 1;
    state.penalty_timer[1] = 2.0;
    // Removes the entry left by Open, so that the comparison sees the frame alone.
    log.clear();

    qz_extras_base::UpdateAll(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a update 0", "a update 1"}));
    // One frame of 0.25 s moves three timers: the countdown goes from 30 to 29.75, the contest
    // clock from 0 to 0.25 and the second pilot's penalty from 2 to 1.75.
    EXPECT_DOUBLE_EQ(state.contest_countdown, 29.75);
    EXPECT_DOUBLE_EQ(state.contest_clock, 0.25);
    EXPECT_DOUBLE_EQ(state.penalty_timer[1], 1.75);
    // The frame also reads the model into its pilot's autopilot block; x 5 is where the second
    // pilot's model stands.
    EXPECT_DOUBLE_EQ(qz_autopilot::GetBlock(1)->GetFlightState().position.x, 5.0);

    // Pilot 1 without a model: pilot 2 is not stepped although it has one.
    log.clear();
    first.SetAircraftId(-1);
    qz_extras_base::UpdateAll(0.25);
    EXPECT_TRUE(log.empty());

    // A model that goes while pilot 1's update runs: pilot 2 is left for this frame.
    first.SetAircraftId(1);
    // Removing the second model from within the first pilot's update shows that a model is looked
    // up just before its pilot is stepped, not once for the whole frame.
    window->onUpdate = [this](int32_t pilot)
    {
        if (pilot == 0)
        {
            scene.models.erase(2);
        }
    };
    log.clear();
    qz_extras_base::UpdateAll(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a update 0"}));
}

TEST_F(qz_extras_base_test, OpeningAnotherWindowClosesTheActiveOneFirst)
{
    extras_testwindow* a = AddWindow("a");
    extras_testwindow* b = AddWindow("b");
    a->Open();
    EXPECT_EQ(qz_extras_base::GetActive(), a);
    // The waiting message goes to two places, the pilot's status line and the console.
    EXPECT_EQ(StatusOf(*a, 0), "Press spacebar or 'Start'");
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].text, "Press spacebar or 'Start'");
    EXPECT_DOUBLE_EQ(console.lines[0].seconds, 6.0);
    ExpectColour(qzvector4f{console.lines[0].colour[0], console.lines[0].colour[1], console.lines[0].colour[2],
                            console.lines[0].colour[3]},
                 qz_extras_base::kGreen);

    log.clear();
    b->Open();
    EXPECT_EQ(log, (std::vector<std::string>{"a close", "b open"}));
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(b->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), b);

    // The clears are compared before and after, since an empty console alone would not prove that
    // closing cleared it.
    const int clears = console.clears;
    b->Close();
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
    EXPECT_FALSE(b->IsShown());
    EXPECT_GT(console.clears, clears);
    EXPECT_TRUE(console.lines.empty());
    EXPECT_FALSE(qz_autopilot::GetBlock(0)->IsEnabled());
}

// Follows one trainer period from the slider change to its end. The countdown starts at 3 s, a
// further change restarts it, and the autopilot's override falls with the time left until normal
// training takes over.
TEST_F(qz_extras_base_test, AnAssistSliderStartsTheFullTrainerPeriodWhileThePilotIsAssisted)
{
    extras_testwindow* window = AddWindow("a");
    window->Open();
    qz_extras_base::SetPilotTraining(0);
    // Drops the messages written by opening the window and starting the training, so the counts
    // below cover the slider alone.
    console.all.clear();
    qz_extras_base::slider* elevator = window->GetAssistSlider(qz_autopilot::kElevator);
    ASSERT_NE(elevator, nullptr);

    elevator->SetValue(0.5);
    // The level is the square of the slider: 0.5 gives 0.25.
    EXPECT_DOUBLE_EQ(qz_autopilot::GetBlock(0)->GetChannel(qz_autopilot::kElevator).level, 0.25);
    // Block 3 receives the same level, although the training was set for pilot 0 only.
    EXPECT_DOUBLE_EQ(qz_autopilot::GetBlock(3)->GetChannel(qz_autopilot::kElevator).level, 0.25);
    ASSERT_EQ(console.all.size(), 1u);
    EXPECT_EQ(console.all[0].text, "Full Trainer control for 3 seconds");
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().full_trainer_countdown, 3.0);

    // Brings the countdown to 2, so that the return to 3 after the next change can be seen.
    qz_extras_base::UpdateAll(1.0);
    elevator->SetValue(0.6); // restarts at 3, no second message
    EXPECT_EQ(console.all.size(), 1u);
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().full_trainer_countdown, 3.0);

    qz_extras_base::UpdateAll(0.5);
    qz_extras_base::UpdateFullTrainer(window, 0);
    // After another 0.5 s there are 2.5 of the 3 seconds left, which gives an override of about
    // 0.83.
    EXPECT_DOUBLE_EQ(qz_autopilot::GetBlock(0)->GetOverride(), 2.5 / 3.0);
    EXPECT_EQ(StatusOf(*window, 0), "Manual Control in 2.5");
    ExpectColour(StatusColourOf(*window, 0), qz_extras_base::kYellow);

    // 2.6 s is more than the 2.5 s left, so the period ends within this step. Unclamped, the
    // override would come out at -0.1 / 3, which is why it is checked against zero further down.
    qz_extras_base::UpdateAll(2.6);
    qz_extras_base::UpdateFullTrainer(window, 0);
    EXPECT_EQ(StatusOf(*window, 0), "Training Mode Active");
    ExpectColour(StatusColourOf(*window, 0), qz_extras_base::kGreen);
    EXPECT_EQ(qz_extras_base::GetShared().full_trainer, 0);
    EXPECT_GE(qz_autopilot::GetBlock(0)->GetOverride(), 0.0);
    EXPECT_TRUE(qz_autopilot::GetBlock(0)->IsEnabled());
    // A single line is left, so the console was cleared before the last message was written.
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].text, "Training Mode Active");
}

// The sliders are set through their value editors and then stored by an explicit call. Channels
// with a slider are marked as assisted, while the spare channel keeps its level of 0.7 and stays
// unassisted.
TEST_F(qz_extras_base_test, AssistLevelsAreTheSquaresOfTheSlidersAndOtherChannelsKeepTheirs)
{
    extras_testwindow* window = AddWindow("a");
    qz_autopilot& block = *qz_autopilot::GetBlock(0);
    block.GetChannel(13).level = 0.7; // a spare channel: no slider
    window->GetAssistSlider(qz_autopilot::kAileron)->GetValueEditor()->SetValue(0.3);
    window->GetAssistSlider(qz_autopilot::kThrottle)->GetValueEditor()->SetValue(1.0);
    scene.models[1].position = {4.0, 5.0, 6.0};
    qz_extras_base::StoreAssistSettings(window, 0);
    // 0.3 squared is 0.09 only up to rounding, hence the tolerance; 1.0 squared is exact.
    EXPECT_NEAR(block.GetChannel(qz_autopilot::kAileron).level, 0.09, 1e-12);
    EXPECT_DOUBLE_EQ(block.GetChannel(qz_autopilot::kThrottle).level, 1.0);
    EXPECT_EQ(block.GetChannel(qz_autopilot::kAileron).assisted, 1);
    EXPECT_DOUBLE_EQ(block.GetChannel(13).level, 0.7);
    EXPECT_EQ(block.GetChannel(13).assisted, 0);
    // Storing the settings also takes the model's present position as the pilot's reference; 5 is
    // the y set above.
    EXPECT_DOUBLE_EQ(qz_extras_base::GetShared().reference_position[0].y, 5.0);
}

// The gap depends on the larger model, whichever pilot flies it: sizes 1 and 3 give 6 in both
// orders. For 1 and 1.5 the gap is 2 and not twice the larger size, so small models do not follow
// the doubling.
TEST_F(qz_extras_base_test, StepContestSpacesTheModelsByTheLargestAndTurnsThemToTheHeading)
{
    struct spacing_case
    {
        double first, second, apart;
    };

    const spacing_case cases[] = {{1.0, 1.5, 2.0}, {1.0, 3.0, 6.0}, {3.0, 1.0, 6.0}};
    qzsim::SetActivePlayerCount(2);
    second.SetAircraftId(2);
    for (const spacing_case& c : cases)
    {
        SCOPED_TRACE(c.second);
        scene.models[1].size = c.first;
        scene.models[2].size = c.second;
        qzvector3d viewer{0.0, 0.0, 0.0};
        qz_extras_base::StepContest(qzvector3d{100.0, 50.0, 0.0}, 90.0, viewer, 0);
        const qzvector3d a = scene.models[1].position;
        const qzvector3d b = scene.models[2].position;
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), c.apart, 1e-9);
        // At heading 90 the row runs along y. With a gap of 6 the models stand at y 47 and 53, and
        // both keep the start's x of 100.
        EXPECT_NEAR((a.y + b.y) / 2.0, 50.0, 1e-9); // the row is centred on the start, across the heading
        EXPECT_NEAR(a.x, 100.0, 1e-9);
    }

    // Headings turn from +y towards +x, so 0 points the nose along +y and 90 along +x.
    const std::pair<double, qzvector3d> headings[] = {{0.0, {0.0, 1.0, 0.0}}, {90.0, {1.0, 0.0, 0.0}}};
    qzsim::SetActivePlayerCount(1);
    for (const auto& [heading, nose] : headings)
    {
        SCOPED_TRACE(heading);
        qzvector3d viewer;
        qz_extras_base::StepContest(qzvector3d{}, heading, viewer, 0);
        const qzmatrix3d r = qzmatrix3d::FromQuaternion(scene.models[1].orientation);
        // The nose is the first column of the matrix, so its x and y are the entries (0, 0) and
        // (1, 0). The autopilot's flight state holds the same vector in consecutive places,
        // rotation[0] and rotation[1].
        EXPECT_NEAR(r.Get(0, 0), nose.x, 1e-9);
        EXPECT_NEAR(r.Get(1, 0), nose.y, 1e-9);
        qz_autopilot::GetBlock(0)->ReadFlightState(scene.models[1]);
        EXPECT_NEAR(qz_autopilot::GetBlock(0)->GetFlightState().rotation[0], nose.x, 1e-9); // row r0
        EXPECT_NEAR(qz_autopilot::GetBlock(0)->GetFlightState().rotation[1], nose.y, 1e-9);
    }
}

TEST_F(qz_extras_base_test, StepContestResetsTheAutopilotsAndStandsTheViewerOnTheGround)
{
    qz_autopilot& block = *qz_autopilot::GetBlock(0);
    // The block gets values that differ from a fresh one, so that the reset by StepContest becomes
    // visible.
    block.GetChannel(qz_autopilot::kThrottle).level = 0.5;
    block.GetChannel(qz_autopilot::kThrottle).assisted = 1;
    block.SetEnabled(true);
    // Two triangles form a flat square at height 5, large enough to lie under the viewer at (10,
    // 20).
    const std::vector<qzcollision_worldtriangle> ground = {
        {{-1000, -1000, 5}, {1000, -1000, 5}, {1000, 1000, 5}},
        {{-1000, -1000, 5}, {1000, 1000, 5}, {-1000, 1000, 5}},
    };
    qzsim_groundfixture fixture(ground);

    qzvector3d viewer{10.0, 20.0, -10000.0};
    qz_extras_base::StepContest(qzvector3d{}, 0.0, viewer, 0);
    // A viewer height of -10000 is replaced by the ground height plus 1.9. StepContest writes the
    // result back through its argument, and the pilot's fixed view receives the same height.
    EXPECT_EQ(viewer.z, 5.0 + double(1.9f));
    EXPECT_EQ(first.GetFixedView().GetViewer().z, viewer.z);
    EXPECT_EQ(block.GetChannel(qz_autopilot::kThrottle).assisted, 0);
    EXPECT_FALSE(block.IsEnabled());

    // -100 also lies below the ground at 5, yet it is kept. What counts is how low the given value
    // is, not whether it is under the ground.
    qzvector3d high{10.0, 20.0, -100.0};
    qz_extras_base::StepContest(qzvector3d{}, 0.0, high, 0);
    EXPECT_EQ(high.z, -100.0);
}

// The last argument of StepContest picks the sphere, here the third of three. The viewer's height
// of -10000 stays as given, so no ground height is put in its place on such a scenery.
TEST_F(qz_extras_base_test, OnAPhotoSceneryTheViewerGoesToTheGivenSphere)
{
    auto* scenery = new qzscenery(qzstring("photo"), qzstring("scenery/")); // the simulator's from here on
    for (int i = 0; i < 3; ++i)
    {
        photo_sphere sphere;
        sphere.sphere_view_position = qzvector3d{double(i) * 10.0, 0.0, 2.0};
        scenery->photo_spheres.PushBack(sphere);
    }
    qzsim::SetScenery(scenery);
    qzvector3d viewer{0.0, 0.0, -10000.0};
    qz_extras_base::StepContest(qzvector3d{}, 0.0, viewer, 2);
    EXPECT_EQ(first.GetViewerPositionIndex(), 2);
    EXPECT_EQ(viewer.z, -10000.0);
    qzsim::SetScenery(nullptr);
}

TEST_F(qz_extras_base_test, TimeRemainingIsColouredByTheSecondsLeft)
{
    extras_testwindow* window = AddWindow("a");
    const std::pair<double, qzvector4f> cases[] = {
        {15.0, {1.0f, 1.0f, 0.7f, 1.0f}},
        {5.0, {1.0f, 0.7f, 0.7f, 1.0f}},
        {25.0, {0.7f, 1.0f, 0.7f, 1.0f}},
        {0.0, {1.0f, 1.0f, 0.7f, 1.0f}},
    };
    for (const auto& [seconds, colour] : cases)
    {
        SCOPED_TRACE(seconds);
        qz_extras_base::GetShared().contest_countdown = seconds;
        qz_extras_base::ShowTimeRemaining(window);
        ExpectColour(window->GetScorePanel()->GetHeaderLine(1)->GetColour(), colour);
    }
    EXPECT_EQ(Text(window->GetScorePanel()->GetHeaderLine(1)->GetText()), "Time Remaining: 0.0");
    // ShowTime puts a space before the number and keeps one decimal, so callers can append it
    // directly to a label.
    EXPECT_EQ(Text(qz_extras_base::ShowTime(12.34)), " 12.3");
}

TEST_F(qz_extras_base_test, ContestSoundsPlayAtTheExtrasVolumeAndMissingOnesStaySilent)
{
    // The recorder has to exist before CreateWindows, which loads the sounds. A file listed as
    // missing yields a null handle.
    qztest_soundrecorder sound;
    sound.missing = {"contest_applause.wav"};
    qz_extras_base::CreateWindows();
    qz_extras_base::shared_state& state = qz_extras_base::GetShared();
    EXPECT_NE(state.sounds[qz_extras_base::kSoundReady], nullptr);
    EXPECT_EQ(state.sounds[qz_extras_base::kSoundApplause], nullptr);

    // Sounds play at the volume in the shared state, and the frame is what copies it there from
    // the settings. The same step is needed again after the setting changes to 0.9 below.
    qz_extras_base::UpdateAll(0.01);
    qzvector3d viewer;
    qz_extras_base::StepContest(qzvector3d{}, 0.0, viewer, 0);
    // Neither a sound that failed to load nor an index outside the table may reach the player, so
    // the ready sound from StepContest remains the one recorded call.
    qz_extras_base::PlaySound(qz_extras_base::kSoundApplause);
    qz_extras_base::PlaySound(-1);
    ASSERT_EQ(sound.calls.size(), 1u);
    EXPECT_EQ(sound.calls[0].name, "contest_ready.wav");
    EXPECT_DOUBLE_EQ(sound.calls[0].volume, double(0.4f));
    EXPECT_FALSE(sound.calls[0].loop);

    qzsim::GetSettings().extras_volume = 0.9f;
    qz_extras_base::UpdateAll(0.01);
    scene.models[1].crashState = 1;
    qz_extras_base::RepositionModel(qzvector3d{7.0, 8.0, 0.0}, 0.0);
    ASSERT_EQ(sound.calls.size(), 2u);
    EXPECT_EQ(sound.calls[1].name, "contest_respawn.wav");
    EXPECT_DOUBLE_EQ(sound.calls[1].volume, double(0.9f));
    EXPECT_DOUBLE_EQ(scene.models[1].position.x, 7.0);

    // Missing files count as well, since the recorder notes the attempt to load them.
    EXPECT_EQ(sound.loads.size(), 12u);
    EXPECT_EQ(sound.loads[8], "contest_fail.wav"); // the second fail handle
    // TearDown calls this once more, so releasing handles that are already null has to work.
    qz_extras_base::ReleaseSounds();               // ASan: every instance deleted
    EXPECT_EQ(state.sounds[qz_extras_base::kSoundReady], nullptr);
}

TEST_F(qz_extras_base_test, TheHelpButtonShowsTheWindowsTopic)
{
    // The help button shows the dialog held in this global, so the dialog and its help file have
    // to be in place before the event is sent.
    qzguitips_Window = new qzguitips;
    qztest_gui::Root().AddFreeChild(qzguitips_Window, 1, {});
    qzguitips::LoadHelpFile(qzstring("general_help"), qzstring("help/"), qzstring("en"));
    extras_testwindow* window = AddWindow("a");
    window->Open();
    window->OnChildEvent(window->GetHelpButton());
    EXPECT_TRUE(qzguitips_Window->IsShown());
    // The dialog is filtered by the string that the window's GetHelpTopic returns.
    EXPECT_EQ(Text(qzguitips_Window->GetFilter()), "hover_trainer");

    // Senders the base does not know change nothing.
    log.clear();
    // This button belongs to no window, so its address matches none of the senders that the base
    // compares with.
    qzguibutton stranger(qzstring("x"));
    window->OnChildEvent(&stranger);
    window->OnChildEvent(nullptr);
    EXPECT_TRUE(log.empty());
    window->OnChildEvent(window->GetStartButton());
    EXPECT_EQ(log, (std::vector<std::string>{"a start"}));
}

TEST_F(qz_extras_base_test, TheWindowLaysOutItsPartsWithoutOverlap)
{
    extras_testwindow* window = AddWindow("a");
    window->Open();
    // Lays the GUI out several times, so that the rectangles compared below are settled ones.
    for (int i = 0; i < 3; ++i)
    {
        qzgui_Root->Relayout();
    }
    const qzguiarea& rect = window->GetRect();
    EXPECT_GE(rect.width, 260);
    EXPECT_GE(rect.height, 240);
    const qzguiitem* parts[] = {window->GetAssistTable(), window->GetHoverSlider(), window->GetScorePanel(),
                                window->GetStartButton(), window->GetHelpButton(),  window->GetContestRow()};
    // A hidden part could pass the geometry checks without being laid out, so its visibility is
    // required first.
    for (const qzguiitem* part : parts)
    {
        ASSERT_TRUE(part->IsShown());
        EXPECT_TRUE(Inside(*part, *window->GetContentFrame()))
            << part->GetTypeName() << " " << Rect(*part) << " in " << Rect(*window->GetContentFrame());
    }
    EXPECT_FALSE(Overlap(*window->GetAssistTable(), *window->GetScorePanel()));
    EXPECT_FALSE(Overlap(*window->GetScorePanel(), *window->GetContestRow()));
    EXPECT_FALSE(Overlap(*window->GetAssistGroup(), *window->GetContestRow()));
    EXPECT_FALSE(Overlap(*window->GetStartButton(), *window->GetHelpButton()));
    // The waiting line shows whole beside its pilot's label.
    const qz_extras_scorepanel& panel = *window->GetScorePanel();
    EXPECT_TRUE(Inside(*panel.GetPilotLine(1, 1), *panel.GetPilotBlock(1))) << Rect(*panel.GetPilotLine(1, 1));
    EXPECT_FALSE(Overlap(*panel.GetPilotLine(1, 1), *panel.GetPilotLabel(1)));
    EXPECT_GT(window->GetHoverSlider()->GetSlideBar()->GetRect().height, 0); // a bar to drag the knob along
    // The throttle channel has a slider that is merely hidden here, whereas a spare channel has
    // none, so callers of GetAssistSlider must expect null.
    EXPECT_FALSE(window->GetAssistSlider(qz_autopilot::kThrottle)->IsShown());
    EXPECT_EQ(window->GetAssistSlider(12), nullptr); // spare channels get no slider

    // The window has two type names: the extras interface reports the framework's, and the GUI
    // reports the name of the general window type.
    qz_extras_typename* name = window;
    EXPECT_STREQ(name->GetExtrasTypeName(), "qz_extras_base");
    EXPECT_EQ(window->GetTypeName(), "qzguiwindow");
}

// Pilots and lines of the panel count from 1. A pilot or line outside the panel gives null when
// asked for and is ignored when set.
TEST(qz_extras_scorepanel, ShowsTheFirstPilotBlocksAndLabelsThem)
{
    qztest_gui gui;
    auto* panel = new qz_extras_scorepanel;
    qztest_gui::Root().AddFreeChild(panel, 4, {});
    panel->SetParent(&qztest_gui::Root());
    panel->Open();
    // The counts include none and more than the four blocks: with 9, all four are shown and
    // nothing beyond them is touched.
    for (int32_t count : {0, 1, 3, 4, 9})
    {
        SCOPED_TRACE(count);
        panel->SetVisiblePilots(count);
        for (int32_t pilot = 1; pilot <= 4; ++pilot)
        {
            EXPECT_EQ(panel->GetPilotBlock(pilot)->IsShown(), pilot <= count);
        }
    }
    panel->SetPilotLine(2, 3, qzstring("lap 2"), qz_extras_base::kRed);
    EXPECT_EQ(Text(panel->GetPilotLine(2, 3)->GetText()), "lap 2");
    EXPECT_EQ(panel->GetPilotLine(5, 1), nullptr);
    EXPECT_EQ(panel->GetHeaderLine(0), nullptr);
    // There is no ninth header line, so this call must return without writing to one.
    panel->SetHeaderLine(9, qzstring("ignored"), qz_extras_base::kRed);
    EXPECT_STREQ(static_cast<qz_extras_typename*>(panel)->GetExtrasTypeName(), "qz_extras_base");
}
