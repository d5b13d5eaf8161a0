/*
 * Runs a timed balloon-popping contest on the scenery's selected balloon field. Open and Start
 * both go through SetupRound, which resets the field and loads a stopped countdown; Update then
 * starts the countdown at the first take-off, has the field count the scores and ends the contest
 * through ShowScore when the balloons or the time run out. The countdown and its running flag live
 * in the framework's shared state, scores and balloons left in the field. A stopped countdown with
 * time on it means waiting for take-off, a stopped one at zero means the contest is over.
 */
#include "extras/qz_contest_balloon.h"

#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{
constexpr char kBalloonContext[] = "qz_contest_balloon";
QZ_LOCALIZED_TEXT(s_Balloon0, kBalloonContext, "TextBalloonPop00", "Balloon Pop");
QZ_LOCALIZED_TEXT(s_Balloon1, kBalloonContext, "TextBalloonPop01", "Pop as many balloons as possible.");
QZ_LOCALIZED_TEXT(s_Balloon2, kBalloonContext, "TextBalloonPop02", "Ready for Balloon Pop.");
QZ_LOCALIZED_TEXT(s_Balloon3, kBalloonContext, "TextBalloonPop03", "Get airborne!");
QZ_LOCALIZED_TEXT(s_Balloon4, kBalloonContext, "TextBalloonPop04", "Balloon Pop Contest started!");
QZ_LOCALIZED_TEXT(s_Balloon5, kBalloonContext, "TextBalloonPop05", "Remaining Time: ");
QZ_LOCALIZED_TEXT(s_Balloon6, kBalloonContext, "TextBalloonPop06", "Balloons left: ");
QZ_LOCALIZED_TEXT(s_Balloon7, kBalloonContext, "TextBalloonPop07", "Score: ");
QZ_LOCALIZED_TEXT(s_Balloon8, kBalloonContext, "TextBalloonPop08", "Penalty: ");
QZ_LOCALIZED_TEXT(s_Balloon9, kBalloonContext, "TextBalloonPop09", "10sec remaining!");
QZ_LOCALIZED_TEXT(s_Balloon10, kBalloonContext, "TextBalloonPop10", "Contest finished.");
QZ_LOCALIZED_TEXT(s_Balloon11, kBalloonContext, "TextBalloonPop11", "Model Damaged. Point penalty");
QZ_LOCALIZED_TEXT(s_Balloon12, kBalloonContext, "TextBalloonPop12", "Press Space to reposition.");
QZ_LOCALIZED_TEXT(s_Balloon13, kBalloonContext, "TextBalloonPop13", "Get airborne to start timer.");
QZ_LOCALIZED_TEXT(s_Balloon14, kBalloonContext, "TextBalloonPop14", "remaining seconds added to score.");
QZ_LOCALIZED_TEXT(s_BalloonNone, kBalloonContext, "TextBalloonPopBuoyNone", "none");
QZ_LOCALIZED_TEXT(s_BalloonMax, kBalloonContext, "TextBalloonPopBuoyMax", "max");
QZ_LOCALIZED_TEXT(s_BalloonSet, kBalloonContext, "TextBalloonPopBuoySet", "Set Bouyancy: ");

// The order must match balloon_text, whose values index this table: kTextDamaged is 11 and picks
// s_Balloon11. The assertion below catches a missing or extra entry, but not two that are swapped.
const qzlocalizedtext* const kBalloonTable[] = {&s_Balloon0,    &s_Balloon1,   &s_Balloon2,  &s_Balloon3,  &s_Balloon4,
                                                &s_Balloon5,    &s_Balloon6,   &s_Balloon7,  &s_Balloon8,  &s_Balloon9,
                                                &s_Balloon10,   &s_Balloon11,  &s_Balloon12, &s_Balloon13, &s_Balloon14,
                                                &s_BalloonNone, &s_BalloonMax, &s_BalloonSet};
static_assert(std::size(kBalloonTable) == qz_contest_balloon::kTextCount);

// The framework's texts, the same entries as its own.
constexpr char kBalloonBaseContext[] = "qz_extras_base";
QZ_LOCALIZED_TEXT(s_BalloonHiscore, kBalloonBaseContext, "none", "HiScore: ");

const qzvector4f kBalloonCyan{0.1f, 0.9f, 0.85f, 1.0f};
const qzvector4f kBalloonWarningYellow{1.0f, 1.0f, 0.5f, 1.0f};
const qzvector4f kBalloonHiscoreYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr int kBalloonEventChange = 36;
constexpr int kBalloonLabelSize = 14;
constexpr int kBalloonSliderWidth = 80;
constexpr double kBalloonMaxBuoyancy = 2.0;
constexpr double kBalloonEnded = 0.00001; // s: a stopped countdown below this means the contest is over
constexpr double kBalloonLastSeconds = 10.0;

} // namespace

qz_contest_balloon::qz_contest_balloon()
{
    ShowItem(GetAssistGroup(), false);
    // A field has no helpers: the Show Helpers row gives way to the buoyancy slider, its label above it so that
    // both fit the window's width.
    ShowItem(GetShowHelpersRow(), false);
    m_BuoyancyLabel = new qzguitext(s_BalloonSet.GetText(), 0, kBalloonLabelSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_Buoyancy = new slider(0);
    m_Buoyancy->SetTexts(s_BalloonNone.GetText(), s_BalloonMax.GetText(), qzstring());
    m_Buoyancy->SetRange(0.0, kBalloonMaxBuoyancy, 0.0, 0.0, 2);
    m_Buoyancy->GetValueEditor()->SetTrim(true);
    m_Buoyancy->SetBarNaturalSize(kBalloonSliderWidth, m_Buoyancy->GetSlideBar()->GetNaturalHeight());
    m_Buoyancy->SetMarker(kBuoyancyDefault, qzstring());
    m_Buoyancy->SetValue(kBuoyancyDefault);
    // The slider may have no object for one of these texts, so each pointer is tested before it is
    // coloured.
    for (qzguitext* text : {m_Buoyancy->GetLowText(), m_Buoyancy->GetHighText(), m_Buoyancy->GetMiddleText(),
                            m_Buoyancy->GetMarkerText()})
    {
        if (text != nullptr)
        {
            text->SetColour(kWhite);
        }
    }
    auto* row = new qzguitable(1, 0, 0, 0, 1);
    GetContestRow()->AddChild(row, 12, qzguimargin(2), 1);
    row->AddChild(m_BuoyancyLabel, 4, {}, 1);
    row->AddChild(m_Buoyancy, 1, {}, 1);
    // Connected after the default value is set, so the set-up above cannot reach OnChildEvent
    // through this link. OnChildEvent recognises the slider by comparing the sender with
    // m_Buoyancy.
    qzguiobject_ConnectWith(m_Buoyancy, kBalloonEventChange, this, kBalloonEventChange, m_Buoyancy);
}

void qz_contest_balloon::Install()
{
    SetWindowFactory(window_kind::balloon_pop, []() -> qz_extras_base* { return new qz_contest_balloon; });
}

const qzstring& qz_contest_balloon::GetBalloonText(int32_t index)
{
    // The function returns a reference, so the fallback must outlive the call. An index of -1 or
    // 18 ends up here.
    static const qzstring empty;
    return index >= 0 && index < kTextCount ? kBalloonTable[index]->GetText() : empty;
}

// The choice is kept in the scenery's extras, not in this window, so it is looked up anew on each
// call. The result is null without scenery extras or without a current field.
qz_scenery_balloonfield* qz_contest_balloon::GetSelected()
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    return contests != nullptr ? contests->current_balloon_field : nullptr;
}

void qz_contest_balloon::OnMenu()
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests == nullptr || contests->balloon_fields.IsEmpty() || GetPilotModel(0) == nullptr || IsShown())
    {
        return;
    }
    Open();
}

void qz_contest_balloon::PlaceAtStart(const qz_scenery_balloonfield& field)
{
    // StepContest gets a copy, so the const field's own viewer position cannot be changed by the
    // call.
    qzvector3d viewer = field.viewer_position;
    StepContest(field.start_position, field.contest_rotation, viewer, field.pano);
}

void qz_contest_balloon::Open()
{
    if (qz_scenery_balloonfield* field = GetSelected())
    {
        PlaceAtStart(*field);
    }
    // Balloons drift with the wind: the contest is flown in calm air, the wind keeping its direction.
    const qzsceneryconditions& conditions = qzsim::GetSettings().conditions;
    // The direction and the thermals' maximum height are read from the current settings and passed
    // back unchanged; the other wind values become zero.
    qzsim::SetWind(0.0, conditions.wind_direction, 0.0, 0.0, 0.0, conditions.wind_thermal_max_height);

    qz_extras_base::Open();
    qz_extras_scorepanel* panel = GetScorePanel();
    ShowItem(panel, false);
    qzguilistbox* list = GetContestList();
    // Clearing and selecting can raise the list's change event. While this flag is set,
    // OnChildEvent returns before it would hide the balloons and restart the contest.
    m_Filling = true;
    list->GetList()->Clear();
    list->SetText(qzstring());
    // Only the selection (label and list) hides: the buoyancy slider beside it stays.
    qzguiitem* selection = list->GetParentItem();
    ShowItem(selection, false);
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    const uint64_t count = contests != nullptr ? contests->balloon_fields.GetCount() : 0;
    if (count > 0)
    {
        // The first field is made current directly, because list events are ignored during filling
        // and a single field never gets a visible list to choose from.
        contests->current_balloon_field = contests->balloon_fields[0];
    }
    // With one field the selection stays hidden. From two on, the first entry is selected and its
    // name written into the box, which matches the field made current above.
    if (count > 1)
    {
        ShowItem(selection, true);
        for (const qz_scenery_balloonfield* field : contests->balloon_fields)
        {
            list->AddItem(field->display_name);
        }
        qzguiselectablegroup* group = list->GetList()->GetGroup();
        group->Select(group->GetMembers()[0]);
        list->SetText(contests->balloon_fields[0]->display_name);
    }
    m_Filling = false;
    ShowItem(panel, true);

    SetupRound();
    // SetupRound has just given the field whatever value the slider held from an earlier opening.
    // Slider and field are therefore both put back to the default here, after the round is set up.
    m_Buoyancy->SetValue(kBuoyancyDefault);
    if (m_Field != nullptr)
    {
        m_Field->SetBuoyancy(kBuoyancyDefault);
    }
}

// This is the one place where m_Field changes, so a newly selected field takes part in the contest
// only after this has run. Without a field the countdown, panel and console stay as they were.
void qz_contest_balloon::SetupRound()
{
    m_Field = GetSelected();
    if (m_Field == nullptr)
    {
        return;
    }
    m_Field->Reset();
    for (bool& damaged : m_Damaged)
    {
        damaged = false;
    }
    shared_state& shared = GetShared();
    // Stopped with the full time loaded is the waiting state: with 60 s available, Update sees a
    // value above kBalloonEnded and keeps looking for a take-off.
    shared.countdown_running = 0;
    shared.contest_countdown = m_Field->available_time;
    // Set after Reset, so the slider's value has the last word on how the balloons float.
    m_Field->SetBuoyancy(m_Buoyancy->GetValueEditor()->GetValue());

    const int32_t pilots = qzsim::GetActivePlayerCount();
    qz_extras_scorepanel* panel = GetScorePanel();
    ShowScoreLines(pilots, 3, 2);
    SetContestTitle(GetBalloonText(kTextTitle));

    qz_extras_console::Clear();
    ShowMessage(GetBalloonText(kTextReady), kWhite, 0);
    ShowMessage(GetBalloonText(kTextAirborneToStart), kBalloonCyan, 0);
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        // Slots count pilots from 0, the panel counts them from 1: slot 1 writes to the lines of
        // pilot 2.
        const int32_t pilot = slots.slots[i];
        panel->SetPilotLine(pilot + 1, 2, GetBalloonText(kTextGetAirborne), kBalloonCyan);
        panel->SetPilotLine(pilot + 1, 1, qzstring(), kWhite);
    }
    panel->SetHeaderLine(3, s_BalloonHiscore.GetText().Concat(ShowTime(m_Field->GetBest())), kBalloonHiscoreYellow);
    Relayout();
}

void qz_contest_balloon::Start()
{
    // SetupRound must come first, because it picks the field whose start position is used next.
    SetupRound();
    if (m_Field != nullptr)
    {
        PlaceAtStart(*m_Field);
    }
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        if (qzsimplayer* player = qzsim::GetPlayer(slots.slots[i]))
        {
            player->RemoveLaunchAids();
        }
    }
}

// Runs once per pilot and update, but the countdown is common to all pilots: whichever call sees a
// condition first acts for everyone.
void qz_contest_balloon::Update(int32_t pilot, double)
{
    shared_state& shared = GetShared();
    const qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (m_Field == nullptr || block == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    // ShowScore leaves the countdown stopped at 0.0, and this test then ends each update early.
    // Nothing is scored or announced again until SetupRound loads a new time.
    if (shared.countdown_running == 0 && shared.contest_countdown < kBalloonEnded)
    {
        return;
    }
    // The first pilot in the air starts the time for all. The field's full time is loaded again,
    // and every active pilot loses the hint to get airborne.
    if (shared.countdown_running == 0 && block->GetFlightState().airborne != 0)
    {
        shared.contest_countdown = m_Field->available_time;
        shared.countdown_running = 1;
        qz_extras_console::Clear();
        ShowMessage(GetBalloonText(kTextStarted), kWhite, pilot);
        const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
        for (uint64_t i = 0; i < slots.count; ++i)
        {
            GetScorePanel()->SetPilotLine(slots.slots[i] + 1, 2, qzstring(), kWhite);
        }
    }
    // Also called while the contest waits for take-off, then with false, so the field can tell the
    // two phases apart.
    m_Field->UpdateScores(shared.countdown_running != 0);
    if (shared.contest_countdown < kBalloonLastSeconds)
    {
        ShowMessage(GetBalloonText(kTextTenSeconds), kBalloonWarningYellow, 0);
        qzsyssound* system = qzsyssound::GetCurrent();
        qzsoundinstance* warning = shared.sounds[kSoundLast10Sec];
        // The message is repeated by each update in the last ten seconds, but the sound is started
        // again only when it is not playing, so it does not overlap itself.
        if (system != nullptr && !(warning != nullptr && system->IsPlaying(warning)))
        {
            PlaySound(kSoundLast10Sec);
        }
    }
    // Time is up below zero, not at zero. ShowScore stops the countdown, so the early return above
    // keeps the result from being announced a second time.
    if (m_Field->balloons_left <= 0 || shared.contest_countdown < 0.0)
    {
        ShowScore();
    }
    // Runs in the ending update as well, so the final total with its time bonus still reaches the
    // panel.
    UpdateLines(pilot);
    CheckDamage(pilot);
}

void qz_contest_balloon::UpdateLines(int32_t pilot)
{
    if (m_Field == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    // Once the contest has ended its header keeps saying so.
    if (GetShared().countdown_running != 0 || GetShared().contest_countdown > 0.0)
    {
        ShowTimeRemaining(this);
    }
    qz_extras_scorepanel* panel = GetScorePanel();
    panel->SetPilotLine(pilot + 1, 1, GetBalloonText(kTextScore).Concat(FormatNumber("%.1f", m_Field->total[pilot])),
                        kWhite);
    panel->SetHeaderLine(2, GetBalloonText(kTextBalloonsLeft).Concat(FormatNumber("%.0f", m_Field->balloons_left)),
                         kWhite);
}

// Books a crash once, not on every update: m_Damaged remembers that the penalty has been taken
// while the model stays crashed. When the model is whole again the flag and the penalty line are
// cleared, and the next crash counts anew.
void qz_contest_balloon::CheckDamage(int32_t pilot)
{
    const qzsim_followedmodel* model = GetPilotModel(pilot);
    if (m_Field == nullptr || model == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    const bool damaged = model->GetCrashState() != 0;
    if (damaged && !m_Damaged[pilot])
    {
        const qzstring penalty = FormatNumber("%.0f", m_Field->penalty_for_damage);
        GetScorePanel()->SetPilotLine(pilot + 1, 2, GetBalloonText(kTextPenalty).ConcatChar(u' ').Concat(penalty),
                                      kRed);
        ShowMessage(GetBalloonText(kTextDamaged).ConcatChar(u' ').Concat(penalty), kRed, pilot);
        ShowMessage(GetBalloonText(kTextPressSpace), kBalloonCyan, pilot);
        // The total never falls below zero here: 3 points less a penalty of 5 give 0, not -2.
        m_Field->total[pilot] = std::max(m_Field->total[pilot] - m_Field->penalty_for_damage, 0.0);
        m_Damaged[pilot] = true;
        PlaySound(kSoundPenalty);
    }
    else if (!damaged && m_Damaged[pilot])
    {
        m_Damaged[pilot] = false;
        GetScorePanel()->SetPilotLine(pilot + 1, 2, qzstring(), kRed);
    }
}

void qz_contest_balloon::ShowScore()
{
    if (m_Field == nullptr)
    {
        return;
    }
    PlaySound(kSoundSuccess);
    shared_state& shared = GetShared();
    const int32_t pilots = qzsim::GetActivePlayerCount();
    // The time bonus exists only for a single pilot, whose total is entry 0. With two pilots the
    // remaining seconds are dropped.
    if (pilots == 1)
    {
        // Whole seconds count: 37.8 s left add 37 points. A countdown that ran out, say at -0.02,
        // truncates to zero and adds nothing.
        const double seconds = std::trunc(shared.contest_countdown);
        if (seconds > 0.0)
        {
            m_Field->total[0] += seconds;
            ShowMessage(FormatNumber("%.0f", seconds).ConcatChar(u' ').Concat(GetBalloonText(kTextSecondsAdded)),
                        kWhite, 0);
        }
    }
    // Cleared only after the bonus has been read from the countdown. The two values together form
    // the ended state that Update and UpdateLines test for.
    shared.countdown_running = 0;
    shared.contest_countdown = 0.0;
    GetScorePanel()->SetHeaderLine(1, GetBalloonText(kTextFinished), kWhite);
    qz_extras_console::Clear();
    ShowMessage(GetBalloonText(kTextFinished), kWhite, 0);

    AnnounceResult(*m_Field, pilots);
}

void qz_contest_balloon::Reposition(int32_t&)
{
    // Before take-off and after the end, repositioning is a complete restart with a fresh field.
    // Only a running contest keeps its score, balloons and time.
    if (GetShared().countdown_running == 0)
    {
        Start();
        return;
    }
    if (m_Field == nullptr)
    {
        return;
    }
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        const int32_t pilot = slots.slots[i];
        const qzsim_followedmodel* model = GetPilotModel(pilot);
        if (model != nullptr && model->GetCrashState() != 0)
        {
            GetScorePanel()->SetPilotLine(pilot + 1, 2, GetBalloonText(kTextGetAirborne), kBalloonCyan);
            ShowMessage(GetBalloonText(kTextGetAirborne), kBalloonCyan, 0);
        }
    }
    // Only the models go back to the start; the countdown keeps running meanwhile.
    RepositionModel(m_Field->start_position, m_Field->contest_rotation);
}

void qz_contest_balloon::OnChildEvent(qzguiobject* sender)
{
    qz_extras_base::OnChildEvent(sender);
    if (sender == nullptr)
    {
        return;
    }
    // A new buoyancy acts on the selected field at once and does not restart the round.
    if (sender == m_Buoyancy)
    {
        if (qz_scenery_balloonfield* field = GetSelected())
        {
            field->SetBuoyancy(m_Buoyancy->GetValueEditor()->GetValue());
        }
        return;
    }
    if (sender != GetContestList() || m_Filling)
    {
        return;
    }
    const int32_t index = GetContestList()->GetList()->GetGroup()->GetAnchorIndex();
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (index < 0 || contests == nullptr)
    {
        return;
    }
    // The old field's balloons are hidden before Start, because SetupRound replaces m_Field and
    // they could no longer be reached through it.
    if (m_Field != nullptr)
    {
        m_Field->HideBalloons();
    }
    // A list position beyond the scenery's fields selects none; Start then finds no field and
    // places no model for it.
    contests->current_balloon_field =
        uint64_t(index) < contests->balloon_fields.GetCount() ? contests->balloon_fields[uint64_t(index)] : nullptr;
    Start();
}

void qz_contest_balloon::Close()
{
    qz_extras_base::Close();
    // The balloons belong to the scenery, not to the window, so closing the window alone would
    // leave them standing.
    if (m_Field != nullptr)
    {
        m_Field->HideBalloons();
    }
}
