/*
 * Prepares and starts an air race on the courses of the current scenery, and gives the race base
 * its texts and course list. Open and Start take the same path: SetupCourse chooses and resets the
 * course and records who flies with the follow view, StepContest gets the start position, and
 * KeepFollowView restores that view afterwards. The order matters, because each step uses what the
 * one before it left. Without a course, m_Course is null and the models are not placed.
 */
#include "extras/qz_contest_airrace.h"

#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_race.h"
#include "gui/widgets/qzguicheckbox.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kAirContext[] = "qz_contest_airrace";
// Addressed by position: the language files replace the table row by row.
QZ_LOCALIZED_TEXT(s_AirText00, kAirContext, "none", "Air Race");
QZ_LOCALIZED_TEXT(s_AirText01, kAirContext, "none", "Race the course in minimal time.");
QZ_LOCALIZED_TEXT(s_AirText02, kAirContext, "none", "Ready for Air Race.");
QZ_LOCALIZED_TEXT(s_AirText03, kAirContext, "none", "Fly through Start Gate.");
QZ_LOCALIZED_TEXT(s_AirText04, kAirContext, "none", "Timing Started.");
QZ_LOCALIZED_TEXT(s_AirText05, kAirContext, "none", "Time: ");
QZ_LOCALIZED_TEXT(s_AirText06, kAirContext, "none", "Passed Gate No.");
QZ_LOCALIZED_TEXT(s_AirText07, kAirContext, "none", "Missed Gate No.");
QZ_LOCALIZED_TEXT(s_AirText08, kAirContext, "none", "Penalty: ");
QZ_LOCALIZED_TEXT(s_AirText09, kAirContext, "none", "Race Finished.");
QZ_LOCALIZED_TEXT(s_AirText10, kAirContext, "none", "Flight Time: ");
QZ_LOCALIZED_TEXT(s_AirText11, kAirContext, "none", "Total Penalties: ");
QZ_LOCALIZED_TEXT(s_AirText12, kAirContext, "none", "Total Time: ");
QZ_LOCALIZED_TEXT(s_AirText13, kAirContext, "none", "Best Time: ");
QZ_LOCALIZED_TEXT(s_AirText14, kAirContext, "none", "Laps to go: ");
QZ_LOCALIZED_TEXT(s_AirText15, kAirContext, "none", "");
QZ_LOCALIZED_TEXT(s_AirText16, kAirContext, "none", "");
QZ_LOCALIZED_TEXT(s_AirText17, kAirContext, "none", "New best time!");
QZ_LOCALIZED_TEXT(s_AirText18, kAirContext, "none", "Make your turn!");
QZ_LOCALIZED_TEXT(s_AirText19, kAirContext, "none", "Model damaged!");
// Race text indices select from this table, so the two blank texts must stay: removing them would
// shift the three messages behind them.
const qzlocalizedtext* const kAirTexts[qz_contest_race::kTextCount] = {
    &s_AirText00, &s_AirText01, &s_AirText02, &s_AirText03, &s_AirText04, &s_AirText05, &s_AirText06,
    &s_AirText07, &s_AirText08, &s_AirText09, &s_AirText10, &s_AirText11, &s_AirText12, &s_AirText13,
    &s_AirText14, &s_AirText15, &s_AirText16, &s_AirText17, &s_AirText18, &s_AirText19,
};

qz_extras_base* MakeAirRace()
{
    return new qz_contest_airrace;
}
} // namespace

void qz_contest_airrace::Install()
{
    SetWindowFactory(window_kind::air_race, &MakeAirRace);
}

const qzstring& qz_contest_airrace::GetRaceText(int32_t index) const
{
    // The result is a reference, so the fallback for a bad index has to outlive the call.
    static const qzstring empty;
    return index >= 0 && index < kTextCount ? kAirTexts[index]->GetText() : empty;
}

// Points into the current scenery's own list, so the result is null without a scenery and should
// be fetched again rather than kept.
const qzlist<qz_scenery_race*>* qz_contest_airrace::GetCourses() const
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    return contests != nullptr ? &contests->air_races : nullptr;
}

void qz_contest_airrace::Open()
{
    OpenCourseList();
    GetScorePanel()->SetVisiblePilots(ActivePilots());
    m_Selected = 0;
    SetupCourse(m_Selected);
    if (m_Course != nullptr)
    {
        // A local copy goes into the call, so the course's stored viewer position stays as it was
        // loaded.
        qzvector3d viewer = m_Course->viewer_position;
        StepContest(m_Course->race_start_position, m_Course->race_start_direction, viewer, m_Course->pano);
        KeepFollowView();
    }
    // Comes last because SetupCourse has ticked the box by now, and the handler is given the box
    // in that state.
    OnChildEvent(GetShowHelpers());
}

void qz_contest_airrace::SetupCourse(int32_t index)
{
    m_Selected = index;
    m_Course = SelectCourse(index);
    // The gates of an air race are hard to find without their arrows and planes.
    qz_scenery_extras::show_helpers = true;
    GetShowHelpers()->SetChecked(true);
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        // Set even when no course was found, so the scenery does not go on pointing at the course
        // chosen before.
        contests->current_air_race = m_Course;
    }
    if (m_Course != nullptr)
    {
        qz_scenery_extras::LoadRaceGeometry(*m_Course);
        m_Course->Reset();
    }
    SetRaceTitle();
    const int32_t pilots = ActivePilots();
    qz_extras_scorepanel* panel = GetScorePanel();
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        SetStatusLine(pilot, GetBaseText(base_text::press_start), kGreen);
        for (int32_t line = 2; line <= qz_extras_scorepanel::kLines; ++line)
        {
            panel->SetPilotLine(pilot + 1, line, qzstring(), kWhite);
        }
    }
    ResetRace();
    Relayout();
    shared_state& state = GetShared();
    // Clears the flags of all pilots, not just the active ones, because KeepFollowView goes
    // through all of them and would act on a flag left from a race with more pilots.
    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        m_Follow[pilot] = false;
    }
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
        {
            // Drops assist and override left in the block, so that no earlier hold or penalty acts
            // on the new race.
            block->ResetChannels();
        }
        state.penalty_active[pilot] = 0;
        state.penalty_timer[pilot] = 0.0;
        // The race is flown from behind the model: a pilot standing at the field would lose the far gates.
        if (qzsimplayer* player = qzsim::GetPlayer(pilot))
        {
            const qzview* view = player->GetActiveView();
            // Only these three views are exchanged for the follow view; a pilot using another one
            // keeps it, and the false flag makes KeepFollowView leave it alone too.
            m_Follow[pilot] = view == &player->GetFixedView() || view == &player->GetFollowView() ||
                              view == &player->GetFollowFixedView();
            if (m_Follow[pilot])
            {
                player->SelectFollowView();
            }
        }
    }
}

// Repeats the whole set-up, so pressing start in the middle of a race begins again with a reset
// course and no running penalties.
void qz_contest_airrace::Start()
{
    SetupCourse(m_Selected);
    if (m_Course == nullptr)
    {
        return;
    }
    qzvector3d viewer = m_Course->viewer_position;
    StepContest(m_Course->race_start_position, m_Course->race_start_direction, viewer, m_Course->pano);
    KeepFollowView();
    const int32_t pilots = ActivePilots();
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        // Must follow SetupCourse, which has just written the press-start text to the same status
        // line.
        SetStatusLine(pilot, GetRaceText(kTextFlyStart), kGreen);
    }
    qz_extras_console::Clear();
    ShowMessage(GetRaceText(kTextReady), kWhite, 0);
    ShowMessage(GetRaceText(kTextFlyStart), kWhite, 0);
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        if (qzsimplayer* player = qzsim::GetPlayer(pilot))
        {
            player->RemoveLaunchAids();
        }
    }
}

void qz_contest_airrace::KeepFollowView()
{
    // Putting the models at the start stations the viewer and takes the fixed view: the set-up's follow view
    // would be lost.
    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        qzsimplayer* player = qzsim::GetPlayer(pilot);
        // The flag may be set for a pilot whose player no longer exists, so both are tested.
        if (m_Follow[pilot] && player != nullptr)
        {
            player->SelectFollowView();
        }
    }
}
