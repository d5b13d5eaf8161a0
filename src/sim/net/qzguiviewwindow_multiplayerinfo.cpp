/*
 * Shows the pilot and the other players of a session as table rows, with voice and display
 * controls below. The constructor builds a fixed set of rows once; RefreshPlayerRows fills them,
 * shows as many as there are players and sets m_Others, which bounds RowPlayer and the loops of
 * UpdateValues. Install hands the factory and three refresh hooks to qzsimview, which drive the
 * rows, the numbers and the texts. In the other direction the controls report to OnChildEvent,
 * which mostly posts commands to the queue, and UpdateTexts later copies config and settings back
 * into the controls.
 */
#include "sim/net/qzguiviewwindow_multiplayerinfo.h"

#include "core/numerics/qzvector3d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_vcclient.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzwindowmultiplayerhost.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_session.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr char kMpInfoSource[] = "ve5_gui_view";
constexpr char kMpInfoContext[] = "simview";
constexpr char kMpInfoModule[] = "simview";
constexpr int32_t kMpInfoUnbounded = 10000;
constexpr int32_t kMpInfoSliderWidth = 60;
constexpr int32_t kMpInfoLabelWidth = 80;
constexpr float kMpInfoWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The event number on which the controls here are connected to the window; the sender passed along
// tells OnChildEvent which control it was.
constexpr int kMpInfoChanged = 36;

qzlocalizedtext s_MpNameText(kMpInfoSource, kMpInfoContext, "NameText", u"Player Name        ");
qzlocalizedtext s_MpVolumeText(kMpInfoSource, kMpInfoContext, "VolumeText", u"Volume");
// The key says hide, but the text and the checkboxes below it mean show: a checked box keeps the
// player visible.
qzlocalizedtext s_MpHideText(kMpInfoSource, kMpInfoContext, "HideText", u"Show");
qzlocalizedtext s_MpLookAtText(kMpInfoSource, kMpInfoContext, "LookAtText", u"Look At");
qzlocalizedtext s_MpDistanceText(kMpInfoSource, kMpInfoContext, "DistanceText", u"Distance");
qzlocalizedtext s_MpAltitudeText(kMpInfoSource, kMpInfoContext, "AltitudeText", u"Altitude");
qzlocalizedtext s_MpSpeedText(kMpInfoSource, kMpInfoContext, "SpeedText", u"Speed");
qzlocalizedtext s_MpListenText(kMpInfoSource, kMpInfoContext, "VoiceChatVolumeText", u"Listen Volume:");
qzlocalizedtext s_MpVolumeOff(kMpInfoSource, kMpInfoContext, "VolumeOffText", u"off");
qzlocalizedtext s_MpVolumeMax(kMpInfoSource, kMpInfoContext, "VolumeMaxText", u"max");
qzlocalizedtext s_MpMicText(kMpInfoSource, kMpInfoContext, "MicrophoneSensitivityText", u"Mic sensitivity:");
qzlocalizedtext s_MpMicLow(kMpInfoSource, kMpInfoContext, "MicrophoneSensitivityLow", u"low");
qzlocalizedtext s_MpMicHigh(kMpInfoSource, kMpInfoContext, "MicrophoneSensitivityHigh", u"high");
qzlocalizedtext s_MpMicOn(kMpInfoSource, kMpInfoContext, "MuteMyselfText", u"Mic on");
qzlocalizedtext s_MpMicMissing(kMpInfoSource, kMpInfoContext, "NoMicrophoneText",
                               u"No microphone found: the others are heard, yours is off.");
qzlocalizedtext s_MpShowChat(kMpInfoSource, kMpInfoContext, "ShowChatText", u"Show Chat Console");
qzlocalizedtext s_MpShowTags(kMpInfoSource, kMpInfoContext, "ShowTagsText", u"Show PlayerTags");

qzguitext* MpInfoText(const qzstring& text)
{
    auto* item = new qzguitext(text, 0, 14, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    item->SetFocusMode(0);
    return item;
}

// The window's ground is dark: labels and slider end texts are white.
void MpInfoWhiten(qzguitext* text)
{
    if (text != nullptr)
    {
        text->SetColour(qzvector4f{1.0f, 1.0f, 1.0f, 1.0f});
    }
}

// Steps come from the range, a hundredth and a tenth of it: 0.01 and 0.1 for a volume of 0 to 1,
// 0.6 and 6 for -30 to 30. The value is set before the caller connects the slider, so building it
// reports no change to the window.
qzguislider<double>* MpInfoSlider(double low, double high, double value)
{
    auto* slider = new qzguislider<double>(0);
    slider->SetRange(low, high, (high - low) / 100.0, (high - low) / 10.0, 2);
    slider->SetValue(value);
    slider->SetFocusMode(0);
    return slider;
}

double MpInfoLength(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The height to add to a position's z to get the altitude shown; 0 without a scenery. With an
// offset of 430, a z of 120 reads 550.
double MpInfoSceneryBase()
{
    const qzscenery* scenery = qzsim::GetScenery();
    return scenery != nullptr ? scenery->height_offset : 0.0;
}

// Returns an owned copy, so that c_str() on the result stays valid until the end of the logging
// call that uses it.
std::string MpInfoNarrow(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// Null when a service is not installed, when no own aircraft is reported, or when the scene or the
// model in it is absent. The name may already be written when null comes back, so callers use it
// only after checking the result.
qzscenemodel* MpInfoOwnModel(qzstring& name)
{
    int32_t modelId = -1;
    double scale = 1.0;
    const simnet_sessionservices& services = simnet_GetSessionServices();
    qzscene* scene = simnet_GetPlayerServices().scene ? simnet_GetPlayerServices().scene() : nullptr;
    if (!services.own_aircraft || !services.own_aircraft(modelId, name, scale) || scene == nullptr)
    {
        return nullptr;
    }
    return scene->FindModel(modelId);
}

// The call runs later from the queue, after the posting function has returned, so its lambda must
// capture values and not references to locals.
void MpInfoPost(auto&& call)
{
    // A full arena drops the change; the next refresh sets the controls from the session again.
    qzsim::GetCommandQueue().PostFunction(std::forward<decltype(call)>(call));
}
} // namespace

qzguiviewwindow_multiplayerinfo::qzguiviewwindow_multiplayerinfo(qzsimplayer* player)
    : qzguiviewwindow(player)
{
    SetSizing(4, 4);
    SetMinSize(0, 0);
    SetMaxSize(kMpInfoUnbounded, kMpInfoUnbounded);
    qzguiframe* content = GetContentArea();
    content->SetSizing(4, 4);
    content->SetMinSize(0, 0);
    content->SetMaxSize(kMpInfoUnbounded, kMpInfoUnbounded);
    SetHitMode(0);
    BuildTable();
    BuildPanels();
    // Table row 0 is the header and table row 1 the pilot, so m_Rows[r] sits in table row r + 1.
    // The rows from 2 on stay hidden until RefreshPlayerRows finds players for them.
    for (int32_t r = 0; r <= kPlayerRows; ++r)
    {
        if (r >= 2)
        {
            m_Table->GetRows()[uint64_t(r)]->Hide();
        }
    }
}

qzguiviewwindow_multiplayerinfo::~qzguiviewwindow_multiplayerinfo() = default;

// Cells are given no position when added, so their order decides the column. The header adds five
// texts and then the captions; a player row adds picture, names, volume, show box and look-at
// button and then its values. A column added to one must be added to the other at the same place,
// and kColumns must follow.
void qzguiviewwindow_multiplayerinfo::BuildTable()
{
    m_TableFrame = new qzguiframe;
    m_TableFrame->SetSizing(4, 4);
    m_TableFrame->SetHitMode(1);
    GetContentArea()->AddChild(m_TableFrame, 12, qzguimargin(4), 1);
    m_Table = new qzguitable(kColumns, kPlayerRows + 1, 0, 0, 1);
    m_Table->SetHitMode(1);
    m_TableFrame->AddChild(m_Table, 7, qzguimargin{8, 8, 8, 4}, 1);

    // One group spans the whole table although its buttons sit in separate rows, so choosing a
    // player to look at releases the previous choice. Button r belongs to m_Rows[r].
    m_LookAt = new qzguiradiogroup(kPlayerRows, 0);
    AttachChild(m_LookAt);
    qzguiobject_ConnectWith(m_LookAt, kMpInfoChanged, this, kMpInfoChanged, m_LookAt);

    const qzstring header[5] = {qzstring(), s_MpNameText.GetText(), s_MpVolumeText.GetText(), s_MpHideText.GetText(),
                                s_MpLookAtText.GetText()};
    for (const qzstring& text : header)
    {
        m_Table->AddChild(MpInfoText(text), 4, qzguimargin(2), 1);
    }
    for (qzguitext*& caption : m_Captions)
    {
        caption = MpInfoText(qzstring());
        m_Table->AddChild(caption, 4, qzguimargin(2), 1);
    }
    for (int32_t r = 0; r < kPlayerRows; ++r)
    {
        player_row& row = m_Rows[r];
        row.picture = new qzguipicture();
        row.picture->SetNaturalSize(kPictureSize, kPictureSize);
        row.picture->SetSize(kPictureSize, kPictureSize);
        row.picture->SetFocusMode(0);
        // Lies on top of the picture as its child and starts hidden; UpdateValues shows it while
        // the player talks.
        row.talk = new qzguipicture(qzstring("menu/talkicon.png"));
        row.talk->SetNaturalSize(kPictureSize, kPictureSize);
        row.talk->SetSize(kPictureSize, kPictureSize);
        row.talk->SetFocusMode(0);
        row.talk->Hide();
        row.picture->AddChild(row.talk, 12, qzguimargin(), 1);
        m_Table->AddChild(row.picture, 4, qzguimargin(2), 1);

        auto* names = new qzguiframe;
        names->SetSizing(4, 4);
        names->SetHitMode(1);
        row.name = MpInfoText(qzstring());
        row.model = MpInfoText(qzstring());
        names->AddChild(row.name, 12, qzguimargin(), 1);
        names->AddChild(row.model, 12, qzguimargin(), 1);
        m_Table->AddChild(names, 4, qzguimargin(2), 1);

        row.volume = MpInfoSlider(0.0, 1.0, 0.75);
        row.volume->SetBarNaturalSize(kMpInfoSliderWidth, kPictureSize / 2);
        qzguiobject_ConnectWith(row.volume, kMpInfoChanged, this, kMpInfoChanged, row.volume);
        m_Table->AddChild(row.volume, 4, qzguimargin(2), 1);

        row.show = new qzguicheckbox(qzstring());
        row.show->SetChecked(true);
        row.show->SetFocusMode(0);
        qzguiobject_ConnectWith(row.show, kMpInfoChanged, this, kMpInfoChanged, row.show);
        m_Table->AddChild(row.show, 4, qzguimargin(2), 1);

        qzguiradiobutton* button = m_LookAt->GetButton(r);
        button->SetFocusMode(0);
        m_Table->AddChild(button, 4, qzguimargin(2), 1);

        for (qzguitext*& value : row.values)
        {
            value = MpInfoText(qzstring());
            m_Table->AddChild(value, 4, qzguimargin(2), 1);
        }
    }
    // The pilot neither mutes nor hides itself.
    m_Rows[0].volume->Hide();
    // Hidden and not left out, because a missing cell would shift the rest of the table by one
    // column.
    m_Rows[0].show->Hide();
}

void qzguiviewwindow_multiplayerinfo::BuildPanels()
{
    m_VoicePanel = new qzguiframe;
    m_VoicePanel->SetSizing(4, 4);
    m_VoicePanel->SetColour(qzvector4f{0.0f, 0.0f, 0.0f, 0.3f});
    m_VoicePanel->SetHitMode(1);
    auto* grid = new qzguitable(2, 2, 0, 0, 1);
    grid->SetHitMode(1);
    m_ListenVolume = MpInfoSlider(0.0, 1.0, 0.75);
    m_ListenVolume->SetTexts(s_MpVolumeOff.GetText(), s_MpVolumeMax.GetText());
    m_MicSensitivity = MpInfoSlider(-30.0, 30.0, 0.0);
    m_MicSensitivity->SetTexts(s_MpMicLow.GetText(), s_MpMicHigh.GetText());
    for (qzguislider<double>* slider : {m_ListenVolume, m_MicSensitivity})
    {
        MpInfoWhiten(slider->GetLowText());
        MpInfoWhiten(slider->GetHighText());
    }
    const std::pair<const qzlocalizedtext*, qzguislider<double>*> lines[] = {{&s_MpListenText, m_ListenVolume},
                                                                             {&s_MpMicText, m_MicSensitivity}};
    for (const auto& [label, slider] : lines)
    {
        qzguitext* text = MpInfoText(label->GetText());
        // A common label width lets both sliders start at the same column edge.
        text->SetNaturalSize(kMpInfoLabelWidth, text->GetHeight());
        grid->AddChild(text, 4, qzguimargin(2), 1);
        qzguiobject_ConnectWith(slider, kMpInfoChanged, this, kMpInfoChanged, slider);
        grid->AddChild(slider, 4, qzguimargin(2), 1);
    }
    m_VoicePanel->AddChild(grid, 12, qzguimargin(4), 1);
    m_MicOn = new qzguicheckbox(s_MpMicOn.GetText());
    m_MicOn->SetChecked(true);
    m_MicOn->SetFocusMode(0);
    MpInfoWhiten(m_MicOn->GetLabel());
    qzguiobject_ConnectWith(m_MicOn, kMpInfoChanged, this, kMpInfoChanged, m_MicOn);
    m_VoicePanel->AddChild(m_MicOn, 19, qzguimargin(4), 1);
    m_MicMissingText = MpInfoText(s_MpMicMissing.GetText());
    m_MicMissingText->SetColour(qzvector4f{1.0f, 0.6f, 0.3f, 1.0f});
    m_MicMissingText->Hide();
    m_VoicePanel->AddChild(m_MicMissingText, 19, qzguimargin(4), 1);
    GetContentArea()->AddChild(m_VoicePanel, 12, qzguimargin(4), 1);

    m_OptionsPanel = new qzguiframe;
    m_OptionsPanel->SetSizing(4, 4);
    m_OptionsPanel->SetColour(qzvector4f{0.0f, 0.0f, 0.0f, 0.3f});
    m_OptionsPanel->SetHitMode(1);
    // Both boxes start without a state of their own; UpdateTexts sets them from the pilot's
    // config.
    m_ShowChat = new qzguicheckbox(s_MpShowChat.GetText());
    m_ShowTags = new qzguicheckbox(s_MpShowTags.GetText());
    for (qzguicheckbox* box : {m_ShowChat, m_ShowTags})
    {
        box->SetFocusMode(0);
        MpInfoWhiten(box->GetLabel());
        qzguiobject_ConnectWith(box, kMpInfoChanged, this, kMpInfoChanged, box);
        m_OptionsPanel->AddChild(box, 12, qzguimargin(4), 1);
    }
    GetContentArea()->AddChild(m_OptionsPanel, 12, qzguimargin(4), 1);
}

qzguiviewwindow* qzguiviewwindow_multiplayerinfo::Create(qzsimplayer* player, qzpaint*)
{
    return new qzguiviewwindow_multiplayerinfo(player);
}

// The hooks receive the base window type, so each one casts and does nothing for a null pointer or
// another kind of window. The lambdas capture nothing: the window to work on arrives as the
// argument.
void qzguiviewwindow_multiplayerinfo::Install()
{
    qzsimview::SetFactory(qzsimview::kMultiplayerInfo, &Create);
    qzsimview::refresh_hooks& hooks = qzsimview::GetRefreshHooks();
    hooks.rebuild_multiplayer_rows = [](qzguiviewwindow* window)
    {
        if (auto* info = dynamic_cast<qzguiviewwindow_multiplayerinfo*>(window))
        {
            info->RefreshPlayerRows();
        }
    };
    hooks.update_multiplayer_values = [](qzguiviewwindow* window)
    {
        if (auto* info = dynamic_cast<qzguiviewwindow_multiplayerinfo*>(window))
        {
            info->UpdateValues();
        }
    };
    hooks.update_multiplayer_texts = [](qzguiviewwindow* window)
    {
        if (auto* info = dynamic_cast<qzguiviewwindow_multiplayerinfo*>(window))
        {
            info->UpdateTexts();
        }
    };
}

// Counts table rows: the header, the pilot and the others, so 3 others give 5. A negative count
// gives 2, and more than kMaxOthers is capped, in step with the cap on m_Others.
int32_t qzguiviewwindow_multiplayerinfo::VisibleRows(int64_t otherPlayers)
{
    return int32_t(std::clamp<int64_t>(otherPlayers, 0, kMaxOthers)) + 2;
}

// Button 0 is the pilot's own row and gives -1, button 1 gives 0, the first of the other players.
// Because -1 is a real answer here, no selection needs the empty optional. UpdateTexts does the
// reverse by adding 1.
std::optional<int32_t> qzguiviewwindow_multiplayerinfo::LookAtIndex(int32_t selectedButton)
{
    if (selectedButton < 0)
    {
        return std::nullopt;
    }
    return selectedButton - 1;
}

// True when the slider should be moved to the stored value. A difference up to and including the
// tolerance leaves it alone, so rounding, such as the microphone level passing through a float,
// does not make the slider jump under the pilot's hand.
bool qzguiviewwindow_multiplayerinfo::SliderFollows(double sliderValue, double voiceValue)
{
    return std::fabs(sliderValue - voiceValue) > kSliderTolerance;
}

// Cuts to kNameUnits units, the end index being inclusive, before the conversion for display.
// RefreshPlayerRows compares texts that went through here and UpdateValues builds voice nicknames
// from them, so a change to the cut affects both.
qzstring qzguiviewwindow_multiplayerinfo::RowText(const qzstring& text)
{
    qzstring cut = text;
    if (text.GetLength() > kNameUnits)
    {
        text.GetSubstring(0, kNameUnits - 1, cut);
    }
    return qzwindowmultiplayer_ShownText(cut);
}

// Takes a table row, where 0 is the header, and not an index into m_Rows; a row outside the table
// counts as not shown.
bool qzguiviewwindow_multiplayerinfo::IsRowShown(int32_t row) const
{
    const qzlist<qzguiframe*>& rows = m_Table->GetRows();
    return row >= 0 && uint64_t(row) < rows.count && rows[uint64_t(row)]->IsShown();
}

void qzguiviewwindow_multiplayerinfo::Open()
{
    qzsimplayer* pilot = GetPlayer();
    // The box says microphone on while the value sent says the reverse: checked gives 0, unchecked
    // 1. Sending it at opening brings the session in line with the box before the pilot clicks
    // anything.
    const int32_t pushToTalk = m_MicOn->IsChecked() ? 0 : 1;
    MpInfoPost([pilot, pushToTalk] { simnet_OnPushToTalk(pilot, pushToTalk); });
    qzguiwindow::Open();
}

// Keeps the top edge in place, since y is the bottom edge and a plain resize would move the top.
// Growing from 200 to 260 at y = 500 moves y to 440, and the top stays at 700. The old height must
// be read before the base class sets the new one.
void qzguiviewwindow_multiplayerinfo::SetSize(int width, int height)
{
    const int oldHeight = GetHeight();
    if (height != oldHeight)
    {
        const qzguiarea& rect = GetRect();
        SetPosition(rect.x, rect.y + (oldHeight - height));
    }
    qzguiviewwindow::SetSize(width, height);
}

// Maps a row to the network list: row 1 is players[0], and row 0, the pilot, gives null. Both
// bounds are needed because the list can change between refreshes: its count guards against a
// shorter list, m_Others against players that have no filled row yet. Callers must be ready for
// null.
const qzsysnet_player* qzguiviewwindow_multiplayerinfo::RowPlayer(int32_t row) const
{
    const qzlist<qzsysnet_player*>& players = simnet_GetNetworkPlayers();
    const int64_t index = int64_t(row) - 1;
    return row >= 1 && index < int64_t(players.count) && index < m_Others ? players[uint64_t(index)] : nullptr;
}

void qzguiviewwindow_multiplayerinfo::OnChildEvent(qzguiobject* sender)
{
    qzsimplayer* pilot = GetPlayer();
    if (!IsShown() || pilot == nullptr)
    {
        return;
    }
    const config_player& config = pilot->GetConfig();
    if (sender == m_ShowChat)
    {
        // The command is a toggle, so it may be posted only while box and config differ. When
        // UpdateTexts copies the config into the box the two agree, and an event raised by that
        // posts nothing; without the test it would flip the setting back. The tags box below
        // follows the same rule.
        if (m_ShowChat->IsChecked() != config.show_chat)
        {
            MpInfoPost([pilot] { qzsimview::ToggleChatWindow(pilot); });
        }
    }
    else if (sender == m_ShowTags)
    {
        if (m_ShowTags->IsChecked() != config.show_player_tags)
        {
            MpInfoPost([pilot] { qzsimview::TogglePlayerTags(pilot); });
        }
    }
    else if (sender == m_MicSensitivity)
    {
        // Read now and captured by value, so the command carries the level of this event even if
        // the slider moves again before it runs.
        const auto level = float(m_MicSensitivity->GetValueEditor()->GetValue());
        MpInfoPost([pilot, level] { simnet_OnVoiceActivationLevel(pilot, level); });
    }
    else if (sender == m_ListenVolume)
    {
        const double volume = m_ListenVolume->GetValueEditor()->GetValue();
        MpInfoPost([pilot, volume] { simnet_OnPlaybackVolume(pilot, volume); });
    }
    else if (sender == m_MicOn)
    {
        const int32_t pushToTalk = m_MicOn->IsChecked() ? 0 : 1;
        MpInfoPost([pilot, pushToTalk] { simnet_OnPushToTalk(pilot, pushToTalk); });
    }
    else if (sender == m_LookAt)
    {
        // Nothing selected names no player: nothing is posted.
        if (const std::optional<int32_t> index = LookAtIndex(m_LookAt->GetSelectedIndex()))
        {
            const int32_t look = *index;
            MpInfoPost([look] { simnet_OnSelectViewPlayer(look); });
        }
    }
    else
    {
        // Starts at 1 because row 0 is the pilot, whose volume and show controls have no player to
        // act on.
        for (int32_t r = 1; r < kPlayerRows; ++r)
        {
            const player_row& row = m_Rows[r];
            const qzsysnet_player* player = RowPlayer(r);
            if (player == nullptr)
            {
                continue;
            }
            if (sender == row.show)
            {
                // Takes effect at once and not through the queue, as does the reset to shown in
                // RefreshPlayerRows.
                simnet_SetPlayerShown(player->id, row.show->IsChecked());
                return;
            }
            if (sender == row.volume)
            {
                // The command finds the player again by id: it may have left before the next frame.
                const int32_t id = player->id;
                const auto volume = float(row.volume->GetValueEditor()->GetValue());
                MpInfoPost([pilot, id, volume] { simnet_OnClientVolume(pilot, simnet_FindPlayer(id), volume); });
                return;
            }
        }
    }
}

// Colours the texts and the picture together, so a player's row carries one colour throughout; the
// volume, show and look-at controls keep theirs.
void qzguiviewwindow_multiplayerinfo::TintRow(player_row& row, const float (&colour)[4])
{
    const qzvector4f tint{colour[0], colour[1], colour[2], colour[3]};
    row.name->SetColour(tint);
    row.model->SetColour(tint);
    for (qzguitext* value : row.values)
    {
        value->SetColour(tint);
    }
    row.picture->SetColour(tint);
}

// Brings the rows in line with the session: first the pilot's, then one per network player up to
// kMaxOthers, then the visibility of rows and voice panel. Without a model for the own aircraft it
// returns before touching anything, so the rows and m_Others keep their last state. Without a
// client the pilot's name is empty and voice counts as off.
void qzguiviewwindow_multiplayerinfo::RefreshPlayerRows()
{
    qzsimplayer* pilot = GetPlayer();
    qzstring ownModelName;
    qzscenemodel* ownModel = pilot != nullptr ? MpInfoOwnModel(ownModelName) : nullptr;
    if (ownModel == nullptr)
    {
        return;
    }
    qzsysnet* client = simnet_GetClient(pilot);
    qzstring ownName;
    bool voice = false;
    if (client != nullptr)
    {
        // Held just long enough to copy the name and the voice flag; the text and layout work
        // below runs without the client's mutex.
        std::lock_guard<std::mutex> lock(client->GetMutex());
        ownName = client->own_record.GetName();
        voice = client->voice;
    }
    player_row& own = m_Rows[0];
    own.name->SetText(RowText(ownName));
    own.model->SetText(RowText(ownModel->display_name.IsEmpty() ? ownModelName : ownModel->display_name));
    TintRow(own, kMpInfoWhite);
    own.picture->SetTexture(ownModel->preview, kPictureSize, kPictureSize);

    const qzlist<qzsysnet_player*>& players = simnet_GetNetworkPlayers();
    m_Others = std::min<int64_t>(int64_t(players.count), kMaxOthers);
    for (int64_t i = 0; i < m_Others; ++i)
    {
        const qzsysnet_player& player = *players[uint64_t(i)];
        player_row& row = m_Rows[i + 1];
        const qzstring name = RowText(player.record.GetName());
        qzscenemodel* model = simnet_FindPlayerModel(player);
        const qzstring modelName = model != nullptr ? RowText(model->display_name) : qzstring();
        // The id is compared as well as the name, because a player with the same name can take
        // over the row when somebody leaves.
        const bool nameChanged = row.name->GetText() != name || row.player_id != player.id;
        const bool modelChanged = model != nullptr && row.model->GetText() != modelName;
        // While a player's model is not found, picture and model text are left alone. Once it is
        // found under a different name than the row shows, modelChanged brings both up to date,
        // even though the player's name has long been set.
        if ((nameChanged || modelChanged) && model != nullptr)
        {
            row.picture->SetTexture(model->preview, kPictureSize, kPictureSize);
            row.model->SetText(modelName);
        }
        if (nameChanged)
        {
            // The row has a new occupant or a new name: it starts visible, in the box and in the
            // session alike, so a previous player's hidden state does not carry over, and it takes
            // the colour that belongs to this id.
            row.player_id = player.id;
            row.show->SetChecked(true);
            simnet_SetPlayerShown(player.id, true);
            row.name->SetText(name);
            const simnet_colour c = simnet_GetPlayerColour(player.id);
            TintRow(row, {c.r, c.g, c.b, c.a});
        }
    }
    const int32_t shownRows = VisibleRows(m_Others);
    const qzlist<qzguiframe*>& rows = m_Table->GetRows();
    for (int32_t r = 0; uint64_t(r) < rows.count; ++r)
    {
        if (r < shownRows)
        {
            rows[uint64_t(r)]->Show();
        }
        else
        {
            rows[uint64_t(r)]->Hide();
        }
    }
    // The table is laid out first, since its size after showing and hiding rows feeds into the
    // window's own layout.
    m_Table->Layout();
    Relayout();
    // The panel is switched only when the flag changes, which spares a second layout of the window
    // in the usual case.
    if (voice != m_VoiceShown)
    {
        m_VoiceShown = voice;
        if (voice)
        {
            m_VoicePanel->Show();
        }
        else
        {
            m_VoicePanel->Hide();
        }
        Relayout();
    }
    LogRows();
}

void qzguiviewwindow_multiplayerinfo::LogRows() const
{
    if (qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::off)
    {
        return;
    }
    // Runs up to and including m_Others, because row 0 is the pilot: two others give rows 0, 1 and
    // 2.
    for (int32_t r = 0; r <= m_Others; ++r)
    {
        qzsysdebug::Debug(false, kMpInfoModule, "multiplayer info row=%d name='%s' model='%s'\n", r,
                          MpInfoNarrow(m_Rows[r].name->GetText()).c_str(),
                          MpInfoNarrow(m_Rows[r].model->GetText()).c_str());
    }
}

// Uses the window's three value models as converters: a number goes in and comes out as text. All
// rows share the models, so a row must be formatted before the next one is written, and after
// UpdateValues they hold the last row written. The captions in UpdateTexts take their units from
// the same models, which keeps numbers and headings in agreement. Distance and speed are the
// lengths of the vectors passed in.
void qzguiviewwindow_multiplayerinfo::WriteValues(player_row& row, const qzvector3d& offset, double altitude,
                                                  const qzvector3d& velocity)
{
    qzguirange<double>& distance = GetValueModel(kDistance);
    qzguirange<double>& height = GetValueModel(kAltitude);
    qzguirange<double>& speed = GetValueModel(kAirspeed);
    distance.SetValue(MpInfoLength(offset));
    height.SetValue(altitude);
    speed.SetValue(MpInfoLength(velocity));
    row.values[0]->SetText(distance.FormatValue(false));
    row.values[1]->SetText(height.FormatValue(false));
    row.values[2]->SetText(speed.FormatValue(false));
}

void qzguiviewwindow_multiplayerinfo::UpdateMicrophone()
{
    qzsysnet* client = simnet_GetClient(GetPlayer());
    const bool missing = client != nullptr && client->GetVoiceClient().GetCaptureError() != 0;
    // Acts on the change from present to missing. The first call that sees an error clears the
    // box, later ones leave it alone, and once the error has gone m_MicMissing falls back to
    // false, so a new error clears the box again.
    if (missing && !m_MicMissing)
    {
        // The voice client already holds the input: the box follows it, once, so the pilot may check it again.
        m_MicOn->SetChecked(false);
    }
    m_MicMissing = missing;
    // Opening the window shows every control: the note is set again each time.
    if (missing != m_MicMissingText->IsShown())
    {
        if (missing)
        {
            m_MicMissingText->Show();
        }
        else
        {
            m_MicMissingText->Hide();
        }
        Relayout();
    }
}

void qzguiviewwindow_multiplayerinfo::UpdateValues()
{
    // Comes before the aircraft test, so the microphone note is kept up to date even when there
    // are no values to show.
    UpdateMicrophone();
    qzsimplayer* pilot = GetPlayer();
    const qzsim_followedmodel* aircraft = pilot != nullptr ? pilot->GetAircraft() : nullptr;
    qzstring ownModelName;
    if (aircraft == nullptr || MpInfoOwnModel(ownModelName) == nullptr)
    {
        return;
    }
    const double base = MpInfoSceneryBase();
    const qzvector3d camera = pilot->GetViewerPosition();
    const qzvector3d position = aircraft->GetPosition();
    // Distances are measured from the viewer and not from the own aircraft, so the pilot's row has
    // one too: a camera at (0, 0, 2) and an aircraft at (30, 40, 2) give 50. Altitude is z plus
    // the scenery's base.
    WriteValues(m_Rows[0], {position.x - camera.x, position.y - camera.y, position.z - camera.z}, position.z + base,
                aircraft->GetVelocity());
    for (int32_t r = 1; r <= m_Others; ++r)
    {
        const qzsysnet_player* player = RowPlayer(r);
        const qzsysnet_player_simulator* state = player != nullptr ? player->GetSimulator() : nullptr;
        if (state == nullptr)
        {
            continue;
        }
        const qzvector3d& p = state->position;
        WriteValues(m_Rows[r], {p.x - camera.x, p.y - camera.y, p.z - camera.z}, p.z + base, state->velocity);
    }

    qzsysnet* client = simnet_GetClient(pilot);
    if (client == nullptr)
    {
        return;
    }
    qzsysnet_vcclient& voice = client->GetVoiceClient();
    // A copy, so the searches below run over a list that stays the same for all rows.
    const std::vector<qzsysnet_vcclient_entry> talkers = voice.CopyClients();
    // Finds a talker in one of two ways. With an id of 0 or more, used for the pilot, the entry's
    // id decides; with -1, used for the others, it is the nickname, cut and padded here so that it
    // can equal the voice client's form. The first match answers, so two players with the same
    // nickname share one state, and a player without an entry counts as silent.
    const auto talking = [&talkers](const qzstring& name, int32_t ownId)
    {
        const std::string nickname = qzsysnet_vcclient::PadNickname(RowText(name));
        for (const qzsysnet_vcclient_entry& entry : talkers)
        {
            if ((ownId >= 0 && entry.id == ownId) || (ownId < 0 && entry.nickname == nickname))
            {
                return entry.talking;
            }
        }
        return false;
    };
    const auto showTalk = [](qzguipicture* icon, bool on)
    {
        if (on)
        {
            icon->Show();
        }
        else
        {
            icon->Hide();
        }
    };
    showTalk(m_Rows[0].talk, voice.GetStatus() == 4 && talking(qzstring(), int32_t(voice.GetOwnClientId())));
    for (int32_t r = 1; r <= m_Others; ++r)
    {
        const qzsysnet_player* player = RowPlayer(r);
        // A row whose player has left the list since the last refresh gets its icon hidden.
        showTalk(m_Rows[r].talk, player != nullptr && talking(player->record.GetName(), -1));
    }
}

void qzguiviewwindow_multiplayerinfo::UpdateTexts()
{
    // The order must match the values written by WriteValues: distance, altitude, speed. The unit
    // is appended again at each call, so a heading follows a change of units, and this happens
    // even without a pilot.
    const std::pair<const qzlocalizedtext*, value_role> captions[3] = {
        {&s_MpDistanceText, kDistance}, {&s_MpAltitudeText, kAltitude}, {&s_MpSpeedText, kAirspeed}};
    for (int32_t c = 0; c < 3; ++c)
    {
        qzstring text = captions[c].first->GetText();
        text.Append(GetValueModel(captions[c].second).GetUnitCaption());
        m_Captions[c]->SetText(text);
    }
    qzsimplayer* pilot = GetPlayer();
    if (pilot == nullptr)
    {
        return;
    }
    const config_player& config = pilot->GetConfig();
    // Config is the authority here: a toggle that was dropped or made elsewhere shows up in the
    // boxes with this copy.
    m_ShowChat->SetChecked(config.show_chat);
    m_ShowTags->SetChecked(config.show_player_tags);
    // The reverse of LookAtIndex: participant -1 selects button 0, participant 2 button 3. A
    // participant without a button leaves the selection as it is, and an unchanged one is not set
    // again.
    const int32_t button = pilot->GetFollowedParticipant() + 1;
    if (button >= 0 && button < kPlayerRows && m_LookAt->GetSelectedIndex() != button)
    {
        m_LookAt->SetSelection(button);
    }
    const qzsettings_simulator& settings = qzsim::GetSettings();
    const double playback = settings.network_vc_playback_volume_rel;
    const double activation = settings.network_vc_speaking_volume_rel;
    // Written back only past the tolerance, so a slider that already agrees with the setting is
    // not disturbed.
    if (SliderFollows(m_ListenVolume->GetValueEditor()->GetValue(), playback))
    {
        m_ListenVolume->SetValue(playback);
    }
    if (SliderFollows(m_MicSensitivity->GetValueEditor()->GetValue(), activation))
    {
        m_MicSensitivity->SetValue(activation);
    }
}
