/*
 * Runs a landing contest for up to kPilots pilots on one pad, using a small state machine per
 * pilot. Update reads the flight state, picks the next landing state and hands changes to
 * EnterState, which shows texts, plays sounds and counts attempts. It then handles time running
 * out and damage, and calls ShowScore once no active pilot has attempts left. Scores, timers,
 * states and attempts live in the pad, while the running flag and displayed countdown live in the
 * shared state of qz_extras_base. The first takeoff sets that flag and ShowScore clears it; texts
 * come from the table given to the constructor.
 */
#include "extras/qz_contest_landing.h"

#include "core/strings/qzlocalizedtext.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_extras_scorepanel.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Both windows' tables use index 14 and 15 for their own states, and the autorotation table has no 16: the
// damage, ten-second and attempts messages are texts of their own, keyed, shared by both windows.
constexpr char kLandingContext[] = "qz_contest_landing";
QZ_LOCALIZED_TEXT(s_LandingPenalty, kLandingContext, "PenaltyText", "Penalty! (Aircraft broken)");
QZ_LOCALIZED_TEXT(s_LandingTenSeconds, kLandingContext, "TenSecondsText", "10sec remaining!");
QZ_LOCALIZED_TEXT(s_LandingAttemptsLeft, kLandingContext, "AttemptsText", " out of 5 Attemps remaining!");
// The framework's texts, the same entries as its own.
constexpr char kLandingBaseContext[] = "qz_extras_base";
QZ_LOCALIZED_TEXT(s_LandingWinnerIs, kLandingBaseContext, "none", "The Winner is: ");
QZ_LOCALIZED_TEXT(s_LandingWinner, kLandingBaseContext, "none", "Winner!");
QZ_LOCALIZED_TEXT(s_LandingNewHiscore, kLandingBaseContext, "none", "New HiScore: ");
QZ_LOCALIZED_TEXT(s_LandingPoints, kLandingBaseContext, "none", "points");
QZ_LOCALIZED_TEXT(s_LandingPlayer, kLandingBaseContext, "none", "Player");

// Radians to degrees, 180 divided by pi.
constexpr double kLandingDegrees = 57.29577951308232;
constexpr double kLandingLastSeconds = 10.0; // s, the warning before an attempt's time runs out
// Below this a timer counts as run out, so the ten-second warning is not raised in the same frame
// as the penalty for a lost attempt.
constexpr double kLandingTimeEpsilon = 0.001;
constexpr double kLandingWinMargin = 0.001; // a total must pass this to win

// Rounds to one decimal for display only, so 87.46 reads "87.5" while the pad keeps the full
// value.
qzstring LandingOneDecimal(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return qzstring::ConstructFromChars(sizeof buffer, buffer);
}

qzstring LandingJoin(const qzstring& first, const qzstring& second)
{
    qzstring text = first;
    text.Append(second);
    return text;
}

// Reports false when there is no sound system or no handle in that slot, so callers need a
// separate check to tell "silent" from "no sound available".
bool LandingIsPlaying(int32_t which)
{
    qzsyssound* system = qzsyssound::GetCurrent();
    qzsoundinstance* handle = qz_extras_base::GetShared().sounds[which];
    return system != nullptr && handle != nullptr && system->IsPlaying(handle);
}

void LandingStop(int32_t which)
{
    qzsyssound* system = qzsyssound::GetCurrent();
    if (qzsoundinstance* handle = qz_extras_base::GetShared().sounds[which]; system != nullptr && handle != nullptr)
    {
        system->Stop(handle);
    }
}

// One bit per pilot, so pilot 2 gives 4. The marks are kept in eight bits, which limits pilot to 0
// through 7.
uint8_t DamagedBit(int32_t pilot)
{
    return uint8_t(1u << pilot);
}

// The pad's damaged marks live in its spare score field, which a reset clears with the scores.
bool IsMarkedDamaged(const qz_scenery_landingpad& pad, int32_t pilot)
{
    return (uint8_t(pad.extra) & DamagedBit(pilot)) != 0;
}

// The marks are a small whole number stored in a double, which holds it exactly. With pilots 0 and
// 2 marked the field is 5.0; clearing pilot 0 leaves 4.0, and pilot 2 stays marked.
void MarkDamaged(qz_scenery_landingpad& pad, int32_t pilot, bool on)
{
    const uint8_t marks = uint8_t(pad.extra);
    pad.extra = double(on ? marks | DamagedBit(pilot) : marks & ~DamagedBit(pilot));
}
} // namespace

const qzvector4f qz_contest_landing::kCyan{0.1f, 0.9f, 0.85f, 1.0f};
const qzvector4f qz_contest_landing::kWarningYellow{1.0f, 1.0f, 0.5f, 1.0f};
const qzvector4f qz_contest_landing::kHiscoreYellow{1.0f, 1.0f, 0.0f, 1.0f};

qz_contest_landing::qz_contest_landing(const qzlocalizedtext* const* table, int32_t count)
{
    SetTextTable(table, count);
}

// Keeps the pointer, not a copy, so the table must outlive its use here. A null table forces the
// count to 0, which makes GetText return the empty text for every index.
void qz_contest_landing::SetTextTable(const qzlocalizedtext* const* table, int32_t count)
{
    m_Table = table;
    m_TableCount = table != nullptr ? count : 0;
}

const qzstring& qz_contest_landing::GetText(int32_t index) const
{
    // Static because the function returns a reference, which must stay valid after the call for an
    // index outside the table.
    static const qzstring empty;
    return index >= 0 && index < m_TableCount ? m_Table[index]->GetText() : empty;
}

// Looks m_Pad up in the current scenery's list by comparing addresses and never reads through it
// before a match. Callers therefore get null for a stale pad, and should ask again rather than
// keep the result across a scenery change.
qz_scenery_landingpad* qz_contest_landing::GetPad() const
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests == nullptr || m_Pad == nullptr)
    {
        return nullptr;
    }
    for (uint64_t i = 0; i < contests->GetCount(GetPadListKind()); ++i)
    {
        if (contests->GetContest(GetPadListKind(), i) == m_Pad)
        {
            return m_Pad;
        }
    }
    return nullptr; // a pad of a scenery since unloaded
}

// Reads the selection stored in the scenery, which is separate from m_Pad. The pad list kind
// decides which of the two selections belongs to this window.
qz_scenery_landingpad* qz_contest_landing::GetSelectedPad() const
{
    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests == nullptr)
    {
        return nullptr;
    }
    return GetPadListKind() == qz_scenery_extras::kAutorotLandings ? contests->current_autorot_landing
                                                                   : contests->current_spot_landing;
}

// Writes the scenery's selection for this window's pad kind and leaves m_Pad as it is. The
// conditional picks the field itself, so the assignment changes one selection and not the other;
// null clears it.
void qz_contest_landing::SelectPad(qz_scenery_landingpad* pad)
{
    qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    if (contests == nullptr)
    {
        return;
    }
    (GetPadListKind() == qz_scenery_extras::kAutorotLandings ? contests->current_autorot_landing
                                                             : contests->current_spot_landing) = pad;
}

double qz_contest_landing::PadHeading(const qz_scenery_landingpad& pad)
{
    // x comes before y, so the angle is measured from the +y axis towards +x: direction (0, 1)
    // gives 0, (1, 0) gives 90 and (-1, 0) gives -90.
    return std::atan2(pad.landing_direction.x, pad.landing_direction.y) * kLandingDegrees;
}

qzstring qz_contest_landing::GetHelpTopic() const
{
    const qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return qzstring();
    }
    switch (pad->kind)
    {
    case qz_scenery_landingpad::kLinear:
        return qzstring("spot_landing");
    case qz_scenery_landingpad::kOneSided:
        return qzstring("spot_landing_onesided");
    case qz_scenery_landingpad::kCircular:
        return qzstring("spot_landing_circular");
    case qz_scenery_landingpad::kAutorotation:
        return qzstring("spot_landing_autorot");
    default:
        return qzstring();
    }
}

void qz_contest_landing::ShowPilotScores(double last, double total, int32_t pilot, bool message)
{
    GetScorePanel()->SetPilotLine(pilot + 1, 1, LandingJoin(GetText(kTextTotalScore), LandingOneDecimal(total)),
                                  kWhite);
    GetScorePanel()->SetPilotLine(pilot + 1, 2, LandingJoin(GetText(kTextLastScore), LandingOneDecimal(last)), kWhite);
    if (message)
    {
        ShowMessage(LandingJoin(GetText(kTextActualScore), LandingOneDecimal(last)), kWhite, pilot);
    }
}

void qz_contest_landing::ShowAttemptsLeft(const qz_scenery_landingpad& pad, int32_t pilot)
{
    char buffer[32];
    // Attempts still to fly: with attempt_count 5 and 2 used, the message starts with 3. Call it
    // after attempts_used has been updated.
    std::snprintf(buffer, sizeof buffer, "%d", int(pad.attempt_count - pad.attempts_used[pilot]));
    ShowMessage(LandingJoin(qzstring::ConstructFromChars(sizeof buffer, buffer), s_LandingAttemptsLeft.GetText()),
                kGreen, pilot);
}

// Advances one pilot by one frame. The order matters: the timer runs first, then the state change,
// then the time-out, then damage, so a landing is scored before its time-out is tested and a crash
// in the same frame has the last word on the landing state.
void qz_contest_landing::Update(int32_t pilot, double dt)
{
    qz_scenery_landingpad* pad = GetPad();
    const qz_autopilot* block = qz_autopilot::GetBlock(pilot);
    if (pad == nullptr || block == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    shared_state& shared = GetShared();
    const int32_t state = pad->landing_state[pilot];
    if (shared.countdown_running == 0 && state != kOnGround)
    {
        return; // the round has ended
    }
    // A reference into the pad, so when EnterState refills the timer the checks further down see
    // the new value.
    double& remaining = pad->remaining_time[pilot];
    if (shared.countdown_running != 0)
    {
        // Clamped at zero, so a long frame cannot leave a negative time; with 0.01 s left and dt
        // 0.02 it becomes 0 and the attempt is lost below.
        remaining = std::max(remaining - dt, 0.0);
    }

    const qz_autopilot::flight_state& flight = block->GetFlightState();
    const bool armed = pad->IsClearOfPad(flight.position);
    const bool autorotationPad = pad->kind == qz_scenery_landingpad::kAutorotation;
    int32_t next = state;
    switch (state)
    {
    case kOnGround:
        next = flight.airborne != 0 ? kAirborne : state;
        break;
    case kAirborne:
    case kSwitchReleased:
    case kLeftArmedZone:
    case kLanded:
        // From all four states the pilot must be flying and clear of the pad before the next
        // landing can count. An autorotation pad adds the kArmed step, while other pads go
        // straight to kApproach.
        if (flight.airborne != 0 && armed)
        {
            next = autorotationPad ? kArmed : kApproach;
        }
        break;
    case kArmed:
        // Tested before the autorotation flag, so a pilot who is no longer clear of the pad must
        // climb out again even if autorotation begins in that same frame.
        if (!armed)
        {
            next = kLeftArmedZone;
        }
        else if (flight.autorotation != 0)
        {
            next = kApproach;
        }
        break;
    case kApproach:
        // Tested before ground contact: on an autorotation pad, a touchdown in the frame where
        // autorotation ends becomes kSwitchReleased and is not evaluated.
        if (autorotationPad && flight.autorotation == 0)
        {
            next = kSwitchReleased;
        }
        else if (flight.ground_contact != 0)
        {
            next = kLanded;
            // Evaluation has to come before EnterState, which reads the pad's last and total
            // scores and then counts the attempt. The check keeps landings beyond the allowed
            // attempts from being evaluated.
            if (pad->attempts_used[pilot] < pad->attempt_count)
            {
                // The model's longitudinal axis: the first row of its attitude.
                const qzvector3d nose{flight.rotation[0], flight.rotation[1], flight.rotation[2]};
                qz_scenery_extras::EvaluateLanding(*pad, flight.position, nose, pilot);
            }
        }
        break;
    default:
        break;
    }
    // EnterState runs only on a change, so its sounds, messages and attempt counting happen once
    // per transition and not every frame.
    if (next != state)
    {
        pad->landing_state[pilot] = next;
        EnterState(*pad, pilot, next);
    }

    if (remaining > kLandingTimeEpsilon && remaining < kLandingLastSeconds)
    {
        // The message is sent in every frame of the last ten seconds, but the sound starts again
        // only once it has stopped playing.
        if (qzsyssound::GetCurrent() != nullptr && !LandingIsPlaying(kSoundLast10Sec))
        {
            PlaySound(kSoundLast10Sec);
        }
        ShowMessage(s_LandingTenSeconds.GetText(), kWarningYellow, pilot);
    }
    // Uses up one attempt and refills the timer at once, so the next attempt's time is already
    // running. The 0.0 passed on is for display; the pad's last and total scores stay unchanged.
    if (remaining <= 0.0)
    {
        // The attempt is lost in the air; the landing state stays, so the next landing still counts.
        ++pad->attempts_used[pilot];
        remaining = pad->available_time;
        PlaySound(kSoundPenalty);
        ShowPilotScores(0.0, pad->total[pilot], pilot, true);
        GetScorePanel()->SetPilotLine(pilot + 1, 3, GetText(kTextClimbAgain), kCyan);
    }
    CheckDamage(pilot);
    ShowTimeRemaining(pilot);

    // The countdown shows the pilot closest to losing an attempt among those still flying theirs.
    shared.contest_countdown = pad->available_time;
    bool anyLeft = false;
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        const int32_t slot = slots.slots[i];
        // Pilots who have used all attempts are left out of the minimum. With 80 s and 45 s left
        // for two pilots still flying, the countdown shows 45; if the second is finished, it shows
        // 80.
        if (slot >= 0 && slot < kPilots && pad->attempts_used[slot] < pad->attempt_count)
        {
            anyLeft = true;
            shared.contest_countdown = std::min(shared.contest_countdown, pad->remaining_time[slot]);
        }
    }
    if (!anyLeft)
    {
        ShowScore();
    }
}

void qz_contest_landing::EnterState(qz_scenery_landingpad& pad, int32_t pilot, int32_t state)
{
    shared_state& shared = GetShared();
    qz_extras_scorepanel& panel = *GetScorePanel();
    const int32_t block = pilot + 1;
    switch (state)
    {
    // Entered only from kOnGround, so the attempts are reset at a pilot's first takeoff and not
    // after later landings. The running flag is shared: the first pilot up starts the timers of
    // the others too, and each gets a full timer at their own takeoff.
    case kAirborne:
        shared.countdown_running = 1;
        shared.contest_countdown = pad.available_time;
        pad.remaining_time[pilot] = pad.available_time;
        pad.attempts_used[pilot] = 0;
        ShowAttemptsLeft(pad, pilot);
        PlaySound(kSoundTimingStarted);
        break;
    case kArmed:
        PlaySound(kSoundTimingStarted);
        panel.SetPilotLine(block, 3, GetText(kTextStateArmed), kCyan);
        break;
    case kApproach:
        panel.SetPilotLine(block, 3, GetText(kTextLand), kCyan);
        break;
    case kSwitchReleased:
        ShowMessage(GetText(kTextStateFailed), kRed, pilot);
        ShowMessage(GetText(kTextClimb), kCyan, pilot);
        panel.SetPilotLine(block, 3, GetText(kTextStateFailed), kRed);
        break;
    case kLeftArmedZone:
        ShowMessage(GetText(kTextClimb), kCyan, pilot);
        panel.SetPilotLine(block, 3, GetText(kTextClimb), kCyan);
        break;
    case kLanded:
    {
        const double last = pad.last[pilot];
        ShowPilotScores(last, pad.total[pilot], pilot, true);
        panel.SetPilotLine(block, 3, GetText(kTextClimbAgain), kCyan);
        // A score of 0 or less plays the fail sound. Above 90 the applause is added to the success
        // sound, so 95 plays both and exactly 90 only the success sound.
        PlaySound(last > 0.0 ? kSoundSuccess : kSoundFail);
        if (last > 90.0)
        {
            PlaySound(kSoundApplause);
        }
        // Update tests this timer right after EnterState returns. Without the refill here, a
        // touchdown in the frame where time reaches zero would cost two attempts.
        pad.remaining_time[pilot] = pad.available_time;
        ++pad.attempts_used[pilot];
        if (pad.attempts_used[pilot] < pad.attempt_count)
        {
            ShowAttemptsLeft(pad, pilot);
        }
        break;
    }
    default:
        break;
    }
}

// Acts on changes of the crash state, using the pad's damaged mark to charge the penalty once per
// crash and not every frame. No case in Update leaves kDamaged, so the pilot stays there until the
// model is whole again and the mark is cleared here.
void qz_contest_landing::CheckDamage(int32_t pilot)
{
    qz_scenery_landingpad* pad = GetPad();
    const qzsim_followedmodel* model = GetPilotModel(pilot);
    if (pad == nullptr || model == nullptr || pilot < 0 || pilot >= kPilots)
    {
        return;
    }
    const bool damaged = model->GetCrashState() != 0;
    if (damaged && !IsMarkedDamaged(*pad, pilot))
    {
        ShowMessage(s_LandingPenalty.GetText(), kYellow, pilot);
        const double penalty = double(pad->penalty_for_damage);
        // The total cannot drop below zero, while last keeps the whole penalty: a total of 30 with
        // a penalty of 50 becomes 0 and last becomes -50.
        pad->total[pilot] = std::max(pad->total[pilot] - penalty, 0.0);
        pad->last[pilot] = -penalty;
        ShowPilotScores(pad->last[pilot], pad->total[pilot], pilot, true);
        MarkDamaged(*pad, pilot, true);
        PlaySound(kSoundPenalty);
        pad->landing_state[pilot] = kDamaged;
        // A landing scored earlier in this frame may have started these sounds, so they are
        // stopped in favour of the penalty sound.
        LandingStop(kSoundSuccess);
        LandingStop(kSoundFail);
        LandingStop(kSoundApplause);
    }
    else if (!damaged && IsMarkedDamaged(*pad, pilot))
    {
        // Repaired or put back: it must climb out again before a landing counts.
        pad->landing_state[pilot] = kLanded;
        MarkDamaged(*pad, pilot, false);
    }
}

void qz_contest_landing::ShowTimeRemaining(int32_t)
{
    // The class name is needed to reach the base version, which takes the window; the pilot number
    // is not used.
    qz_extras_base::ShowTimeRemaining(this);
}

void qz_contest_landing::ShowScore()
{
    shared_state& shared = GetShared();
    shared.contest_countdown = 0.0;
    // With the flag cleared, Update returns early for every pilot whose state is past kOnGround,
    // which keeps the finish messages and the best score check from repeating each frame.
    shared.countdown_running = 0;
    GetScorePanel()->SetHeaderLine(1, GetText(kTextFinished), kWhite);
    ShowMessage(GetText(kTextFinished), kWhite, 0);
    qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return;
    }
    // With one active player, the result is pilot 0's total; the branch below replaces it when
    // there are more.
    double result = pad->total[0];
    if (qzsim::GetActivePlayerCount() > 1)
    {
        // If no total passes the margin, the result stays 0 and no winner is announced. Totals of
        // 40, 55 and 55 make index 1 the winner, shown as player 2.
        result = 0.0;
        int32_t winner = -1;
        for (int32_t pilot = 0; pilot < kPilots; ++pilot)
        {
            // Strictly higher: a tie leaves the first pilot the winner.
            if (pad->total[pilot] > kLandingWinMargin && (winner < 0 || pad->total[pilot] > result))
            {
                winner = pilot;
                result = pad->total[pilot];
            }
        }
        if (winner >= 0)
        {
            char number[16];
            std::snprintf(number, sizeof number, " %d", int(winner + 1));
            qzstring text = LandingJoin(s_LandingWinnerIs.GetText(), s_LandingPlayer.GetText());
            text.Append(qzstring::ConstructFromChars(sizeof number, number));
            ShowMessage(text, kRed, 0);
            GetScorePanel()->SetPilotLine(winner + 1, 3, s_LandingWinner.GetText(), kRed);
        }
    }
    // The sound and message depend on TrySetBest accepting the result, so an ordinary finish shows
    // only the texts above.
    if (pad->TrySetBest(result))
    {
        qzstring text = LandingJoin(s_LandingNewHiscore.GetText(), LandingOneDecimal(result));
        text.Append(qzstring(" "));
        text.Append(s_LandingPoints.GetText());
        ShowMessage(text, kRed, 0);
        PlaySound(kSoundApplause);
    }
}

// With no countdown running this starts a new round. During a round it keeps the attempts, scores
// and timers and only moves the model back to the pad's pivot, facing the landing direction.
void qz_contest_landing::Reposition(int32_t&)
{
    if (GetShared().countdown_running == 0)
    {
        Start();
        return;
    }
    qz_scenery_landingpad* pad = GetPad();
    if (pad == nullptr)
    {
        return;
    }
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count && i < uint64_t(kPilots); ++i)
    {
        const qzsim_followedmodel* model = GetPilotModel(slots.slots[i]);
        // Only crashed pilots get the climb text; the others keep their current state line.
        if (model != nullptr && model->GetCrashState() != 0)
        {
            GetScorePanel()->SetPilotLine(slots.slots[i] + 1, 3, GetText(kTextClimb), kCyan);
        }
    }
    RepositionModel(pad->landing_pivot, PadHeading(*pad));
}
