#include "extras/qz_contest_limbo.h"

#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_limbo.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{
// Addressed by position.
constexpr char kLimboContext[] = "qz_contest_limbo";
QZ_LOCALIZED_TEXT(s_Limbo0, kLimboContext, "none", "Limbo Contest");
QZ_LOCALIZED_TEXT(s_Limbo1, kLimboContext, "none", "Pass beneath the 'Limbo Bar'.");
QZ_LOCALIZED_TEXT(s_Limbo2, kLimboContext, "none", "Ready for Limbo Contest.");
QZ_LOCALIZED_TEXT(s_Limbo3, kLimboContext, "none", "Get airborne!");
QZ_LOCALIZED_TEXT(s_Limbo4, kLimboContext, "none", "Limbo Contest Started.");
QZ_LOCALIZED_TEXT(s_Limbo5, kLimboContext, "none", "Remaining Time: ");
QZ_LOCALIZED_TEXT(s_Limbo6, kLimboContext, "none", "Score: ");
QZ_LOCALIZED_TEXT(s_Limbo7, kLimboContext, "none", "HiScore: ");
QZ_LOCALIZED_TEXT(s_Limbo8, kLimboContext, "none", "New HiScore!");
QZ_LOCALIZED_TEXT(s_Limbo9, kLimboContext, "none", "Next pass scores: ");
QZ_LOCALIZED_TEXT(s_Limbo10, kLimboContext, "none", "Penalty! (Bar has dropped)");
QZ_LOCALIZED_TEXT(s_Limbo11, kLimboContext, "none", "Penalty! (Aircraft broken)");
QZ_LOCALIZED_TEXT(s_Limbo12, kLimboContext, "none", "Pass beneath the bar.");
QZ_LOCALIZED_TEXT(s_Limbo13, kLimboContext, "none", "Please go back.");
QZ_LOCALIZED_TEXT(s_Limbo14, kLimboContext, "none", "Illegal ground contact!");
QZ_LOCALIZED_TEXT(s_Limbo15, kLimboContext, "none", "Please get airborne again.");
QZ_LOCALIZED_TEXT(s_Limbo16, kLimboContext, "none", "Limbo Passed!");
QZ_LOCALIZED_TEXT(s_Limbo17, kLimboContext, "none", "No Torqe Position!");
QZ_LOCALIZED_TEXT(s_Limbo18, kLimboContext, "none", "remaining seconds added to score!");
QZ_LOCALIZED_TEXT(s_Limbo19, kLimboContext, "none", "Contest finished.");
QZ_LOCALIZED_TEXT(s_Limbo20, kLimboContext, "none", "10sec remaining!");

const qzlocalizedtext* const kLimboTable[] = {&s_Limbo0,  &s_Limbo1,  &s_Limbo2,  &s_Limbo3,  &s_Limbo4,  &s_Limbo5,
                                              &s_Limbo6,  &s_Limbo7,  &s_Limbo8,  &s_Limbo9,  &s_Limbo10, &s_Limbo11,
                                              &s_Limbo12, &s_Limbo13, &s_Limbo14, &s_Limbo15, &s_Limbo16, &s_Limbo17,
                                              &s_Limbo18, &s_Limbo19, &s_Limbo20};
static_assert(std::size(kLimboTable) == qz_contest_limbo::kTextCount);

// The framework's texts, the same entries as its own.
constexpr char kLimboBaseContext[] = "qz_extras_base";
QZ_LOCALIZED_TEXT(s_LimboHiscore, kLimboBaseContext, "none", "HiScore: ");

const qzvector4f kLimboCyan{0.1f, 0.9f, 0.85f, 1.0f};
const qzvector4f kLimboPassGreen{0.1f, 0.9f, 0.3f, 1.0f};
const qzvector4f kLimboWarningYellow{1.0f, 1.0f, 0.5f, 1.0f};
const qzvector4f kLimboHiscoreYellow{1.0f, 1.0f, 0.0f, 1.0f};
// No course is as wide as this many model radii: any course that fits beats it.
constexpr double kLimboNoFit = 1000.0;
constexpr double kLimboStartRadii = 1.5;
constexpr double kLimboLastSeconds = 10.0; // s
constexpr double kLimboDegrees = 3.14159265358979323846 / 180.0;

} // namespace

qz_contest_limbo::qz_contest_limbo()
{
    GetAssistGroup()->Close();
}

void qz_contest_limbo::Install()
{
    SetWindowFactory(window_kind::limbo, []() -> qz_extras_base* { return new qz_contest_limbo; });
}

const qzstring& qz_contest_limbo::GetLimboText(int32_t index)
{
    static const qzstring empty;
    return index >= 0 && index < kTextCount ? kLimboTable[index]->GetText() : empty;
}

qz_scenery_limbo* qz_contest_limbo::GetSelected()
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    return contests != nullptr ? contests->current_limbo_course : nullptr;
}

void qz_contest_limbo::OnMenu()
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests == nullptr || contests->limbo_courses.IsEmpty() || GetPilotModel(0) == nullptr || IsShown())
    {
        return;
    }
    Open();
}

void qz_contest_limbo::Open()
{
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests != nullptr && !contests->limbo_courses.IsEmpty())
    {
        contests->current_limbo_course = contests->limbo_courses[0];
        const qzsim_followedmodel* model = GetPilotModel(0);
        const double radius = model != nullptr ? model->GetReach() : 0.0;
        double best = kLimboNoFit;
        for (qz_scenery_limbo* course : contests->limbo_courses)
        {
            const double ratio = radius > 0.0 ? 0.5 * course->limbo_width / radius : 0.0;
            if (ratio > 1.0 && ratio < best)
            {
                best = ratio;
                contests->current_limbo_course = course;
            }
        }
    }
    PlaceAtStart();
    SetupRound();
    qz_extras_base::Open();

    qz_extras_scorepanel* panel = GetScorePanel();
    ShowItem(panel, false);
    qzguilistbox* list = GetContestList();
    m_Filling = true;
    list->GetList()->Clear();
    list->SetText(qzstring());
    // Only the selection (label and list) hides: the Show Helpers box beside it stays for the helper boxes.
    qzguiitem* selection = list->GetParentItem();
    ShowItem(selection, false);
    if (contests != nullptr && contests->limbo_courses.GetCount() > 1)
    {
        ShowItem(selection, true);
        int32_t chosen = 0;
        for (uint64_t i = 0; i < contests->limbo_courses.GetCount(); ++i)
        {
            list->AddItem(contests->limbo_courses[i]->display_name);
            if (contests->limbo_courses[i] == contests->current_limbo_course)
            {
                chosen = int32_t(i);
            }
        }
        qzguiselectablegroup* group = list->GetList()->GetGroup();
        group->Select(group->GetMembers()[uint64_t(chosen)]);
        list->SetText(contests->limbo_courses[uint64_t(chosen)]->display_name);
    }
    m_Filling = false;
    ShowItem(panel, true);
    if (m_Course != nullptr)
    {
        m_Course->SetVisible(true);
    }
}

void qz_contest_limbo::PlaceAtStart()
{
    qz_scenery_limbo* course = GetSelected();
    const qzsim_followedmodel* model = GetPilotModel(0);
    if (course == nullptr)
    {
        return;
    }
    const double reach = kLimboStartRadii * (model != nullptr ? model->GetReach() : 0.0);
    const double d = course->limbo_direction * kLimboDegrees;
    const qzvector3d& at = course->limbo_position;
    StepContest({at.x + reach * std::sin(d), at.y + reach * std::cos(d), at.z}, course->limbo_direction,
                course->viewer_position, course->pano);
}

void qz_contest_limbo::SetupRound()
{
    m_Course = GetSelected();
    if (m_Course == nullptr)
    {
        return;
    }
    qz_scenery_extras::LoadLimboGeometry(*m_Course);
    m_Course->Reset();
    m_DropTime = 0.0;
    for (int32_t& events : m_Events)
    {
        events = 0;
    }
    shared_state& shared = GetShared();
    shared.countdown_running = 0;
    shared.contest_countdown = m_Course->available_time;

    const int32_t pilots = qzsim::GetActivePlayerCount();
    qz_extras_scorepanel* panel = GetScorePanel();
    ShowScoreLines(pilots, 3, 2);
    SetContestTitle(GetLimboText(kTextTitle));

    qz_extras_console::Clear();
    ShowMessage(GetLimboText(kTextReady), kWhite, 0);
    ShowMessage(GetLimboText(kTextGetAirborne), kLimboCyan, 0);
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        const int32_t pilot = slots.slots[i];
        panel->SetPilotLine(pilot + 1, 1, qzstring(), kWhite);
        panel->SetPilotLine(pilot + 1, 2, GetLimboText(kTextGetAirborne), kLimboCyan);
    }
    panel->SetHeaderLine(3, s_LimboHiscore.GetText().Concat(ShowTime(m_Course->GetBest())), kLimboHiscoreYellow);
    Relayout();
}

void qz_contest_limbo::Start()
{
    SetupRound();
    PlaceAtStart();
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        if (qzsimplayer* player = qzsim::GetPlayer(slots.slots[i]))
        {
            player->RemoveLaunchAids();
        }
    }
}

void qz_contest_limbo::ShowCyan(int32_t pilot, const qzstring& text)
{
    ShowMessage(text, kLimboCyan, pilot);
    GetScorePanel()->SetPilotLine(pilot + 1, 2, text, kLimboCyan);
}

void qz_contest_limbo::Update(int32_t pilot, double)
{
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    const qzsim_followedmodel* model = GetPilotModel(pilot);
    if (m_Course == nullptr || block == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    shared_state& shared = GetShared();
    qz_extras_scorepanel* panel = GetScorePanel();
    const bool wasDamaged = m_Course->IsDamaged(pilot);
    const int32_t before = m_Events[pilot];
    const int32_t state = m_Course->Step(block->GetFlightState(), model, pilot, m_Events[pilot]);
    const bool changed = m_Events[pilot] != before;
    const bool torqueMissing = m_Course->torque_required != 0 && !m_Course->IsVertical(pilot);

    if (changed && state == qz_scenery_limbo::kAirborne)
    {
        ShowCyan(pilot, GetLimboText(kTextPassBeneath));
        if (shared.countdown_running == 0)
        {
            shared.countdown_running = 1;
            shared.contest_countdown = m_Course->available_time;
        }
    }
    else if (changed && state == qz_scenery_limbo::kUnderBar)
    {
        if (torqueMissing)
        {
            ShowMessage(GetLimboText(kTextNoTorque), kYellow, pilot);
            panel->SetPilotLine(pilot + 1, 2, GetLimboText(kTextNoTorque), kYellow);
        }
    }
    else if (changed && state == qz_scenery_limbo::kPassed)
    {
        if (!torqueMissing)
        {
            PlaySound(kSoundSuccess);
            ShowMessage(GetLimboText(kTextPassed), kLimboPassGreen, pilot);
            ShowMessage(GetLimboText(kTextGoBack), kLimboCyan, pilot);
            panel->SetPilotLine(pilot + 1, 2, GetLimboText(kTextPassed), kLimboPassGreen);
        }
    }
    else if (changed && state == qz_scenery_limbo::kReady)
    {
        ShowCyan(pilot, GetLimboText(kTextPassBeneath));
    }
    else if (changed && state == qz_scenery_limbo::kGrounded)
    {
        ShowMessage(GetLimboText(kTextGroundContact), kYellow, pilot);
        ShowMessage(GetLimboText(kTextAirborneAgain), kLimboCyan, pilot);
        panel->SetPilotLine(pilot + 1, 2, GetLimboText(kTextGroundContact), kYellow);
    }
    else if (state == qz_scenery_limbo::kBarDropped)
    {
        if (m_DropTime == 0.0 && changed)
        {
            ShowMessage(GetLimboText(kTextBarDropped), kYellow, pilot);
            panel->SetPilotLine(pilot + 1, 2, GetLimboText(kTextBarDropped), kYellow);
            m_DropTime = shared.contest_countdown;
            PlaySound(kSoundFail);
        }
        else if (m_DropTime != 0.0 && m_DropTime - shared.contest_countdown > kBarReturnSeconds)
        {
            m_Course->PlaceBar();
            ShowCyan(pilot, GetLimboText(kTextPassBeneath));
            m_DropTime = 0.0;
        }
    }
    else if (shared.countdown_running != 0 &&
             (shared.contest_countdown < 0.0 || (changed && state == qz_scenery_limbo::kFinished)))
    {
        ShowScore();
    }

    if (shared.countdown_running != 0 && shared.contest_countdown < kLimboLastSeconds)
    {
        qzsyssound* system = qzsyssound::GetCurrent();
        qzsoundinstance* warning = shared.sounds[kSoundLast10Sec];
        if (system != nullptr && !(warning != nullptr && system->IsPlaying(warning)))
        {
            PlaySound(kSoundLast10Sec);
        }
        ShowMessage(GetLimboText(kTextTenSeconds), kLimboWarningYellow, 0);
    }
    if (!wasDamaged && m_Course->IsDamaged(pilot))
    {
        ShowMessage(GetLimboText(kTextBroken), kYellow, 0);
    }
    UpdateLines(pilot);
}

void qz_contest_limbo::UpdateLines(int32_t pilot)
{
    if (m_Course == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    qz_extras_scorepanel* panel = GetScorePanel();
    // Once the contest has ended its header keeps saying so.
    if (GetShared().countdown_running != 0 || GetShared().contest_countdown > 0.0)
    {
        ShowTimeRemaining(this);
    }
    panel->SetPilotLine(pilot + 1, 1, GetLimboText(kTextScore).Concat(FormatNumber("%.1f", m_Course->total[pilot])),
                        kWhite);
    const int32_t state = m_Course->GetState(pilot);
    qzstring next;
    if (state == qz_scenery_limbo::kAirborne || state == qz_scenery_limbo::kReady)
    {
        next = GetLimboText(kTextNextPass).Concat(FormatNumber("%.0f", 5.0 * m_Course->passes + 10.0));
    }
    panel->SetHeaderLine(2, next, kWhite);
}

void qz_contest_limbo::ShowScore()
{
    if (m_Course == nullptr)
    {
        return;
    }
    shared_state& shared = GetShared();
    const int32_t pilots = qzsim::GetActivePlayerCount();
    if (pilots == 1)
    {
        const double seconds = std::trunc(shared.contest_countdown);
        if (seconds > 0.0)
        {
            m_Course->total[0] += seconds;
            ShowMessage(FormatNumber("%.0f", seconds).ConcatChar(u' ').Concat(GetLimboText(kTextSecondsAdded)), kWhite,
                        0);
        }
    }
    shared.countdown_running = 0;
    shared.contest_countdown = 0.0;
    GetScorePanel()->SetHeaderLine(1, GetLimboText(kTextFinished), kWhite);
    qz_extras_console::Clear();
    ShowMessage(GetLimboText(kTextFinished), kWhite, 0);

    AnnounceResult(*m_Course, pilots);
}

void qz_contest_limbo::Reposition(int32_t&)
{
    if (GetShared().countdown_running == 0)
    {
        Start();
        return;
    }
    qz_scenery_limbo* course = m_Course;
    const qzsim_followedmodel* model = GetPilotModel(0);
    if (course == nullptr)
    {
        return;
    }
    const double reach = kLimboStartRadii * (model != nullptr ? model->GetReach() : 0.0);
    const double d = course->limbo_direction * kLimboDegrees;
    const qzvector3d& at = course->limbo_position;
    RepositionModel({at.x + reach * std::sin(d), at.y + reach * std::cos(d), at.z}, course->limbo_direction);
}

void qz_contest_limbo::OnChildEvent(qzguiobject* sender)
{
    qz_extras_base::OnChildEvent(sender);
    if (sender == nullptr)
    {
        return;
    }
    if (sender == GetShowHelpers())
    {
        qz_scenery_extras::show_helpers = GetShowHelpers()->IsChecked();
        if (m_Course != nullptr)
        {
            m_Course->SetVisible(true);
        }
        return;
    }
    if (sender != GetContestList() || m_Filling)
    {
        return;
    }
    if (m_Course != nullptr)
    {
        m_Course->SetVisible(false);
    }
    const int32_t index = GetContestList()->GetList()->GetGroup()->GetAnchorIndex();
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (index < 0 || contests == nullptr)
    {
        return;
    }
    contests->current_limbo_course =
        uint64_t(index) < contests->limbo_courses.GetCount() ? contests->limbo_courses[uint64_t(index)] : nullptr;
    Start();
}

void qz_contest_limbo::Close()
{
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        for (qz_scenery_limbo* course : contests->limbo_courses)
        {
            course->ClearGeometry();
        }
    }
    m_Course = nullptr;
    qz_extras_base::Close();
}
