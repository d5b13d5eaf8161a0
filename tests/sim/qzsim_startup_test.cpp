/*
 * Runs the program's start-up and shutdown against a fake host and compares the calls they make
 * with fixed lists, order included. The fake turns actions into text lines and answers questions
 * from flags that a test sets beforehand. A test changes settings or flags, starts up through the
 * fixture, then takes the recorded lines; taking them empties the record, so one test can look at
 * several runs in turn. The shadow set-up keeps state outside the fixture, which is why the
 * fixture resets it before and after a test.
 */
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_startuphost.h"
#include "sim/settings/qzsettings_simulator.h"
#include "support/qztest_quietlistener.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// Named, so that the helpers stay apart when test files are compiled in batches.
namespace qzsim_startup_testing
{
// Keeps the low eight bits of each unit, which loses nothing for the ASCII names used here, such
// as "field" or "objects/rope/".
std::string NarrowStartupText(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// Records every call as one line; pilots whose aircraft "loads" are set up front.
class recordinghost : public qzsim_startuphost
{
public:
    // std::to_string has no overload for bool, so the flag is widened to int and the line ends in
    // 1 or 0.
    void ShowSmoke(bool show) override { Add("smoke " + std::to_string(show)); }

    // Doubles come out with six decimals: 0.5 gives "volume 0.500000", and the expected lists have
    // to spell it that way.
    void SetMasterVolume(double volume) override { Add("volume " + std::to_string(volume)); }

    void ClearCommandQueue() override { Add("commands"); }

    void SetLowTextures(bool on) override { Add("lowtextures " + std::to_string(on)); }

    // The pointer stays out of the line because an address can differ from run to run. hdr is
    // widened to int, so it prints as a number and not as a character.
    void CreateMainObject(void*, uint8_t hdr) override { Add("main hdr " + std::to_string(hdr)); }

    // The array arrives by reference with its length in the type, so the loop covers exactly
    // kUsbValues numbers. Their order in the line is their order in the array.
    void SearchDevices(const int32_t (&usb)[kUsbValues]) override
    {
        std::string line = "devices";
        for (int32_t value : usb)
        {
            line += " " + std::to_string(value);
        }
        Add(line);
    }

    void LoadFlightTimes(const qzstring& name) override { Add("load " + NarrowStartupText(name)); }

    void StartMusic() override { Add("music"); }

    void CreateScene() override { Add("scene"); }

    // Records only when the call came; what the quality level leads to is checked through the
    // "shadows" line.
    void ApplyQuality(const qzsim_quality&) override { Add("quality"); }

    void InitShadows(int32_t cascades, int32_t size) override
    {
        Add("shadows " + std::to_string(cascades) + " " + std::to_string(size));
    }

    void CreatePilot(int32_t slot) override { Add("pilot " + std::to_string(slot)); }

    void LoadScenery(const qzstring& name) override { Add("scenery " + NarrowStartupText(name)); }

    int32_t LoadHelperModel(int32_t, const qzstring& name, const qzstring& folder) override
    {
        // The line is added before the record's length is used as the ID, so a helper that loads
        // gets at least 1 and no two helpers of one run share an ID. That keeps -1 free to mean
        // failure.
        Add("helper " + NarrowStartupText(name) + " " + NarrowStartupText(folder));
        return NarrowStartupText(name) == "pulley" ? -1 : int32_t(m_Calls.size()); // the pulley fails to load
    }

    // The two questions, this one and HasAircraft, write no line, so the expected lists hold
    // actions only and don't depend on how often the code asks.
    bool HasModelSetting(int32_t slot) const override { return model_set[slot]; }

    void LoadAircraft(int32_t slot) override
    {
        Add("aircraft " + std::to_string(slot));
        // The load result is passed on through in_scene: the caller learns of a failure only by
        // asking HasAircraft afterwards. RemoveAircraft leaves the flag as it is.
        in_scene[slot] = loads[slot];
    }

    bool HasAircraft(int32_t slot) const override { return in_scene[slot]; }

    void SetPlayerCount(int32_t count) override { Add("players " + std::to_string(count)); }

    void CreateGui(bool vr, int32_t players) override
    {
        Add("gui " + std::to_string(vr) + " " + std::to_string(players));
    }

    void RebuildControllers() override { Add("controllers"); }

    void PlacePilot(int32_t slot, bool guideline, bool grid) override
    {
        Add("place " + std::to_string(slot) + " " + std::to_string(guideline) + " " + std::to_string(grid));
    }

    void FinishStartup() override { Add("finish"); }

    void StorePlayerWindowPositions(int32_t slot) override { Add("windows " + std::to_string(slot)); }

    void ForgetContestWindows() override { Add("contest"); }

    void SaveFlightTimes(const qzstring& name) override { Add("save " + NarrowStartupText(name)); }

    void SaveMainSettings() override { Add("main.mcf"); }

    void SaveSceneryConditions() override { Add("conditions"); }

    void SavePlayerFile(int32_t slot) override { Add("player file " + std::to_string(slot)); }

    void RemoveAircraft(int32_t slot) override { Add("remove " + std::to_string(slot)); }

    void DestroyPilot(int32_t slot) override { Add("destroy " + std::to_string(slot)); }

    void UnloadScenery() override { Add("unload"); }

    void ReleaseMainObject() override { Add("release"); }

    void ReleaseShaderCache() override { Add("shaders"); }

    void DestroyNetwork() override { Add("network"); }

    void SaveAndDestroyControllers() override { Add("controllers gone"); }

    void DestroyGui() override { Add("gui gone"); }

    // Public so that shutdownlistener can put its own line into the same record, which fixes its
    // place among the host's calls.
    void Add(const std::string& call) { m_Calls.push_back(call); }

    // Moving into the returned vector leaves m_Calls empty, so the next run is recorded from its
    // first call.
    std::vector<std::string> Take() { return std::move(m_Calls); }

    // By default both pilots have a model and both aircraft load; in_scene starts false and is
    // filled in by LoadAircraft.
    bool model_set[2] = {true, true};
    bool loads[2] = {true, true};
    bool in_scene[2] = {false, false};

private:
    std::vector<std::string> m_Calls;
};

class shutdownlistener : public qztest_quietlistener
{
public:
    explicit shutdownlistener(recordinghost& host)
        : m_Host(host)
    {
    }

    // Nothing in the shutdown test registers the listener, so constructing it has to be enough for
    // the shutdown to find it.
    void OnShutdown() override { m_Host.Add("listener"); }

private:
    recordinghost& m_Host;
};

struct fixture : ::testing::Test
{
    // Start-up leaves shadow state behind that outlives the fixture; without this reset a test's
    // result could depend on the one before it.
    fixture() { qzsim::ResetShadowSetup(); }

    ~fixture() override { qzsim::ResetShadowSetup(); }

    // The settings are members, so a test may change them between two starts and the host keeps
    // its flags.
    qzsim::startupresult Start(void* vr = nullptr) { return qzsim::Startup(host, shell, simulator, vr); }

    recordinghost host;
    qzsettings_sim shell;
    qzsettings_simulator simulator;
};
} // namespace qzsim_startup_testing

using qzsim_startup = qzsim_startup_testing::fixture; // the suite carries the start-up's name

TEST_F(qzsim_startup, StartupRunsItsStepsInOrder)
{
    shell.graphics_quality = 3;
    shell.sound_volume = 0.5;
    simulator.scenery = qzstring("field");
    simulator.show_position_guideline = true;
    // Only the address matters: any non-null pointer makes the expected line "gui 1 2", while a
    // null one gives "gui 0 ...".
    int vr = 0;
    const qzsim::startupresult result = Start(&vr);
    const std::vector<std::string> expected = {"smoke 1",
                                               "volume 0.500000",
                                               "commands",
                                               "lowtextures 0",
                                               "lowtextures 0",
                                               "main hdr 2",
                                               "devices 4000 12000 8 55 0 32760 2",
                                               "load flighttime_aircraft",
                                               "load flighttime_scenery",
                                               "music",
                                               "scene",
                                               "quality",
                                               "shadows 8 4096",
                                               "pilot 0",
                                               "pilot 1",
                                               "scenery field",
                                               "helper rope objects/rope/",
                                               "helper winch objects/winch/",
                                               "helper winch_large objects/winch_large/",
                                               "helper pulley objects/winch/",
                                               "helper launcher objects/launcher/",
                                               "aircraft 0",
                                               "aircraft 1",
                                               "players 2",
                                               "gui 1 2",
                                               "controllers",
                                               "place 0 1 0",
                                               "place 1 1 0",
                                               "finish"};
    EXPECT_EQ(host.Take(), expected);
    EXPECT_EQ(result.player_count, 2);
    // A launch aid that failed keeps its record empty; the others keep their IDs.
    EXPECT_EQ(result.helpers.ids[3], -1);
    // The indices follow the order of the helper lines above: rope 0, winch 1, winch_large 2,
    // pulley 3, launcher 4.
    for (int32_t i : {0, 1, 2, 4})
    {
        EXPECT_GE(result.helpers.ids[i], 0) << i;
    }
}

TEST_F(qzsim_startup, PilotWithoutModelGetsNoAircraft)
{
    host.model_set[1] = false;
    const qzsim::startupresult result = Start();
    EXPECT_EQ(result.player_count, 1);
    const std::vector<std::string> calls = host.Take();
    std::vector<std::string> aircraft;
    for (const std::string& call : calls)
    {
        // rfind with position 0 can match only at the start, so this is a prefix test. "players 1"
        // is not picked up by "place", nor "pilot 1" by any of the three.
        if (call.rfind("aircraft", 0) == 0 || call.rfind("place", 0) == 0 || call.rfind("gui", 0) == 0)
        {
            aircraft.push_back(call);
        }
    }
    // The GUI is told of one player, and slot 1 is neither loaded nor placed.
    EXPECT_EQ(aircraft, (std::vector<std::string>{"aircraft 0", "gui 0 1", "place 0 0 0"}));
}

// Every start-up makes a new scene without maps, so an unchanged setting sets them up again too.
TEST_F(qzsim_startup, ShadowsSetUpForEveryNewScene)
{
    struct step
    {
        int32_t quality;
        bool request;
        const char* shadows;
    };

    const step steps[] = {{3, false, "shadows 8 4096"},  {3, false, "shadows 8 4096"},
                          {7, false, "shadows 1 2048"},  // 7 counts as 0
                          {-1, false, "shadows 1 2048"}, // so does -1
                          {0, true, "shadows 1 2048"},   {1, false, "shadows 4 2048"}};
    for (const step& s : steps)
    {
        shell.graphics_quality = s.quality;
        if (s.request)
        {
            qzsim::RequestShadowInit();
        }
        Start();
        // Stays empty if a run sets up no shadows, which then fails the comparison below; Take
        // also clears the record for the next step.
        std::string found;
        for (const std::string& call : host.Take())
        {
            if (call.rfind("shadows", 0) == 0)
            {
                found = call;
            }
        }
        EXPECT_EQ(found, s.shadows) << s.quality;
        // Asking also takes the request away, so one left pending here would show up in this step
        // and not leak into the next.
        EXPECT_FALSE(qzsim::TakeShadowInitRequest()) << "the start-up's own set-up serves a request";
    }
}

TEST_F(qzsim_startup, ShutdownSavesOnlyPilotsWithAircraft)
{
    host.loads[1] = false; // pilot 1's aircraft failed to load: its old player file stays
    Start();
    // Throws away the start-up's lines so that the list below begins with the shutdown.
    host.Take();
    qzsim_startup_testing::shutdownlistener first(host);
    qzsim_startup_testing::shutdownlistener second(host);
    qzsim::Shutdown(host);
    // Window positions are stored and pilots destroyed for both slots, but the player file and the
    // removal depend on HasAircraft, so they appear for slot 0 alone. The saves come before
    // anything is destroyed.
    const std::vector<std::string> expected = {"windows 0",
                                               "windows 1",
                                               "listener",
                                               "listener",
                                               "contest",
                                               "save flighttime_scenery",
                                               "save flighttime_aircraft",
                                               "main.mcf",
                                               "conditions",
                                               "player file 0",
                                               "remove 0",
                                               "destroy 0",
                                               "destroy 1",
                                               "unload",
                                               "release",
                                               "shaders",
                                               "network",
                                               "controllers gone",
                                               "gui gone"};
    EXPECT_EQ(host.Take(), expected);
}

TEST_F(qzsim_startup, SilentVolumeForNotANumber)
{
    shell.sound_volume = std::numeric_limits<double>::quiet_NaN();
    Start();
    // Index 1 is the second call of the start-up, right after "smoke". Comparisons with NaN are
    // false, so a plain range check could let it through to the host.
    EXPECT_EQ(host.Take()[1], "volume 0.000000");
}
