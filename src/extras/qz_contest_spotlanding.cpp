/*
 * Runs the window side of a landing contest: it lists the scenery's pads of one kind, makes one
 * the selected pad and prepares a fresh round on it. Opening or choosing a row leads to Start,
 * which takes over the selected pad, calls SetupRound to reset pad, score panel and console, and
 * then hands the pad's geometry to StepContest. The pad kind comes from a virtual method and the
 * texts from a table given to the constructor, so a derived window can reuse the whole flow. A pad
 * has to be selected before Start, which otherwise does nothing.
 */
#include "extras/qz_contest_spotlanding.h"

#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_contest_autorotation.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

#include <iterator>

namespace
{
// Addressed by position: the landing layer reads them by index.
constexpr char kSpotContext[] = "qz_contest_spotlanding";
QZ_LOCALIZED_TEXT(s_Spot0, kSpotContext, "none", "Spot Landing");
QZ_LOCALIZED_TEXT(s_Spot1, kSpotContext, "none", "Get airborne and land at the marker line on the runway.");
QZ_LOCALIZED_TEXT(s_Spot2, kSpotContext, "none", "Spot Landing Contest Started.");
QZ_LOCALIZED_TEXT(s_Spot3, kSpotContext, "none", "Get airborne!");
// The placeholder takes a wide string, so the seconds must be turned into text before they are
// filled in.
QZ_LOCALIZED_TEXT(s_Spot4, kSpotContext, "none", "You have %ls seconds");
QZ_LOCALIZED_TEXT(s_Spot5, kSpotContext, "none", "Land at marked line!");
QZ_LOCALIZED_TEXT(s_Spot6, kSpotContext, "none", "Actual Score: ");
QZ_LOCALIZED_TEXT(s_Spot7, kSpotContext, "none", "Land again at marked line!");
QZ_LOCALIZED_TEXT(s_Spot8, kSpotContext, "none", "Last Score: ");
QZ_LOCALIZED_TEXT(s_Spot9, kSpotContext, "none", "New HiScore: ");
QZ_LOCALIZED_TEXT(s_Spot10, kSpotContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_Spot11, kSpotContext, "none", "Total Score: ");
QZ_LOCALIZED_TEXT(s_Spot12, kSpotContext, "none", "Spot Landing Contest finished.");
QZ_LOCALIZED_TEXT(s_Spot13, kSpotContext, "none", "Get airborne again!");
QZ_LOCALIZED_TEXT(s_Spot14, kSpotContext, "none", "Penalty! (Aircraft broken)");
QZ_LOCALIZED_TEXT(s_Spot15, kSpotContext, "none", "10sec remaining!");
// Begins with a space because the number of attempts goes in front of it.
QZ_LOCALIZED_TEXT(s_Spot16, kSpotContext, "none", " out of 5 Attemps remaining!");

const qzlocalizedtext* const kSpotTable[] = {&s_Spot0,  &s_Spot1,  &s_Spot2,  &s_Spot3,  &s_Spot4,  &s_Spot5,
                                             &s_Spot6,  &s_Spot7,  &s_Spot8,  &s_Spot9,  &s_Spot10, &s_Spot11,
                                             &s_Spot12, &s_Spot13, &s_Spot14, &s_Spot15, &s_Spot16};

// The framework's texts, the same entries as its own.
constexpr char kSpotBaseContext[] = "qz_extras_base";
QZ_LOCALIZED_TEXT(s_SpotHiscore, kSpotBaseContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_SpotTwoPlayers, kSpotBaseContext, "none", "(Two Players)");

// Every contest sound but the penalty, which may still be telling of the crash that ended the round.
const int32_t kSpotStoppedSounds[] = {
    qz_extras_base::kSoundSuccess,      qz_extras_base::kSoundFail,          qz_extras_base::kSoundFailAgain,
    qz_extras_base::kSoundApplause,     qz_extras_base::kSoundTimingStarted, qz_extras_base::kSoundLast10Sec,
    qz_extras_base::kSoundReady,        qz_extras_base::kSoundWarning,       qz_extras_base::kSoundRespawn,
    qz_extras_base::kSoundReadyForTurn, qz_extras_base::kSoundFinished,
};

// Reads the sound handles from the shared state, so it also silences sounds another contest window
// started. Without a sound system there is nothing to stop.
void StopContestSounds()
{
    qzsyssound* system = qzsyssound::GetCurrent();
    if (system == nullptr)
    {
        return;
    }
    for (const int32_t which : kSpotStoppedSounds)
    {
        // A null handle means there is nothing to stop for that sound, so it is passed over.
        if (qzsoundinstance* handle = qz_extras_base::GetShared().sounds[which])
        {
            system->Stop(handle);
        }
    }
}

} // namespace

qz_contest_spotlanding::qz_contest_spotlanding()
    : qz_contest_spotlanding(kSpotTable, int32_t(std::size(kSpotTable)))
{
}

// The row hiding sits here and not in the public constructor, so a derived window that brings its
// own table gets it as well.
qz_contest_spotlanding::qz_contest_spotlanding(const qzlocalizedtext* const* table, int32_t count)
    : qz_contest_landing(table, count)
{
    HideFrameworkRows();
}

// Only registers how to make the windows; neither is created until the framework calls its
// factory, which hands over a newly allocated window.
void qz_contest_spotlanding::Install()
{
    SetWindowFactory(window_kind::spot_landing, []() -> qz_extras_base* { return new qz_contest_spotlanding; });
    SetWindowFactory(window_kind::autorotation, []() -> qz_extras_base* { return new qz_contest_autorotation; });
}

void qz_contest_spotlanding::HideFrameworkRows()
{
    ShowItem(GetAssistGroup(), false);
    // The Show Helpers row: the check box's ancestor that sits in the contest row.
    qzguiitem* row = GetShowHelpers();
    // Climbs until the parent is the contest row, so only that one child is hidden and the pad
    // list beside it stays usable. If the box sits in a column of the row, the column is hidden.
    // The climb ends at null if the contest row is not among the ancestors.
    while (row != nullptr && row->GetParentItem() != GetContestRow())
    {
        row = row->GetParentItem();
    }
    ShowItem(row, false);
}

// Pads are counted and fetched through this method throughout the window, so overriding it is
// enough to list another kind. The casts to qz_scenery_landingpad require that the kind holds
// landing pads.
int32_t qz_contest_spotlanding::GetPadListKind() const
{
    return qz_scenery_extras::kSpotLandings;
}

void qz_contest_spotlanding::OnMenu()
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    // A player alone is not enough: the aircraft must also be found in the scene, or the window
    // stays closed.
    if (contests == nullptr || contests->GetCount(GetPadListKind()) == 0 || pilot == nullptr ||
        qzsim::FindSceneModel(pilot->GetAircraftId()) == nullptr || IsShown())
    {
        return;
    }
    Open();
}

void qz_contest_spotlanding::OpenWithPadList()
{
    qz_extras_base::Open();
    Start();

    qz_extras_scorepanel* panel = GetScorePanel();
    ShowItem(panel, false);
    qzguilistbox* list = GetContestList();
    // Changing the list can send events to OnChildEvent, which would then call ChoosePad and start
    // a round on a half-filled list. The flag blocks that until the list is complete, so every
    // path out of this method has to clear it.
    m_Filling = true;
    list->GetList()->Clear();
    list->SetText(qzstring());
    ShowItem(GetContestRow(), false);

    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    const uint64_t count = contests != nullptr ? contests->GetCount(GetPadListKind()) : 0;
    if (count > 0)
    {
        // With no pad of this kind the earlier selection is left as it was.
        SelectPad(static_cast<qz_scenery_landingpad*>(contests->GetContest(GetPadListKind(), 0)));
    }
    if (count > 1)
    {
        ShowItem(GetContestRow(), true);
        // Row i is pad i of the scenery, which ChoosePad relies on when it uses the row index to
        // fetch the pad.
        for (uint64_t i = 0; i < count; ++i)
        {
            list->AddItem(static_cast<qz_scenery_landingpad*>(contests->GetContest(GetPadListKind(), i))->display_name);
        }
        qzguiselectablegroup* group = list->GetList()->GetGroup();
        // The first row exists because at least two were just added. It matches the pad selected
        // above, so list and selection agree although the event is ignored.
        group->Select(group->GetMembers()[0]);
        list->SetText(static_cast<qz_scenery_landingpad*>(contests->GetContest(GetPadListKind(), 0))->display_name);
    }
    m_Filling = false;
    ShowItem(panel, true);
}

void qz_contest_spotlanding::Open()
{
    OpenWithPadList();
    if (qz_scenery_landingpad* pad = GetPad())
    {
        pad->SetVisible(true);
        GetShared().contest_countdown = pad->available_time;
    }
}

void qz_contest_spotlanding::Close()
{
    qz_extras_base::Close();
    if (qz_scenery_landingpad* pad = GetPad())
    {
        pad->SetVisible(false);
    }
    StopContestSounds();
}

void qz_contest_spotlanding::OnChildEvent(qzguiobject* sender)
{
    qz_extras_base::OnChildEvent(sender);
    // The base class has already handled the event at this point; only the list matters here, and
    // only when the change was not made by OpenWithPadList.
    if (sender == nullptr || sender != GetContestList() || m_Filling)
    {
        return;
    }
    ChoosePad(GetContestList()->GetList()->GetGroup()->GetAnchorIndex());
}

// The current pad is hidden before the index is tested. With 3 pads, an index of -1 or 3 therefore
// hides it but selects nothing new and starts no round.
void qz_contest_spotlanding::ChoosePad(int32_t index)
{
    if (qz_scenery_landingpad* pad = GetPad())
    {
        pad->SetVisible(false);
    }
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (index < 0 || contests == nullptr || uint64_t(index) >= contests->GetCount(GetPadListKind()))
    {
        return;
    }
    // Must come before Start, which reads the selected pad again and would otherwise restart on
    // the old one.
    SelectPad(static_cast<qz_scenery_landingpad*>(contests->GetContest(GetPadListKind(), uint64_t(index))));
    Start();
}

void qz_contest_spotlanding::Start()
{
    m_Pad = GetSelectedPad();
    qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return;
    }
    SetupRound();
    // Follows SetupRound, so the step begins with a reset pad and the attempts and times of each
    // active pilot set back.
    StepContest(pad->landing_pivot, PadHeading(*pad), pad->viewer_position, pad->pano);
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    // Two limits apply: the number of active slots and kPilots. The player is looked up by slot
    // number, not by i, since active players need not fill the first slots.
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        if (qzsimplayer* player = qzsim::GetPlayer(slots.slots[i]))
        {
            player->RemoveLaunchAids();
        }
    }
}

// Can be called without a pad: the sounds stop, and the rest is left untouched.
void qz_contest_spotlanding::SetupRound()
{
    StopContestSounds();
    qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return;
    }
    pad->Reset();
    // The flag is static and the race windows write it too. This window hides its box, so helpers
    // switched on in a race could not be switched off here by the pilot; flag and box are cleared
    // together to stay in step.
    qz_scenery_extras::show_helpers = false;
    GetShowHelpers()->SetChecked(false);
    shared_state& shared = GetShared();
    // The time is filled up but not running, so the full available time stands until the countdown
    // is started.
    shared.countdown_running = 0;
    shared.contest_countdown = pad->available_time;

    const int32_t pilots = qzsim::GetActivePlayerCount();
    qz_extras_scorepanel* panel = GetScorePanel();
    ShowScoreLines(pilots, 2, 3);

    qzstring title = GetText(kTextTitle);
    title.Append(qzstring(" "));
    const qzsimplayer* first = qzsim::GetPlayer(0);
    const qzsim_followedmodel* model = first != nullptr ? qzsim::FindSceneModel(first->GetAircraftId()) : nullptr;
    // Two pilots take precedence over the model's name, giving "Spot Landing (Two Players)". A
    // lone pilot gets the name of the model, if one is found in the scene.
    if (pilots > 1)
    {
        title.Append(s_SpotTwoPlayers.GetText());
    }
    else if (model != nullptr)
    {
        title.Append(model->GetDisplayName());
    }
    SetTitle(title);

    // Cleared before the two messages below, which would otherwise be wiped with the old round's
    // lines.
    qz_extras_console::Clear();
    ShowMessage(GetText(kTextStarted), kWhite, 0);
    ShowMessage(GetText(kTextClimb), kCyan, 0);

    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        const int32_t pilot = slots.slots[i];
        // The panel counts pilots from 1 while the pad's arrays use the slot number itself: slot 0
        // writes to panel pilot 1 and to attempts_used[0].
        panel->SetPilotLine(pilot + 1, 3, GetText(kTextClimb), kCyan);
        ShowPilotScores(0.0, 0.0, pilot, false);
        pad->attempts_used[pilot] = 0;
        pad->remaining_time[pilot] = pad->available_time;
    }

    qzstring hiscore = s_SpotHiscore.GetText();
    hiscore.Append(ShowTime(pad->GetBest()));
    panel->SetHeaderLine(2, hiscore, kHiscoreYellow);
}
