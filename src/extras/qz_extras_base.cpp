/*
 * Builds and runs the contest and training windows, which share one set of timers, sounds and
 * settings and of which at most one is active. CreateWindows calls the registered factories and
 * loads the sounds. Open makes a window the active one and closes its predecessor, and UpdateAll
 * then advances the shared timers and hands the active pilots one by one to that window's Update.
 * Widget events arrive in OnChildEvent, which writes the trainer levels into the autopilot blocks
 * and restarts the timed hand-over from trainer to pilot. Pilots count from 0 here but from 1 on
 * the score panel.
 */
#include "extras/qz_extras_base.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_contest.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/views/qzview.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
constexpr char kBaseContext[] = "qz_extras_base";
// Addressed by position: the table the language files replace row by row.
QZ_LOCALIZED_TEXT(s_TextChooseAssist, kBaseContext, "none", "Choose the trainer assist level for each control:");
QZ_LOCALIZED_TEXT(s_TextEmpty, kBaseContext, "none", "");
QZ_LOCALIZED_TEXT(s_TextStart, kBaseContext, "none", "Start");
QZ_LOCALIZED_TEXT(s_TextPressStart, kBaseContext, "none", "Press spacebar or 'Start'");
QZ_LOCALIZED_TEXT(s_TextManualIn, kBaseContext, "none", "Manual Control in");
QZ_LOCALIZED_TEXT(s_TextTraining, kBaseContext, "none", "Training Mode Active");
QZ_LOCALIZED_TEXT(s_TextFailed, kBaseContext, "none", "Failed, please restart");
QZ_LOCALIZED_TEXT(s_TextTimeRemaining, kBaseContext, "none", "Time Remaining:");
QZ_LOCALIZED_TEXT(s_TextHelp, kBaseContext, "none", "Help");
QZ_LOCALIZED_TEXT(s_TextSelectContest, kBaseContext, "none", "Select Contest:");
QZ_LOCALIZED_TEXT(s_TextSpaceReset, kBaseContext, "none", "Spacebar to reset model");
QZ_LOCALIZED_TEXT(s_TextFullTrainer, kBaseContext, "none", "Full Trainer control for 3 seconds");
QZ_LOCALIZED_TEXT(s_TextSelectLevel, kBaseContext, "none", "Select Level:");
QZ_LOCALIZED_TEXT(s_TextManual, kBaseContext, "none", "Manual");
QZ_LOCALIZED_TEXT(s_TextTrainer, kBaseContext, "none", "Trainer");
QZ_LOCALIZED_TEXT(s_TextWinnerIs, kBaseContext, "none", "The Winner is: ");
QZ_LOCALIZED_TEXT(s_TextWinner, kBaseContext, "none", "Winner!");
QZ_LOCALIZED_TEXT(s_TextNewHiscore, kBaseContext, "none", "New HiScore: ");
QZ_LOCALIZED_TEXT(s_TextPoints, kBaseContext, "none", "points");
QZ_LOCALIZED_TEXT(s_TextHiscore, kBaseContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_TextTwoPlayers, kBaseContext, "none", "(Two Players)");
QZ_LOCALIZED_TEXT(s_TextPlayer, kBaseContext, "none", "Player");
QZ_LOCALIZED_TEXT(s_TextHoverHeight, kBaseContext, "HoverHeightText", "Hover Height");
QZ_LOCALIZED_TEXT(s_TextLow, kBaseContext, "LowText", "low");
QZ_LOCALIZED_TEXT(s_TextHigh, kBaseContext, "HighText", "high");
QZ_LOCALIZED_TEXT(s_TextShowHelpers, kBaseContext, "ShowHelpersText", "Show Helpers: ");

constexpr int kBaseFontSize = 14;
constexpr int kBaseWindowWidth = 260;
constexpr int kBaseWindowHeight = 240;
constexpr int kBaseWindowMargin = 12;
constexpr double kBaseWinnerFloor = 0.001; // points: a total at or below it wins nothing
constexpr int kBaseTitleFontSize = 14;     // points, as the window's own title text
// The buttons' click is connected to the window's change event, so clicks and slider moves reach
// OnChildEvent alike and are told apart by the sender alone.
constexpr int kBaseEventClick = 5;
constexpr int kBaseEventChange = 36;
// The float literal is widened, so the value is the float nearest to 1.9, slightly below the
// double 1.9.
constexpr double kSingleOnePointNine = double(1.9f); // the viewer's eye height over the ground, m
constexpr double kViewerUnknown = -9999.0;           // a viewer below this stands on the ground under it
// The ground search for an unknown viewer height starts this high, so that the terrain lies below
// the starting point.
constexpr double kViewerSearchFrom = 100000.0;

// Indexed by the kSound constants, so the order here must follow theirs. One file may serve two
// sounds, as contest_fail.wav does at 5 and 8; each index still loads a handle of its own.
const char* const kSoundFiles[qz_extras_base::kSoundCount] = {
    "contest_ready.wav",   "contest_timing_started.wav", "contest_success.wav",        "contest_penalty.wav",
    "contest_warning.wav", "contest_fail.wav",           "contest_last_10sec.wav",     "contest_applause.wav",
    "contest_fail.wav",    "contest_respawn.wav",        "contest_ready_for_turn.wav", "contest_finished.wav",
};

// One slot for each window kind, null until SetWindowFactory fills it. CreateWindows skips a null
// slot, so a kind without a factory has no window.
qz_extras_base::window_factory s_Factories[int32_t(qz_extras_base::window_kind::count)] = {};

qzguitext* MakeBaseText(const qzstring& text)
{
    return new qzguitext(text, 0, kBaseFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

qzstring WithColon(const qzstring& text)
{
    return text.Concat(qzstring(": "));
}

// Rounds to one decimal, so 2.96 becomes "3.0". snprintf cuts the text at 63 characters rather
// than overrun the buffer.
qzstring FormatOneDecimal(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return qzstring::ConstructFromChars(sizeof buffer, buffer);
}

// The range starts at 0 and ends at maximum: 1.0 for the assist sliders, whose value is squared
// before use, and 2.0 for the hover height, which is stored as it is.
qz_extras_base::slider* MakeSlider(const qzstring& low, const qzstring& high, double maximum)
{
    auto* control = new qz_extras_base::slider(0);
    control->SetTexts(low, high, qzstring());
    control->SetRange(0.0, maximum, 0.0, 0.0, 2);
    control->GetValueEditor()->SetTrim(true);
    control->SetBarNaturalSize(80, control->GetSlideBar()->GetNaturalHeight());
    return control;
}

double SliderValue(const qz_extras_base::slider* control)
{
    return control->GetValueEditor()->GetValue();
}

// The pilot's model in the scene; null without a pilot or model.
qzsim_followedmodel* ModelOf(const qzsimplayer* player)
{
    return player != nullptr ? qzsim::FindSceneModel(player->GetAircraftId()) : nullptr;
}

qzsim_followedmodel* ModelOf(int32_t pilot)
{
    return ModelOf(qzsim::GetPlayer(pilot));
}

// The start pose's rotation: heading in degrees, clockwise from north (+y); the nose is the first column.
qzmatrix3d HeadingRotation(double heading)
{
    // A heading of 90 gives angle 0, the identity, with the nose along +x (east). A heading of 0
    // gives +90 degrees about z, which turns the nose to +y (north). The minus sign turns
    // clockwise headings into counter-clockwise angles.
    return qzmatrix3d::FromAxisAngle((heading - 90.0) * (-std::numbers::pi / 180.0), qzvector3d{0.0, 0.0, 1.0});
}

void PlaceOnGround(qzsimplayer& player, qzsim_followedmodel& model, const qzmatrix3d& rotation,
                   const qzvector3d& position)
{
    qzsim_groundmodel ground;
    model.GetGroundModel(ground);
    const qzmatrix4d pose = qzsim::MakePose(rotation, position);
    // Handed over by reference for the placement to fill in. It is set back to the pose on
    // failure, so nothing half-written can reach PlaceModel.
    qzmatrix4d placed = pose;
    if (!qzsim::PlaceModelOnGround(ground, pose, placed))
    {
        placed = pose; // logged by the placement; the pose itself still keeps the model above the ground
    }
    player.PlaceModel(placed, qzvector3d{}, qzvector3d{}, false);
}
} // namespace

const qzvector4f qz_extras_base::kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const qzvector4f qz_extras_base::kGreen{0.1f, 1.0f, 0.1f, 1.0f};
const qzvector4f qz_extras_base::kRed{1.0f, 0.1f, 0.1f, 1.0f};
const qzvector4f qz_extras_base::kYellow{1.0f, 1.0f, 0.2f, 1.0f};

// A value without a case of its own gets the "Press spacebar" text, so a new base_text entry needs
// a case here or it shows that prompt.
const qzstring& qz_extras_base::GetBaseText(base_text which)
{
    switch (which)
    {
    case base_text::winner_is:
        return s_TextWinnerIs.GetText();
    case base_text::winner:
        return s_TextWinner.GetText();
    case base_text::two_players:
        return s_TextTwoPlayers.GetText();
    case base_text::player:
        return s_TextPlayer.GetText();
    default:
        return s_TextPressStart.GetText();
    }
}

// The state is built on the first call and is the same object for all windows. A timer, the volume
// or the hover height set through one window is therefore seen by the next.
qz_extras_base::shared_state& qz_extras_base::GetShared()
{
    static shared_state state;
    return state;
}

qz_extras_base::qz_extras_base()
    : qzguiwindow(1)
{
    Build();
}

// Takes the window out of the shared state before it goes. Otherwise UpdateAll, GetWindow or the
// next Open would follow a pointer to a deleted window.
qz_extras_base::~qz_extras_base()
{
    shared_state& state = GetShared();
    if (state.active == this)
    {
        state.active = nullptr;
    }
    for (qz_extras_base*& window : state.windows)
    {
        if (window == this)
        {
            window = nullptr;
        }
    }
}

// Creates the widgets from top to bottom and connects them to the window. The score panel comes
// after the assist rows, and FitAssistTable uses that: the calls made while the rows are added
// return at once, and the one at the end measures the finished window.
void qz_extras_base::Build()
{
    SetNaturalSize(kBaseWindowWidth, kBaseWindowHeight);
    SetExtraPadding(qzguimargin(kBaseWindowMargin));
    SetSizing(3, 4);
    AddCloseButton();

    auto* buttons = new qzguiframe;
    buttons->SetSizing(1, 4);
    AddChild(buttons, 6, {}, 1);

    // The rows fill the width and fit their content's height: a frame that fills both would grow with the window.
    m_ContestRow = new qzguidownframe;
    m_ContestRow->SetSizing(1, 4);
    AddChild(m_ContestRow, 6, {}, 1);
    auto* contestInner = new qzguiframe;
    contestInner->SetSizing(1, 4);
    m_ContestRow->AddChild(contestInner, 7, {}, 1);
    contestInner->AddChild(MakeBaseText(s_TextSelectContest.GetText()), 12, qzguimargin(4), 1);
    m_ContestList = new qzguilistbox;
    m_ContestList->SetNaturalSize(200, m_ContestList->GetRect().height);
    contestInner->AddChild(m_ContestList, 12, qzguimargin(4), 1);
    qzguiobject_ConnectWith(m_ContestList, kBaseEventChange, this, kBaseEventChange, m_ContestList);

    m_AssistGroup = new qzguiframe;
    m_AssistGroup->SetSizing(1, 4);
    AddChild(m_AssistGroup, 7, {}, 1);
    m_AssistGroup->AddChild(
        qzguitext::ConstructLabel(s_TextChooseAssist.GetText(), 0, qzvector4f{0.0f, 0.0f, 0.0f, 1.0f}, 0), 7,
        qzguimargin(8), 1);
    m_AssistTable = new qzguitable(2, 0, 0, 0, 1);
    m_AssistGroup->AddChild(m_AssistTable, 12, {}, 1);

    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        const qzstring& name = qz_autopilot::GetDisplayText(channel);
        // A channel without a display text gets neither label nor slider. Code that walks the
        // channels therefore has to check the slider for null before using it.
        if (name.IsEmpty())
        {
            continue;
        }
        m_AssistLabels[channel] = MakeBaseText(WithColon(name));
        m_AssistSliders[channel] = MakeSlider(s_TextManual.GetText(), s_TextTrainer.GetText(), 1.0);
        m_AssistTable->AddChild(m_AssistLabels[channel], 4, qzguimargin(2), 1);
        m_AssistTable->AddChild(m_AssistSliders[channel], 1, qzguimargin(2), 1);
        qzguiobject_ConnectWith(m_AssistSliders[channel], kBaseEventChange, this, kBaseEventChange,
                                m_AssistSliders[channel]);
        // The rows start hidden; a window shows the channels it trains with ShowAssistChannel.
        ShowAssistChannel(channel, false);
    }

    m_HoverSlider = MakeSlider(s_TextLow.GetText(), s_TextHigh.GetText(), 2.0);
    // The marker sits at the height OpenFlightSchool sets as its starting value.
    m_HoverSlider->SetMarker(0.5, qzstring());
    m_AssistTable->AddChild(MakeBaseText(WithColon(s_TextHoverHeight.GetText())), 4, qzguimargin(2), 1);
    m_AssistTable->AddChild(m_HoverSlider, 1, qzguimargin(2), 1);
    qzguiobject_ConnectWith(m_HoverSlider, kBaseEventChange, this, kBaseEventChange, m_HoverSlider);

    m_ScorePanel = new qz_extras_scorepanel;
    AddChild(m_ScorePanel, 7, {}, 1);

    m_HelpButton = new qzguibutton(s_TextHelp.GetText());
    buttons->AddChild(m_HelpButton, 4, qzguimargin(8), 1);
    m_StartButton = new qzguibutton(s_TextStart.GetText());
    buttons->AddChild(m_StartButton, 5, qzguimargin(8), 1);

    auto* helpersRow = new qzguitable(2, 0, 0, 0, 1);
    m_ContestRow->AddChild(helpersRow, 12, qzguimargin(2), 1);
    m_ShowHelpersRow = helpersRow;
    helpersRow->AddChild(MakeBaseText(s_TextShowHelpers.GetText()), 4, {}, 1);
    m_ShowHelpers = new qzguicheckbox(qzstring());
    helpersRow->AddChild(m_ShowHelpers, 4, {}, 1);
    m_ShowHelpers->SetAlpha(1.0f);
    m_ShowHelpers->SetChecked(false);
    qzguiobject_ConnectWith(m_ShowHelpers, kBaseEventChange, this, kBaseEventChange, m_ShowHelpers);

    // These two pass themselves as the sender, which is how OnChildEvent recognises Start and
    // Help.
    qzguiobject_ConnectWith(m_StartButton, kBaseEventClick, this, kBaseEventChange, m_StartButton);
    qzguiobject_ConnectWith(m_HelpButton, kBaseEventClick, this, kBaseEventChange, m_HelpButton);
    FitAssistTable();
}

// Works out the natural width afresh from the base width, so the window can also become narrower
// again when rows are hidden or the title gets shorter.
void qz_extras_base::FitAssistTable()
{
    // The window keeps its width; texts wider than the ones it was drawn for (the GUI font, a language) widen it
    // so that the assist rows stay whole.
    if (m_ScorePanel == nullptr)
    {
        return; // still building
    }
    // Both are laid out first because the sizes read below come from the last layout, which may
    // predate a text or visibility change.
    m_AssistTable->Relayout();
    m_ScorePanel->Relayout();
    const int needed =
        std::max(m_AssistTable->GetOuterSize(0), m_ScorePanel->GetWidestPilotBlock(s_TextPressStart.GetText()));
    // The content needs the margin on both sides and 2 more. Content 250 wide asks for 250 + 24 +
    // 2 = 276 and widens the window, while content 200 wide asks for 226 and leaves it at 260. A
    // title width of 0 has no influence on the maximum.
    SetNaturalSize(std::max({kBaseWindowWidth, needed + 2 * kBaseWindowMargin + 2, GetTitleWidth()}),
                   kBaseWindowHeight);
}

// Returns the window width at which the whole title fits, or 0 while there is no title, no button
// frame or no layout to measure.
int qz_extras_base::GetTitleWidth() const
{
    const qzguiitem* title = GetTitleItem();
    const qzguiframe* buttons = GetTitleButtonFrame();
    if (title == nullptr || buttons == nullptr)
    {
        return 0;
    }
    // The room the title has grows with the window's width: at this natural width it is the stretch from the
    // title's start to the buttons, once laid out. Measured on a line of its own, as the window's title text is
    // made: the title bar clips a longer one.
    const qzguiarea& text = title->GetAbsoluteRect();
    const qzguiarea& row = buttons->GetAbsoluteRect();
    if (text.width <= 0 || row.width <= 0 || row.x <= text.x)
    {
        return 0;
    }
    qzguitext probe(title->GetText(), 0, kBaseTitleFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
    probe.Relayout();
    // The part of the window that is not title room stays constant, so it is added to the text's
    // width. With a natural width of 260, a title starting at 10 and buttons at 220, the room is
    // 210; a text 240 wide then needs 240 + 260 - 210 = 290. Measured again at 290 the result is
    // the same, so repeated fitting does not let the window creep wider.
    return probe.GetOuterSize(0) + GetNaturalWidth() - (row.x - text.x);
}

// Null for a channel out of range and also for one that has no display text.
qz_extras_base::slider* qz_extras_base::GetAssistSlider(int32_t channel) const
{
    return channel >= 0 && channel < qz_autopilot::kChannelCount ? m_AssistSliders[channel] : nullptr;
}

// Shows or hides a whole assist row and then refits the window, as the widest row may have
// changed. Nothing happens for a channel without a row. Hiding a row does not stop its slider from
// counting in StoreAssistSettings.
void qz_extras_base::ShowAssistChannel(int32_t channel, bool shown)
{
    qzguitext* label = GetAssistLabel(channel);
    slider* control = GetAssistSlider(channel);
    if (label == nullptr || control == nullptr)
    {
        return;
    }
    // The table cells go too: a shown cell keeps the width of its hidden content.
    qzguiitem* parts[] = {label, control, label->GetParentItem(), control->GetParentItem()};
    for (qzguiitem* part : parts)
    {
        if (part == nullptr)
        {
            continue;
        }
        if (shown)
        {
            part->Open();
        }
        else
        {
            part->Close();
        }
    }
    FitAssistTable();
}

qzguitext* qz_extras_base::GetAssistLabel(int32_t channel) const
{
    return channel >= 0 && channel < qz_autopilot::kChannelCount ? m_AssistLabels[channel] : nullptr;
}

// Has to run before CreateWindows to have an effect there. A kind out of range is ignored, and a
// window that already exists is not replaced by a later factory.
void qz_extras_base::SetWindowFactory(window_kind kind, window_factory factory)
{
    if (kind >= window_kind::torque_trainer && kind < window_kind::count)
    {
        s_Factories[int32_t(kind)] = factory;
    }
}

// Null for a kind out of range and for one whose window has not been created or has been
// forgotten.
qz_extras_base* qz_extras_base::GetWindow(window_kind kind)
{
    return kind >= window_kind::torque_trainer && kind < window_kind::count ? GetShared().windows[int32_t(kind)]
                                                                            : nullptr;
}

// Can be called again: a slot that holds a window is kept, and just the empty ones with a factory
// are filled. No window is active afterwards, so UpdateAll moves no timers until one is opened.
void qz_extras_base::CreateWindows()
{
    shared_state& state = GetShared();
    state.active = nullptr;
    auto* root = dynamic_cast<qzguiframe*>(qzgui_Root);
    for (int32_t kind = 0; kind < int32_t(window_kind::count); ++kind)
    {
        if (s_Factories[kind] == nullptr || state.windows[kind] != nullptr)
        {
            continue;
        }
        qz_extras_base* window = s_Factories[kind]();
        // Without a root frame the window is still stored, but it is not attached to the GUI.
        if (window != nullptr && root != nullptr)
        {
            root->AddFreeChild(window, 4, {});
        }
        state.windows[kind] = window;
    }
    for (int32_t which = 0; which < kSoundCount; ++which)
    {
        LoadSound(state.sounds[which], kSoundFiles[which]);
    }
}

// The handles are set to null so that PlaySound skips them and a later CreateWindows starts from
// empty ones.
void qz_extras_base::ReleaseSounds()
{
    for (qzsoundinstance*& handle : GetShared().sounds)
    {
        qzsoundinstance_Delete(handle);
        handle = nullptr;
    }
}

// Drops the pointers without deleting the windows. The empty slots make the next CreateWindows
// build new ones, so this belongs to the moment the old windows go away by other means.
void qz_extras_base::ForgetWindows()
{
    shared_state& state = GetShared();
    state.active = nullptr;
    for (qz_extras_base*& window : state.windows)
    {
        window = nullptr;
    }
}

// Without a sound system the handle keeps its value; if that is null, PlaySound stays silent for
// it.
void qz_extras_base::LoadSound(qzsoundinstance*& handle, const char* fileName)
{
    qzsyssound* system = qzsyssound::GetCurrent();
    if (system == nullptr || fileName == nullptr)
    {
        return;
    }
    system->LoadSound(handle, qzstring_u8::ConstructFromCString(fileName), qzstring_path("sound/"),
                      qzstring_path("sound/"), true);
}

// Does nothing for an index out of range, a missing sound system or a sound that was not loaded,
// so callers need no checks. The volume is the one UpdateAll last copied from the settings.
void qz_extras_base::PlaySound(int32_t which)
{
    qzsyssound* system = qzsyssound::GetCurrent();
    if (which < 0 || which >= kSoundCount || system == nullptr || GetShared().sounds[which] == nullptr)
    {
        return;
    }
    system->Play(GetShared().sounds[which], false, 1.0, GetShared().volume);
}

void qz_extras_base::ShowMessage(const qzstring& text, const qzvector4f& colour, int32_t pilot)
{
    const float rgba[4] = {colour.x, colour.y, colour.z, colour.w};
    qz_extras_console::Show(text, rgba, kMessageSeconds, pilot);
}

// Advances the shared timers once, before the pilots, so that both pilots see the same time. The
// order within a pilot matters too: penalty timer, then flight state, then Update, which thus
// works on fresh values.
void qz_extras_base::UpdateAll(double dt)
{
    shared_state& state = GetShared();
    // Copied before the test for an active window, so the volume follows the settings even while
    // no window is open.
    state.volume = qzsim::GetSettings().extras_volume;
    if (state.active == nullptr)
    {
        return;
    }
    if (state.countdown_running != 0)
    {
        state.contest_countdown -= dt;
    }
    if (state.full_trainer != 0)
    {
        // Allowed to fall below zero: UpdateFullTrainer takes a negative value as the sign that
        // the hand-over has ended.
        state.full_trainer_countdown -= dt;
    }
    if (state.contest_running != 0)
    {
        state.contest_clock += dt;
    }
    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        const qzsimplayer* player = qzsim::GetPlayer(pilot);
        // Empty slots and pilots beyond the active count are passed over, and the loop goes on
        // with the next one.
        if (player == nullptr || pilot >= qzsim::GetActivePlayerCount())
        {
            continue;
        }
        qzsim_followedmodel* model = ModelOf(player);
        // A window's Update may close it (a contest ending itself): the next pilot then has nothing to run.
        if (model == nullptr || state.active == nullptr)
        {
            return;
        }
        if (state.penalty_active[pilot] != 0)
        {
            state.penalty_timer[pilot] -= dt;
        }
        if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
        {
            block->ReadFlightState(*model);
        }
        state.active->Update(pilot, dt);
    }
}

// Prepares a contest start: autopilots attached, reset and off, models in a row at the start,
// viewers in place, then the ready sound. The viewer is passed by reference, and a height found
// for it goes back to the caller.
void qz_extras_base::StepContest(const qzvector3d& start, double heading, qzvector3d& viewer, int32_t viewerIndex)
{
    const qzmatrix3d rotation = HeadingRotation(heading);
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < 2; ++i)
    {
        const int32_t slot = slots.slots[i];
        qz_autopilot* block = qz_autopilot::GetBlock(slot);
        const qzsimplayer* player = qzsim::GetPlayer(slot);
        if (block != nullptr && player != nullptr)
        {
            // The block is tied to the pilot's current controller before its channels are reset,
            // and stays disabled until training is begun.
            block->AttachModel(player->GetController());
            block->ResetChannels();
            block->SetEnabled(false);
        }
    }

    // Side by side across the heading, the largest model setting the spacing, the row centred on the start.
    const int32_t pilotCount = std::min(qzsim::GetActivePlayerCount(), kPilots);
    double spacing = 0.0;
    double offset = 0.0;
    for (int32_t pilot = 0; pilot < pilotCount; ++pilot)
    {
        const qzsim_followedmodel* model = ModelOf(pilot);
        if (model != nullptr && model->GetSize() > spacing)
        {
            spacing = 2.0 * model->GetSize();
            offset = (pilotCount - 1) * -0.5 * spacing;
        }
    }
    // The second column is the model's sideways axis, at right angles to the nose. At heading 90
    // the rotation is the identity and this is +y.
    const qzvector3d side{rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1)};
    // The offset starts at minus half the row and grows by one spacing for each model placed. As
    // it is subtracted, two models with a spacing of 3.0 stand at +1.5 and -1.5 along the side
    // axis, and a single one stands on the start itself. A pilot without a model takes up no
    // place.
    for (int32_t pilot = 0; pilot < pilotCount; ++pilot)
    {
        qzsimplayer* player = qzsim::GetPlayer(pilot);
        if (player == nullptr)
        {
            continue;
        }
        if (qzsim_followedmodel* model = ModelOf(player))
        {
            player->RemoveLaunchAids();
            PlaceOnGround(*player, *model, rotation,
                          qzvector3d{start.x - side.x * offset, start.y - side.y * offset, start.z - side.z * offset});
            offset += spacing;
            if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
            {
                // The test switch's own lines follow pilot 1 only: a smoke test sees every pilot's start here.
                const qzvector3d placed = model->GetPosition();
                qzsysdebug::Debug(false, "qz_extras_base",
                                  "test contest pilot %d placed at %.3f %.3f %.3f start %.3f %.3f %.3f\n", pilot + 1,
                                  placed.x, placed.y, placed.z, start.x, start.y, start.z);
            }
        }
        // In photo scenery the viewer is chosen by index from the scenery's positions, so the
        // viewer vector is neither used nor changed. This also runs for a pilot without a model.
        if (qzsim::IsPhotoScenery())
        {
            player->SelectViewerPosition(viewerIndex);
            continue;
        }
        // The height is resolved for the first pilot and reused for the second, as it is then no
        // longer below the limit. Ground at 12.0 gives an eye height of about 13.9; if no ground
        // is found, 0 stands in for it. The test is strict, so -9999 itself counts as a real
        // height.
        if (viewer.z < kViewerUnknown)
        {
            viewer.z = kViewerSearchFrom;
            const qzsim::ground_height ground = qzsim::GetGroundHeight(viewer, true);
            viewer.z = (ground.kind != 0 ? ground.height : 0.0) + kSingleOnePointNine;
        }
        player->SetFixedViewerPosition(viewer, false);
    }
    PlaySound(kSoundReady);
}

// Puts crashed models back at the start with the given heading. A model with crash state 0 flies
// on undisturbed, so this can be called while the other pilot is still in the air.
void qz_extras_base::RepositionModel(const qzvector3d& start, double heading)
{
    const qzsim::active_players players = qzsim::GetActivePlayers();
    for (int32_t i = 0; i < players.count && i < 2; ++i)
    {
        qzsimplayer* player = players.players[i];
        qzsim_followedmodel* model = ModelOf(player);
        if (model == nullptr || model->GetCrashState() == 0)
        {
            continue;
        }
        PlaceOnGround(*player, *model, HeadingRotation(heading), start);
        PlaySound(kSoundRespawn);
        player->RemoveLaunchAids();
    }
}

// Makes this the active window and puts the pilots into the waiting state. The predecessor is
// closed first, since its Close clears the active pointer and the console, which would otherwise
// undo what is set up here.
void qz_extras_base::Open()
{
    shared_state& state = GetShared();
    if (state.active != this)
    {
        if (state.active != nullptr)
        {
            state.active->Close();
        }
        state.active = this;
    }
    // Cancels a hand-over left running by the previous window, which would otherwise switch the
    // autopilot on here.
    state.full_trainer = 0;
    qzguiwindow::Open();
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < 2; ++i)
    {
        const int32_t slot = slots.slots[i];
        const qzsimplayer* player = qzsim::GetPlayer(slot);
        if (qz_autopilot* block = qz_autopilot::GetBlock(slot); block != nullptr && player != nullptr)
        {
            block->AttachModel(player->GetController());
        }
        StoreAssistSettings(this, slot);
        SetPilotWaiting(slot);
    }
    m_ScorePanel->SetVisiblePilots(1);
    // Cleared before the prompt is shown, or the prompt would go with it.
    qz_extras_console::Clear();
    ShowMessage(s_TextPressStart.GetText(), kGreen, 0);
    // The height is shared, so the slider has to take over what another window or OpenFlightSchool
    // last set.
    m_HoverSlider->SetValue(state.hover_height);
}

// The pilots are set waiting while this window is still the active one, because SetPilotWaiting
// writes to the active window. Clearing the pointer first would leave the old status line to be
// seen at the next opening.
void qz_extras_base::Close()
{
    shared_state& state = GetShared();
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < 2; ++i)
    {
        SetPilotWaiting(slots.slots[i]);
    }
    if (state.active == this)
    {
        state.active = nullptr;
    }
    qzguiwindow::Close();
    qz_extras_console::Clear();
}

// Finds the control by comparing the sender. Senders that match none of them, such as the contest
// list, have no effect here.
void qz_extras_base::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == m_HoverSlider)
    {
        GetShared().hover_height = SliderValue(m_HoverSlider);
        return;
    }
    if (sender == m_HelpButton)
    {
        const qzstring topic = GetHelpTopic();
        // A window without a help topic returns an empty one, and the button then does nothing.
        if (!topic.IsEmpty())
        {
            qzguitips_ShowHelp(topic);
        }
        return;
    }
    if (sender == m_StartButton)
    {
        Start();
        return;
    }
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        if (m_AssistSliders[channel] == nullptr || sender != m_AssistSliders[channel])
        {
            continue;
        }
        const double value = SliderValue(m_AssistSliders[channel]);
        // One slider serves all blocks, so both pilots train with the same level.
        for (int32_t b = 0; b < qz_autopilot::kBlockCount; ++b)
        {
            qz_autopilot* block = qz_autopilot::GetBlock(b);
            // Squaring makes the lower half of the slider finer: 0.5 becomes 0.25 and 0.1 becomes
            // 0.01, while 0 and 1 stay as they are. StoreAssistSettings has to use the same
            // formula.
            block->GetChannel(channel).level = value * value;
            // A change during training starts the hand-over again, so the pilot gets the new
            // setting gradually. The immediate update applies the full override now rather than at
            // the next frame. Blocks that are off just keep the level.
            if (block->IsEnabled())
            {
                StartFullTrainer();
                UpdateFullTrainer(this, b);
            }
        }
        return;
    }
}

// Copies the sliders into the pilot's block and notes where the model is now as its reference
// position. Channels without a slider keep their previous level and assisted flag.
void qz_extras_base::StoreAssistSettings(qz_extras_base* window, int32_t pilot)
{
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (window == nullptr || block == nullptr)
    {
        return;
    }
    for (int32_t channel = 0; channel < qz_autopilot::kChannelCount; ++channel)
    {
        if (const slider* control = window->m_AssistSliders[channel])
        {
            const double value = SliderValue(control);
            block->GetChannel(channel).level = value * value;
            block->GetChannel(channel).assisted = 1;
        }
    }
    const qzsim_followedmodel* model = ModelOf(pilot);
    if (model != nullptr && pilot >= 0 && pilot < kPilots)
    {
        GetShared().reference_position[pilot] = model->GetPosition();
    }
}

// May be called repeatedly: each call sets the countdown back to full, but the message appears
// just when no hand-over was running. BeginTraining relies on this when it calls it once per
// pilot.
void qz_extras_base::StartFullTrainer()
{
    shared_state& state = GetShared();
    if (state.full_trainer == 0)
    {
        ShowMessage(s_TextFullTrainer.GetText(), kYellow, 0);
    }
    state.full_trainer_countdown = kFullTrainerSeconds;
    state.full_trainer = 1;
}

// Fades the override from 1 to 0 as the shared countdown runs out; with half of
// kFullTrainerSeconds left it is 0.5. Does nothing unless StartFullTrainer has set the flag.
void qz_extras_base::UpdateFullTrainer(qz_extras_base* window, int32_t pilot)
{
    shared_state& state = GetShared();
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (state.full_trainer == 0 || block == nullptr)
    {
        return;
    }
    // Past the end the factor would turn negative for a frame: the pilot's hands count for more than all.
    block->SetOverride(std::max(state.full_trainer_countdown, 0.0) * (1.0 / kFullTrainerSeconds));
    block->SetEnabled(true);
    ShowCountdownText(window, pilot);
    // The countdown itself is tested, not the clamped value, so exactly 0 still counts as running.
    // By the time this is true the override set above is 0. The window may be null, in which case
    // just the console reports the end.
    if (state.full_trainer_countdown < 0.0)
    {
        block->SetEnabled(true);
        state.full_trainer_countdown = 0.0;
        state.full_trainer = 0;
        if (window != nullptr)
        {
            window->SetStatusLine(pilot, s_TextTraining.GetText(), kGreen);
        }
        qz_extras_console::Clear();
        ShowMessage(s_TextTraining.GetText(), kGreen, pilot);
    }
}

void qz_extras_base::ShowCountdownText(qz_extras_base* window, int32_t pilot)
{
    if (window == nullptr)
    {
        return;
    }
    qzstring text = s_TextManualIn.GetText().ConcatChar(u' ');
    // The small addition lifts values just under a rounding step, so 2.9495 reads 3.0 and not 2.9.
    text.Append(FormatOneDecimal(GetShared().full_trainer_countdown + 0.001));
    window->SetStatusLine(pilot, text, kYellow);
}

qzsim_followedmodel* qz_extras_base::GetPilotModel(const qzsimplayer* player)
{
    return ModelOf(player);
}

qzsim_followedmodel* qz_extras_base::GetPilotModel(int32_t pilot)
{
    return ModelOf(pilot);
}

// The format must contain exactly one conversion, and one that takes a double, such as "%.0f". An
// integer conversion would be undefined behaviour, which is why callers pass even a pilot number
// as a double.
qzstring qz_extras_base::FormatNumber(const char* format, double value)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, format, value);
    return qzstring::ConstructFromChars(sizeof digits, digits);
}

void qz_extras_base::ShowItem(qzguiitem* item, bool shown)
{
    if (item == nullptr)
    {
        return;
    }
    if (shown)
    {
        item->Open();
    }
    else
    {
        item->Close();
    }
}

// Both outputs are set in either case: from the active view if there is one, otherwise from a
// camera built for the player.
void qz_extras_base::GetPilotEye(const qzsimplayer& player, qzvector3d& position, qzvector3d& forward)
{
    if (const qzview* view = player.GetActiveView())
    {
        position = view->position;
        forward = view->direction;
        return;
    }
    const qzcamera camera = player.BuildCamera();
    position = camera.position;
    forward = camera.direction;
}

void qz_extras_base::ShowStatusLinesOnly()
{
    m_ContestRow->Close();
    m_ScorePanel->GetHeaderBlock()->Close();
    for (int32_t pilot = 1; pilot <= qz_extras_scorepanel::kPilots; ++pilot)
    {
        for (int32_t line = 2; line <= qz_extras_scorepanel::kLines; ++line)
        {
            m_ScorePanel->GetPilotLine(pilot, line)->Close();
        }
    }
}

// The name added is that of the first pilot's model; without one the title stands alone.
void qz_extras_base::SetTitleWithModel(const qzstring& title)
{
    qzstring text = title;
    if (const qzsim_followedmodel* model = ModelOf(0))
    {
        text.AppendChar8(' ');
        text.Append(model->GetDisplayName());
    }
    SetTitle(text);
    // The title's room is known once the new title is laid out.
    Relayout();
    FitAssistTable();
}

// With two or more active players no single model fits the title, so the note about two players
// takes the place of the model name.
void qz_extras_base::SetContestTitle(const qzstring& name)
{
    qzstring title = name;
    title.AppendChar8(' ');
    if (qzsim::GetActivePlayerCount() >= 2)
    {
        title.Append(GetBaseText(base_text::two_players));
    }
    else if (const qzsim_followedmodel* model = ModelOf(0))
    {
        title.Append(model->GetDisplayName());
    }
    SetTitle(title);
}

// Names the winner when there is more than one pilot, then offers the best total as a new high
// score. With a single pilot that pilot's total is offered directly.
void qz_extras_base::AnnounceResult(qz_scenery_contest& contest, int32_t pilots)
{
    double result = contest.total[0];
    if (pilots > 1)
    {
        int32_t winner = -1;
        result = 0.0;
        for (int32_t pilot = 0; pilot < kPilots; ++pilot)
        {
            // The comparison with the best so far is strict, so on equal totals the lower pilot
            // number wins: 120 against 120 goes to player 1. If nobody is above the floor, no
            // winner is named and the result stays 0.
            if (contest.total[pilot] > kBaseWinnerFloor && contest.total[pilot] > result)
            {
                winner = pilot;
                result = contest.total[pilot];
            }
        }
        if (winner >= 0)
        {
            qzstring text = GetBaseText(base_text::winner_is).Concat(GetBaseText(base_text::player));
            text.AppendChar(u' ');
            text.Append(FormatNumber("%.0f", winner + 1.0));
            ShowMessage(text, kRed, 0);
            m_ScorePanel->SetPilotLine(winner + 1, 2, GetBaseText(base_text::winner), kRed);
        }
    }
    // The unrounded result is compared, while the message shows whole points: 119.6 is offered as
    // such and displayed as 120.
    if (contest.TrySetBest(result))
    {
        ShowMessage(s_TextNewHiscore.GetText().Concat(FormatNumber("%.0f", result)).Concat(s_TextPoints.GetText()),
                    kRed, 0);
        PlaySound(kSoundApplause);
    }
}

// Shows the first headerLines and pilotLines lines and hides the rest, so a count of 0 hides them
// all. The line counts are applied to all pilot blocks, whatever the number of visible pilots.
void qz_extras_base::ShowScoreLines(int32_t pilots, int32_t headerLines, int32_t pilotLines)
{
    m_ScorePanel->SetVisiblePilots(pilots);
    for (int32_t line = 1; line <= qz_extras_scorepanel::kLines; ++line)
    {
        ShowItem(m_ScorePanel->GetHeaderLine(line), line <= headerLines);
        for (int32_t block = 1; block <= qz_extras_scorepanel::kPilots; ++block)
        {
            ShowItem(m_ScorePanel->GetPilotLine(block, line), line <= pilotLines);
        }
    }
}

// Takes over the sliders before the autopilot is switched on, so training starts with the current
// levels. SetPilotTraining writes its status first and UpdateFullTrainer replaces it with the
// countdown.
void qz_extras_base::BeginTraining()
{
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        StoreAssistSettings(this, slots.slots[i]);
        SetPilotTraining(slots.slots[i]);
        StartFullTrainer();
        UpdateFullTrainer(this, slots.slots[i]);
    }
}

void qz_extras_base::OpenFlightSchool(const qzstring& title)
{
    qzsimplayer* player = qzsim::GetPlayer(0);
    // A null player has no model either, so this one test also covers the use of the player
    // further down. A window that is already open is left alone, along with its hover height.
    if (ModelOf(player) == nullptr || IsShown())
    {
        return;
    }
    // Set before Open, which copies it to the slider.
    GetShared().hover_height = 0.5;
    qz_extras_base::Open(); // the school's own Open is what called this
    SetTitleWithModel(title);
    // The call toggles, so it is made just when the transmitter is not shown; otherwise it would
    // hide it.
    if (!player->GetConfig().show_radio)
    {
        qzsimview::ToggleTransmitterWindow(player);
    }
}

// Pilot 0 is block 1 on the panel, and the status is the first line of the block.
void qz_extras_base::SetStatusLine(int32_t pilot, const qzstring& text, const qzvector4f& colour)
{
    m_ScorePanel->SetPilotLine(pilot + 1, 1, text, colour);
}

// Writes to the active window, not to the caller's, and works without one: the autopilot is
// switched off in any case.
void qz_extras_base::SetPilotWaiting(int32_t pilot)
{
    if (qz_extras_base* active = GetActive())
    {
        active->SetStatusLine(pilot, s_TextPressStart.GetText(), kGreen);
    }
    if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
    {
        block->SetEnabled(false);
    }
}

// The counterpart of SetPilotWaiting. It enables the block with whatever levels it holds, so
// StoreAssistSettings should come first.
void qz_extras_base::SetPilotTraining(int32_t pilot)
{
    if (qz_extras_base* active = GetActive())
    {
        active->SetStatusLine(pilot, s_TextTraining.GetText(), kGreen);
    }
    if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
    {
        block->SetEnabled(true);
    }
}

void qz_extras_base::ResetDisplays(int32_t pilot)
{
    SetStatusLine(pilot, s_TextFailed.GetText(), kRed);
    qz_extras_console::Clear();
    ShowMessage(s_TextFailed.GetText(), kRed, pilot);
    SetPilotWaiting(pilot);
}

// Under 10 seconds the text is reddish, from 20 on greenish, and in between yellowish: 9.9, 25 and
// 15 show the three. A countdown at or below 0.001 also gets the yellowish colour, so an expired
// or unused timer does not look urgent.
void qz_extras_base::ShowTimeRemaining(qz_extras_base* window)
{
    if (window == nullptr)
    {
        return;
    }
    const double countdown = GetShared().contest_countdown;
    qzvector4f colour{1.0f, 1.0f, 0.7f, 1.0f};
    if (countdown > 0.001 && countdown < 10.0)
    {
        colour = {1.0f, 0.7f, 0.7f, 1.0f};
    }
    else if (countdown >= 20.0)
    {
        colour = {0.7f, 1.0f, 0.7f, 1.0f};
    }
    qzstring text = s_TextTimeRemaining.GetText().ConcatChar(u' ');
    text.Append(FormatOneDecimal(countdown));
    window->m_ScorePanel->SetHeaderLine(1, text, colour);
}

// Returns the text with a leading space and displays nothing itself: 12.34 gives " 12.3".
qzstring qz_extras_base::ShowTime(double value)
{
    return qzstring(" ").Concat(FormatOneDecimal(value));
}

// Passes the request on to the pilot's autopilot along with the current model. It does nothing
// when either is missing, so it may be called before a model is loaded.
void qz_extras_base::ThrottleHold(int32_t pilot, bool on, double speedFactor)
{
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    const qzsim_followedmodel* model = ModelOf(pilot);
    if (block != nullptr && model != nullptr)
    {
        block->ThrottleHold(*model, on, speedFactor);
    }
}
