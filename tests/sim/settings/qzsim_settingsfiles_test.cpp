/*
 * Exercises loading and saving of the main settings, the conditions of a scenery, flight times and
 * player records, using real files in a temporary user folder. Most tests change the current
 * settings or a local record, save or write a file by hand, load it and compare the text form
 * before and after. The current settings and the staging records are shared by the whole process,
 * so the fixture loads defaults before each test and helpers that borrow a staging record
 * overwrite it. The user folders have to be created first, because the config paths used later lie
 * inside them.
 */
#include "core/types/qzmemberbase.h"
#include "file/qz2file.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/config_player.h"
#include "sim/settings/config_scenery.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "world/qzsceneryconditions_scenery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
qzstring SettingsFilesText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Writes the object through its type description, so two objects can be compared over all the
// members that their type registers. A difference in a member that is not registered does not
// show.
std::string TextForm(qztype& type, void* object)
{
    qzstring text;
    qz2file::WriteText(text, {&type, object});
    return qztest_Narrow(text);
}

std::string SettingsText(qzsettings_simulator& settings)
{
    return TextForm(qzsettings_simulator::GetType(), &settings);
}

// The scenery record's file text of a settings record (through the staging record its keys are bound to).
std::string SceneryText(const qzsettings_simulator& settings)
{
    qzsettings_simulator saved;
    // The staging record is shared, so its contents are put aside and put back. Comparing texts
    // therefore leaves no trace that a later load or save could pick up.
    saved.Assign(config_scenery::GetStaging());
    config_scenery::GetStaging().Assign(settings);
    const std::string text = TextForm(config_scenery::GetType(), &config_scenery::GetStaging());
    config_scenery::GetStaging().Assign(saved);
    return text;
}

std::string PlayerText(const config_player& record)
{
    // Unlike SceneryText, this leaves the given record in the staging slot. It replaces the record
    // part and does not touch the slot's owner.
    config_player_slot& staging = config_player::GetStaging();
    staging.record.Assign(record);
    return TextForm(config_player::GetType(), &staging);
}

std::string File(const std::string& className, const std::string& content)
{
    return "<[file][][]\n    <[" + className + "][][]\n" + content + "    >\n>\n";
}

// A user folder of its own, made the way the program makes it, and current settings reset to defaults.
class qzsim_settingsfiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_User);
        qzsim::CreateUserFolders(SettingsFilesText(m_User));
        // Config builds its paths from this same folder. If the program used another one, the
        // tests would write files that it does not read, so the setup stops here.
        ASSERT_EQ(qztest_Narrow(qzsim::GetUserConfigFolder()), m_User + "/config/");
        // With the read flag false this resets the current settings to defaults, which removes
        // what an earlier test left in them.
        qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), false, qzstring());
    }

    std::string Config(const std::string& name) const { return m_User + "/config/" + name; }

    void Write(const std::string& name, const std::string& contents) const
    {
        qztest_tempfolder::Write(Config(name), std::vector<uint8_t>(contents.begin(), contents.end()));
    }

    std::string Read(const std::string& name) const
    {
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(Config(name));
        return std::string(bytes.begin(), bytes.end());
    }

    // Defaults as loading leaves them: the user folder set and both aircraft choices normalised.
    std::string LoadedDefaultsText(const std::string& scenery)
    {
        qzsettings_simulator expected;
        expected.user_folder = SettingsFilesText(m_User + "/");
        expected.scenery = SettingsFilesText(scenery);
        expected.model_settings0.Normalize();
        expected.model_settings1.Normalize();
        return SettingsText(expected);
    }

    qztest_logsandbox m_Sandbox;
    qztest_tempfolder m_Folder{"qzsim_settingsfiles"};
    std::string m_User = m_Folder.File("user");
};
} // namespace

TEST_F(qzsim_settingsfiles, MainFileNamingOnlySceneryLeavesEveryOtherValueAtItsDefault)
{
    Write("main.mcf", File("qzsettings_simulator", "        <[string8][scenery][alpine]>\n"));
    qzsettings_simulator& settings = qzsim::GetSettings();
    // The file names none of the members set here, so they can lose these values only if loading
    // resets the record before applying the file.
    settings.splitscreen = 2;
    settings.network_myserver_password = SettingsFilesText("typed in");
    settings.condition_presets.PushBack(qzsceneryconditions());
    settings.hiscores[0] = 9.0;

    qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), true, qzstring());
    // The reference taken before the load still shows the new values, as loading fills the same
    // object and does not replace it.
    EXPECT_EQ(SettingsText(settings), LoadedDefaultsText("alpine"));
    EXPECT_EQ(qztest_Narrow(settings.model_settings0.model_display), "trainer40");
    EXPECT_EQ(qztest_Narrow(settings.user_folder), m_User + "/");
    EXPECT_TRUE(settings.network_myserver_password.IsEmpty());
    EXPECT_TRUE(settings.condition_presets.IsEmpty());
    EXPECT_EQ(settings.hiscores[0], 0.0);
}

TEST_F(qzsim_settingsfiles, ReadFlagClearGivesDefaultsKeepsTheFolderAndNormalises)
{
    Write("main.mcf", File("qzsettings_simulator", "        <[string8][scenery][alpine]>\n"));
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.scenery = SettingsFilesText("changed");
    settings.model_settings1.model = SettingsFilesText("glider");
    settings.model_settings1.model_config = SettingsFilesText("glider_v2");

    // main.mcf exists and names alpine, yet the scenery ends as default-field, so a clear flag
    // means the file is not applied. The folder argument is taken over all the same, and the text
    // passed last leaves no trace in the values checked.
    qzsim::LoadMainSettings(SettingsFilesText("/somewhere/else/"), false, SettingsFilesText("ignored"));
    EXPECT_EQ(qztest_Narrow(settings.scenery), "default-field");
    EXPECT_EQ(qztest_Narrow(settings.user_folder), "/somewhere/else/");
    EXPECT_EQ(qztest_Narrow(settings.model_settings0.model_display), "trainer40");
    EXPECT_TRUE(settings.model_settings1.model.IsEmpty());
    EXPECT_TRUE(settings.model_settings1.model_display.IsEmpty());
}

TEST_F(qzsim_settingsfiles, MainSettingsRoundTripInRegistrationOrderAndOwnerOnly)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.model_settings0.model = SettingsFilesText("glider");
    // Values that normalising leaves as they are.
    settings.model_settings0.model_config = SettingsFilesText("floats");
    settings.model_settings0.model_geometry = SettingsFilesText("floats_geometry");
    settings.model_settings0.model_display = SettingsFilesText("Glider");
    settings.model_settings1.model = SettingsFilesText("trainer40");
    settings.model_settings1.model_display = SettingsFilesText("Trainer 40");
    settings.scenery = SettingsFilesText("alpine");
    settings.splitscreen = 1;
    settings.music_volume = 0.5f;
    settings.music_list.PushBack(SettingsFilesText("one.mp3"));
    settings.music_list.PushBack(SettingsFilesText("two.mp3"));
    settings.network_server_ip_address[0] = 192;
    settings.network_server_ip_address[3] = 42;
    settings.network_vc_server_keypair = SettingsFilesText("secret-key-pair");
    settings.usb_padlink_mul = 5;
    settings.show_f3agrid = true;
    // Taken before saving, as the reference text. The same object is reset and refilled below, so
    // it cannot serve as its own reference.
    const std::string saved = SettingsText(settings);

    qzsim::SaveMainSettings();
    qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), false, qzstring());
    // Makes sure the defaults really differ from the saved state. Without this step the comparison
    // below could pass although nothing had been read from the file.
    ASSERT_NE(SettingsText(settings), saved);
    qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), true, qzstring());
    EXPECT_EQ(SettingsText(settings), saved);

    // The file names the keys in registration order, each once at the record's level.
    const std::string file = Read("main.mcf");
    size_t at = 0;
    for (const qzmemberbase* member : qzsettings_simulator::GetType().GetMembers())
    {
        // A member is written as type, name and value in brackets, so the scenery is searched for
        // as "][scenery][". The name is built from pointer and length and needs no terminating
        // zero.
        const std::string key = "][" + std::string(member->GetName().GetText(), member->GetName().GetLength()) + "][";
        // The search starts at the previous hit and moves only forward. A key written before its
        // predecessor is not found from there, and the assertion ends the test.
        const size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    struct stat info = {};
    ASSERT_EQ(stat(Config("main.mcf").c_str(), &info), 0);
    // The mask 0777 drops the file type bits and keeps the permissions. 0600 lets the owner alone
    // read and write the file, which holds the key pair text set above.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Saving the main settings saves the scenery's conditions too.
    EXPECT_TRUE(std::filesystem::exists(Config("scenery_alpine.qzc")));
}

TEST_F(qzsim_settingsfiles, DamagedMainFileLogsAndKeepsTheDefaults)
{
    const std::string whole = File("qzsettings_simulator", "        <[string8][scenery][alpine]>\n");
    // The prefix contains zero bytes, so its length 4 is given to keep them. The text behind it is
    // complete and names alpine, so getting default-field shows that it was not used.
    const std::vector<std::string> damaged = {"<[file][][]", std::string(64, '\x01'),
                                              std::string("\x10\x00\x00\x00", 4) + whole};
    for (const std::string& contents : damaged)
    {
        SCOPED_TRACE(contents.size());
        Write("main.mcf", contents);
        // Created anew in each round, after the file is written and before the load, so that a
        // message from an earlier round cannot satisfy the check.
        qztest_logcapture log;
        qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), true, qzstring());
        EXPECT_EQ(SettingsText(qzsim::GetSettings()), LoadedDefaultsText("default-field"));
        EXPECT_TRUE(log.Contains("main.mcf")) << log.GetText();
    }
}

TEST_F(qzsim_settingsfiles, SceneryConditionsRoundTripAndAnEmptyNameWritesScenery_)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.scenery = qzstring();
    settings.time_of_day = 0.7;
    settings.conditions.wind_speed = 4.5;
    settings.conditions.wind_thermal_max_height = 900.0;
    settings.conditions.clouds.cirrus_height = 0.2;
    settings.hiscores[3] = 31.5;
    settings.hiscores_heli_precision[63] = 2.0;
    // Covers the values bound to the scenery record. The name of the scenery is checked separately
    // at the end.
    const std::string saved = SceneryText(settings);

    qzsim::SaveSceneryConditions();
    // The empty name adds nothing between "scenery_" and ".qzc". Saving still makes a file, and
    // loading with an empty name finds it again.
    EXPECT_TRUE(std::filesystem::exists(Config("scenery_.qzc")));

    // Resets the values in memory, so the state compared below has to come from the scenery file.
    qzsim::LoadMainSettings(SettingsFilesText(m_User + "/"), false, qzstring());
    qzsim::LoadSceneryConditions(qzstring());
    EXPECT_EQ(SceneryText(settings), saved);
    // Read directly, because a member that the record's type did not register would be absent from
    // both texts and the comparison above would still pass.
    EXPECT_EQ(settings.conditions.clouds.cirrus_height, 0.2);
    // Loading conditions does not select the scenery: the name passed in was empty, and the
    // setting keeps the default from the reset.
    EXPECT_EQ(qztest_Narrow(settings.scenery), "default-field");
}

TEST_F(qzsim_settingsfiles, UnreadableSceneryFileLeavesTheSettingsExactlyAsBefore)
{
    struct bad_file
    {
        const char* label;
        std::string contents;
        // Text expected in the log. The empty file is reported by the file loader's own message,
        // the other three by the name of the scenery file.
        const char* logged;
    };

    // The lengths are given because the strings contain zero bytes. The last entry has 48 bytes,
    // all zero but for 0xFF at offset 16, and the garbage above it is just as long.
    const bad_file files[] = {
        {"empty", "", "qz2file::LoadFile failed"},
        {"eleven bytes", "<[file][][]", "scenery_alpine.qzc"},
        {"binary garbage", std::string(48, '\x7F'), "scenery_alpine.qzc"},
        {"binary header with a wrong size",
         std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0\0\0\0\0", 24) + std::string(24, '\0'),
         "scenery_alpine.qzc"}};
    for (const bad_file& file : files)
    {
        SCOPED_TRACE(file.label);
        qzsettings_simulator& settings = qzsim::GetSettings();
        // The values differ from those of a fresh record, so a load that reset the settings before
        // it failed would show in the comparison.
        settings.time_of_day = 0.3;
        settings.conditions.visibility = 0.6;
        settings.hiscores[1] = 5.0;
        settings.condition_presets.PushBack(qzsceneryconditions());
        const std::string before = SceneryText(settings) + SettingsText(settings);
        // Rounds are not reset, so each adds one more preset and the expected count is taken anew.
        // Nothing may be added or cleared by the failing load.
        const uint64_t presets = settings.condition_presets.GetCount();

        Write("scenery_alpine.qzc", file.contents);
        qztest_logcapture log;
        qzsim::LoadSceneryConditions(SettingsFilesText("alpine"));
        EXPECT_EQ(SceneryText(settings) + SettingsText(settings), before);
        EXPECT_EQ(settings.condition_presets.GetCount(), presets);
        EXPECT_TRUE(log.Contains(file.logged)) << log.GetText();
    }
}

TEST_F(qzsim_settingsfiles, MissingSceneryFileTakesTheSceneryTimeOfDayAndHighScoreListsKeepTheirLength)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    qzsceneryconditions_scenery& scenery = qzsceneryconditions_scenery::Get();
    // This scenery object is shared by the process. Its time is put back further down, and only
    // EXPECT checks stand in between, so a failed check does not skip that.
    const double sceneryTime = scenery.time_of_day;
    scenery.time_of_day = 0.55;
    settings.time_of_day = 0.0; // a fresh record: midnight
    settings.conditions.visibility = 0.7;
    settings.hiscores[1] = 4.0;
    qzsim::LoadSceneryConditions(SettingsFilesText("nowhere"));
    EXPECT_EQ(settings.time_of_day, 0.55);
    settings.time_of_day = 0.0;
    const std::string before = SceneryText(settings);
    // With 0 on both sides, taking over the scenery's time changes nothing. Any difference in the
    // text would then come from another value being touched.
    scenery.time_of_day = 0.0;
    qzsim::LoadSceneryConditions(SettingsFilesText("nowhere"));
    EXPECT_EQ(SceneryText(settings), before); // nothing else changes
    scenery.time_of_day = sceneryTime;
    // A saved time of day wins over the scenery's.
    Write("scenery_dusk.qzc", File("config_scenery", "        <[float64][time_of_day][0.8]>\n"));
    qzsim::LoadSceneryConditions(SettingsFilesText("dusk"));
    EXPECT_EQ(settings.time_of_day, 0.8);

    // Three scores are fewer than the record holds. The visibility after them shows that reading
    // goes on past the short list.
    Write("scenery_short.qzc", File("config_scenery", "        <[list_float64][hiscores][1 2 3 ]>\n"
                                                      "        <[float64][visibility][0.5]>\n"));
    qztest_logcapture log;
    qzsim::LoadSceneryConditions(SettingsFilesText("short"));
    // The list must get back its full length, since code indexes it by fixed positions. Index 2
    // holds the last value from the file, 3.0, and index 3 is filled with 0. The assertion comes
    // first so that the indexing below stays in range.
    ASSERT_EQ(settings.hiscores.GetCount(), qzsettings_simulator::kHighScoreCount);
    EXPECT_EQ(settings.hiscores[2], 3.0);
    EXPECT_EQ(settings.hiscores[3], 0.0);
    EXPECT_EQ(settings.conditions.visibility, 0.5);
    EXPECT_TRUE(log.Contains("WARNING: 3 high scores")) << log.GetText();
}

TEST_F(qzsim_settingsfiles, FlightTimesRoundTripAndADamagedFileKeepsTheList)
{
    qzflighttimes times;
    times.AddTime(SettingsFilesText("Trainer40"), 12.5);
    times.AddTime(SettingsFilesText("glider"), 3.0);
    const std::string saved = TextForm(qzflighttimes::GetType(), &times);
    // The name is passed without its ending; on disk the file carries ".mcf", as the damaged one
    // written below does.
    qzsim::SaveFlightTimes(SettingsFilesText("flighttime_aircraft"), times);

    qzflighttimes loaded;
    // Must be gone after loading, which replaces the list and does not append to it.
    loaded.AddTime(SettingsFilesText("stale"), 1.0);
    qzsim::LoadFlightTimes(SettingsFilesText("flighttime_aircraft"), loaded);
    EXPECT_EQ(TextForm(qzflighttimes::GetType(), &loaded), saved);

    Write("flighttime_scenery.mcf", std::string(20, '\x02'));
    qzflighttimes kept;
    kept.AddTime(SettingsFilesText("alpine"), 7.0);
    const std::string before = TextForm(qzflighttimes::GetType(), &kept);
    qzsim::LoadFlightTimes(SettingsFilesText("flighttime_scenery"), kept);
    EXPECT_EQ(TextForm(qzflighttimes::GetType(), &kept), before);
    // A missing file has the same outcome as a damaged one: the list passed in stays as it was.
    std::filesystem::remove(Config("flighttime_scenery.mcf"));
    qzsim::LoadFlightTimes(SettingsFilesText("flighttime_scenery"), kept);
    EXPECT_EQ(TextForm(qzflighttimes::GetType(), &kept), before);
}

TEST_F(qzsim_settingsfiles, PlayerFileRoundTripsWithTheStartPositionInUse)
{
    config_player record;
    record.network_name = SettingsFilesText("pilot one");
    record.show_radar = true;
    record.window_positions[config_player::kVario] = {10, 20, 300, 400};
    start_position inUse;
    inUse.acft_position = {12.0, -3.0, 1.5};
    inUse.acft_angle = 0.5;
    inUse.winch_position = {100.0, 0.0, 0.0};
    const std::string path = Config("player0.mcf");
    // The position in use is handed over separately and is saved as the record's special start
    // position. The record itself is const and keeps its own.
    qzsim::SavePlayerConfig(nullptr, record, &inUse, SettingsFilesText(path));
    // Saving goes through the shared staging slot, which must not be left pointing at an owner
    // once the call has returned.
    EXPECT_EQ(config_player::GetStaging().owner, nullptr);

    // What the file should hold: the record as it was, with the three values of the position in
    // use put in.
    config_player expected = record;
    expected.special_start_position.acft_position = inUse.acft_position;
    expected.special_start_position.acft_angle = 0.5;
    expected.special_start_position.winch_position = inUse.winch_position;

    config_player loaded;
    const start_position* current = nullptr;
    qzsim::LoadPlayerConfig(nullptr, loaded, current, SettingsFilesText(path));
    EXPECT_EQ(PlayerText(loaded), PlayerText(expected));
    // The pointer now leads into the loaded record and owns nothing, so that record has to outlive
    // every use of it.
    EXPECT_EQ(current, &loaded.special_start_position);
}

TEST_F(qzsim_settingsfiles, SpecialStartPositionBecomesCurrentOnlyAwayFromTheOriginAndFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct start_case
    {
        const char* label;
        qzvector3d position;
        double angle;
        // Whether loading should move the pointer to the record's special start position, or leave
        // it where it was.
        bool current;
    };

    // The two near cases lie on either side of a distance of 0.1: three times 0.05 gives about
    // 0.087, while 0.1 and 0.01 give about 0.1005. An infinite position is beyond 0.1 too, so
    // distance alone does not decide. The last case is far enough away and is refused for its
    // angle.
    const start_case cases[] = {
        {"at the origin", {0.0, 0.0, 0.0}, 0.0, false},     {"within 0.1", {0.05, 0.05, 0.05}, 0.0, false},
        {"just beyond 0.1", {0.1, 0.01, 0.0}, 0.0, true},   {"far away", {-50.0, 20.0, 3.0}, 1.0, true},
        {"not a number", {nan, 5.0, 0.0}, 0.0, false},      {"infinite", {inf, 5.0, 0.0}, 0.0, false},
        {"angle not a number", {5.0, 5.0, 0.0}, nan, false}};
    for (const start_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        start_position written;
        written.acft_position = c.position;
        written.acft_angle = c.angle;
        const std::string path = Config("player1.mcf");
        qzsim::SavePlayerConfig(nullptr, config_player(), &written, SettingsFilesText(path));

        config_player loaded;
        start_position scenery;
        // Starts at a known address, so a refused position can be recognised by the pointer not
        // having moved.
        const start_position* current = &scenery;
        qzsim::LoadPlayerConfig(nullptr, loaded, current, SettingsFilesText(path));
        EXPECT_EQ(current, c.current ? &loaded.special_start_position : &scenery);
        if (std::isfinite(c.position.y))
        {
            // The position reaches the record even where it does not become current; just the
            // pointer is held back. The x value and the angle can be NaN, which never compares
            // equal, so y is the one checked.
            EXPECT_EQ(loaded.special_start_position.acft_position.y, c.position.y);
        }
    }
}

TEST_F(qzsim_settingsfiles, MissingOrDamagedPlayerFileLeavesTheRecord)
{
    config_player record;
    record.network_name = SettingsFilesText("kept");
    const std::string before = PlayerText(record);
    start_position scenery;
    const start_position* current = &scenery;

    // The same record and pointer pass through all three loads, of a missing, a garbled and an
    // empty file. A change made by any of them would still be there at the end.
    qzsim::LoadPlayerConfig(nullptr, record, current, SettingsFilesText(Config("player0.mcf")));
    Write("player1.mcf", std::string(30, '\x05'));
    qzsim::LoadPlayerConfig(nullptr, record, current, SettingsFilesText(Config("player1.mcf")));
    Write("player1.mcf", "");
    qzsim::LoadPlayerConfig(nullptr, record, current, SettingsFilesText(Config("player1.mcf")));
    EXPECT_EQ(PlayerText(record), before);
    EXPECT_EQ(current, &scenery);
}
