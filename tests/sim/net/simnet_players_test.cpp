// The network players against a scene without renderer: the client object's player list is filled by hand (no
// network thread), aircraft loads place bare scene models, chat lines, sounds and menu refreshes are recorded.
// State messages are built as the sending simulator's scene writes them.
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "physics/model/qzmessagepump.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_playertags.h"
#include "sim/net/simnet_session.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview_master.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kPlayersTestRemoteModel = 3; // the sender's scene-model id of its aircraft

std::string PlayersTestText(const qzstring& text)
{
    std::string out;
    for (const char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// Returned as a vector so that one EXPECT_EQ compares and prints the three components together.
// The comparison is exact; use it where the values must come through unchanged, and EXPECT_NEAR
// where they are computed.
std::vector<double> PlayersTestXyz(const qzvector3d& v)
{
    return {v.x, v.y, v.z};
}

// The copies stop at 31 characters and leave the rest of each array as the block was initialised,
// so a longer name is cut. The sender's model id is kPlayersTestRemoteModel, the same one under
// which PlayersTestState writes its records.
qzsysnet_playerinfo PlayersTestRecord(const char* name, const char* model, float scale, bool master)
{
    qzsysnet_gameconditions block;
    std::strncpy(reinterpret_cast<char*>(block.model_name), model, 31);
    std::strncpy(reinterpret_cast<char*>(block.scenery_name), "default-field", 31);
    block.model_scale = scale;
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name), master, kPlayersTestRemoteModel, 0.05,
                                      qzstring(), block);
}

// An event with just its type and sender. A join or leave needs no more, because the handlers look
// the player up by this id; the other tests append a payload.
qzsysnet_message PlayersTestEvent(qzsysnet_type type, int32_t from)
{
    qzsysnet_message event;
    event.SetType(type);
    event.SetFromPlayer(from);
    return event;
}

// A state message of the sender's aircraft: time record, position with velocity, orientation.
qzsysnet_message PlayersTestState(int32_t from, double clock, const qzvector3d& position, const qzvector3d& velocity)
{
    qzmessagepump pump;
    const uint32_t model = kPlayersTestRemoteModel;
    // The scene time is set 100 s ahead of the clock so that a test can tell which of the two a
    // result was taken from: a state with clock 10.5 has scene time 110.5.
    pump.SendTime(qzmessagepump::MakeID(model, 20), clock + 100.0, clock);
    pump.SendPositionVelocity(qzmessagepump::MakeID(model, 5), position, qzmessagepump::MakeID(model, 6), velocity);
    pump.SendQuaternion(qzmessagepump::MakeID(model, 7), qzquaterniond{});
    qzsysnet_message event = PlayersTestEvent(qzsysnet_type::kBroadcast, from);
    // A broadcast carries several kinds of content, and the subtype tells them apart: 13 is a
    // state, while 15 in the frame step test is a chat line and must not be stored.
    event.SetSubtype(13);
    event.AppendPayload(pump.GetData(), uint32_t(pump.GetLength()));
    return event;
}

// Raw records: header and size words, then size payload bytes of zero except where a double goes.
void PlayersTestRecordBytes(std::vector<uint8_t>& out, uint32_t header, uint32_t size, std::vector<double> values)
{
    const size_t at = out.size();
    // Appends, so repeated calls build a sequence of records. The resize fills the payload with
    // zeros, and the loop below writes a double only if it fits whole: a size of 16 takes two, a
    // size of 6 none.
    out.resize(at + 8 + size);
    qzsysnet_PutUInt32(out.data() + at, header);
    qzsysnet_PutUInt32(out.data() + at + 4, size);
    for (size_t i = 0; i < values.size() && 8 * (i + 1) <= size; ++i)
    {
        qzsysnet_PutFloat64(out.data() + at + 8 + 8 * i, values[i]);
    }
}

struct players_testload
{
    std::string catalogue;
    std::string base;
    double scale = 0.0;
};

struct players_testsound
{
    int32_t model = 0;
    bool silent = false;
};

class simnet_players : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are global, and the lambdas set below capture this fixture. They are reset
        // here in case something was left behind, and again in TearDown before the fixture goes
        // away.
        simnet_ResetPlayerServices();
        simnet_ResetSessionServices();
        // The own aircraft is the session tests' subject: here it never changes.
        simnet_GetSessionServices().own_aircraft = [](int32_t&, qzstring&, double&) { return false; };
        simnet_playerservices& services = simnet_GetPlayerServices();
        services.client = [this] { return &client; };
        services.scene = [this] { return &scene; };
        // Stands in for loading an aircraft from disk. The request is recorded before the failure
        // check, so a failed load still counts in loads. On success a bare model is put into the
        // scene and its id returned; -1 means there is no model.
        services.load_aircraft = [this](const qzstring& catalogue, const qzstring& base, double scale)
        {
            loads.push_back(players_testload{PlayersTestText(catalogue), PlayersTestText(base), scale});
            if (fail_loads)
            {
                return -1;
            }
            qzscenemodel* model = new qzscenemodel(&scene, qzstring_u8("remote"));
            scene.AddSceneModel(model, 0, 0, 0, 0);
            return model->id;
        };
        services.chat_line = [this](const qzstring& sender, const qzstring& text, const simnet_colour&)
        { chat.push_back(PlayersTestText(sender) + ": " + PlayersTestText(text)); };
        services.refresh_menus = [this] { ++refreshes; };
        services.update_sounds = [this](qzscenemodel& model, bool silent, double) {
            sounds.push_back(players_testsound{model.id, silent});
        };
        // Counts up on begin and down on end, so a value other than 0 after a join reveals an
        // unmatched pair.
        services.staging_begin = [this] { ++staging; };
        services.staging_end = [this] { --staging; };
    }

    void TearDown() override
    {
        // The players go first, while the scene service still leads to this fixture's scene and
        // their models can be taken out of it. The order of the two resets after it does not
        // matter to the test.
        simnet_RemoveAllPlayers();
        simnet_ResetPlayerServices();
        simnet_ResetSessionServices();
        // Called for its effect, as the result is dropped: a pending change mark must not be seen
        // by the next test.
        simnet_TakeMultiplayerChanged();
    }

    // Lists the player in the client object and hands the simulator its join.
    qzsysnet_player* Join(int32_t id, const char* name, const char* model, bool master = false)
    {
        // The order counts. simnet_OnPlayerJoined looks the id up in the client object's list and
        // ignores one it does not find there, so the player must be listed first. The returned
        // record is the simulator's, and null if no join took place.
        client.AddPlayer(id, 0x7F000001, 7100, PlayersTestRecord(name, model, 1.0f, master), master);
        simnet_OnPlayerJoined(PlayersTestEvent(qzsysnet_type::kJoin, id));
        return simnet_FindPlayer(id);
    }

    qzscene scene{nullptr};
    qzsysnet client;
    std::vector<players_testload> loads;
    std::vector<std::string> chat;
    std::vector<players_testsound> sounds;
    int32_t refreshes = 0;
    int32_t staging = 0;
    bool fail_loads = false;
};
} // namespace

// The mark is a double underscore with three digits at the end of the name, and the base is the
// name without it. The catalogue name is cut at the first double underscore instead: "b__c__123"
// gives base "b__c" but catalogue "b". Without a pair, both equal the full name.
TEST(simnet_players_names, ModelNamesSplitIntoCatalogueAndBaseWithTheModifiedMark)
{
    struct
    {
        const char* name;
        const char* catalogue;
        const char* base;
        bool modified;
    } const cases[] = {
        {"trainer40__007", "trainer40", "trainer40", true},
        {"my__model", "my", "my__model", false},
        {"__007", "", "", true},
        {"glider", "glider", "glider", false},
        {"a__12", "a", "a__12", false},     // two digits are no mark
        {"x_007", "x_007", "x_007", false}, // one underscore is none either
        {"b__c__123", "b", "b__c", true},   // the catalogue is cut at the first pair
        {"__12x", "", "__12x", false},      // a letter among the digits
    };

    for (const auto& c : cases)
    {
        const simnet_modelname names = simnet_SplitModelName(qzstring::ConstructFromChars(64, c.name));
        EXPECT_EQ(PlayersTestText(names.catalogue), c.catalogue) << c.name;
        EXPECT_EQ(PlayersTestText(names.base), c.base) << c.name;
        EXPECT_EQ(names.modified, c.modified) << c.name;
    }
}

// Rejected are slashes, backslashes, colons, two dots in a row and control characters. Two dots
// fail even without a separator, as in "a..b", while spaces and underscores pass.
TEST(simnet_players_names, NamesThatCouldReachAPathAreNotSafe)
{
    struct
    {
        const char* name;
        bool safe;
    } const cases[] = {
        {"trainer40", true}, {"my model__001", true}, {"../trainer40", false}, {"a/b", false},
        {"a\\b", false},     {"c:x", false},          {"a..b", false},         {"tab\there", false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(simnet_IsSafeModelName(qzstring::ConstructFromChars(64, c.name)), c.safe) << c.name;
    }
}

// Values that are not finite, zero or negative give the neutral scale 1.0. Positive finite ones
// are clamped to the range 0.5 to 2.0, so 0.1 becomes 0.5 and 7.0 becomes 2.0.
TEST(simnet_players_names, ScalesFromThePeerAreOneOrWithinTheScalingRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const struct
    {
        double in;
        double out;
    } cases[] = {{nan, 1.0}, {inf, 1.0}, {-inf, 1.0}, {0.0, 1.0}, {-2.0, 1.0}, {0.1, 0.5}, {1.25, 1.25}, {7.0, 2.0}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(simnet_SanitizeModelScale(c.in), c.out) << c.in;
    }
}

TEST(simnet_players_names, PlayerColoursFollowTheTableAndWrapPastFifteen)
{
    const simnet_colour red = simnet_GetPlayerColour(0);
    const simnet_colour eleven = simnet_GetPlayerColour(11);
    const simnet_colour grey = simnet_GetPlayerColour(15);
    // The table has sixteen entries and the index wraps, so player 16 gets the red of player 0
    // again.
    const simnet_colour sixteen = simnet_GetPlayerColour(16);
    EXPECT_EQ((std::vector<float>{red.r, red.g, red.b, red.a}), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>{eleven.r, eleven.g, eleven.b}), (std::vector<float>{0.5f, 1, 0}));
    EXPECT_EQ((std::vector<float>{grey.r, grey.g, grey.b}), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ((std::vector<float>{sixteen.r, sixteen.g, sixteen.b}), (std::vector<float>{1, 0, 0}));
}

TEST(simnet_players_names, TheTimeRecordIsReadOnlyWithinItsBounds)
{
    const uint32_t time = qzmessagepump::MakeID(kPlayersTestRemoteModel, 20);
    const uint32_t other = qzmessagepump::MakeID(kPlayersTestRemoteModel, 9);

    struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
    } cases[] = {{"after another record", {}, true}, {"size not a multiple of 4 before it", {}, false},
                 {"size past the end", {}, false},   {"time record of 8 bytes", {}, false},
                 {"no time record", {}, false},      {"header cut short", {}, false}};

    // The first record takes 8 bytes of header and size words plus 8 of payload, so the reader has
    // to step over 16 bytes by the size word to find the time record behind it.
    PlayersTestRecordBytes(cases[0].bytes, other, 8, {1.0});
    PlayersTestRecordBytes(cases[0].bytes, time, 16, {5.0, 7.0});
    // A size of 6 breaks the 4-byte grid. The walk must stop there even though a valid time record
    // follows.
    PlayersTestRecordBytes(cases[1].bytes, other, 6, {});
    PlayersTestRecordBytes(cases[1].bytes, time, 16, {5.0, 7.0});
    PlayersTestRecordBytes(cases[2].bytes, time, 16, {5.0, 7.0});
    // The buffer holds 24 bytes: two words and 16 of payload. Raising the size word to 24 makes
    // the record claim to end at byte 32, which is 8 past the buffer.
    qzsysnet_PutUInt32(cases[2].bytes.data() + 4, 24);
    PlayersTestRecordBytes(cases[3].bytes, time, 8, {5.0});
    PlayersTestRecordBytes(cases[4].bytes, other, 16, {5.0, 7.0});
    // Three bytes do not even hold the header word, so the length has to be checked before the
    // first read.
    cases[5].bytes = {20, 0, 4};
    for (const auto& c : cases)
    {
        double scene = 0.0;
        double clock = 0.0;
        const bool found = simnet_ReadStateTime(c.bytes.data(), uint32_t(c.bytes.size()), scene, clock);
        EXPECT_EQ(found, c.found) << c.what;
        // The outputs are compared only for a found record; what they contain after a failure is
        // not laid down here.
        if (c.found)
        {
            EXPECT_EQ(scene, 5.0);
            EXPECT_EQ(clock, 7.0);
        }
    }
}

TEST(simnet_players_names, TheEarlierSampleWeighsByTheTargetsPlaceBetweenTheClocks)
{
    // The arguments are target, earlier clock and later clock, and the weight is the remaining
    // distance to the later one over the whole gap: (10.25 - 10.1) / 0.25 = 0.6. Equal clocks
    // would divide by zero, which is why that case is answered separately with 1.0.
    EXPECT_NEAR(simnet_EarlierWeight(10.1, 10.0, 10.25), 0.6, 1e-12);
    EXPECT_EQ(simnet_EarlierWeight(10.0, 10.0, 10.5), 1.0);
    EXPECT_EQ(simnet_EarlierWeight(10.5, 10.0, 10.5), 0.0);
    EXPECT_EQ(simnet_EarlierWeight(10.0, 10.0, 10.0), 1.0); // the same clock: the earlier alone
}

// The loader is given the name without its mark, while the chat line keeps the name as the player
// sent it.
TEST_F(simnet_players, AJoinLoadsTheModelByItsCatalogueNameAndSaysSo)
{
    qzsysnet_player* player = Join(4, "Ann", "trainer40__007");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].catalogue, "trainer40");
    EXPECT_EQ(loads[0].base, "trainer40");
    EXPECT_GE(player->local_model_id, 0);
    EXPECT_NE(simnet_FindPlayerModel(*player), nullptr);
    // Two ids are kept for one aircraft: the sender's, under which its state records arrive, and
    // the local one that finds the model in this scene. They come from different scenes and need
    // not match.
    EXPECT_EQ(player->remote_model_id, kPlayersTestRemoteModel);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0], "Ann: Ann joined with modified model trainer40__007");
    EXPECT_EQ(staging, 0); // begun and ended
    EXPECT_TRUE(simnet_TakeMultiplayerChanged());

    // No second record for the same id.
    simnet_OnPlayerJoined(PlayersTestEvent(qzsysnet_type::kJoin, 4));
    EXPECT_EQ(simnet_GetNetworkPlayers().GetCount(), 1u);
    // A player the client object does not list is no join.
    simnet_OnPlayerJoined(PlayersTestEvent(qzsysnet_type::kJoin, 9));
    EXPECT_EQ(simnet_GetNetworkPlayers().GetCount(), 1u);
}

// Names and model names come from other players: their control bytes never reach the log.
TEST_F(simnet_players, ControlBytesOfAPlayersNamesNeverReachTheLog)
{
    // Created before the join, since the join itself already writes the first of the lines looked
    // for below.
    qztest_logcapture log;
    qzsysnet_player* player = Join(5, "Ev\x1b[2Jil", "trainer40\x07");
    ASSERT_NE(player, nullptr);
    client.RemovePlayer(5);
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 5));
    EXPECT_TRUE(log.Contains("network player 'Ev?[2Jil' joined"));
    EXPECT_TRUE(log.Contains("network player (5,Ev?[2Jil) disconnect"));
    EXPECT_FALSE(log.Contains("\x1b"));
    EXPECT_FALSE(log.Contains("\x07"));
}

TEST_F(simnet_players, AnUnsafeModelNameLoadsTheDefaultAircraftAndAFailedLoadLeavesThePlayerWithoutModel)
{
    // A name that fails simnet_IsSafeModelName does not refuse the player. The default aircraft is
    // requested in its place, so the path never reaches the loader.
    Join(2, "Bob", "../../etc/passwd");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].catalogue, "trainer40");
    EXPECT_EQ(loads[0].base, "trainer40");

    fail_loads = true;
    qzsysnet_player* player = Join(3, "Cid", "glider");
    ASSERT_NE(player, nullptr);
    // A failed load leaves the player listed with model id -1. Code that uses the model has to
    // expect simnet_FindPlayerModel to return null for such a player.
    EXPECT_EQ(player->local_model_id, -1);
    EXPECT_EQ(chat.back(), "Cid: Cid joined with unknown model glider");
    EXPECT_EQ(simnet_GetNetworkPlayers().GetCount(), 2u);
}

TEST_F(simnet_players, OneStateBeforeTheTargetAndNoneAfterGivesExactlyItsValues)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    // The state at 9.85 lies between the lower bound 9.8 and the target 9.9. With nothing after
    // the target there is nothing to blend with, so the values pass through unchanged and are not
    // extrapolated by the velocity.
    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{1.0, 2.0, 3.0}, qzvector3d{4.0, 5.0, 6.0}));
    simnet_UpdatePlayers(10.0); // target 9.9 (lower bound 9.8), no later state
    const qzscenemodel* model = simnet_FindPlayerModel(*player);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(PlayersTestXyz(model->state.position), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(PlayersTestXyz(model->state.velocity), (std::vector<double>{4.0, 5.0, 6.0}));
    EXPECT_EQ(PlayersTestXyz(player->GetSimulator()->position), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST_F(simnet_players, TheSamplesAroundTheTargetAreChosenAndStatesBeyondRemoteNowNeverUsed)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    // States are stored by arrival and not sorted, so the slots hold 0: 10.25, 1: 9.0, 2: 10.0, 3:
    // 10.5 and 4: 9.8. The choice has to compare clocks, not slot order.
    for (const double clock : {10.25, 9.0, 10.0, 10.5, 9.8})
    {
        simnet_StoreState(PlayersTestState(1, clock, qzvector3d{}, qzvector3d{}));
    }
    // The target is 10.1, the lower bound 9.9 and remote now 10.3. This leaves 10.0 in slot 2
    // before the target and 10.25 in slot 0 after it. The state at 10.5 is too new to be replayed
    // but is still reported as the newest.
    const simnet_samplechoice choice = simnet_ChooseSamples(*player->GetSimulator(), 10.1, 9.9, 10.3);
    EXPECT_EQ(choice.earlier_clock, 10.0);
    EXPECT_EQ(choice.later_clock, 10.25);
    EXPECT_EQ(choice.earlier, 2);
    EXPECT_EQ(choice.later, 0);
    EXPECT_EQ(choice.newest_clock, 10.5);
    EXPECT_EQ(choice.newest_scene, 110.5);

    // With remote now at 10.25 nothing is after the target.
    EXPECT_EQ(simnet_ChooseSamples(*player->GetSimulator(), 10.1, 9.9, 10.25).later, -1);
}

TEST_F(simnet_players, TheRingWrapsFrom127To0AndTheWalkCoversEverySlotOnce)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    // With 128 slots, state i goes to slot i modulo 128. After 130 states the next write position
    // is 2, and states 0 and 1 have been overwritten.
    for (int32_t i = 0; i < 130; ++i)
    {
        simnet_StoreState(PlayersTestState(1, 1.0 + 0.01 * i, qzvector3d{}, qzvector3d{}));
    }
    const qzsysnet_player_simulator& ring = *player->GetSimulator();
    EXPECT_EQ(ring.ring_index, 2);
    // The states 127 and 128 lie in slots 127 and 0, the newest (129) in slot 1, the oldest kept (2) in slot 2.
    const simnet_samplechoice choice = simnet_ChooseSamples(ring, 1.0 + 0.01 * 127.5, 0.0, 100.0);
    EXPECT_EQ(choice.slots_walked, 128);
    EXPECT_EQ(choice.earlier, 127);
    EXPECT_EQ(choice.later, 0);
    EXPECT_NEAR(choice.newest_clock, 2.29, 1e-12);
    // Aims between the two oldest states still kept, at 1.02 and 1.03. They are found only if the
    // walk reaches right back to the slot that would be overwritten next.
    const simnet_samplechoice oldest = simnet_ChooseSamples(ring, 1.0 + 0.01 * 2.5, 0.0, 100.0);
    EXPECT_EQ(oldest.earlier, 2);
    EXPECT_EQ(oldest.later, 3);
}

TEST_F(simnet_players, AHiddenPlayersModelIsHiddenAndSilentUntilShownAgain)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{}, qzvector3d{}));
    qzscenemodel* model = simnet_FindPlayerModel(*player);
    ASSERT_NE(model, nullptr);

    // The flag belongs to the player, not to the model; the next update carries it over. The sound
    // service is called for a hidden player as well, with silent set, so that a sound already
    // running can be muted.
    player->GetSimulator()->visible = 0;
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(model->visible, 0);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].model, model->id);
    EXPECT_TRUE(sounds[0].silent);

    player->GetSimulator()->visible = 1;
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(model->visible, 1);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FALSE(sounds[1].silent);
}

TEST_F(simnet_players, APlayerIsNotShownBeforeItsFirstStatePlacesItsModel)
{
    qzsysnet_player* ann = Join(1, "Ann", "trainer40");
    qzscenemodel* model = simnet_FindPlayerModel(*ann);
    ASSERT_NE(model, nullptr);
    std::vector<qzguiviewwindow_radar::traffic> traffic;
    std::vector<qzsim_playertag> tags;
    // Collects the three places where a player can appear, which have to agree. The radar leaves a
    // hidden player out, whereas the tag list keeps its entry and clears the shown flag, so its
    // size is 1 throughout.
    const auto shown = [&]
    {
        simnet_ListRadarTraffic(traffic);
        simnet_ListPlayerTags(tags);
        EXPECT_EQ(tags.size(), 1u);
        return std::vector<bool>{model->visible != 0, !traffic.empty(), !tags.empty() && tags[0].shown};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    simnet_UpdatePlayers(10.0); // no state yet: the model stands at its default place
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));

    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{400.0, -200.0, 60.0}, qzvector3d{}));
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(PlayersTestXyz(model->state.position), (std::vector<double>{400.0, -200.0, 60.0}));

    // A new model of the same player waits for the next state as well.
    qzsysnet_message info = PlayersTestEvent(qzsysnet_type::kGameInfo, 1);
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    PlayersTestRecord("Ann", "glider", 1.0f, false).Write(bytes);
    info.AppendPayload(bytes, sizeof(bytes));
    simnet_OnGameInfo(info);
    model = simnet_FindPlayerModel(*ann);
    ASSERT_NE(model, nullptr);
    // The new model has not been placed by a state yet, so the player disappears from view again
    // although the old model was visible a moment before.
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(simnet_players, TheRadarListsShownPlayersWithModelsInTheirColours)
{
    qzsysnet_player* ann = Join(1, "Ann", "trainer40");
    Join(2, "Bob", "trainer40");
    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{400.0, -200.0, 60.0}, qzvector3d{0.0, 15.0, 0.0}));
    simnet_StoreState(PlayersTestState(2, 9.85, qzvector3d{}, qzvector3d{}));
    simnet_UpdatePlayers(10.0);
    EXPECT_TRUE(simnet_IsPlayerShown(1));
    EXPECT_FALSE(simnet_IsPlayerShown(7));
    std::vector<qzguiviewwindow_radar::traffic> traffic;
    simnet_ListRadarTraffic(traffic);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(PlayersTestXyz(traffic[0].position), PlayersTestXyz(simnet_FindPlayerModel(*ann)->state.position));
    const simnet_colour second = simnet_GetPlayerColour(2);
    EXPECT_EQ(traffic[1].colour[0], second.r);
    // The colour goes by player id, not by place in the list: Bob has id 2 and stands at index 1.
    EXPECT_EQ(traffic[1].colour[1], second.g);
    EXPECT_EQ(traffic[1].colour[2], second.b);

    simnet_SetPlayerShown(1, false);
    simnet_SetPlayerShown(7, false); // no such player: nothing
    EXPECT_EQ(ann->GetSimulator()->visible, 0);
    // Takes effect without another update, and the list is rewritten rather than added to. Bob
    // moves up to index 0 and keeps his colour.
    simnet_ListRadarTraffic(traffic);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].colour[0], second.r);
    simnet_SetPlayerShown(1, true);
    simnet_ListRadarTraffic(traffic);
    EXPECT_EQ(traffic.size(), 2u);
}

TEST_F(simnet_players, AGameInfoWithTheSameModelKeepsItButEmptiesTheRing)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    const int32_t modelId = player->local_model_id;
    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{}));

    qzsysnet_message info = PlayersTestEvent(qzsysnet_type::kGameInfo, 1);
    // A scale of 1.0005 against 1.0 and a changed wind are not a change of model, so nothing is
    // loaded again. The ring is emptied all the same, and a first slot of type 0 means there is no
    // stored state.
    qzsysnet_playerinfo record = PlayersTestRecord("Ann", "trainer40", 1.0005f, true);
    record.conditions.wind[1] = 8.0f;
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    record.Write(bytes);
    info.AppendPayload(bytes, sizeof(bytes));
    simnet_OnGameInfo(info);

    EXPECT_EQ(player->local_model_id, modelId);
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(player->GetSimulator()->ring_index, 0);
    EXPECT_EQ(player->GetSimulator()->ring[0].GetType(), 0);
    // So the model stands still.
    simnet_FindPlayerModel(*player)->state.position = qzvector3d{7.0, 0.0, 0.0};
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(PlayersTestXyz(simnet_FindPlayerModel(*player)->state.position), (std::vector<double>{7.0, 0.0, 0.0}));

    // Another model replaces it.
    qzsysnet_playerinfo changed = PlayersTestRecord("Ann", "glider", 1.0f, true);
    changed.Write(bytes);
    qzsysnet_message second = PlayersTestEvent(qzsysnet_type::kGameInfo, 1);
    second.AppendPayload(bytes, sizeof(bytes));
    simnet_OnGameInfo(second);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].catalogue, "glider");
    // The replacement must take the old model out of the scene as well as add the new one; a count
    // of 2 would mean the old aircraft was left behind.
    EXPECT_EQ(scene.models.GetCount(), 1u); // the old one is gone
    EXPECT_NE(simnet_FindPlayerModel(*player), nullptr);
    EXPECT_EQ(chat.back(), "Ann: Ann changes model to glider");
    EXPECT_EQ(PlayersTestText(qzsysnet_GetText(player->record.conditions.model_name, 32)), "glider");
}

TEST_F(simnet_players, ALeaveRemovesTheModelAndNamesTheNewMasterFromTheClientsList)
{
    qzsysnet_player* ann = Join(1, "Ann", "trainer40", true);
    const int32_t annModel = ann->local_model_id;
    Join(2, "Bob", "trainer40");
    ASSERT_EQ(simnet_FindActivePlayer(), ann);

    // The network thread moves the master flag in its list before it queues the leave.
    client.RemovePlayer(1);
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 1));
    EXPECT_EQ(scene.FindModel(annModel), nullptr);
    ASSERT_EQ(simnet_GetNetworkPlayers().GetCount(), 1u);
    // Bob joined without the master mark in the simulator's own list. He can be the active player
    // now only because handling the leave took the flag over from the client object's list, where
    // removing Ann had passed it on.
    EXPECT_EQ(simnet_FindActivePlayer(), simnet_FindPlayer(2));
    EXPECT_EQ(chat.back(), "Ann: Ann has disconnected. Bob is now master.");

    // Unknown players are ignored.
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 7));
    EXPECT_EQ(simnet_GetNetworkPlayers().GetCount(), 1u);
}

// The sentence about the new master depends on whether the player who left was the master, not on
// whether there is one. The three cases are: own simulator stays master, another player stays
// master, and the master leaves.
TEST_F(simnet_players, ALeaveNamesAMasterOnlyWhenTheMastershipPassedOn)
{
    // The own simulator is master; a player that was not leaves.
    client.own_record.master = 1;
    Join(2, "Bob", "trainer40");
    client.RemovePlayer(2);
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 2));
    EXPECT_EQ(chat.back(), "Bob: Bob has disconnected");

    // Another player is master and stays.
    client.own_record.master = 0;
    Join(3, "Cy", "trainer40", true);
    Join(4, "Dee", "trainer40");
    client.RemovePlayer(4);
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 4));
    EXPECT_EQ(chat.back(), "Dee: Dee has disconnected");

    // The master leaves and the own simulator takes over.
    client.RemovePlayer(3);
    client.own_record.master = 1;
    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 3));
    EXPECT_EQ(chat.back(), "Cy: Cy has disconnected. I am now master.");
}

TEST_F(simnet_players, WithoutAModelTheStateIsKeptAndInvalidValuesReplaced)
{
    fail_loads = true;
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qzmessagepump pump;
    pump.SendTime(qzmessagepump::MakeID(0, 20), 1.0, 9.85);
    // One component that is not a number discards the whole position: 0, 0, 0 is expected and not
    // 0, 1, 2. The velocity sent alongside is valid and is kept.
    pump.SendPositionVelocity(qzmessagepump::MakeID(0, 5), qzvector3d{nan, 1.0, 2.0}, qzmessagepump::MakeID(0, 6),
                              qzvector3d{3.0, 4.0, 5.0});
    pump.SendQuaternion(qzmessagepump::MakeID(0, 7), qzquaterniond{std::numeric_limits<double>::infinity(), 0, 0, 0});
    qzsysnet_message event = PlayersTestEvent(qzsysnet_type::kBroadcast, 1);
    event.SetSubtype(13);
    event.AppendPayload(pump.GetData(), uint32_t(pump.GetLength()));
    // Starts from an orientation that is not the identity. The expected w = 1 and x = 0 then prove
    // that the infinite value was replaced, not just ignored with the old orientation left
    // standing.
    player->GetSimulator()->orientation = qzquaterniond{0.0, 1.0, 0.0, 0.0};
    simnet_StoreState(event);
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(PlayersTestXyz(player->GetSimulator()->position), (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(PlayersTestXyz(player->GetSimulator()->velocity), (std::vector<double>{3.0, 4.0, 5.0}));
    EXPECT_EQ(player->GetSimulator()->orientation.w, 1.0);
    EXPECT_EQ(player->GetSimulator()->orientation.x, 0.0);
}

TEST_F(simnet_players, ClockOffsetsComeFromTheSynchronisationEvent)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    qzsysnet_message event = PlayersTestEvent(qzsysnet_type::kSynchReply, 1);
    uint8_t payload[16];
    // The payload is two doubles, the mean round trip at byte 0 and the mean clock offset at byte
    // 8. The values differ, so swapped fields would be noticed.
    qzsysnet_PutFloat64(payload, 0.02);
    qzsysnet_PutFloat64(payload + 8, 3.5);
    event.AppendPayload(payload, sizeof(payload));
    simnet_StoreClockOffset(event);
    EXPECT_EQ(player->mean_round_trip, 0.02);
    EXPECT_EQ(player->mean_clock_offset, 3.5);
}

// A sender at constant velocity or acceleration sends every 0.05 s with up to 10 ms of jitter, and the states
// arrive out of order: the replay at the target time is the analytic position (Hermite through exact end
// velocities reproduces paths of degree two).
TEST_F(simnet_players, TheReplayReproducesConstantVelocityAndConstantAccelerationPaths)
{
    struct
    {
        const char* what;
        qzvector3d start;
        qzvector3d velocity;
        qzvector3d acceleration;
    } const cases[] = {
        {"constant velocity", {10.0, -5.0, 30.0}, {12.0, 3.0, -1.5}, {0.0, 0.0, 0.0}},
        {"constant acceleration", {0.0, 0.0, 100.0}, {20.0, -4.0, 2.0}, {1.5, 3.0, -9.81}},
    };

    // With at most 10 ms of jitter on a spacing of 50 ms, the send times still increase with the
    // index: 0.004, 0.041, 0.11 and so on. Only the arrival order below is mixed.
    const double jitter[] = {0.004, -0.009, 0.01, -0.002, 0.007, -0.01, 0.0, 0.003, -0.006, 0.009};
    const int32_t order[] = {1, 0, 3, 2, 4, 6, 5, 8, 7, 9}; // arrival order
    for (const auto& c : cases)
    {
        // The first case leaves its states in the ring with the same clocks as the second.
        // Removing the players gives the new join an empty ring and a new model.
        simnet_RemoveAllPlayers();
        qzsysnet_player* player = Join(1, "Ann", "trainer40");
        const auto at = [&c](double t)
        {
            return qzvector3d{c.start.x + c.velocity.x * t + 0.5 * c.acceleration.x * t * t,
                              c.start.y + c.velocity.y * t + 0.5 * c.acceleration.y * t * t,
                              c.start.z + c.velocity.z * t + 0.5 * c.acceleration.z * t * t};
        };
        // Must stay the exact derivative of the position function above: the interpolation uses
        // the velocities at both ends, and an approximate one would break the 1e-9 tolerance.
        const auto speed = [&c](double t)
        {
            return qzvector3d{c.velocity.x + c.acceleration.x * t, c.velocity.y + c.acceleration.y * t,
                              c.velocity.z + c.acceleration.z * t};
        };
        for (const int32_t i : order)
        {
            const double t = 0.05 * i + jitter[i];
            simnet_StoreState(PlayersTestState(1, t, at(t), speed(t)));
        }
        // The states are stored beforehand, so for each of these times some lie in the future and
        // must be left alone. At 0.31 the target is 0.21, which falls between the states at 0.207
        // and 0.24.
        for (const double now : {0.31, 0.333, 0.4, 0.47})
        {
            simnet_UpdatePlayers(now);
            const double target = now - 0.1;
            const qzvector3d p = simnet_FindPlayerModel(*player)->state.position;
            const qzvector3d expected = at(target);
            EXPECT_NEAR(p.x, expected.x, 1e-9) << c.what << " at " << now;
            EXPECT_NEAR(p.y, expected.y, 1e-9) << c.what << " at " << now;
            EXPECT_NEAR(p.z, expected.z, 1e-9) << c.what << " at " << now;
        }
    }
}

TEST_F(simnet_players, LookingAtPlayerZeroChasesItsModelUntilItLeaves)
{
    qzview_master::RestartSaveTimer();
    qzsim_fakescene ownScene;
    // The own aircraft and Ann's are given different velocities, 1, 0, 0 and 0, 15, 0. The
    // velocity of the follow view then tells which of them is being chased.
    qzsim_fakemodel& own = ownScene.models[7];
    own.position = qzvector3d{0.0, 30.0, 2.0};
    own.velocity = qzvector3d{1.0, 0.0, 0.0};
    module_config config{"config/", "base.mcf"};
    qzsimplayer pilot{0, &config};
    pilot.SetAircraftId(7);
    pilot.CreateModelViews(nullptr);
    pilot.SelectView(&pilot.GetFollowView());
    qzsim::SetPlayer(0, &pilot);
    qzsimplayer::SetParticipantSource(&simnet_ReadParticipantPose);

    // Declared after the pilot and therefore destroyed before it, also when an assert ends the
    // test early. The global player slot and the participant source are cleared while the pilot
    // still exists.
    struct players_testunhook
    {
        ~players_testunhook()
        {
            simnet_RemoveAllPlayers();
            qzsimplayer::SetParticipantSource(nullptr);
            qzsim::SetPlayer(0, nullptr);
        }
    } unhook;

    Join(1, "Ann", "trainer40");
    simnet_StoreState(PlayersTestState(1, 9.85, qzvector3d{400.0, -200.0, 60.0}, qzvector3d{0.0, 15.0, 0.0}));
    simnet_UpdatePlayers(10.0);
    // The number is a place in the list of network players, not a player id: Ann has id 1 and
    // place 0. Once she has left, Bob with id 2 takes place 0.
    pilot.SetFollowedParticipant(0);
    for (int i = 0; i < 5; ++i)
    {
        pilot.UpdateViews(0.016, 0.75);
    }
    EXPECT_EQ(PlayersTestXyz(pilot.GetFollowView().GetVelocity()), (std::vector<double>{0.0, 15.0, 0.0}));
    const qzvector3d camera = pilot.GetFollowView().GetCameraPosition();
    // A few frames let the view settle. The limit of 50 is loose but sufficient, as the own
    // aircraft is more than 400 away from Ann.
    EXPECT_LT(std::hypot(camera.x - 400.0, camera.y + 200.0, camera.z - 60.0), 50.0);

    simnet_OnPlayerLeft(PlayersTestEvent(qzsysnet_type::kPlayerLeft, 1));
    EXPECT_EQ(pilot.GetFollowedParticipant(), -1);
    pilot.UpdateViews(0.016, 0.75);
    EXPECT_EQ(PlayersTestXyz(pilot.GetFollowView().GetVelocity()), (std::vector<double>{1.0, 0.0, 0.0}));

    // A followed player without a model is dropped by the views themselves.
    fail_loads = true;
    // The load fails, so Bob is listed without a model. No leave event follows here; the update of
    // the views has to notice this by itself and reset the choice to -1.
    Join(2, "Bob", "trainer40");
    pilot.SetFollowedParticipant(0);
    pilot.UpdateViews(0.016, 0.75);
    EXPECT_EQ(pilot.GetFollowedParticipant(), -1);
}

TEST_F(simnet_players, TheFrameStepHandsTheEventsToThePlayersAndSendsTheOwnAircraftOnceAnInterval)
{
    qzsimplayer pilot{0, nullptr};
    qzsim::SetPlayer(0, &pilot);

    qzscenemodel* own = new qzscenemodel(&scene, qzstring_u8("own"));
    scene.AddSceneModel(own, 0, 0, 0, 0);

    struct players_testunhook
    {
        qzscene& scene;
        qzscenemodel* own;

        // The pilot's global slot is cleared before the model it refers to leaves the scene, so no
        // registered pilot is left with the id of a removed aircraft.
        ~players_testunhook()
        {
            qzsim::SetPlayer(0, nullptr);
            scene.RemoveSceneModel(own);
        }
    } unhook{scene, own};

    pilot.SetAircraftId(own->id);
    client.own_player_id = 5;
    const uint32_t ownId = uint32_t(own->id);
    scene.last_messages.SendVector3(qzmessagepump::MakeID(ownId, 5), qzvector3d{1.0, 2.0, 3.0});
    // A record of another model in the same buffer, with the id one above the own, which the
    // filter must leave out.
    scene.last_messages.SendVector3(qzmessagepump::MakeID(ownId + 1, 5), qzvector3d{4.0, 5.0, 6.0});
    const uint8_t local[4] = {1, 2, 3, 4};
    // This record belongs to the own aircraft but is marked as local, so a filter on the model id
    // alone would wrongly send it.
    scene.last_messages.SendBytesMarked(qzmessagepump::MakeID(ownId, 1100), local, sizeof(local));

    client.AddPlayer(2, 0x7F000001, 7100, PlayersTestRecord("Bob", "trainer40", 1.0f, false), false);
    {
        // The network thread's part, done by hand under the client's mutex. The block ends before
        // simnet_Update, which empties the same queue and must not find the mutex held.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet::PushEvent(client.GetEventQueue(), PlayersTestEvent(qzsysnet_type::kJoin, 2));
        qzsysnet::PushEvent(client.GetEventQueue(), PlayersTestState(2, 0.5, qzvector3d{}, qzvector3d{}));
        qzsysnet_message chatLine = PlayersTestEvent(qzsysnet_type::kBroadcast, 2);
        chatLine.SetSubtype(15);
        qzsysnet::PushEvent(client.GetEventQueue(), chatLine);
    }
    simnet_Update(9.0);
    const qzsysnet_player* bob = simnet_FindPlayer(2);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->GetSimulator()->ring_index, 1); // the state stored, the chat line not
    EXPECT_EQ(client.GetEventQueue().GetCount(), 0u);
    // The own state goes out before the frame's events: with Bob listed, from the next frame.
    EXPECT_EQ(client.GetOutgoingQueue().GetCount(), 0u);
    simnet_Update(10.0);
    ASSERT_EQ(client.GetOutgoingQueue().GetCount(), 1u);
    const qzsysnet_message& sent = client.GetOutgoingQueue()[0];
    EXPECT_EQ(sent.GetSubtype(), 13);
    // Only the own aircraft's record that may leave the machine.
    qzmessagepump expected;
    expected.SendVector3(qzmessagepump::MakeID(ownId, 5), qzvector3d{1.0, 2.0, 3.0});
    ASSERT_EQ(sent.GetPayloadLength(), uint32_t(expected.GetLength()));
    // Compares byte for byte with a pump holding just the one permitted record, so extra, missing
    // or rewritten records would all be noticed.
    EXPECT_EQ(std::memcmp(sent.GetPayload(), expected.GetData(), expected.GetLength()), 0);

    simnet_Update(10.01); // within the update interval
    EXPECT_EQ(client.GetOutgoingQueue().GetCount(), 1u);
}

TEST_F(simnet_players, TheMenusSessionListsThePlayersWithTheirModels)
{
    qzsettings_simulator saved;
    saved.Assign(qzsim::GetSettings());
    qzsim::GetSettings().network_central_server_host = qzstring();
    qzsimplayer pilot{0, nullptr};
    qzsim::SetPlayer(0, &pilot);
    simnet_ResetServices();
    simnet_GetServices().start_client_thread = [](qzsysnet&) {};
    simnet_GetServices().refresh_menus = [] {};
    simnet_InitClient(&pilot);
    qzsysnet* session = simnet_GetClient(&pilot);
    ASSERT_NE(session, nullptr);
    // The fixture's services normally point to its own client object. Here they are turned to the
    // one simnet_InitClient made, so that the join handler and simnet_ReadSession work on the same
    // session.
    simnet_GetPlayerServices().client = [session] { return session; };

    struct players_testunhook
    {
        qzsettings_simulator& saved;

        ~players_testunhook()
        {
            simnet_DisconnectAll();
            simnet_ResetServices();
            qzsim::SetPlayer(0, nullptr);
            qzsim::GetSettings().Assign(saved);
        }
    } unhook{saved};

    session->AddPlayer(3, 0x7F000001, 7100, PlayersTestRecord("Ann", "trainer40", 1.0f, true), true);
    simnet_OnPlayerJoined(PlayersTestEvent(qzsysnet_type::kJoin, 3));
    fail_loads = true;
    session->AddPlayer(4, 0x7F000001, 7100, PlayersTestRecord("Bob", "glider", 1.0f, false), false);
    simnet_OnPlayerJoined(PlayersTestEvent(qzsysnet_type::kJoin, 4));

    qzsimgui::session_state state;
    ASSERT_TRUE(simnet_ReadSession(state));
    ASSERT_EQ(state.players.size(), 2u);
    EXPECT_EQ(PlayersTestText(state.players[0].name), "Ann");
    EXPECT_EQ(PlayersTestText(state.players[0].model), "trainer40");
    EXPECT_EQ(state.players[0].model_id, simnet_FindPlayer(3)->local_model_id);
    EXPECT_GE(state.players[0].model_id, 0);
    EXPECT_EQ(PlayersTestText(state.players[1].name), "Bob");
    // A player whose aircraft could not be loaded is still listed for the menus, with -1 in place
    // of a model id.
    EXPECT_EQ(state.players[1].model_id, -1);
}

TEST_F(simnet_players, AStateExactlyAtTheTargetIsUsedAloneAndAnUnusableIntervalStillReplays)
{
    qzsysnet_player* player = Join(1, "Ann", "trainer40");
    // Target 9.9 exactly: earlier and later sample are the same state.
    simnet_StoreState(PlayersTestState(1, 9.9, qzvector3d{3.0, 4.0, 5.0}, qzvector3d{}));
    simnet_StoreState(PlayersTestState(1, 10.0, qzvector3d{30.0, 40.0, 50.0}, qzvector3d{}));
    // The added 1e-9 puts the state at 10.0 inside the exclusive upper bound. The state at 9.9 is
    // thus chosen as the later sample because it lies exactly on the target, not because the other
    // was ruled out.
    const simnet_samplechoice choice = simnet_ChooseSamples(*player->GetSimulator(), 9.9, 9.8, 10.0 + 1e-9);
    EXPECT_EQ(choice.earlier, choice.later);
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(PlayersTestXyz(simnet_FindPlayerModel(*player)->state.position), (std::vector<double>{3.0, 4.0, 5.0}));

    // An interval that is not a number replays as a local network's.
    player->record.interval = std::numeric_limits<double>::quiet_NaN();
    // Put back to zero so that the expected position can only come from a new replay; otherwise
    // the result of the update above would satisfy the check.
    simnet_FindPlayerModel(*player)->state.position = qzvector3d{};
    simnet_UpdatePlayers(10.0);
    EXPECT_EQ(PlayersTestXyz(simnet_FindPlayerModel(*player)->state.position), (std::vector<double>{3.0, 4.0, 5.0}));
}

TEST_F(simnet_players, AClosingServerEndsTheSessionAndTheRestOfTheFramesEvents)
{
    std::vector<std::string> messages;
    simnet_ResetServices();
    simnet_GetServices().show_message = [&messages](const qzstring& title, const qzstring&)
    { messages.push_back(PlayersTestText(title)); };
    simnet_GetServices().refresh_menus = [] {};

    // The message service refers to the local vector. Being declared after it, this object is
    // destroyed first and resets the services before the vector goes.
    struct players_testunhook
    {
        ~players_testunhook() { simnet_ResetServices(); }
    } unhook;

    Join(1, "Ann", "trainer40");
    client.AddPlayer(2, 0x7F000001, 7100, PlayersTestRecord("Bob", "trainer40", 1.0f, false), false);
    {
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet::PushEvent(client.GetEventQueue(), PlayersTestEvent(qzsysnet_type::kServerClosing, 0));
        // Bob is in the client's list, so this join would succeed if it were handled. The empty
        // player list below therefore shows that the events behind the closing message were
        // dropped.
        qzsysnet::PushEvent(client.GetEventQueue(), PlayersTestEvent(qzsysnet_type::kJoin, 2));
    }
    simnet_Update(10.0);
    EXPECT_TRUE(simnet_GetNetworkPlayers().IsEmpty());
    EXPECT_EQ(scene.models.GetCount(), 0u);
    EXPECT_EQ(messages, (std::vector<std::string>{"Server Error"}));
}

TEST_F(simnet_players, AtSixtyFramesASecondAStateOfTwentyMillisecondsGoesOutEveryThirdOrFourthFrame)
{
    qzsimplayer pilot{0, nullptr};
    qzsim::SetPlayer(0, &pilot);
    qzscenemodel* own = new qzscenemodel(&scene, qzstring_u8("own"));
    scene.AddSceneModel(own, 0, 0, 0, 0);

    struct players_testunhook
    {
        qzscene& scene;
        qzscenemodel* own;

        ~players_testunhook()
        {
            qzsim::SetPlayer(0, nullptr);
            scene.RemoveSceneModel(own);
        }
    } unhook{scene, own};

    pilot.SetAircraftId(own->id);
    client.own_player_id = 5;
    // Saved and put back by hand right after the loop, ahead of the first assert, so that a
    // failure there cannot leave the changed interval to other tests.
    const double savedInterval = qzsim::GetSettings().network_mp_delta_time;
    qzsim::GetSettings().network_mp_delta_time = 0.05;
    scene.last_messages.SendVector3(qzmessagepump::MakeID(uint32_t(own->id), 5), qzvector3d{1.0, 2.0, 3.0});
    Join(2, "Bob", "trainer40");

    std::vector<int> gaps;
    int last = -1;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Nothing takes messages out of the queue, so it just grows. A frame has sent a state if
        // the count is higher after the update than before.
        const uint64_t before = client.GetOutgoingQueue().GetCount();
        simnet_Update(100.0 + frame / 60.0);
        if (client.GetOutgoingQueue().GetCount() > before)
        {
            // The first state sent has no predecessor and gives no gap.
            if (last >= 0)
            {
                gaps.push_back(frame - last);
            }
            last = frame;
        }
    }
    qzsim::GetSettings().network_mp_delta_time = savedInterval;
    ASSERT_FALSE(gaps.empty());
    for (const int gap : gaps)
    {
        // Frames are 16.7 ms apart, so three make exactly the interval of 0.05 s. Rounding of the
        // frame times can leave the third just short of it, and then the state goes out on the
        // fourth.
        EXPECT_TRUE(gap == 3 || gap == 4) << gap;
    }
}

// The ocean of a client follows the estimate of the first player marked master; a master, or a simulator outside a
// session, keeps its own time, and a client whose session has no master knows none.
TEST_F(simnet_players, AClientTakesTheMastersTimeEstimateAndAMasterItsOwn)
{
    using mastertime = qzsim_programframehost::mastertime;
    const auto ask = []
    {
        // The start value of -1.0 shows whether the call wrote a time. Only the answer that names
        // the master replaces it; for the other two the output stays as it was.
        double time = -1.0;
        const mastertime whose = simnet_GetMasterTime(time);
        return std::make_pair(whose, time);
    };
    EXPECT_EQ(ask(), std::make_pair(mastertime::own, -1.0)); // not connected

    // Being in a session is judged by the own player id. Until it is set, the answer is the own
    // time, whoever is listed.
    client.own_player_id = 5;
    Join(2, "Bob", "trainer40");
    EXPECT_EQ(ask(), std::make_pair(mastertime::unknown, -1.0));

    qzsysnet_player* ann = Join(3, "Ann", "trainer40", true);
    ASSERT_NE(ann, nullptr);
    ann->GetSimulator()->master_time = 123.5;
    // Bob comes first in the list but is not master. His differing estimate of 7.0 makes sure that
    // 123.5 was picked by the master mark and not by position.
    simnet_FindPlayer(2)->GetSimulator()->master_time = 7.0;
    EXPECT_EQ(ask(), std::make_pair(mastertime::master, 123.5));

    // Ann is still marked master in the list; the own master flag has to be looked at before the
    // players.
    client.own_record.master = 1;
    EXPECT_EQ(ask(), std::make_pair(mastertime::own, -1.0));
}
