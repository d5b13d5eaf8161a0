/*
 * Judges a heli precision run frame by frame. Evaluate gathers the balls, the yaw rate and the
 * clock into a frame, and EvaluateFrame turns that into one result code while it moves state,
 * current_gate, the timers and the score. The checks run in the order pirouette, gates, red ball,
 * blue ball, corridor, and an early result leaves the later ones to the next frame. Reset must
 * precede a new run, since timers and fault flags carry over between frames.
 */
#include "core/numerics/qzvector3d.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_heliprecision.h"
#include "physics/aero/rotorhead.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Faults and their recoveries are timed: a ball bouncing for a frame or two is not a fault.
constexpr double kHeliRedLiftSeconds = 0.3;
constexpr double kHeliBlueGroundSeconds = 0.1;
constexpr double kHeliBlueRepeatSeconds = 3.0; // one more fault for each of these on the ground
constexpr double kHeliBlueAirSeconds = 0.3;
constexpr double kHeliCleanSeconds = 0.5;
constexpr int32_t kHeliGateLookahead = 6;
// A track point's corner counts as on the track within this squared distance.
constexpr float kHeliCornerReachSquared = 2.0f; // m²

float HeliDot2(float ax, float ay, const qzvector3f& b)
{
    return ax * b.x + ay * b.y;
}

// +1 for each rotor head turning one way, -1 for each turning the other.
int32_t HeliRotorSense(qzmodel* model)
{
    int32_t sense = 0;
    if (model == nullptr)
    {
        return sense;
    }
    for (qzuniverse* component : model->GetComponents())
    {
        if (const auto* head = dynamic_cast<const rotorhead*>(component))
        {
            // Heads turning opposite ways cancel, so a pair of them gives 0.
            sense += head->GetRotationDirection() > 0.5 ? 1 : -1;
        }
    }
    return sense;
}
} // namespace

void qz_scenery_heliprecision::Reset()
{
    ClearScores();
    for (double& score : total)
    {
        // Points are granted up front because faults take from them: with the defaults, one fault
        // turns 360 into 340.
        score = default_points;
    }
    for (int32_t i = 0; i < kRacerCount; ++i)
    {
        damage_disqualified[i] = false;
        run_over[i] = false;
    }
    state = 0;
    current_gate = -1;
    pirouette_pending = false;
    pirouette_angle = 0.0;
    red_air_timer = 0.0;
    blue_ground_timer = 0.0;
    blue_air_timer = 0.0;
    clean_timer = 0.0;
    red_lifted = false;
    blue_grounded = false;
    off_track = false;
    perfect = true;
    SetPartsVisible(true);
}

// Searches backwards from just past the gate to the start, so earlier stretches still count as on
// the track while those further ahead do not. On a long track, gate 3 starts the corner search at
// point 2 and the segment search at the segment leaving point 2.
bool qz_scenery_heliprecision::IsOnTrack(const qzvector3d& position, int32_t gate) const
{
    const int64_t n = int64_t(m_Track.GetCount());
    if (n < 2)
    {
        return false;
    }
    const float h = float(0.5 * GetCorridorWidth());
    const float px = float(position.x);
    const float py = float(position.y);
    // Round a corner: near a point, inside both the incoming and the outgoing corridor.
    for (int64_t k = std::min<int64_t>(gate / 2 + 1, n - 1); k >= 1; --k)
    {
        const float dx = px - m_Track[k].x;
        const float dy = py - m_Track[k].y;
        // On the outside of a bend the ball can be past the end of one segment and still short of
        // the next, where the segment test below fails for both. The index reaches the last point,
        // so m_Sides needs an entry there too.
        if (dx * dx + dy * dy <= kHeliCornerReachSquared && std::abs(HeliDot2(dx, dy, m_Sides[k])) < h &&
            std::abs(HeliDot2(dx, dy, m_Sides[k - 1])) < h)
        {
            return true;
        }
    }
    for (int64_t i = std::min<int64_t>((gate + 1) / 2, n - 2); i >= 0; --i)
    {
        const float ax = px - m_Track[i].x;
        const float ay = py - m_Track[i].y;
        const float bx = px - m_Track[i + 1].x;
        const float by = py - m_Track[i + 1].y;
        // The first two products place the ball between the segment's ends, the third gives its
        // distance from the centre line. In a corridor 1 m wide, h is 0.5: 0.4 m aside is on the
        // track, exactly 0.5 m is off.
        if (HeliDot2(ax, ay, m_Directions[i]) >= 0.0f && HeliDot2(bx, by, m_Directions[i]) <= 0.0f &&
            std::abs(HeliDot2(ax, ay, m_Sides[i])) < h)
        {
            return true;
        }
    }
    return false;
}

bool qz_scenery_heliprecision::CheckPirouette(int32_t pilot, const qz_scenery_heliprecision_frame& frame, double dt)
{
    if (!pirouette_pending)
    {
        return false;
    }
    // A fault forfeits the pirouette; it becomes pending again only when a flagged gate is passed.
    if (red_lifted || blue_grounded || off_track)
    {
        pirouette_pending = false;
        pirouette_angle = 0.0;
        return false;
    }
    // The sum is signed, so turning back undoes progress: half a turn left and half a turn right
    // give 0, not a full turn.
    pirouette_angle += dt * frame.yaw_rate;
    if (std::abs(pirouette_angle) <= 2.0 * std::numbers::pi)
    {
        return false;
    }
    // Turning against the rotor is the harder way round, worth twice.
    const double points =
        double(frame.rotor_sense) * pirouette_angle > 0.001 ? points_per_pirouette : 2.0 * points_per_pirouette;
    // With 50 points a pirouette and a rotor sense of +1, an angle of +6.3 rad earns 50 and -6.3
    // rad earns 100. A sense of 0 earns 100 either way.
    total[pilot] += points;
    pirouette_pending = false;
    return true;
}

void qz_scenery_heliprecision::Fault(int32_t pilot)
{
    // Stops at zero: a fault of 20 points leaves nothing of a score of 10.
    total[pilot] = std::max(0.0, total[pilot] - penalty_for_mistake);
    perfect = false;
    state = 3;
}

int32_t qz_scenery_heliprecision::Evaluate(int32_t pilot, double dt)
{
    qz_scenery_heliprecision_frame frame;
    if (qzsim_followedmodel* red = qzsim::FindSceneModel(red_ball_id))
    {
        frame.red_position = red->GetPosition();
        frame.red_contact = red->HasGroundContact();
    }
    else
    {
        // Without the ball's model the step has no length, and red_contact stays false, so the
        // ball counts as lifted.
        frame.red_position = red_last;
    }
    if (qzsim_followedmodel* blue = qzsim::FindSceneModel(blue_ball_id))
    {
        frame.blue_contact = blue->HasGroundContact();
    }
    qzsimplayer* player = qzsim::GetPlayer(0);
    if (qzsim_followedmodel* heli = player != nullptr ? qzsim::FindSceneModel(player->GetAircraftId()) : nullptr)
    {
        frame.yaw_rate = heli->GetAngularRate().z;
        // CheckPirouette needs the sense only while one is pending, which spares the walk through
        // the model's components in other frames.
        if (pirouette_pending)
        {
            frame.rotor_sense = HeliRotorSense(heli->GetModel());
        }
    }
    frame.contest_clock = qz_extras_base::GetShared().contest_clock;
    return EvaluateFrame(pilot, frame, dt);
}

int32_t qz_scenery_heliprecision::EvaluateFrame(int32_t pilot, const qz_scenery_heliprecision_frame& frame, double dt)
{
    if (pilot < 0 || pilot >= kRacerCount)
    {
        return kNothing;
    }
    // Returning here leaves red_last unmoved, so a gate crossed in this same frame is still tested
    // by the next frame's longer step.
    if (CheckPirouette(pilot, frame, dt))
    {
        return kPirouetteDone;
    }
    const qzvector3d& p = frame.red_position;
    const int32_t g = current_gate;
    const int32_t gateCount = int32_t(m_Gates.GetCount());
    // Leaving backwards through the gate that asked for the pirouette cancels it.
    if (pirouette_pending && g >= 0 && g < gateCount &&
        m_Gates[g]->TestCrossing(p, red_last) == qz_scenery_gate::kBackwardsOtherContest)
    {
        pirouette_pending = false;
    }

    int32_t passed = -1;
    int32_t tested = 0;
    for (int32_t c = g + 1; c < gateCount && tested < kHeliGateLookahead; ++c, ++tested)
    {
        if (m_Gates[c]->TestCrossing(p, red_last) == qz_scenery_gate::kPassed)
        {
            passed = c;
            break;
        }
    }
    // A step too far ahead to judge keeps its start, so the gates beyond are tested from there.
    if (passed >= 0 || tested < kHeliGateLookahead || g + 1 + tested >= gateCount)
    {
        red_last = p;
    }

    if (state == 0)
    {
        // Before the start only gate 0 matters: other gates are ignored, and no fault can be
        // charged.
        if (passed == 0)
        {
            state = 1;
            current_gate = 0;
            return kStartPassed;
        }
        return kNothing;
    }

    if (passed > 0)
    {
        pirouette_pending = false;
        const bool isFinish = passed == gateCount - 1;
        // One gate may be missed. From gate 3, gates 4 and 5 count, while gate 6 is reported as
        // skipped and current_gate stays at 3.
        if (passed == g + 1 || passed == g + 2)
        {
            current_gate = passed;
            if (isFinish)
            {
                state = 4;
                if (perfect)
                {
                    total[pilot] += bonus_for_perfect_flight;
                }
                const double overtime = frame.contest_clock - minumum_time;
                // With the default 60 s and 2 points a second, finishing at 75 s costs 30 points.
                if (overtime > 0.001)
                {
                    total[pilot] -= overtime * points_per_second;
                }
                return kFinished;
            }
            const int32_t point = (passed + 1) / 2;
            // Only odd gates ask for a pirouette: gate 1 looks up point 1, gate 3 point 2.
            if (passed % 2 == 1 && point < int32_t(pirouette_flags.GetCount()) && pirouette_flags[point])
            {
                pirouette_pending = true;
                pirouette_angle = 0.0;
            }
            return kGatePassed;
        }
        // Reaching the finish from too far back ends the run without the bonus or the overtime
        // deduction.
        if (isFinish)
        {
            state = 4;
            return kShortcut;
        }
        return kGatesSkipped;
    }

    if (frame.red_contact)
    {
        red_lifted = false;
        red_air_timer = 0.0;
    }
    else
    {
        if (red_air_timer > kHeliRedLiftSeconds && !red_lifted)
        {
            red_lifted = true;
            // A ball lifted while already off the track is one mistake, not two; the corridor
            // check below spares the opposite order in the same way.
            if (!off_track)
            {
                Fault(pilot);
                return kRedLifted;
            }
        }
        red_air_timer += dt;
    }

    if (frame.blue_contact)
    {
        if (blue_ground_timer > kHeliBlueGroundSeconds && !blue_grounded)
        {
            Fault(pilot);
            blue_grounded = true;
            return kBlueGrounded;
        }
        if (blue_grounded && blue_ground_timer > kHeliBlueRepeatSeconds)
        {
            // Subtracting instead of zeroing keeps the remainder, so repeated faults stay about 3
            // s apart whatever the frame time.
            blue_ground_timer -= kHeliBlueRepeatSeconds;
            Fault(pilot);
            return kBlueGrounded;
        }
        blue_ground_timer += dt;
        blue_air_timer = 0.0;
    }
    else
    {
        blue_ground_timer = 0.0;
        if (blue_air_timer > kHeliBlueAirSeconds)
        {
            // A short hop does not end the fault, so a bouncing ball is not charged as newly
            // grounded at each touch.
            blue_grounded = false;
        }
        blue_air_timer += dt;
    }

    if (IsOnTrack(p, g))
    {
        off_track = false;
    }
    else if (!off_track)
    {
        off_track = true;
        if (red_lifted)
        {
            clean_timer = 0.0;
            return kNothing;
        }
        Fault(pilot);
        return kRedOffTrack;
    }

    if (!red_lifted && !blue_grounded && !off_track)
    {
        clean_timer += dt;
        // Only state 3 has something to recover from; in the other states the timer just runs on.
        if (clean_timer > kHeliCleanSeconds && state == 3)
        {
            state = 2;
            return kBackOnTrack;
        }
    }
    else
    {
        clean_timer = 0.0;
    }
    return kNothing;
}
