#include "extras/qz_contest_pylonrace.h"

#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_race.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

namespace
{
constexpr char kPylonContext[] = "qz_contest_pylonrace";
// Addressed by position: the language files replace the table row by row.
QZ_LOCALIZED_TEXT(s_PylonText00, kPylonContext, "none", "F5D Pylon Race");
QZ_LOCALIZED_TEXT(s_PylonText01, kPylonContext, "none", "Race the pylon course in minimal time.");
QZ_LOCALIZED_TEXT(s_PylonText02, kPylonContext, "none", "Ready for Pylon Race.");
QZ_LOCALIZED_TEXT(s_PylonText03, kPylonContext, "none", "Fly across Start Line.");
QZ_LOCALIZED_TEXT(s_PylonText04, kPylonContext, "none", "Timing Started.");
QZ_LOCALIZED_TEXT(s_PylonText05, kPylonContext, "none", "Time: ");
QZ_LOCALIZED_TEXT(s_PylonText06, kPylonContext, "none", "Passed Pylon No.");
QZ_LOCALIZED_TEXT(s_PylonText07, kPylonContext, "none", "Missed Pylon No.");
QZ_LOCALIZED_TEXT(s_PylonText08, kPylonContext, "none", "Penalty: ");
QZ_LOCALIZED_TEXT(s_PylonText09, kPylonContext, "none", "Race Finished.");
QZ_LOCALIZED_TEXT(s_PylonText10, kPylonContext, "none", "Flight Time: ");
QZ_LOCALIZED_TEXT(s_PylonText11, kPylonContext, "none", "Total Penalties: ");
QZ_LOCALIZED_TEXT(s_PylonText12, kPylonContext, "none", "Total Time: ");
QZ_LOCALIZED_TEXT(s_PylonText13, kPylonContext, "none", "Best Time: ");
QZ_LOCALIZED_TEXT(s_PylonText14, kPylonContext, "none", "Laps to go: ");
QZ_LOCALIZED_TEXT(s_PylonText15, kPylonContext, "none", "Press Space to reposition.");
QZ_LOCALIZED_TEXT(s_PylonText16, kPylonContext, "none", "Passed start line.");
QZ_LOCALIZED_TEXT(s_PylonText17, kPylonContext, "none", "New best time!");
QZ_LOCALIZED_TEXT(s_PylonText18, kPylonContext, "none", "Make your turn!");
QZ_LOCALIZED_TEXT(s_PylonText19, kPylonContext, "none", "Model damaged!");
const qzlocalizedtext* const kPylonTexts[qz_contest_race::kTextCount] = {
    &s_PylonText00, &s_PylonText01, &s_PylonText02, &s_PylonText03, &s_PylonText04, &s_PylonText05, &s_PylonText06,
    &s_PylonText07, &s_PylonText08, &s_PylonText09, &s_PylonText10, &s_PylonText11, &s_PylonText12, &s_PylonText13,
    &s_PylonText14, &s_PylonText15, &s_PylonText16, &s_PylonText17, &s_PylonText18, &s_PylonText19,
};
QZ_LOCALIZED_TEXT(s_PylonSkipping, kPylonContext, "SkippingText", "Skipping Gate because of Crash");
QZ_LOCALIZED_TEXT(s_PylonReposition, kPylonContext, "RepositionText", "Aircraft repositioned!");

qz_extras_base* MakePylonRace()
{
    return new qz_contest_pylonrace;
}
} // namespace

void qz_contest_pylonrace::Install()
{
    SetWindowFactory(window_kind::pylon_race, &MakePylonRace);
}

const qzstring& qz_contest_pylonrace::GetPylonText(int32_t index)
{
    static const qzstring empty;
    return index >= 0 && index < kTextCount ? kPylonTexts[index]->GetText() : empty;
}

const qzstring& qz_contest_pylonrace::GetSkippingText()
{
    return s_PylonSkipping.GetText();
}

const qzstring& qz_contest_pylonrace::GetRepositionText()
{
    return s_PylonReposition.GetText();
}

const qzlist<qz_scenery_race*>* qz_contest_pylonrace::GetCourses() const
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    return contests != nullptr ? &contests->pylon_races : nullptr;
}

void qz_contest_pylonrace::Open()
{
    OpenCourseList();
    m_Selected = 0;
    SetupCourse(m_Selected);
    if (m_Course != nullptr)
    {
        qzvector3d viewer = m_Course->viewer_position;
        StepContest(m_Course->race_start_position, m_Course->race_start_direction, viewer, m_Course->pano);
    }
    OnChildEvent(GetShowHelpers());
}

void qz_contest_pylonrace::SetupCourse(int32_t index)
{
    m_Selected = index;
    m_Course = SelectCourse(index);
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        contests->current_pylon_race = m_Course;
    }
    if (m_Course != nullptr)
    {
        qz_scenery_extras::LoadRaceGeometry(*m_Course);
        m_Course->Reset();
    }
    ResetRace();
    const int32_t pilots = ActivePilots();
    qz_extras_scorepanel* panel = GetScorePanel();
    ShowScoreLines(pilots, 2, 3);
    SetRaceTitle();
    if (m_Course != nullptr)
    {
        panel->SetHeaderLine(2, GetRaceText(kTextBestTime).Concat(FormatRaceTime(m_Course->GetBest())), kYellow);
    }
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        SetStatusLine(pilot, GetBaseText(base_text::press_start), kGreen);
        panel->SetPilotLine(pilot + 1, 2, qzstring(), kWhite);
    }
    Relayout();
    shared_state& state = GetShared();
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        if (qz_autopilot* block = qz_autopilot::GetBlock(pilot))
        {
            block->ResetChannels();
        }
        state.penalty_active[pilot] = 0;
        state.penalty_timer[pilot] = 0.0;
        UpdatePilotLines(pilot);
    }
}

void qz_contest_pylonrace::Start()
{
    SetupCourse(m_Selected);
    if (m_Course == nullptr)
    {
        return;
    }
    qzvector3d viewer = m_Course->viewer_position;
    StepContest(m_Course->race_start_position, m_Course->race_start_direction, viewer, m_Course->pano);
    const int32_t pilots = ActivePilots();
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        SetStatusLine(pilot, GetRaceText(kTextFlyStart), kCyan);
    }
    qz_extras_console::Clear();
    ShowMessage(GetRaceText(kTextReady), kWhite, 0);
    ShowMessage(GetRaceText(kTextFlyStart), kCyan, 0);
    for (int32_t pilot = 0; pilot < pilots; ++pilot)
    {
        if (qzsimplayer* player = qzsim::GetPlayer(pilot))
        {
            player->RemoveLaunchAids();
        }
    }
}
