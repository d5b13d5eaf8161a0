/*
 * Drives the host of the contest and trainer windows through the simulator's events and checks
 * what menus, windows, settings and scene objects look like afterwards. A test changes the pilot's
 * model flags, the scenery or the contest container, then calls the listener by hand, since
 * changing that data raises no event here. Results are read back through the static accessors of
 * the window base class. Much of the state is static and would leak from one test into the next,
 * so the fixture's tear-down puts back the players, hosts, factories and shared window state.
 */
#include "core/strings/qzstring.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_host.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "file/qzfile.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiitem.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "physics/model/modelinformation.h"
#include "qz_scenery_limbo_testing.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_extrashost.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsimextraslistener.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "world/photo_sphere.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using entry = qz_extras_base::menu_entry;
using kind = qz_extras_base::window_kind;

// These are bits that can be combined: an aerobatic airplane is kPlane | kAerobatic, while kPlane
// alone stands for one without the aerobatic trait.
constexpr uint32_t kPlane = modelinformation::kAirplane;
constexpr uint32_t kHeli = modelinformation::kHelicopter;
constexpr uint32_t kGlider = modelinformation::kGlider;
constexpr uint32_t kAerobatic = modelinformation::kAerobatic;

// Narrows the text one element at a time to char, so the comparison is meant for plain ASCII such
// as the menu texts and notes.
std::string HostText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text.GetData()[i]));
    }
    return out;
}

// The path starts at the source folder, so the test's working directory doesn't matter. A file
// that cannot be opened gives an empty string here, not a failure, and shows up later in the
// expectations.
std::string HostContestsText()
{
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/extras/data/contests.tsc");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scenery's contest container from the text of its file: the test file's six kinds, or none.
class host_contests
{
public:
    // Goes through a real file so that the container is built by the same loading path as a
    // scenery's. Tests never hand the container to the listener; they just keep this object alive
    // for as long as events should find it.
    explicit host_contests(const std::string& text)
    {
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("contests.tsc");
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before it is loaded below.
        std::ofstream(path) << text;
        root = file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str()));
        contests.reset(qz_scenery_extras::CreateFromDefinition(root));
    }

    // Members are destroyed in reverse order: the container goes first, then the parsed root, the
    // file object and last the folder on disk. Keep this order when adding members.
    qztest_tempfolder m_Folder{"qz_extras_host"};
    qzfile file;
    qzfile_chunkref root;
    std::unique_ptr<qz_scenery_extras> contests;
};

// A window that keeps whether it is open; made by the framework from its kind's factory.
class host_window : public qz_extras_base
{
public:
    static inline std::vector<std::string>* log = nullptr;

    void Close() override
    {
        if (log != nullptr)
        {
            log->push_back(std::string(GetExtrasTypeName()) + " close");
        }
        qz_extras_base::Close();
    }
};

struct recording_escape final : qzsim_recordinghost
{
    // Works once per showing: while shown it hides itself and returns true, and the next call
    // returns false, which lets Escape pass on to the contest windows.
    bool EscapeWindow() override { return shown ? (shown = false, true) : false; }

    bool shown = false;
};

// The GUI root with a menu bar holding an Extras menu, the program's host installed, pilot 1 flying a fake model
// and windows for the torque trainer, the hover trainer and the spot landing.
class qz_extras_host_test : public ::testing::Test
{
protected:
    // The order matters. The GUI root must exist before the bar is attached, the bar must be
    // current before the static AddMenu can add to it, and the Extras menu must be there before
    // the hook fills it. The factories are set before OnCreateWindows, which uses them to make the
    // windows.
    void SetUp() override
    {
        m_Gui = std::make_unique<qztest_gui>();
        qz_extras_console::SetSink({nullptr, nullptr, nullptr});
        bar = new qzguimenubar;
        qztest_gui::Root().AddFreeChild(bar, 12, {});
        bar->SetParent(&qztest_gui::Root());
        qzguimenubar::SetCurrent(bar);
        qzguimenubar::AddMenu(qzstring("Extras"), 1);
        qz_extras_host::Install();
        qzsimgui::GetMenuBarHooks().add_contest_entries();
        host_window::log = &log;
        for (kind k : {kind::torque_trainer, kind::hover_trainer, kind::spot_landing})
        {
            qz_extras_base::SetWindowFactory(k, []() -> qz_extras_base* { return new host_window; });
        }
        qzsim::SetPlayer(0, &pilot);
        listener.OnCreateWindows();
    }

    // Shuts the listener down first, while the GUI root still owns live windows, then clears the
    // static pointers before the objects they refer to are destroyed. Tests that already called
    // OnShutdown get it a second time here, so it has to tolerate repeats.
    void TearDown() override
    {
        listener.OnShutdown();
        for (int32_t k = 0; k < int32_t(kind::count); ++k)
        {
            qz_extras_base::SetWindowFactory(kind(k), nullptr);
        }
        host_window::log = nullptr;
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetScenery(nullptr);
        qzsim::SetExtrasHost(nullptr);
        qzsim::SetRecordingHost(nullptr);
        qzsimgui::GetMenuBarHooks().add_contest_entries = nullptr;
        qzguimenubar::SetCurrent(nullptr);
        m_Gui.reset();
        // The shared window state is static and would survive the fixture; assigning a fresh value
        // gives the next test the defaults.
        qz_extras_base::GetShared() = qz_extras_base::shared_state();
    }

    // Puts the pilot in scene model 1 and replaces its flags outright, so bits from an earlier
    // call don't linger. No event is raised: a test must follow with OnRefreshMenus or
    // OnModelChange for the host to notice.
    void Fly(uint32_t flags)
    {
        pilot.SetAircraftId(1);
        scene.models[1].flags = int32_t(flags);
    }

    // A current scenery with a dynamic-soaring start and photo spheres as asked.
    static void UseScenery(bool soaringStart, bool photo)
    {
        // A plain start is put in first in either case, so a soaring start sits second and is
        // found only by looking beyond the first entry.
        auto* scenery = new qzscenery(qzstring("host"), qzstring("scenery/"));
        start_position plain;
        scenery->start_positions.PushBack(plain);
        if (soaringStart)
        {
            start_position soaring;
            soaring.start_flags = start_position::kDynamicSoaring;
            scenery->start_positions.PushBack(soaring);
        }
        if (photo)
        {
            scenery->photo_spheres.PushBack(photo_sphere());
        }
        qzsim::SetScenery(scenery);
    }

    // Any state other than kDisabled counts as enabled.
    static bool Enabled(entry which) { return qz_extras_base::GetMenuEntry(which)->GetState() != qzguiitem::kDisabled; }

    static std::string Note(entry which) { return HostText(qz_extras_base::GetMenuEntry(which)->GetNote()); }

    std::vector<std::string> log;
    qzsim_fakescene scene;
    qzsimplayer pilot{0, nullptr};
    qzsimextraslistener listener;
    qzguimenubar* bar = nullptr;

private:
    std::unique_ptr<qztest_gui> m_Gui;
};
} // namespace

TEST_F(qz_extras_host_test, TheExtrasMenuListsTheEntriesInOrder)
{
    std::vector<std::string> texts;
    for (qzguiitem* child : bar->GetLastMenu()->GetCurrentPullDown()->GetAllChildren())
    {
        auto* item = dynamic_cast<qzguipulldownselector*>(child);
        // A child of another type, such as a separator, is recorded as "-", so the positions of
        // the separators are checked along with the texts.
        texts.push_back(item != nullptr ? HostText(item->FindTextItem()->GetText()) : "-");
    }
    const std::vector<std::string> expected = {"Torque Trainer",
                                               "Heli Hover Trainer",
                                               "-",
                                               "Spot Landing Contest",
                                               "Autorotation Contest",
                                               "Air Race",
                                               "Pylon Race",
                                               "Limbo Contest",
                                               "Balloon Pop",
                                               "-",
                                               "Dynamic Soaring"};
    EXPECT_EQ(texts, expected);
}

// Also fixes which reason wins when several apply. A helicopter in an empty scenery sees spot
// landing as unavailable, and gets "(airplane required)" only once the contests exist; likewise a
// plain plane without a soaring start reads "(unavailable in scenery)", not "(glider required)".
// Photo spheres win over missing contests for the air race. A case lists just the entries it is
// about.
TEST_F(qz_extras_host_test, AvailabilityFollowsTheModelKindAndTheSceneryContents)
{
    struct availability_case
    {
        const char* name;
        uint32_t flags;
        bool contests, soaringStart, photo;
        std::vector<std::pair<entry, std::string>> expected; // "" enabled, else the note
    };

    const std::string unavailable = "(unavailable in scenery)";
    const availability_case cases[] = {
        {"aerobatic plane, every contest",
         kPlane | kAerobatic,
         true,
         true,
         false,
         {{entry::torque_trainer, ""},
          {entry::hover_trainer, "(helicopter required)"},
          {entry::spot_landing, ""},
          {entry::autorotation, "(helicopter required)"},
          {entry::air_race, ""},
          {entry::pylon_race, ""},
          {entry::limbo, ""},
          {entry::balloon_pop, ""},
          {entry::dynamic_soaring, "(glider required)"}}},
        {"plain plane: no torque trainer",
         kPlane,
         true,
         false,
         false,
         {{entry::torque_trainer, "(aerobatic model required)"}, {entry::dynamic_soaring, unavailable}}},
        {"helicopter, empty scenery",
         kHeli,
         false,
         false,
         false,
         {{entry::torque_trainer, "(aerobatic model required)"},
          {entry::hover_trainer, ""},
          {entry::spot_landing, unavailable},
          {entry::autorotation, unavailable},
          {entry::air_race, unavailable},
          {entry::pylon_race, unavailable},
          {entry::limbo, unavailable},
          {entry::balloon_pop, unavailable}}},
        {"helicopter, every contest",
         kHeli,
         true,
         false,
         false,
         {{entry::autorotation, ""}, {entry::spot_landing, "(airplane required)"}}},
        {"glider on a photo scenery with a soaring start",
         kGlider,
         false,
         true,
         true,
         {{entry::air_race, "(4D sceneries only)"}, {entry::dynamic_soaring, ""}}},
    };
    const std::string everything = HostContestsText();
    for (const availability_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without contests the file is a bare root element, so the load path still runs but finds
        // nothing to offer. The container lives for one pass of the loop, and the menu items carry
        // over, so a refresh must overwrite the state and note of the case before.
        host_contests contests(c.contests ? everything : std::string("<[file][][]\n>\n"));
        UseScenery(c.soaringStart, c.photo);
        Fly(c.flags);
        listener.OnRefreshMenus();
        for (const auto& [which, note] : c.expected)
        {
            SCOPED_TRACE(int(which));
            // The expected note doubles as the expected state: an empty one means enabled.
            EXPECT_EQ(Enabled(which), note.empty());
            EXPECT_EQ(Note(which), note);
        }
    }

    // Without a model every entry is off and keeps the note it had.
    pilot.SetAircraftId(-1);
    listener.OnRefreshMenus();
    for (int32_t k = 0; k < int32_t(entry::count); ++k)
    {
        EXPECT_FALSE(Enabled(entry(k)));
    }
    // These are the notes of the last case, the glider. Dynamic soaring is now off with an empty
    // note, so the rule that an empty note means enabled holds only while there is a model.
    EXPECT_EQ(Note(entry::air_race), "(4D sceneries only)");
    EXPECT_EQ(Note(entry::dynamic_soaring), "");
}

TEST_F(qz_extras_host_test, ModelChangesCloseTheWindowsThatNoLongerSuit)
{
    Fly(kPlane | kAerobatic);
    qz_extras_base* torque = qz_extras_base::GetWindow(kind::torque_trainer);
    qz_extras_base* hover = qz_extras_base::GetWindow(kind::hover_trainer);
    qz_extras_base* spot = qz_extras_base::GetWindow(kind::spot_landing);
    ASSERT_NE(torque, nullptr);
    ASSERT_EQ(torque->GetParentItem(), &qztest_gui::Root()); // on the GUI root, hidden until opened
    EXPECT_FALSE(torque->IsShown());

    torque->Open();
    listener.OnModelChange(); // still an aerobatic airplane
    EXPECT_TRUE(torque->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), torque);

    // The aircraft id stays 1 and just the flags change, so the host must look at the model's
    // current flags and cannot rely on a new id.
    scene.models[1].flags = int32_t(kHeli);
    listener.OnModelChange();
    EXPECT_FALSE(torque->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);

    hover->Open();
    listener.OnModelChange(); // a helicopter still
    EXPECT_TRUE(hover->IsShown());

    // Opening a window hides the one open before it. Open does not check the model kind, so the
    // spot landing opens with a helicopter and is closed by the model change that follows.
    spot->Open();
    EXPECT_FALSE(hover->IsShown());
    listener.OnModelChange();
    EXPECT_FALSE(spot->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);

    // Without a model nothing closes.
    spot->Open();
    pilot.SetAircraftId(-1);
    listener.OnModelChange();
    EXPECT_TRUE(spot->IsShown());
}

// The return value tells whether the key was used up. With both windows open, the first press
// hides the recording window and leaves the contest window alone, the second closes the contest
// window, and the third finds nothing and returns false.
TEST_F(qz_extras_host_test, EscapeClosesTheActiveWindowUnlessTheRecordingWindowTakesIt)
{
    Fly(kPlane | kAerobatic);
    qz_extras_base* spot = qz_extras_base::GetWindow(kind::spot_landing);
    recording_escape recording;
    qzsim::SetRecordingHost(&recording);

    EXPECT_FALSE(qzsim::GetCommandHost().EscapeWindows()); // nothing open: the key goes on

    spot->Open();
    recording.shown = true;
    EXPECT_TRUE(qzsim::GetCommandHost().EscapeWindows());
    EXPECT_FALSE(recording.shown);
    EXPECT_TRUE(spot->IsShown());

    EXPECT_TRUE(qzsim::GetCommandHost().EscapeWindows());
    EXPECT_FALSE(spot->IsShown());
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
    EXPECT_FALSE(qzsim::GetCommandHost().EscapeWindows());
}

// The counter reports whether a window took the reset: it stays 0 with none active and becomes 1
// once one is open. The test's window is not registered under any kind, so the events can reach it
// only because it is active.
TEST_F(qz_extras_host_test, ResetsAndPlacedModelsReachTheActiveWindowOnly)
{
    struct starting_window : qz_extras_base
    {
        void Start() override { ++starts; }

        void OnTrainerHook() override { ++hooks; }

        int starts = 0;
        int hooks = 0;
    };

    int32_t counter = 0;
    listener.OnResetRequest(&counter);
    EXPECT_EQ(counter, 0); // left to the simulator

    auto* window = new starting_window;
    qztest_gui::Root().AddFreeChild(window, 4, {});
    Fly(kPlane);
    window->Open();
    listener.OnResetRequest(&counter);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(window->starts, 1); // the base's reposition restarts
    listener.OnModelPlaced(0);
    EXPECT_EQ(window->hooks, 1);
}

TEST_F(qz_extras_host_test, BestResultsTravelThroughTheSettingsAndShutdownForgetsWithoutDeleting)
{
    host_contests contests(HostContestsText());
    qzlist<double>& hiscores = qzsim::GetSettings().hiscores;
    ASSERT_GE(hiscores.GetCount(), 1u);
    // Must be set before OnSceneryLoaded, which copies the stored results into the contests.
    hiscores[0] = 42.5; // the first spot-landing pad's best
    listener.OnSceneryLoaded();
    EXPECT_DOUBLE_EQ(contests.contests->GetContest(qz_scenery_extras::kSpotLandings, 0)->GetBest(), 42.5);
    // Differs from the 42.5 loaded above, so finding 55.0 in the settings after shutdown proves it
    // was written back and is not left over.
    const double better = 55.0;
    contests.contests->GetContest(qz_scenery_extras::kSpotLandings, 0)->SetBest(&better);

    // Fetched before the shutdown, because GetWindow returns null afterwards while the window
    // itself lives on.
    qz_extras_base* torque = qz_extras_base::GetWindow(kind::torque_trainer);
    Fly(kPlane | kAerobatic);
    torque->Open();
    listener.OnShutdown();
    EXPECT_DOUBLE_EQ(hiscores[0], 55.0);
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
    EXPECT_EQ(qz_extras_base::GetWindow(kind::torque_trainer), nullptr);
    EXPECT_EQ(qz_extras_base::GetMenuEntry(entry::pylon_race), nullptr);
    EXPECT_EQ(torque->GetParentItem(), &qztest_gui::Root()); // still the root's, which deletes it

    // Late events find nothing to act on.
    listener.OnFrame(0.02, 0.02);
    listener.OnRefreshMenus();
    listener.OnModelChange();
    // The settings outlast the fixture and tear-down doesn't reset them, so the result is cleared
    // here for later tests.
    hiscores[0] = 0.0;
}

TEST_F(qz_extras_host_test, ALoadedSceneryGetsTheGeometryOfEveryPad)
{
    host_contests contests(HostContestsText()); // a spot-landing and an autorotation pad, both auto-positioned
    const std::filesystem::path before = std::filesystem::current_path();
    // The pad objects are named by paths relative to the data folder, so loading needs it as the
    // working directory. The old one is restored right after the call, before any assertion can
    // leave the test early.
    std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    qztest_logcapture capture;
    listener.OnSceneryLoaded();
    std::filesystem::current_path(before);
    const std::string text = capture.GetText();
    // Compares positions in the captured log: the spot-landing pad's object has to be named before
    // the autorotation pad's.
    EXPECT_LT(text.find("'objects/contest/pad_spot.qzb'"), text.find("'objects/contest/pad_circle.qzb'")) << text;
    EXPECT_FALSE(capture.Contains("not found")) << capture.GetText();
    for (const auto* pads : {&contests.contests->spot_landings, &contests.contests->autorot_landings})
    {
        ASSERT_EQ(pads->GetCount(), 1u);
        for (const qz_scenery_landingpad* pad : *pads)
        {
            EXPECT_EQ(pad->pad_objects.GetCount(), 1u);
            EXPECT_EQ(pad->helper_objects.GetCount(), 1u);
        }
    }
}

TEST_F(qz_extras_host_test, EventsBeforeTheGuiOrWithoutSceneryDoNothing)
{
    // SetUp has already made the windows and the menu, so shutting down first brings back the
    // state in which there are none. The pilot has no aircraft until Fly is called further down.
    listener.OnShutdown();
    qz_extras_base::ReleaseSounds();
    listener.OnFrame(0.02, 0.02); // no windows, no model
    listener.OnRefreshMenus();
    listener.OnSceneryLoaded(); // no container
    int32_t counter = 0;
    listener.OnResetRequest(&counter);
    EXPECT_EQ(counter, 0);
    Fly(kGlider);
    listener.OnRefreshMenus(); // a model, no scenery, no menu
    listener.OnModelChange();
    EXPECT_EQ(qz_extras_base::GetActive(), nullptr);
}

TEST_F(qz_extras_host_test, ALoadedSceneryMakesEveryFieldsBalloonsHidden)
{
    host_contests contests(HostContestsText()); // one field of 16 balloons
    // Has to exist before the scenery event, so that the balloons are made in the fake scene and
    // their ids can index its models.
    limbo_fakehost models(scene);
    listener.OnSceneryLoaded();
    ASSERT_EQ(contests.contests->balloon_fields.GetCount(), 1u);
    const qz_scenery_balloonfield& field = *contests.contests->balloon_fields[0];
    ASSERT_EQ(field.balloon_model_ids.GetCount(), 16u);
    for (const int32_t id : field.balloon_model_ids)
    {
        EXPECT_FALSE(scene.models[id].visible);
    }
    // Destroyed by hand while the fake host is still alive to count the removals. At the end of
    // the scope the host would go first, being declared later.
    contests.contests.reset();
    EXPECT_EQ(models.removed.size(), 16u) << "the field takes its balloons out of the scene";
}
