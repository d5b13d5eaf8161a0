/*
 * Runs a limbo contest as a state machine per racer slot, advanced by Step. Two gates facing
 * opposite ways stand under the bar; a racer's first crossing chooses the entry side, and from
 * there a pass runs from that gate until the model is clear of it, then to a miss of the exit
 * gate, which lowers the bar. Bar height, entry side and pass count are shared by the racers,
 * while state, damage and previous position are kept per slot. PlaceBar carries a new height to
 * the bar model and both gates, and CheckBar compares the model with it.
 */
#include "extras/qz_scenery_limbo.h"

#include "extras/qz_scenery_extras.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_players.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cmath>

namespace
{
// The nose within about 18 degrees of the vertical: the torque position.
constexpr double kLimboVerticalNose = 0.95;

qzvector3d LimboSub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Squared length, so comparing distances needs no root; a limit compared with it must be squared
// too.
double LimboSquare(const qzvector3d& a)
{
    return a.x * a.x + a.y * a.y + a.z * a.z;
}
} // namespace

// Folder "bar" and name "course" give "objects/bar/course.qzb". The counts passed to AppendChars
// must match the lengths of their literals.
qzstring qz_scenery_limbo::MakeGeometryPath(const qzstring& folder, const qzstring& geometryName)
{
    qzstring path("objects/");
    path.Append(folder);
    path.AppendChars(1, "/");
    path.Append(geometryName);
    path.AppendChars(4, ".qzb");
    return path;
}

qz_scenery_limbo::qz_scenery_limbo()
    : frame(qz_scenery_gate::HeadingRotation(0.0))
{
}

qz_scenery_limbo::~qz_scenery_limbo()
{
    ClearGeometry();
}

void qz_scenery_limbo::Reset()
{
    ClearScores();
    std::fill(std::begin(m_Damaged), std::end(m_Damaged), uint8_t{0});
    std::fill(std::begin(m_Vertical), std::end(m_Vertical), uint8_t{0});
    // PlaceBar reads the bar height and the entry gate, so both are reset before it runs. The
    // states are filled after it, so a racer it re-armed still ends in kWaiting.
    bar_height = limbo_height;
    entry_gate = nullptr;
    exit_gate = nullptr;
    passes = 0;
    last_racer = -1;
    PlaceBar();
    std::fill(std::begin(m_States), std::end(m_States), kWaiting);
    SetVisible(true);
}

void qz_scenery_limbo::PlaceBar()
{
    // An id of 0 means no bar, so the lookup gets -1 instead; the gates below follow the height
    // even without a bar model.
    if (qzsim_followedmodel* bar = qzsim::FindSceneModel(bar_model_id > 0 ? bar_model_id : -1))
    {
        bar->SetPlacement({limbo_position.x, limbo_position.y, limbo_position.z + bar_height}, frame);
        bar->SetVisible(true);
    }
    gate_a.height = bar_height;
    gate_b.height = bar_height;
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        int32_t& state = m_States[slots.slots[i]];
        if (state == kBarDropped)
        {
            // The entry side survives a dropped bar: once chosen, the racer waits for that gate
            // again, otherwise either gate will do.
            state = entry_gate != nullptr ? kReady : kAirborne;
        }
    }
}

void qz_scenery_limbo::SetVisible(bool on)
{
    for (qz_scenery_placedobject& object : course_objects)
    {
        object.SetVisible(on);
        object.SetSolid(on);
    }
    for (qz_scenery_placedobject& box : helper_boxes)
    {
        box.SetVisible(on && qz_scenery_extras::show_helpers);
        box.SetSolid(false);
    }
    if (qzsim_followedmodel* bar = qzsim::FindSceneModel(bar_model_id > 0 ? bar_model_id : -1))
    {
        bar->SetVisible(on);
    }
}

void qz_scenery_limbo::ClearGeometry()
{
    // The placed parts point into course_geometry, so they go before it is freed.
    course_objects.Clear();
    helper_boxes.Clear();
    if (bar_model_id > 0)
    {
        qzsim::GetAircraftHost().RemoveSceneModel(bar_model_id);
    }
    bar_model_id = 0;
    course_geometry.reset();
}

// Counts one event per slot that really changes: with four slots, one of them already in the
// state, events grows by 3.
void qz_scenery_limbo::SetAllStates(int32_t state, int32_t& events)
{
    for (int32_t& each : m_States)
    {
        if (each != state)
        {
            each = state;
            ++events;
        }
    }
}

int32_t qz_scenery_limbo::Step(const qz_autopilot::flight_state& flight, const qzsim_followedmodel* model,
                               int32_t racer, int32_t& events)
{
    if (!IsRacer(racer))
    {
        return kWaiting;
    }
    int32_t& state = m_States[racer];
    const auto change = [&](int32_t to)
    {
        if (state != to)
        {
            state = to;
            ++events;
        }
    };
    // A step below 0 would raise the bar and count it as fallen every frame: it lowers nothing instead.
    const double step = std::max(limbo_heightstep, 0.0);
    const qzvector3d& p = flight.position;
    const qzvector3d& q = m_Previous[racer];
    const bool torqueFree = torque_required == 0;
    // While a racer is marked damaged, his pass logic and previous position stand still.
    if (m_Damaged[racer] == 0)
    {
        switch (state)
        {
        case kWaiting:
            if (flight.airborne != 0)
            {
                change(kAirborne);
            }
            break;
        case kAirborne:
        case kReady:
        {
            qz_scenery_gate* entering = nullptr;
            if (state == kReady)
            {
                // A ready racer must use the entry side already chosen; coming through the other
                // gate starts no pass.
                entering = entry_gate != nullptr && entry_gate->TestCrossing(p, q) == qz_scenery_gate::kPassed
                               ? entry_gate
                               : nullptr;
            }
            else if (gate_a.TestCrossing(p, q) == qz_scenery_gate::kPassed)
            {
                entering = &gate_a;
            }
            else if (gate_b.TestCrossing(p, q) == qz_scenery_gate::kPassed)
            {
                entering = &gate_b;
            }
            if (entering != nullptr)
            {
                entry_gate = entering;
                exit_gate = entering == &gate_a ? &gate_b : &gate_a;
                // Taken on every entry, the first one too: otherwise a course that asks for the torque position
                // could never count its first pass.
                m_Vertical[racer] = std::abs(flight.rotation[2]) > kLimboVerticalNose ? 1 : 0;
                change(kUnderBar);
            }
            break;
        }
        case kGrounded:
            if (flight.airborne != 0)
            {
                change(entry_gate != nullptr ? kReady : kAirborne);
            }
            break;
        case kUnderBar:
        {
            if (entry_gate == nullptr || exit_gate == nullptr)
            {
                break;
            }
            // The pass counts once the whole model, not just its centre, has cleared the entry side.
            const double length = model != nullptr ? model->GetSize() : 0.0;
            const qzvector3d& f = entry_gate->forward;
            // Shifting both positions back by the model's size moves the crossing that far beyond
            // the gate: with a unit forward and a size of 1.5 m, the pass completes when the
            // centre is 1.5 m past it.
            const qzvector3d back{length * f.x, length * f.y, length * f.z};
            if (entry_gate->TestCrossing(LimboSub(p, back), LimboSub(q, back)) == qz_scenery_gate::kPassed ||
                exit_gate->TestCrossing(p, q) == qz_scenery_gate::kMissed)
            {
                change(kPassed);
                last_racer = racer;
                if (torqueFree || m_Vertical[racer] != 0)
                {
                    // The pass count grows only on the turn back, so the first counted pass earns
                    // (0 + 2) * 5 = 10, the next 15, then 20.
                    total[racer] += PassScore(passes);
                }
                // A step of 0 or less never lowers the bar: the turns then never end the contest.
                if (step > 0.0 && number_of_turns < (limbo_height - bar_height) / step + 1.5)
                {
                    // The quotient is the number of steps the bar has come down. With 2.0 m, a
                    // step of 0.1 m and 3 turns, a bar at 1.9 m gives 2.5 and play goes on; at 1.8
                    // m it gives 3.5, so the third pass ends the contest. The extra half absorbs
                    // rounding.
                    SetAllStates(kFinished, events);
                }
            }
            break;
        }
        case kPassed:
            if (exit_gate != nullptr && exit_gate->TestCrossing(p, q) == qz_scenery_gate::kMissed)
            {
                // If another racer has passed since, this one only becomes ready again and the bar
                // stays where it is.
                if (racer == last_racer && (torqueFree || m_Vertical[racer] != 0))
                {
                    ++passes;
                    bar_height -= step;
                    PlaceBar();
                }
                change(kReady);
            }
            break;
        default:
            break;
        }
        // Touching down under the bar gives up the pass: the racer must take off and enter again.
        // With the torque position required, ground contact changes nothing here.
        if ((state == kAirborne || state == kUnderBar || state == kReady) && flight.ground_contact != 0 &&
            flight.airborne == 0 && torqueFree)
        {
            change(kGrounded);
        }
        // Saved only after the tests, because q refers to this same element: an earlier write
        // would make both ends of the crossing equal.
        m_Previous[racer] = p;
    }

    // Once this racer is marked kBarDropped, his steps do not charge the same fallen bar again.
    if (state != kBarDropped)
    {
        CheckBar(events);
    }

    const int32_t crash = model != nullptr ? model->GetCrashState() : 0;
    // The mark makes a lasting crash cost once, and it falls when the crash state returns to 0. A
    // total of 4 with a penalty of 10 becomes 0, not -6.
    if (crash != 0 && m_Damaged[racer] == 0)
    {
        m_Damaged[racer] = 1;
        change(kGrounded);
        total[racer] = std::max(total[racer] - penalty_for_damage, 0.0);
    }
    else if (crash == 0 && m_Damaged[racer] != 0)
    {
        m_Damaged[racer] = 0;
    }
    return state;
}

void qz_scenery_limbo::CheckBar(int32_t& events)
{
    const qzsim_followedmodel* bar = qzsim::FindSceneModel(bar_model_id > 0 ? bar_model_id : -1);
    if (bar == nullptr)
    {
        return;
    }
    const qzvector3d at = bar->GetPosition();
    // With the base at 0, the bar at 1.8 m and a step of 0.1 m, the bar counts as fallen below 1.7
    // m.
    const bool fallen = at.z < limbo_position.z + bar_height - std::max(limbo_heightstep, 0.0);
    // The limit is the starting height times the root of 2: for 2.0 m the square is 8, about 2.83
    // m from the base point, so a bar resting at 2.0 m stays inside.
    const bool away = LimboSquare(LimboSub(at, limbo_position)) > 2.0 * limbo_height * limbo_height;
    if (!fallen && !away)
    {
        return;
    }
    const qzsim::active_player_slots slots = qzsim::GetActivePlayerSlots();
    int32_t nearest = -1;
    double nearestDistance = 0.0;
    for (uint64_t i = 0; i < slots.count; ++i)
    {
        const int32_t slot = slots.slots[i];
        const double distance = LimboSquare(LimboSub(m_Previous[slot], at));
        // The first slot is taken unconditionally and a tie keeps the earlier one. With no active
        // slot nobody is charged, yet the states still change.
        if (nearest < 0 || distance < nearestDistance)
        {
            nearest = slot;
            nearestDistance = distance;
        }
    }
    if (nearest >= 0)
    {
        total[nearest] -= PassScore(passes);
        // A crash into the bar was already charged as damage.
        if (m_Damaged[nearest] != 0)
        {
            // With two bars cleared the drop costs 20; giving back a penalty of 10 already taken
            // leaves a loss of 20 in all, not 30.
            total[nearest] += penalty_for_damage;
        }
    }
    SetAllStates(kBarDropped, events);
}
