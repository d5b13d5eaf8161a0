/*
 * Steps each pilot through the gates of one course and turns the results into messages, sounds,
 * penalties and a finish. Each frame Update feeds the pilot's position and attitude to that
 * pilot's racer, reacts to the returned result, then refreshes the panel lines and the throttle
 * hold. Both pilots share one clock and one running flag in the shared state, while timing, finish
 * and damage marks are kept per pilot. Penalties are never added to the clock: they cost time
 * because the throttle is held while they are served. OpenCourseList fills the list before a
 * course is chosen, and m_Course must be set before Update does anything.
 */
#include "extras/qz_contest_race.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_contest_pylonrace.h"
#include "extras/qz_extras_console.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_racetracker.h"
#include "gui/base/qzgui_formatduration.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_placement.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double kRaceFinishedHold = 2.0; // throttle-hold speed factors
// Used while a penalty is being served. A finished pilot gets kRaceFinishedHold instead, whatever
// the penalty state is.
constexpr double kRacePenaltyHold = 2.5;
constexpr double kRaceRepositionSpeed = 1.6; // times the reference speed
constexpr double kRaceTurnGateHeight = 4.0;  // m: pylon turns and start lines have no opening height
// Added under the square root in RepositionPilot: it keeps the divisor above zero when the
// direction has no horizontal part, and is far too small to change any ordinary length.
constexpr double kRaceTinyLength = 0x1p-126;
constexpr double kRaceFormatNudge = 1e-7; // s // keeps the heading's root finite when the step is vertical

// Null both for a pilot without a player and for a player without an aircraft, so callers need
// only one test.
qzsim_followedmodel* RaceModelOf(int32_t pilot)
{
    const qzsimplayer* player = qzsim::GetPlayer(pilot);
    return player != nullptr ? player->GetAircraft() : nullptr;
}

qzstring RaceNumber(int64_t value)
{
    const std::string digits = std::to_string(value);
    return qzstring::ConstructFromChars(digits.size(), digits.c_str());
}

// These kinds get a fixed reach and a lift taken from the model's size in RepositionPilot, instead
// of values from the gate's height.
bool IsTurnOrStart(int32_t kind)
{
    return kind == qz_scenery_gate::kTurnLeft || kind == qz_scenery_gate::kTurnRight ||
           kind == qz_scenery_gate::kStartLine;
}
} // namespace

const qzvector4f qz_contest_race::kCyan{0.1f, 0.9f, 0.85f, 1.0f};

qzstring qz_contest_race::FormatRaceTime(double seconds)
{
    qzstring text;
    // The formatter truncates the hundredths: a time like 59.87, stored just below itself in binary, would show
    // one hundredth short. A nudge far below a hundredth keeps every other time as it is.
    qzgui_FormatDuration(text, seconds + kRaceFormatNudge, 2, 0, 5);
    return text;
}

// The result bounds loops that index the per-pilot arrays, so it must not pass kPilots. With two
// pilot slots, a count of 3 gives 2 and a negative count gives 0, which skips the loops.
int32_t qz_contest_race::ActivePilots()
{
    return std::clamp(qzsim::GetActivePlayerCount(), 0, kPilots);
}

void qz_contest_race::ShowPilotMessage(int32_t pilot, const qzstring& text, const qzvector4f& colour)
{
    // An empty text (the air race's start-line and reposition texts) shows nothing.
    if (!text.IsEmpty())
    {
        ShowMessage(text, colour, pilot);
    }
}

// Clearing contest_running is what arms the start: Update starts the clock at a pass of gate count
// 1 only while this flag is 0. With m_FirstFinisher back at -1, the next finish counts as the win
// again.
void qz_contest_race::ResetRace()
{
    shared_state& state = GetShared();
    state.contest_clock = 0.0;
    state.contest_running = 0;
    m_FirstFinisher = -1;
    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        m_Timing[pilot] = false;
        m_Finished[pilot] = false;
        m_DamageShown[pilot] = false;
    }
}

void qz_contest_race::SetRaceTitle()
{
    SetContestTitle(GetRaceText(kTextTitle));
}

// Only looks the course up and leaves m_Course alone, so the caller has to store the result. The
// sign is tested before the cast, because a negative index would turn into a huge unsigned one.
// With three courses, 0 to 2 give a course and 3 gives null.
qz_scenery_race* qz_contest_race::SelectCourse(int32_t index)
{
    const qzlist<qz_scenery_race*>* courses = GetCourses();
    qz_scenery_race* course = nullptr;
    if (courses != nullptr && index >= 0 && uint64_t(index) < courses->count)
    {
        course = (*courses)[uint64_t(index)];
    }
    return course;
}

qz_contest_race::qz_contest_race()
{
    GetAssistGroup()->Close();
}

// The score panel is closed while the list is rebuilt and opened again as the last step, so an
// early return added in between would leave it closed.
void qz_contest_race::OpenCourseList()
{
    qz_extras_base::Open();
    GetScorePanel()->Close();
    qzguilistbox* list = GetContestList();
    qzguiselectablegroup* group = list->GetList()->GetGroup();
    if (group->GetMembers().count > 0)
    {
        list->GetList()->Clear();
        list->SetText(qzstring());
    }
    // Only the selection (label and list) hides: the Show Helpers box beside it stays.
    qzguiitem* selection = list->GetParentItem();
    if (selection != nullptr)
    {
        selection->Close();
    }
    const qzlist<qz_scenery_race*>* courses = GetCourses();
    // A single course offers no choice, so the selection stays hidden and the list stays empty.
    // Whoever opens the window then can't rely on a selected row to learn the course.
    if (courses != nullptr && courses->count > 1)
    {
        if (selection != nullptr)
        {
            selection->Open();
        }
        // Rows are added in the order of the course list, so a row's index is also the index
        // SelectCourse expects. Sorting or filtering the rows here would make the list pick the
        // wrong course.
        for (const qz_scenery_race* course : *courses)
        {
            list->AddItem(course->display_name);
        }
        group->Select(group->GetMembers()[0]);
    }
    GetScorePanel()->Open();
}

void qz_contest_race::OnMenu()
{
    const qzlist<qz_scenery_race*>* courses = GetCourses();
    if (courses == nullptr || courses->count == 0 || RaceModelOf(0) == nullptr || IsShown())
    {
        return;
    }
    Open();
}

// One frame for one pilot. The order matters: the racer steps first, its result is turned into
// penalties and a possible finish, and only then are the panel lines and the throttle hold brought
// up to date, so both show this frame's state.
void qz_contest_race::Update(int32_t pilot, double)
{
    qz_scenery_race* course = m_Course;
    qz_scenery_racetracker* racer = course != nullptr ? course->GetRacer(pilot) : nullptr;
    qzsim_followedmodel* model = RaceModelOf(pilot);
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (racer == nullptr || model == nullptr || block == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    shared_state& state = GetShared();
    const qz_autopilot::flight_state& flight = block->GetFlightState();
    qzmatrix3d rotation;
    std::copy(std::begin(flight.rotation), std::end(flight.rotation), rotation.m);

    // Has to be read before Step, which moves the count on. The loop below compares the two to
    // find gates jumped over in this step.
    const int32_t before = racer->GetGatesReached();
    int32_t next = -1;
    const int32_t result = racer->Step(flight.position, rotation, next);
    const int32_t reached = next; // the gate count reached by this step, -1 for none
    // Reports only the gates between the old count and the new one; the last gate reached is
    // reported by the result below. If the count goes from 2 to 5, gates 3 and 4 are announced as
    // missed here.
    for (int32_t skipped = before + 1; skipped < racer->GetGatesReached(); ++skipped)
    {
        ShowPilotMessage(pilot, GetRaceText(kTextMissed).Concat(RaceNumber(skipped)), kRed);
    }
    const qz_scenery_gate* last = racer->GetLastGate().Get();
    const int32_t number = last != nullptr ? last->number : 0;
    // The lap list is the whole race from first gate to last, so a gate count equal to its length
    // means the pilot is done.
    const int32_t total = int32_t(course->lap_list.count);

    // Reaching the turn is only a cue to the pilot: no penalty is applied and no finish is tested
    // in this branch.
    if (result == qz_scenery_racetracker::kTurnReached)
    {
        ShowPilotMessage(pilot, GetRaceText(kTextMakeTurn), kCyan);
        SetStatusLine(pilot, GetRaceText(kTextMakeTurn), kCyan);
        PlaySound(kSoundReadyForTurn);
    }
    else if (result == qz_scenery_racetracker::kPassed)
    {
        // Called for a pass too, because the racer may have a penalty pending. With none pending,
        // ApplyPenalty plays the success sound instead.
        ApplyPenalty(pilot);
        if (reached == 1 && state.contest_running == 0)
        {
            // The first pass of the first gate, by either pilot, starts the one clock for both.
            PlaySound(kSoundTimingStarted);
            state.contest_running = 1;
            ShowPilotMessage(pilot, GetRaceText(kTextTimingStarted), kWhite);
            // Every active pilot is marked as timing, not just the one who passed. The other
            // pilot's own first gate then finds the clock running and is reported as an ordinary
            // pass.
            for (int32_t other = 0; other < ActivePilots(); ++other)
            {
                SetStatusLine(other, GetRaceText(kTextTimingStarted), kGreen);
                m_Timing[other] = true;
            }
        }
        else if (m_Timing[pilot] && reached > 0)
        {
            const qzstring text = last != nullptr && last->kind == qz_scenery_gate::kStartLine
                                      ? GetRaceText(kTextStartLine)
                                      : GetRaceText(kTextPassed).Concat(RaceNumber(number));
            ShowPilotMessage(pilot, text, kGreen);
            SetStatusLine(pilot, text, kGreen);
        }
        if (reached == total)
        {
            FinishPilot(pilot);
            PlaySound(kSoundFinished);
        }
    }
    else if (result == qz_scenery_racetracker::kMissed && reached > 0)
    {
        const qzstring text = GetRaceText(kTextMissed).Concat(RaceNumber(number));
        ShowPilotMessage(pilot, text, kRed);
        SetStatusLine(pilot, text, kRed);
        // The penalty is applied before the finish test. Missing the last gate still ends the race
        // for this pilot, but without the finish sound that a pass plays.
        ApplyPenalty(pilot);
        if (reached == total)
        {
            FinishPilot(pilot);
        }
    }

    UpdatePilotLines(pilot);

    const bool damaged = model->GetCrashState() != 0;
    // m_DamageShown makes this fire once per crash rather than every frame. It is cleared below
    // once the model is whole again, so the next crash is announced too. Before the clock starts,
    // a crash shows nothing here.
    if (state.contest_running != 0 && damaged && !m_DamageShown[pilot])
    {
        ShowPilotMessage(pilot, GetRaceText(kTextDamaged), kRed);
        ShowPilotMessage(pilot, qz_contest_pylonrace::GetPylonText(kTextPressSpace), kCyan);
        m_DamageShown[pilot] = true;
    }
    if (m_DamageShown[pilot] && !damaged)
    {
        m_DamageShown[pilot] = false;
    }

    // A finished pilot is held for good, while the others are held only as long as their penalty
    // is active. ThrottleHold is called in both cases, so the hold is also released when
    // penalty_active drops to 0.
    if (m_Finished[pilot])
    {
        ThrottleHold(pilot, true, kRaceFinishedHold);
    }
    else
    {
        ThrottleHold(pilot, state.penalty_active[pilot] != 0, kRacePenaltyHold);
    }
}

void qz_contest_race::UpdatePilotLines(int32_t pilot)
{
    if (pilot < 0 || pilot >= kPilots || m_Finished[pilot] || m_Course == nullptr)
    {
        return;
    }
    shared_state& state = GetShared();
    qz_extras_scorepanel* panel = GetScorePanel();
    panel->SetHeaderLine(1, GetRaceText(kTextTime).Concat(FormatRaceTime(state.contest_clock)), kWhite);
    const qz_scenery_racetracker* racer = m_Course->GetRacer(pilot);
    // A missing racer counts as no laps done, so the line shows the full number. With 5 laps and 2
    // done it shows 3.
    const int32_t lapsDone = racer != nullptr ? racer->GetLapsDone() : 0;
    panel->SetPilotLine(pilot + 1, 3,
                        GetRaceText(kTextLapsToGo).Concat(RaceNumber(int64_t{m_Course->number_of_laps} - lapsDone)),
                        kWhite);
    if (state.penalty_active[pilot] == 0)
    {
        return;
    }
    qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    // The penalty ends only when the timer is below zero; at exactly 0.0 it is still being served.
    // The timer is set back to 0.0 because ApplyPenalty adds to it, and a negative rest would
    // shorten the next penalty.
    if (state.penalty_timer[pilot] < 0.0)
    {
        state.penalty_active[pilot] = 0;
        state.penalty_timer[pilot] = 0.0;
        if (block != nullptr)
        {
            block->SetEnabled(false);
        }
        panel->SetPilotLine(pilot + 1, 2, qzstring(), kYellow);
        return;
    }
    if (block != nullptr)
    {
        // Repeated each frame of the penalty: all channels are released first, then only the
        // throttle is driven, which leaves the pilot the other controls.
        block->ResetChannels();
        block->SetEnabled(true);
        block->DriveChannelByName(qzstring("Throttle"));
    }
    panel->SetPilotLine(pilot + 1, 2, GetRaceText(kTextPenalty).Concat(FormatRaceTime(state.penalty_timer[pilot])),
                        kYellow);
}

// Moves the racer's pending penalty into the pilot's penalty timer. The racer decides how much is
// owed, UpdatePilotLines then shows it and takes the throttle away.
void qz_contest_race::ApplyPenalty(int32_t pilot)
{
    qz_scenery_racetracker* racer = m_Course != nullptr ? m_Course->GetRacer(pilot) : nullptr;
    if (racer == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    const double pending = racer->GetLastPenalty();
    // Written as a negated comparison, so anything up to 0.001 counts as no penalty, and so does a
    // value that is not a number.
    if (!(pending > 0.001))
    {
        PlaySound(kSoundSuccess);
        return;
    }
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.1f", pending);
    ShowPilotMessage(pilot, GetRaceText(kTextPenalty).Concat(qzstring::ConstructFromChars(sizeof digits, digits)),
                     kYellow);
    shared_state& state = GetShared();
    state.penalty_active[pilot] = 1;
    // Added rather than assigned: with 3 s still to serve, a new penalty of 5 s leaves 8 s.
    state.penalty_timer[pilot] += pending;
    // Without this the same penalty would be charged again at the next gate, since each pass or
    // miss calls ApplyPenalty.
    racer->ClearLastPenalty();
    PlaySound(kSoundPenalty);
}

void qz_contest_race::FinishPilot(int32_t pilot)
{
    if (pilot < 0 || pilot >= kPilots || m_Course == nullptr)
    {
        return;
    }
    shared_state& state = GetShared();
    // Taken once at the top, so the message, the panel and the comparison with the best time all
    // use the same value.
    const double time = state.contest_clock;
    const qzstring flightTime = GetRaceText(kTextFlightTime).Concat(FormatRaceTime(time));
    ShowPilotMessage(pilot, GetRaceText(kTextFinished), kWhite);
    ShowPilotMessage(pilot, flightTime, kWhite);
    SetStatusLine(pilot, GetRaceText(kTextFinished), kWhite);
    GetScorePanel()->SetPilotLine(pilot + 1, 2, flightTime, kWhite);

    m_Finished[pilot] = true;
    // The clock is stopped and then set running again if an active pilot is still flying. With two
    // pilots the first finish leaves it at 1 and the second leaves it at 0; a lone pilot stops it
    // at once.
    state.contest_running = 0;
    for (int32_t other = 0; other < ActivePilots(); ++other)
    {
        if (!m_Finished[other])
        {
            state.contest_running = 1;
        }
    }
    // Only the first finisher gets past this point. A later finisher is slower on the shared clock
    // and so can be neither winner nor holder of a new best time.
    if (m_FirstFinisher != -1)
    {
        return;
    }
    m_FirstFinisher = pilot;
    if (qzsim::GetActivePlayerCount() >= 2)
    {
        qzstring text = GetBaseText(base_text::winner_is).Concat(GetBaseText(base_text::player));
        text.AppendChar(u' ');
        text.Append(RaceNumber(int64_t{pilot} + 1));
        ShowPilotMessage(0, text, kRed);
        SetStatusLine(pilot, GetBaseText(base_text::winner), kRed);
    }
    const double best = m_Course->GetBest();
    // A stored best below 0.000001 stands for no record yet, so the first finish, say 75.20 s, is
    // accepted even though it is not below 0.
    if (time < best || best < 0.000001)
    {
        m_Course->SetBest(&time);
        ShowPilotMessage(pilot, GetRaceText(kTextNewBest), kRed);
        GetScorePanel()->SetHeaderLine(2, GetRaceText(kTextBestTime).Concat(FormatRaceTime(m_Course->GetBest())),
                                       kYellow);
        PlaySound(kSoundApplause);
    }
}

void qz_contest_race::Reposition(int32_t&)
{
    // The flag is also 0 before the first gate has been passed, so a crash on the way to it
    // restarts the race for everyone. Once the clock runs, only crashed models are moved and a
    // pilot still flying is left alone.
    if (GetShared().contest_running == 0)
    {
        Start();
        return;
    }
    for (int32_t pilot = 0; pilot < ActivePilots(); ++pilot)
    {
        const qzsim_followedmodel* model = RaceModelOf(pilot);
        if (model != nullptr && model->GetCrashState() != 0)
        {
            RepositionPilot(pilot);
        }
    }
}

// Puts a crashed model back in the air above its place, level, moving, and facing the gate it has
// to fly next. The clock keeps running, and the penalty comes on top.
void qz_contest_race::RepositionPilot(int32_t pilot)
{
    qzsimplayer* player = qzsim::GetPlayer(pilot);
    qzsim_followedmodel* model = RaceModelOf(pilot);
    qz_scenery_racetracker* racer = m_Course != nullptr ? m_Course->GetRacer(pilot) : nullptr;
    if (player == nullptr || model == nullptr || racer == nullptr)
    {
        return;
    }
    const qzvector3d position = model->GetPosition();
    const qzmatrix3d attitude = qzmatrix3d::FromQuaternion(model->GetOrientation());
    const qzvector3d nose{attitude.Get(0, 0), attitude.Get(1, 0), attitude.Get(2, 0)};
    const double radius = model->GetSize();
    qzvector3d direction = nose;
    // These two values hold when there is no next gate: the model keeps its old nose direction and
    // rises by five times its size.
    double height = position.z + 5.0 * radius;
    if (const qz_scenery_gate* gate = racer->GetNextGate().Get())
    {
        double reach = gate->height;
        double lift = gate->height;
        if (IsTurnOrStart(gate->kind))
        {
            reach = kRaceTurnGateHeight;
            lift = 5.0 * radius;
        }
        const qzvector3d d{gate->position.x - position.x, gate->position.y - position.y, gate->position.z - position.z};
        direction = d;
        const double across = d.x * gate->lateral.x + d.y * gate->lateral.y + d.z * gate->lateral.z;
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A gate 6 m high gives a reach of 6, so the crash counts as being at the gate when the
        // offset along the gate's lateral is below 3 and the distance below 12. Turns and start
        // lines use 2 and 8.
        if (across < reach / 2.0 && distance < 2.0 * reach)
        {
            // Crashed at the gate: it is left out rather than flown again from a standstill in front of it.
            const uint64_t following = racer->GetNextGate().index + 1;
            // The index was read before SkipGate, which changes the next gate. The last gate is
            // not skipped: with 12 entries and index 11, following is 12, so the gate still has to
            // be flown and the model keeps its nose direction.
            if (following < m_Course->lap_list.count)
            {
                racer->SkipGate();
                ShowPilotMessage(pilot, qz_contest_pylonrace::GetSkippingText(), kWhite);
                const qz_scenery_gate* after = m_Course->lap_list[following];
                direction = {after->position.x - position.x, after->position.y - position.y,
                             after->position.z - position.z};
            }
            else
            {
                direction = nose;
            }
        }
        // Half the lift above the crash height, not above the gate: for a gate 6 m high that is 3
        // m up, for a turn and a model of size 1 it is 2.5 m.
        height = position.z + lift / 2.0;
    }
    // The vertical part is left out, so the heading is level even when the gate lies well above or
    // below the model.
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + kRaceTinyLength);
    const qzvector3d heading{direction.x / length, direction.y / length, 0.0};
    qzmatrix3d level;
    // Columns nose, left wing, up: level, facing the heading.
    const double columns[9] = {heading.x, heading.y, 0.0, -heading.y, heading.x, 0.0, 0.0, 0.0, 1.0};
    std::copy(std::begin(columns), std::end(columns), level.m);
    // The reference speed is the model's minimum speed, as the throttle hold measures it.
    const double speed = kRaceRepositionSpeed * model->GetMinimumSpeed();
    // The velocity runs along the heading with no climb: a minimum speed of 10 gives 16, leaving
    // the model above its minimum while the throttle is held for the penalty.
    player->PlaceModel(qzsim::MakePose(level, qzvector3d{position.x, position.y, height}),
                       qzvector3d{heading.x * speed, heading.y * speed, 0.0}, qzvector3d{}, false);

    ShowPilotMessage(pilot, qz_contest_pylonrace::GetRepositionText(), kWhite);
    // Half a miss, cut down to whole seconds: a miss of 5 costs 2. A miss below 2 gives 0, and no
    // penalty is added.
    racer->AddPenalty(std::trunc(m_Course->penalty_for_miss * 0.5));
    ApplyPenalty(pilot);
    // ApplyPenalty may just have started the penalty sound. It is stopped here so that only the
    // respawn sound is heard.
    if (qzsyssound* system = qzsyssound::GetCurrent(); system != nullptr && GetShared().sounds[kSoundPenalty])
    {
        system->Stop(GetShared().sounds[kSoundPenalty]);
    }
    PlaySound(kSoundRespawn);
}

// Geometry is cleared for each course of the list, not only the current one. With m_Course null,
// Update and UpdatePilotLines return early until a course is set up again.
void qz_contest_race::Close()
{
    if (const qzlist<qz_scenery_race*>* courses = GetCourses())
    {
        for (qz_scenery_race* course : *courses)
        {
            course->ClearGeometry();
        }
    }
    m_Course = nullptr;
    qz_extras_base::Close();
}

void qz_contest_race::OnChildEvent(qzguiobject* sender)
{
    qz_extras_base::OnChildEvent(sender);
    if (sender == nullptr)
    {
        return;
    }
    if (sender == GetShowHelpers())
    {
        // The flag is set before SetVisible, so the course is shown again under the new setting.
        // The race itself is not restarted.
        qz_scenery_extras::show_helpers = GetShowHelpers()->IsChecked();
        if (m_Course != nullptr)
        {
            m_Course->SetVisible(true);
        }
        return;
    }
    if (sender == GetContestList())
    {
        if (m_Course != nullptr)
        {
            m_Course->SetVisible(false);
        }
        const int32_t index = GetContestList()->GetList()->GetGroup()->GetAnchorIndex();
        // With no row selected the index is negative and nothing is set up; the old course has
        // been hidden by then but stays in m_Course.
        if (index >= 0)
        {
            SetupCourse(index);
        }
    }
}
