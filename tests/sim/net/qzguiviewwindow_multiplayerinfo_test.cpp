// The multiplayer info window in the simulator GUI built for the test: its rows, captions and what its controls
// post.
#include "core/strings/qzstring.h"
#include "gui/base/qzguirange.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_vcclient.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzguiviewwindow_multiplayerinfo.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_session.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
// Goes through UTF-8 and keeps the byte count, so control characters that were not replaced would
// show up in a comparison.
std::string MpInfoTestNarrow(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Builds the GUI with the info window in it and can add a session of other players on top.
// StartSession points the simnet services at this fixture's client and scene, Join brings players
// in through them, and EndSession undoes both. Tests that need only the window or the pilot's own
// client leave StartSession out.
class qzguiviewwindow_multiplayerinfo_set : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
        qzsimview::InstallProgramHooks();
        // Has to come before Build, as the window is looked up right after it.
        qzguiviewwindow_multiplayerinfo::Install();
        Build();
        info = dynamic_cast<qzguiviewwindow_multiplayerinfo*>(qzsimview::GetWindow(0, qzsimview::kMultiplayerInfo));
        // Commands posted while the GUI was built would otherwise be counted by the tests.
        qzsim::GetCommandQueue().Clear();
    }

    void TearDown() override
    {
        // Comes first because the player services still hand out this fixture's scene and client,
        // which removing the players may need. It also runs for tests that never started a
        // session; own_model is null then and the scene is left alone.
        EndSession();
        simnet_DisconnectAll();
        simnet_ResetServices();
        qzsimview::SetFactory(qzsimview::kMultiplayerInfo, nullptr);
        // Assigning a default-constructed set clears all the refresh hooks at once, so none is
        // left pointing at a window of this test.
        qzsimview::GetRefreshHooks() = qzsimview::refresh_hooks{};
        simnet_ResetPlayerServices();
        qzsim::GetCommandQueue().Clear();
        // Two tests switch to unit system 1, which outlasts the window; later tests expect metres
        // again.
        qzgui_ApplyUnitSystem(0);
        qztest_simgui::TearDown();
        std::filesystem::current_path(m_Before);
    }

    // A session of other players whose models load into a scene of their own, the pilot's aircraft among them.
    void StartSession()
    {
        simnet_playerservices& services = simnet_GetPlayerServices();
        // The service lambdas capture this fixture, so they may stay installed only until TearDown
        // resets them.
        services.client = [this] { return &session_client; };
        services.scene = [this] { return &scene; };
        // Ignores the requested aircraft and scale and always adds a model called "Trainer 40".
        // The returned id is how the caller gets to know the model, and the display name is what
        // the rows are expected to show.
        services.load_aircraft = [this](const qzstring&, const qzstring&, double)
        {
            auto* model = new qzscenemodel(&scene, qzstring_u8("remote"));
            model->display_name = qzstring("Trainer 40");
            scene.AddSceneModel(model, 0, 0, 0, 0);
            return model->id;
        };
        services.chat_line = [](const qzstring&, const qzstring&, const simnet_colour&) {};
        services.refresh_menus = [] {};
        services.staging_begin = [] {};
        services.staging_end = [] {};
        own_model = new qzscenemodel(&scene, qzstring_u8("own"));
        scene.AddSceneModel(own_model, 0, 0, 0, 0);
        // Copied so that the lambda below holds the id itself and does not depend on own_model,
        // which EndSession sets to null.
        const int32_t ownId = own_model->id;
        // Supplies the pilot's own row: "glider" is the model text expected there, whatever the
        // scene model itself is called.
        simnet_GetSessionServices().own_aircraft = [ownId](int32_t& id, qzstring& name, double& scale)
        {
            id = ownId;
            name = qzstring("glider");
            scale = 1.0;
            return true;
        };
    }

    // Takes the steps of a player joining: the client gets the player's record first, then a join
    // message with nothing set but its type and the id goes to simnet_OnPlayerJoined. The result
    // is looked up afterwards and may be null, so callers that use it must check.
    qzsysnet_player* Join(int32_t id, const char* name)
    {
        qzsysnet_gameconditions block;
        // The limit of 31 bounds the copy; strncpy fills what the short name leaves of it with
        // zeros.
        std::strncpy(reinterpret_cast<char*>(block.model_name), "trainer40", 31);
        block.model_scale = 1.0f;
        session_client.AddPlayer(id, 0x7F000001, 7100,
                                 qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(std::strlen(name), name),
                                                            false, 1, 0.05, qzstring(), block),
                                 false);
        qzsysnet_message event;
        event.SetType(qzsysnet_type::kJoin);
        event.SetFromPlayer(id);
        simnet_OnPlayerJoined(event);
        return simnet_FindPlayer(id);
    }

    void EndSession()
    {
        // The other players go before the pilot's own model and before the session services are
        // reset.
        simnet_RemoveAllPlayers();
        if (own_model != nullptr)
        {
            scene.RemoveSceneModel(own_model);
            // Cleared so that a second call does not remove the model again.
            own_model = nullptr;
        }
        simnet_ResetSessionServices();
        simnet_TakeMultiplayerChanged();
    }

    qzguiviewwindow_multiplayerinfo* info = nullptr;
    qzscene scene{nullptr};
    qzsysnet session_client;
    // Not to be deleted here; null whenever no session is running.
    qzscenemodel* own_model = nullptr; // in the scene, which removes it

private:
    std::filesystem::path m_Before = std::filesystem::current_path();
};
} // namespace

TEST(qzguiviewwindow_multiplayerinfo, VisibleRowsCountTheHeaderTheOwnRowAndAtMostFifteenOthers)
{
    const struct
    {
        int64_t others;
        // The number of others is held between 0 and 15 and two is added for the header and the
        // own row: -3 gives 0 + 2 = 2, and 200 gives 15 + 2 = 17.
        int32_t rows;
    } cases[] = {{-3, 2}, {0, 2}, {2, 4}, {15, 17}, {16, 17}, {200, 17}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzguiviewwindow_multiplayerinfo::VisibleRows(c.others), c.rows) << c.others;
    }
}

TEST(qzguiviewwindow_multiplayerinfo, LookAtButtonsNameTheOwnRowAsMinusOneAndNothingSelectedAsNoIndex)
{
    EXPECT_EQ(qzguiviewwindow_multiplayerinfo::LookAtIndex(-1), std::nullopt);
    EXPECT_EQ(qzguiviewwindow_multiplayerinfo::LookAtIndex(0), std::optional<int32_t>(-1));
    // The button index less one gives the other player's index: button 3 means player 2, and
    // button 0 becomes -1, which stands for the pilot. No selection is also -1 on the way in, so
    // it must come out as an empty optional to be told apart.
    EXPECT_EQ(qzguiviewwindow_multiplayerinfo::LookAtIndex(3), std::optional<int32_t>(2));
}

TEST(qzguiviewwindow_multiplayerinfo, VoiceSlidersFollowOnlyDifferencesAboveOneTenth)
{
    const struct
    {
        double slider;
        double voice;
        // The distance counts in either direction: 0.75 against 0.5 differs by 0.25 and follows,
        // as does 0.0 against 30.0, while 0.75 against 0.8 differs by only 0.05 and leaves the
        // slider where it is.
        bool follows;
    } cases[] = {{0.75, 0.75, false}, {0.75, 0.8, false}, {0.75, 0.5, true}, {0.0, 30.0, true}, {-1.0, -1.05, false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzguiviewwindow_multiplayerinfo::SliderFollows(c.slider, c.voice), c.follows)
            << c.slider << " " << c.voice;
    }
}

TEST(qzguiviewwindow_multiplayerinfo, RowTextsAreCutTo31UnitsWithControlCharactersShownAsQuestionMarks)
{
    const std::string longName(40, 'x');
    EXPECT_EQ(MpInfoTestNarrow(qzguiviewwindow_multiplayerinfo::RowText(
                  qzstring::ConstructFromChars(longName.size(), longName.c_str()))),
              std::string(31, 'x'));
    // Each control character becomes one question mark, so the text keeps its length: four units
    // in, four out.
    EXPECT_EQ(MpInfoTestNarrow(qzguiviewwindow_multiplayerinfo::RowText(qzstring("a\tb\x01"))), "a?b?");
}

TEST_F(qzguiviewwindow_multiplayerinfo_set, HasSixteenRowsOfWhichOnlyHeaderAndOwnRowShowWithoutPlayers)
{
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetTable()->GetRowCount(), qzguiviewwindow_multiplayerinfo::kPlayerRows + 1);
    // One button fewer than the table has rows, since the header has none. Button 0 therefore
    // belongs to table row 1.
    EXPECT_EQ(info->GetLookAt()->GetButtonCount(), qzguiviewwindow_multiplayerinfo::kPlayerRows);
    EXPECT_TRUE(info->IsRowShown(0));
    EXPECT_TRUE(info->IsRowShown(1));
    // The upper end is included: the header is row 0, so the last player row has the index
    // kPlayerRows itself.
    for (int32_t r = 2; r <= qzguiviewwindow_multiplayerinfo::kPlayerRows; ++r)
    {
        EXPECT_FALSE(info->IsRowShown(r)) << r;
    }
}

TEST_F(qzguiviewwindow_multiplayerinfo_set, CaptionsCarryTheUserUnitWithoutABlank)
{
    ASSERT_NE(info, nullptr);
    info->UpdateTexts();
    EXPECT_EQ(MpInfoTestNarrow(info->GetCaption(0)->GetText()), "Distance(m)");
    qzgui_ApplyUnitSystem(1);
    // The caption is written by UpdateTexts, so the new unit is looked for only after another
    // call.
    info->UpdateTexts();
    EXPECT_EQ(MpInfoTestNarrow(info->GetCaption(0)->GetText()), "Distance(ft)");
}

TEST_F(qzguiviewwindow_multiplayerinfo_set, ControlsPostNothingWhileClosedAndTheirCommandWhileOpen)
{
    ASSERT_NE(info, nullptr);
    // The voice client belongs to the pilot's network client, so one must exist before the
    // microphone commands can be checked.
    simnet_InitClient(pilots[0].get());
    qzsysnet* client = simnet_GetClient(pilots[0].get());
    ASSERT_NE(client, nullptr);
    client->own_player_id = 1;

    info->GetMicOn()->SetChecked(false);
    // SetChecked only changes the box; the event is reported by hand, as the GUI would after a
    // click.
    info->OnChildEvent(info->GetMicOn());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);

    // Opening with "Mic on" unchecked holds the microphone.
    info->Open();
    ASSERT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(client->GetVoiceClient().IsInputHeld());

    info->GetMicOn()->SetChecked(true);
    // Emptied between setting the box and reporting the event, so that only the command from
    // OnChildEvent is executed.
    qzsim::GetCommandQueue().Clear();
    info->OnChildEvent(info->GetMicOn());
    qzsim::GetCommandQueue().Execute();
    EXPECT_FALSE(client->GetVoiceClient().IsInputHeld());

    // The own look-at button looks at the pilot's own aircraft; no selection posts nothing.
    pilots[0]->SetFollowedParticipant(0);
    info->GetLookAt()->SetSelection(0);
    qzsim::GetCommandQueue().Clear();
    info->OnChildEvent(info->GetLookAt());
    ASSERT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(pilots[0]->GetFollowedParticipant(), -1);
    // Without a selection LookAtIndex gives no index, so there is nothing to post.
    info->GetLookAt()->ClearSelection();
    qzsim::GetCommandQueue().Clear();
    info->OnChildEvent(info->GetLookAt());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);

    // The chat switch posts only when it differs from the pilot's flag.
    ASSERT_TRUE(info->IsShown());
    pilots[0]->GetConfig().show_chat = false;
    info->GetShowChat()->SetChecked(false);
    qzsim::GetCommandQueue().Clear();
    info->OnChildEvent(info->GetShowChat());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 0u);
    // The pilot's flag is still false, so the box now differs from it and one command is due. It
    // is not executed; TearDown clears it.
    info->GetShowChat()->SetChecked(true);
    qzsim::GetCommandQueue().Clear();
    info->OnChildEvent(info->GetShowChat());
    EXPECT_EQ(qzsim::GetCommandQueue().GetPendingCount(), 1u);
}

namespace
{
// The pilot's voice devices, whose capture answers with a given error code.
struct mpinfo_capturedevices : qzsysnet_vcaudioio
{
    // 0 means that the capture opened; the test uses a nonzero value for a microphone that could
    // not be opened.
    int32_t capture_error = 0;

    bool ReadCapture(float*) override { return false; }

    void WritePlayback(const float*) override {}

    int32_t OpenCapture() override { return capture_error; }
};
} // namespace

TEST_F(qzguiviewwindow_multiplayerinfo_set, AVoiceConnectionWithoutAMicrophoneUnchecksMicOnAndSaysSo)
{
    ASSERT_NE(info, nullptr);
    simnet_InitClient(pilots[0].get());
    qzsysnet* client = simnet_GetClient(pilots[0].get());
    ASSERT_NE(client, nullptr);
    client->own_player_id = 1;
    info->Open();
    // Runs what opening the window posted, so that the cases start with an empty queue.
    qzsim::GetCommandQueue().Execute();
    qzsysnet_vcclient& voice = client->GetVoiceClient();
    mpinfo_capturedevices devices;
    // The voice client keeps using this local object, so it has to be detached before the test
    // body ends.
    voice.SetAudio(&devices);

    const struct
    {
        int32_t capture_error;
        // Expected state of the "Mic on" box; the warning text and the held input must both be its
        // opposite.
        bool mic_on;
    } cases[] = {{0, true}, {40964, false}};

    for (const auto& c : cases)
    {
        devices.capture_error = c.capture_error;
        qzstring identity("kept");
        // Nobody listens on the port: the connection starts all the same.
        ASSERT_EQ(voice.Connect(0x7F000001, 9, 0.75, 0.0f, identity, qzstring("Me"), ""), 1);
        // The window learns of the capture error here, not in Connect. It changes the box and the
        // warning itself, while holding the input goes through the command queue and takes effect
        // with Execute.
        info->UpdateValues();
        qzsim::GetCommandQueue().Execute();
        EXPECT_EQ(info->GetMicOn()->IsChecked(), c.mic_on) << c.capture_error;
        EXPECT_EQ(info->GetMicMissingText()->IsShown(), !c.mic_on) << c.capture_error;
        EXPECT_EQ(voice.IsInputHeld(), !c.mic_on) << c.capture_error;
        // Ends the connection so that the next case connects anew and opens the capture with its
        // own error code.
        voice.StopConnection();
    }
    // The case without a microphone ran last, so its warning is still the text in the window.
    EXPECT_EQ(MpInfoTestNarrow(info->GetMicMissingText()->GetText()),
              "No microphone found: the others are heard, yours is off.");
    // The client lives on until TearDown, longer than devices, and must not keep a pointer to it.
    voice.SetAudio(nullptr);
}

TEST_F(qzguiviewwindow_multiplayerinfo_set, RowsListThePilotThenEachPlayerAndRenamedPlayersAreShownAgain)
{
    ASSERT_NE(info, nullptr);
    StartSession();
    Join(3, "Ann");
    Join(5, "Bob\x01");
    info->RefreshPlayerRows();
    // Reads go through a const reference, which shows that looking at the rows needs no change to
    // the window.
    const qzguiviewwindow_multiplayerinfo& window = *info;
    EXPECT_EQ(window.GetOtherPlayerCount(), 2);
    for (int32_t r = 0; r <= qzguiviewwindow_multiplayerinfo::kPlayerRows; ++r)
    {
        // Two others make four shown rows: header 0, the pilot 1, Ann 2 and Bob 3.
        EXPECT_EQ(window.IsRowShown(r), r <= 3) << r;
    }
    // The texts are numbered without the header: 0 is the pilot and 1 the first other player, one
    // less than the table row.
    EXPECT_EQ(MpInfoTestNarrow(window.GetModelText(0)->GetText()), "glider");
    EXPECT_EQ(MpInfoTestNarrow(window.GetNameText(1)->GetText()), "Ann");
    EXPECT_EQ(MpInfoTestNarrow(window.GetModelText(1)->GetText()), "Trainer 40");
    EXPECT_EQ(MpInfoTestNarrow(window.GetNameText(2)->GetText()), "Bob?");

    // Unchecking Ann's show box hides her at once; a new name checks it again.
    info->Open();
    info->GetShowBox(1)->SetChecked(false);
    // No Execute follows: hiding a player does not pass through the command queue, unlike the
    // window's microphone and look-at controls.
    info->OnChildEvent(info->GetShowBox(1));
    EXPECT_FALSE(simnet_IsPlayerShown(3));
    EXPECT_TRUE(simnet_IsPlayerShown(5));
    qzsysnet_player* ann = simnet_FindPlayer(3);
    ASSERT_NE(ann, nullptr);
    // Only the name changes; the conditions are taken over from the old record. RefreshPlayerRows
    // has to notice the difference itself, since no event announces it.
    ann->record = qzsysnet_playerinfo::Build(qzstring("Anna"), false, 1, 0.05, qzstring(), ann->record.conditions);
    info->RefreshPlayerRows();
    EXPECT_EQ(MpInfoTestNarrow(window.GetNameText(1)->GetText()), "Anna");
    EXPECT_TRUE(info->GetShowBox(1)->IsChecked());
    // The box and the player's visibility must change together, or Anna would be ticked but still
    // hidden.
    EXPECT_TRUE(simnet_IsPlayerShown(3));

    // Sixteen other players, one more than the rows: the table lists fifteen.
    for (int32_t id = 0; id < 16; ++id)
    {
        Join(id, "Pilot");
    }
    info->RefreshPlayerRows();
    EXPECT_EQ(window.GetOtherPlayerCount(), qzguiviewwindow_multiplayerinfo::kMaxOthers);
    EXPECT_TRUE(window.IsRowShown(qzguiviewwindow_multiplayerinfo::kPlayerRows));
}

// The menu refresh brings pilot 1's info window up to date through the hook the session code installs.
TEST_F(qzguiviewwindow_multiplayerinfo_set, TheMenuRefreshReachesTheWindowOnceTheSessionCodeIsInstalled)
{
    ASSERT_NE(info, nullptr);
    // Writes the caption in the old unit first, so that feet can appear only through the hook.
    info->UpdateTexts();
    qzgui_ApplyUnitSystem(1);
    simnet_Install();
    qzsimgui::menurefresh_hooks& hooks = qzsimgui::GetMenuRefreshHooks();
    // The hook must be filled before it is called on the next line; the reference taken above is
    // used again below to empty it.
    ASSERT_TRUE(bool(hooks.refresh_multiplayer_info));
    hooks.refresh_multiplayer_info();
    // Copied before the clean-up and compared after it, so the installed handlers are removed
    // whatever the comparison says.
    const std::string caption = MpInfoTestNarrow(info->GetCaption(0)->GetText());

    // What simnet_Install put in beyond the window's own hooks.
    qzsimview::SetFactory(qzsimview::kChat, nullptr);
    qzsim_programframehost::SetNetworkStep(nullptr);
    qzsim_programframehost::SetMasterTimeSource(nullptr);
    qzsim_commandhost::SetMultiplayerHandler(nullptr);
    qzsimgui::GetMenuBarHooks().leave_multiplayer = {};
    qzsimgui::GetMenuBarHooks().look_at_player = {};
    hooks.read_session = {};
    hooks.refresh_multiplayer_info = {};
    qzsimplayer::SetNetworkSlotSource(nullptr);
    qzsimplayer::SetParticipantSource(nullptr);
    qzsim_shellsimulator::SetSessionEnd(nullptr);
    EXPECT_EQ(caption, "Distance(ft)");
}
