// The session step against a client object without network thread: events are queued by hand, what the step sends
// is read from the outgoing queue, and the program's windows, scenery loads and conditions are recorded.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_vcclient.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_session.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Narrows text to one char per unit so that results compare with plain std::string literals. A
// unit of 256 or more becomes '~': U+20AC turns into '~', not into the low byte 0xAC, which could
// pass for another character.
std::string SessionTestText(const qzstring& text)
{
    std::string out;
    for (const char16_t unit : text)
    {
        out.push_back(unit < 256 ? char(unit) : '~');
    }
    return out;
}

qzstring SessionTestString(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Builds a player record whose conditions block carries the model, the scenery and scale 1.0.
// strncpy writes at most 31 bytes and zero-fills the rest of those 31, so a longer name is cut and
// byte 32 stays as the block's constructor left it. The tests read these names back with a width
// of 32.
qzsysnet_playerinfo SessionTestRecord(const char* name, bool master, const char* scenery = "default-field")
{
    qzsysnet_gameconditions block;
    std::strncpy(reinterpret_cast<char*>(block.model_name), "trainer40", 31);
    std::strncpy(reinterpret_cast<char*>(block.scenery_name), scenery, 31);
    block.model_scale = 1.0f;
    return qzsysnet_playerinfo::Build(SessionTestString(name), master, 3, 0.05, qzstring(), block);
}

qzsysnet_message SessionTestEvent(qzsysnet_type type, int32_t from)
{
    qzsysnet_message event;
    event.SetType(type);
    event.SetFromPlayer(from);
    return event;
}

// The payload goes in exactly as given, so a caller that wants a terminated line writes the zero
// byte itself. Subtype 15 is the same one that simnet_OnChatText puts on its broadcasts.
qzsysnet_message SessionTestChat(int32_t from, const std::vector<uint8_t>& bytes)
{
    qzsysnet_message event = SessionTestEvent(qzsysnet_type::kBroadcast, from);
    event.SetSubtype(15);
    event.AppendPayload(bytes.data(), uint32_t(bytes.size()));
    return event;
}

struct session_testapplied
{
    qzsceneryconditions conditions;
    double time_of_day = 0.0;
};

// Each test sets up the client, queues events and calls simnet_Update with a time it chooses. The
// step reaches the fixture through the hooks installed in SetUp, which answer from its fields and
// record into its vectors, while Sent reads what the step left in the outgoing queue.
class simnet_session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings and the three service tables are shared by the whole process. The settings
        // are copied before the first change, and the tables are reset before the hooks go in, so
        // nothing from an earlier test stays installed.
        saved.Assign(qzsim::GetSettings());
        qzsettings_simulator& settings = qzsim::GetSettings();
        settings.scenery = qzstring("default-field");
        settings.model_settings0.model = qzstring("trainer40");
        settings.network_mp_delta_time = 0.05;
        simnet_ResetPlayerServices();
        simnet_ResetSessionServices();
        simnet_ResetServices();
        simnet_playerservices& players = simnet_GetPlayerServices();
        players.client = [this] { return &client; };
        players.scene = [this] { return &scene; };
        // No aircraft is loaded here: every request is answered with -1.
        players.load_aircraft = [](const qzstring&, const qzstring&, double) { return -1; };
        players.chat_line = [this](const qzstring& sender, const qzstring& text, const simnet_colour&)
        { chat.push_back(SessionTestText(sender) + ": " + SessionTestText(text)); };
        players.refresh_menus = [] {};
        players.update_sounds = [](qzscenemodel&, bool, double) {};
        players.staging_begin = [] {};
        players.staging_end = [] {};
        simnet_sessionservices& session = simnet_GetSessionServices();
        session.settings_window_shown = [this] { return settings_shown; };
        // Scenery names and the word "applied" go into the same list, so a test can check the
        // order of the two calls and not only that both happened.
        session.load_scenery = [this](const qzstring& name)
        {
            loaded.push_back(SessionTestText(name));
            return scenery_installed;
        };
        session.apply_conditions = [this](const qzsceneryconditions& conditions, double timeOfDay)
        {
            session_testapplied entry;
            entry.conditions.Assign(conditions);
            entry.time_of_day = timeOfDay;
            applied.push_back(entry);
            loaded.push_back("applied");
        };
        session.restore_windows = [] {};
        session.connect_voice = [this](qzsysnet&, uint32_t address, int32_t port, double, float, qzstring&,
                                       const qzstring& name) {
            voice_connects.push_back(std::to_string(address) + ":" + std::to_string(port) + " " +
                                     SessionTestText(name));
        };
        // The step asks this hook for the local aircraft. A test changes own_model or own_scale
        // between two updates to act as a user who picks another aircraft; the id stays 7.
        session.own_aircraft = [this](int32_t& modelId, qzstring& name, double& scale)
        {
            modelId = 7;
            name = own_model;
            scale = own_scale;
            return true;
        };
        simnet_services& services = simnet_GetServices();
        services.show_message = [this](const qzstring& title, const qzstring& text)
        { messages.push_back(SessionTestText(title) + "|" + SessionTestText(text)); };
        services.refresh_menus = [] {};
        // A joined client: its own record as the join sent it.
        client.own_player_id = 1;
        // The record names the same model and scale as own_model and own_scale. If they differed,
        // the first update would already see a model change and send a game info.
        client.own_record = SessionTestRecord("Me", false);
    }

    void TearDown() override
    {
        // Players are removed while the hooks still point at this fixture. The resets then drop
        // the lambdas that hold `this`, which would otherwise dangle once the fixture is
        // destroyed.
        simnet_RemoveAllPlayers();
        simnet_ResetPlayerServices();
        simnet_ResetSessionServices();
        simnet_ResetServices();
        simnet_TakeMultiplayerChanged();
        qzsim::GetSettings().Assign(saved);
    }

    // Puts an event into the queue that simnet_Update drains, holding the client's mutex during
    // the push.
    void Queue(const qzsysnet_message& event)
    {
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet::PushEvent(client.GetEventQueue(), event);
    }

    // A join has two halves: the entry in the client's player list and the event that makes the
    // step notice it. The master flag is passed both inside the record and as the player's own
    // flag, so the two agree.
    void Join(int32_t id, const char* name, bool master = false)
    {
        client.AddPlayer(id, 0x7F000001, 7100, SessionTestRecord(name, master), master);
        Queue(SessionTestEvent(qzsysnet_type::kJoin, id));
    }

    // The outgoing queue's messages of a type, their payloads.
    std::vector<std::vector<uint8_t>> Sent(qzsysnet_type type, int subtype = -1)
    {
        // A negative subtype matches every subtype. The queue is only read and not emptied, so
        // counts add up over all updates of a test: a size that stays at 1 after another update
        // means that nothing new was sent.
        std::vector<std::vector<uint8_t>> out;
        qzsysnet_message_queue& queue = client.GetOutgoingQueue();
        for (uint64_t i = 0; i < queue.GetCount(); ++i)
        {
            if (queue[i].GetType() == uint8_t(type) && (subtype < 0 || queue[i].GetSubtype() == subtype))
            {
                out.emplace_back(queue[i].GetPayload(), queue[i].GetPayload() + queue[i].GetPayloadLength());
            }
        }
        return out;
    }

    qzsettings_simulator saved;
    qzscene scene{nullptr};
    qzsysnet client;
    std::vector<std::string> chat;
    std::vector<std::string> messages;
    std::vector<std::string> loaded;
    std::vector<session_testapplied> applied;
    std::vector<std::string> voice_connects;
    bool settings_shown = false;
    bool scenery_installed = true;
    qzstring own_model{"trainer40"};
    double own_scale = 1.0;
};
} // namespace

TEST(simnet_session_chat, ALineIsSentWithItsZeroByteAndALongerOneIsCut)
{
    // A line of n characters is sent as n + 1 bytes, with 256 as the upper limit including the
    // zero. 255 characters just fit; at 256 the last character is lost, and 400 are cut to 255
    // plus the zero.
    struct
    {
        size_t typed;
        size_t sent;
    } const cases[] = {{1, 2}, {255, 256}, {256, 256}, {400, 256}};

    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = simnet_ChatPayload(SessionTestString(std::string(c.typed, 'a')));
        ASSERT_EQ(bytes.size(), c.sent) << c.typed;
        EXPECT_EQ(bytes.back(), 0) << c.typed;
    }
    // A character that does not fit into one byte is sent as '?', so it still takes one position
    // in the line.
    qzstring wide = SessionTestString("a");
    wide.AppendChar(u'\u20ac');
    EXPECT_EQ(simnet_ChatPayload(wide), (std::vector<uint8_t>{'a', '?', 0}));
}

TEST(simnet_session_chat, AReceivedLineEndsAtItsZeroOrThePayloadAndIsDefused)
{
    // Text ends at the first zero byte even if more bytes follow. A control character such as 7
    // becomes '?', and so does the '#' before 'g', while '#' before '1' stays. The last case has
    // length 0, where data() may be null.
    struct
    {
        std::vector<uint8_t> payload;
        const char* shown;
    } const cases[] = {
        {{'h', 'i', 0, 'x'}, "hi"}, {{'h', 'i'}, "hi"},          // no zero byte: the payload's end
        {{'a', 7, 'b', 0}, "a?b"},  {{'#', 'g', 'o', 0}, "?go"}, // a colour mark
        {{'#', '1', 0}, "#1"},      {{}, ""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(SessionTestText(simnet_ChatTextFromPayload(c.payload.data(), uint32_t(c.payload.size()))), c.shown);
    }
}

TEST(simnet_session_conditions, ValuesThatAreNoNumbersAreIgnoredAndTheRestClamped)
{
    qzsceneryconditions current;
    current.wind_speed = 4.0;
    current.wind_direction = 10.0;
    qzsceneryconditions received;
    // NaN and infinity keep the current value, while finite values are moved to the nearest limit.
    // The direction 500 therefore ends at 180 and is not wrapped round to 140, and the cirrus
    // height 100 rises to the lower limit of 7000.
    received.wind_speed = std::numeric_limits<double>::quiet_NaN();
    received.wind_direction = 500.0;
    received.wind_turbulence = -1.0;
    received.visibility = std::numeric_limits<double>::infinity();
    received.clouds.cirrus_height = 100.0;
    const qzsceneryconditions out = simnet_SanitizeConditions(received, current);
    EXPECT_EQ(out.wind_speed, 4.0);
    EXPECT_EQ(out.wind_direction, 180.0);
    EXPECT_EQ(out.wind_turbulence, 0.0);
    EXPECT_EQ(out.visibility, current.visibility);
    EXPECT_EQ(out.clouds.cirrus_height, 7000.0);
    // Infinity is not treated as a very large time: it keeps the current 0.4, whereas 1.5 is
    // clamped to 1.0.
    EXPECT_EQ(simnet_SanitizeTimeOfDay(std::numeric_limits<double>::infinity(), 0.4), 0.4);
    EXPECT_EQ(simnet_SanitizeTimeOfDay(1.5, 0.4), 1.0);
}

TEST(simnet_session_conditions, SmallChangesAreNotWorthSending)
{
    qzsceneryconditions current;
    qzsysnet_gameconditions block;
    // The block is filled from the same conditions that are compared later, so the only
    // differences are those a case adds. 0.5 is exact as a float and brings no rounding error of
    // its own.
    simnet_ConditionsToWire(block, current);
    block.time_of_day = 0.5f;

    // The cases enclose the tolerances: a time step of 0.0009 is ignored and 0.002 counts, a cloud
    // density step of 0.009 is ignored and 0.02 counts.
    struct
    {
        double time_of_day;
        double cloud;
        bool differs;
    } const cases[] = {
        {0.5, 0.0, false}, {0.5009, 0.0, false}, {0.502, 0.0, true}, {0.5, 0.009, false}, {0.5, 0.02, true},
    };

    for (const auto& c : cases)
    {
        qzsceneryconditions now;
        now.Assign(current);
        now.clouds.cirrus_density = current.clouds.cirrus_density + c.cloud;
        EXPECT_EQ(simnet_ConditionsDiffer(block, now, c.time_of_day), c.differs) << c.time_of_day << " " << c.cloud;
    }
}

TEST_F(simnet_session, TypedTextIsShownWithTheOwnNameAndBroadcastButNotForAnEmptyLine)
{
    // The empty line comes first, so the single entries expected below show that it was neither
    // displayed nor broadcast. The name in front of "hello" is the one in the client's own record.
    simnet_OnChatText(qzstring());
    simnet_OnChatText(SessionTestString("hello"));
    EXPECT_EQ(chat, (std::vector<std::string>{"Me: hello"}));
    EXPECT_EQ(Sent(qzsysnet_type::kBroadcast, 15), (std::vector<std::vector<uint8_t>>{{'h', 'e', 'l', 'l', 'o', 0}}));

    client.own_player_id = -1; // not in a session
    simnet_OnChatText(SessionTestString("again"));
    EXPECT_EQ(chat.size(), 1u);
}

TEST_F(simnet_session, ChatLinesOfListedPlayersAreShownInTheirOrder)
{
    // The join is queued ahead of the chat line, because a line is shown only for a player already
    // listed when its turn comes. The join may write a chat line too, so the test looks at the
    // last one.
    Join(2, "Ann");
    Queue(SessionTestChat(2, {'h', 'i', 0}));
    Queue(SessionTestChat(9, {'n', 'o', 0})); // no such player
    simnet_Update(1.0);
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(chat.back(), "Ann: hi");
    EXPECT_EQ(std::count(chat.begin(), chat.end(), "Ann: hi"), 1);
    EXPECT_EQ(std::count_if(chat.begin(), chat.end(), [](const std::string& l) { return l.find("no") == 0; }), 0);
}

TEST_F(simnet_session, AJoinAndALeaveInOneFrameAreHandledInOrder)
{
    Join(2, "Ann");
    // The player is gone from the client's list before the step runs, so the join event is handled
    // for an id that the client no longer has. The step must get through it and still take both
    // events.
    client.RemovePlayer(2);
    Queue(SessionTestEvent(qzsysnet_type::kPlayerLeft, 2));
    simnet_Update(1.0);
    EXPECT_TRUE(simnet_GetNetworkPlayers().IsEmpty());
    EXPECT_EQ(client.GetEventQueue().GetCount(), 0u);
}

TEST_F(simnet_session, EventsBeyondSixtyFourWaitForTheNextFrame)
{
    Join(2, "Ann");
    // With the join this makes 70 events. The first frame takes the join and 63 lines, the second
    // the remaining 6. Digits count up modulo 10, so a lost, doubled or swapped line changes the
    // string.
    for (int i = 0; i < 69; ++i)
    {
        Queue(SessionTestChat(2, {uint8_t('0' + i % 10), 0}));
    }
    simnet_Update(1.0);
    EXPECT_EQ(client.GetEventQueue().GetCount(), 6u); // 70 queued, 64 taken
    simnet_Update(1.1);
    EXPECT_EQ(client.GetEventQueue().GetCount(), 0u);
    // Every line once, in order (the join's own line aside).
    std::string digits;
    for (const std::string& line : chat)
    {
        // A chat line here is "Ann: " plus one digit, six characters with the digit at index 5.
        // The length check filters out the longer line that the join writes.
        if (line.size() == 6 && line.rfind("Ann: ", 0) == 0)
        {
            digits.push_back(line[5]);
        }
    }
    // The 69 lines are numbered 0 to 68, so the part from index 60 holds nine digits, 0 to 8.
    ASSERT_EQ(digits.size(), 69u);
    EXPECT_EQ(digits.substr(0, 12), "012345678901");
    EXPECT_EQ(digits.substr(60), "012345678");
}

TEST_F(simnet_session, ARefusalIsShownAndEndsTheSessionAndTheFrame)
{
    qzsysnet_message refusal = SessionTestEvent(qzsysnet_type::kJoinRefused, 0);
    refusal.SetRefusal(SessionTestString("Session is full"));
    // The refusal stands before the join on purpose: once it has ended the session, the step must
    // not go on to the events queued behind it.
    Queue(refusal);
    Join(2, "Ann");
    simnet_Update(1.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('|')), "Joining Session");
    EXPECT_NE(messages[0].find("|An Error has occurred joining the Multiplayer session."), std::string::npos);
    EXPECT_NE(messages[0].find("Session is full"), std::string::npos);
    EXPECT_TRUE(simnet_GetNetworkPlayers().IsEmpty()); // the join after it was not handled
}

TEST_F(simnet_session, AMastersGameInfoOnJoinLoadsItsSceneryBeforeTheConditions)
{
    // The acceptance carries the joining player's own record and then the master's, which names
    // another scenery. In the block, wind[0] is the direction and wind[1] the speed.
    qzsysnet_playerinfo own = SessionTestRecord("Me", false);
    qzsysnet_playerinfo master = SessionTestRecord("Host", true, "other-field");
    master.conditions.wind[1] = 6.0f;
    master.conditions.time_of_day = 0.75f;
    qzsysnet_message accept = SessionTestEvent(qzsysnet_type::kJoinAccepted, 1);
    accept.AppendRecords(qzsysnet_type::kJoinAccepted, own, &master, 1);
    Queue(accept);
    own_model = qzstring("glider");
    simnet_Update(1.0);
    // Scenery first, conditions second: the order in the shared list proves that the conditions
    // were applied to the newly loaded scenery.
    EXPECT_EQ(loaded, (std::vector<std::string>{"other-field", "applied"}));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FLOAT_EQ(float(applied[0].conditions.wind_speed), 6.0f);
    EXPECT_FLOAT_EQ(float(applied[0].time_of_day), 0.75f);
    EXPECT_EQ(chat, (std::vector<std::string>{": I am connected"}));
    // The own record takes over the master's scenery name. Its model name is still "trainer40"
    // after this frame, although the aircraft hook already reports "glider".
    EXPECT_EQ(SessionTestText(qzsysnet_GetText(client.own_record.conditions.scenery_name, 32)), "other-field");
    EXPECT_EQ(SessionTestText(qzsysnet_GetText(client.own_record.conditions.model_name, 32)), "trainer40");
}

TEST_F(simnet_session, AMastersSceneryThatIsNotInstalledLeavesTheSessionWithTheJoinError)
{
    scenery_installed = false;
    qzsysnet_message accept = SessionTestEvent(qzsysnet_type::kJoinAccepted, 1);
    const qzsysnet_playerinfo master = SessionTestRecord("Host", true, "../etc");
    accept.AppendRecords(qzsysnet_type::kJoinAccepted, SessionTestRecord("Me", false), &master, 1);
    Queue(accept);
    simnet_Update(1.0);
    // The name reaches the loading hook just as the master sent it, and the hook's false is what
    // ends the join. No "applied" follows, so no conditions are set for a scenery that did not
    // load.
    EXPECT_EQ(loaded, (std::vector<std::string>{"../etc"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('|')), "Error joining session");
}

TEST_F(simnet_session, WithoutOtherPlayersNoStateGoesOutButAModelChangeDoes)
{
    simnet_Update(1.0);
    EXPECT_TRUE(Sent(qzsysnet_type::kGameInfo).empty());
    // The hook now reports a model that differs from the own record. That is sent even with nobody
    // else in the session, while the regular state, which would be a broadcast, is held back.
    own_model = qzstring("glider");
    simnet_Update(1.1);
    const auto infos = Sent(qzsysnet_type::kGameInfo);
    ASSERT_EQ(infos.size(), 1u);
    qzsysnet_playerinfo sent;
    sent.Read(infos[0].data());
    EXPECT_EQ(SessionTestText(qzsysnet_GetText(sent.conditions.model_name, 32)), "glider");
    EXPECT_EQ(sent.model_id, 7);
    EXPECT_TRUE(Sent(qzsysnet_type::kBroadcast).empty());
    // The scale moves by 0.0005 only. The count also stays at 1 because the glider, once sent, is
    // the new reference and is not announced again.
    own_scale = 1.0005; // within the tolerance
    simnet_Update(1.2);
    EXPECT_EQ(Sent(qzsysnet_type::kGameInfo).size(), 1u);
}

TEST_F(simnet_session, TheMasterSendsConditionChangesOnlyWhileTheSettingsWindowIsClosed)
{
    client.own_record.master = 1;
    // The own record is what the settings are compared with. Filling it from the settings gives
    // the master nothing to send in the first update; the rounding of the time to float stays
    // within the tolerance.
    simnet_ConditionsToWire(client.own_record.conditions, qzsim::GetSettings().conditions);
    client.own_record.conditions.time_of_day = float(qzsim::GetSettings().time_of_day);
    simnet_Update(1.0);
    EXPECT_TRUE(Sent(qzsysnet_type::kGameInfo).empty());

    qzsim::GetSettings().conditions.wind_speed += 2.0;
    // An open settings window only delays the change. The difference to the own record remains, so
    // the first update after closing sends it once, and the one after that finds both equal again.
    settings_shown = true;
    simnet_Update(1.1);
    EXPECT_TRUE(Sent(qzsysnet_type::kGameInfo).empty());
    settings_shown = false;
    simnet_Update(1.2);
    EXPECT_EQ(Sent(qzsysnet_type::kGameInfo).size(), 1u);
    simnet_Update(1.3);
    EXPECT_EQ(Sent(qzsysnet_type::kGameInfo).size(), 1u);

    qzsim::GetSettings().time_of_day += 0.0005;
    simnet_Update(1.4);
    EXPECT_EQ(Sent(qzsysnet_type::kGameInfo).size(), 1u);
}

TEST_F(simnet_session, AGameInfoOfTheMasterBringsItsConditionsAndOfOthersOnlyTheModel)
{
    Join(2, "Host", true);
    Join(3, "Ann", false);
    // This update handles both joins, so the step knows players 2 and 3, and which of them is
    // master, before their game infos arrive.
    simnet_Update(1.0);
    qzsysnet_playerinfo info = SessionTestRecord("Ann", false);
    info.conditions.wind[1] = 9.0f;
    qzsysnet_message other = SessionTestEvent(qzsysnet_type::kGameInfo, 3);
    other.AppendRecords(qzsysnet_type::kGameInfo, info, nullptr, 3);
    Queue(other);
    simnet_Update(1.1);
    EXPECT_TRUE(applied.empty());

    // The same record, still built with the master flag off, now comes from player 2. Its
    // conditions are applied all the same, so the sender's role decides and not the flag in the
    // record. The NaN speed is dropped alone; the direction 45 still gets through.
    info.conditions.wind[1] = std::numeric_limits<float>::quiet_NaN();
    info.conditions.wind[0] = 45.0f;
    qzsysnet_message fromMaster = SessionTestEvent(qzsysnet_type::kGameInfo, 2);
    fromMaster.AppendRecords(qzsysnet_type::kGameInfo, info, nullptr, 2);
    Queue(fromMaster);
    simnet_Update(1.2);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].conditions.wind_direction, 45.0);
    EXPECT_EQ(applied[0].conditions.wind_speed, qzsim::GetSettings().conditions.wind_speed); // NaN ignored
    // The received direction is also stored in the own record, which is what later changes are
    // measured against.
    EXPECT_EQ(client.own_record.conditions.wind[0], 45.0f);
}

TEST_F(simnet_session, AFailedVoiceConnectionEndsVoiceChatAloneWithALogLine)
{
    qzsysnet_vcclient& voice = client.GetVoiceClient();
    voice.Start(0x7F000001, 7101, "identity", "Me__01", "rcVoice8", 0.0);
    voice.Step(5.0); // the clock replaced: no welcome within 5 s
    EXPECT_EQ(voice.GetStatus(), 0);
    // The capture begins after the connection has already failed, so the line it finds was written
    // by simnet_Update and not by the voice client's own step.
    qztest_logcapture log;
    simnet_Update(1.0);
    EXPECT_TRUE(log.Contains("voice chat server error (1797): 'Looks like there is no server running, terminate!'\n"));
    EXPECT_EQ(client.own_player_id.load(), 1); // the session goes on
    int32_t code = 0;
    std::string text;
    // The update has already collected the error report, so a second request gets none and the
    // failure is logged once.
    EXPECT_FALSE(voice.TakeErrorReport(code, text));
}

TEST_F(simnet_session, AnAcceptedJoinWithVoiceConnectsToThePortBesideTheSession)
{
    struct
    {
        bool voice;
        // 2130706433 is 0x7F000001 in decimal, and the voice port is the session port plus one:
        // 7100 gives 7101.
        std::vector<std::string> connects;
    } const cases[] = {{false, {}}, {true, {"2130706433:7101 Me"}}};

    for (const auto& c : cases)
    {
        // Both cases run in one fixture, so the record of connections is emptied before each. No
        // master record is attached here, as the accepted player is the master itself.
        voice_connects.clear();
        client.voice = c.voice;
        client.session_address = 0x7F000001;
        client.session_port = 7100;
        qzsysnet_message accept = SessionTestEvent(qzsysnet_type::kJoinAccepted, 1);
        accept.AppendRecords(qzsysnet_type::kJoinAccepted, SessionTestRecord("Me", true), nullptr, 1);
        Queue(accept);
        simnet_Update(1.0);
        EXPECT_EQ(voice_connects, c.connects) << c.voice;
    }
}
