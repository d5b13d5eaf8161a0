/*
 * Follows one racer through the course's lap list and books the penalties. Reset takes its start
 * values from the course, so the lap list and start position must be set before it. Step then
 * tests the path flown since the previous call against the gates ahead, moves the cursors past the
 * first gate passed or missed, charges for gates left out and updates the lap count. It ends by
 * letting ShowHelpers switch the guides, which belong to the shared gates and not to the racer.
 */
#include "extras/qz_scenery_racetracker.h"

#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_race.h"
#include "sim/qzsim_players.h"

#include <algorithm>
#include <cmath>

namespace
{
// Penalties count in whole units: a penalty for a miss of 5.5 costs 5.
double TrackerWholePenalty(double value)
{
    // A value that is not finite counts as 0, since it would otherwise stay in the running total
    // for good.
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

void TrackerShowObjects(qzlist<qz_scenery_placedobject>& objects, bool on)
{
    for (qz_scenery_placedobject& object : objects)
    {
        object.SetVisible(on);
    }
}
} // namespace

void qz_scenery_racetracker::Reset()
{
    const qzlist<qz_scenery_gate*>* laps = m_Course != nullptr ? &m_Course->lap_list : nullptr;
    // No index is below a count at UINT64_MAX, so this cursor gives no gate until one is passed or
    // missed.
    m_LastGate = {laps, UINT64_MAX};
    m_NextGate = {laps, 0};
    m_MarkedGate = {laps, 0};
    m_End = {laps, laps != nullptr ? laps->count : 0};
    m_GatesReached = 0;
    m_LastPenalty = 0.0;
    m_LapsDone = 0;
    m_TotalPenalty = 0.0;
    m_Started = false;
    m_PreviousPosition = m_Course != nullptr ? m_Course->race_start_position : qzvector3d{};
}

void qz_scenery_racetracker::AddPenalty(double penalty)
{
    // The new penalty replaces one still pending, while the total keeps both. Unlike the gate
    // penalties it is not cut to whole units here.
    m_LastPenalty = penalty;
    m_TotalPenalty += penalty;
}

void qz_scenery_racetracker::SkipGate()
{
    // Both move together so that Step sees no gap: with 2 reached and next index 2, a skip gives 3
    // and 3, and passing index 3 sets next to 4, which is not above 3 + 1.
    ++m_NextGate.index;
    ++m_GatesReached;
}

int32_t qz_scenery_racetracker::Step(const qzvector3d& position, const qzmatrix3d& rotation, int32_t& next)
{
    next = -1;
    if (m_Course == nullptr || m_NextGate.Get() == nullptr)
    {
        return kNothing;
    }
    const qz_scenery_race& course = *m_Course;
    const qzlist<qz_scenery_gate*>& laps = course.lap_list;
    int32_t result = kNothing;

    // Until the first pass only the first gate counts, so a racer cannot start the course halfway round.
    if (m_Started || m_NextGate.Get()->TestCrossing(position, m_PreviousPosition) == qz_scenery_gate::kPassed)
    {
        // Taken before m_Started is set, so the starting step tests one gate only. With 4 gates, 3
        // entries are tested later on; the gate just passed comes again one entry beyond them and
        // cannot count for the next lap. The minimum of 1 serves a course with a single gate.
        const uint64_t limit = m_Started ? std::max<uint64_t>(1, course.gates.count - 1) : 1;
        m_Started = true;
        for (uint64_t j = m_NextGate.index, tested = 0; j < laps.count && tested < limit; ++j, ++tested)
        {
            const qz_scenery_gate& gate = *laps[j];
            const int32_t crossing = gate.TestCrossing(position, m_PreviousPosition);
            if (crossing == qz_scenery_gate::kMissed || crossing == qz_scenery_gate::kPassed)
            {
                if (crossing == qz_scenery_gate::kMissed)
                {
                    m_LastPenalty = TrackerWholePenalty(course.penalty_for_miss);
                }
                else if (gate.kind == qz_scenery_gate::kLevel)
                {
                    // The wing's vertical component: zero in wings-level flight.
                    const double bank = rotation.Get(2, 1);
                    // Squaring makes both bank directions cost the same: at 30 degrees of bank in
                    // level flight the component is 0.5, and a unit of 5 gives 1.25, charged as 1.
                    m_LastPenalty = TrackerWholePenalty(bank * bank * course.penalty_for_miss);
                }
                else if (gate.kind == qz_scenery_gate::kKnife)
                {
                    // The up axis's vertical component: zero in knife-edge flight.
                    const double up = rotation.Get(2, 2);
                    m_LastPenalty = TrackerWholePenalty(up * up * course.penalty_for_miss);
                }
                else
                {
                    m_LastPenalty = 0.0;
                }
                m_TotalPenalty += m_LastPenalty;
                next = int32_t(j + 1);
                m_NextGate.index = j + 1;
                m_MarkedGate.index = j + 1;
                m_LastGate.index = j;
                // The gate's code is passed on as it is, so its kPassed and kMissed must have the
                // same values as the step results here.
                result = crossing;
                break;
            }
            if (crossing == qz_scenery_gate::kTurnReached && j == m_MarkedGate.index)
            {
                // Clearing the mark reports a turn point once. The scan goes on, so a pass or miss
                // further along in the same step still replaces this result.
                m_MarkedGate.index = UINT64_MAX;
                result = kTurnReached;
            }
        }
    }

    if (const qz_scenery_gate* marked = m_MarkedGate.Get();
        marked != nullptr && marked->kind == qz_scenery_gate::kStartLine)
    {
        m_MarkedGate.index = UINT64_MAX;
    }
    m_PreviousPosition = position;

    // Gates flown past without a crossing cost a miss each.
    if (next > m_GatesReached + 1)
    {
        // With 2 gates reached and next at 5, gates 3 and 4 were left out: 5 - 2 - 1 = 2 units.
        // The penalty of the crossed gate is already in the total.
        m_LastPenalty = TrackerWholePenalty(double(next - m_GatesReached - 1) * course.penalty_for_miss);
        m_TotalPenalty += m_LastPenalty;
    }
    if (next > m_GatesReached)
    {
        m_GatesReached = next;
    }
    if (course.number_of_laps > 0)
    {
        // For 3 gates and 2 laps, 7 / 2 = 3 drops the closing entry. With one lap 4 / 1 = 4 keeps
        // it, so that lap counts only when the first gate is flown again.
        const uint64_t perLap = laps.count / uint64_t(course.number_of_laps);
        if (perLap > 0)
        {
            m_LapsDone = int32_t(uint64_t(m_GatesReached) / perLap);
            if (laps.count < perLap + m_NextGate.index)
            {
                m_End.index = laps.count;
            }
        }
    }
    // Two pilots share one course display: no racer's helpers would be right for the other.
    if (m_Started && qzsim::GetActivePlayerCount() < 2)
    {
        ShowHelpers();
    }
    return result;
}

void qz_scenery_racetracker::ShowHelpers() const
{
    const bool helpers = qz_scenery_extras::show_helpers;
    // All guides go off before some go on, because a gate appears in the lap list several times
    // and may lie both behind and ahead.
    for (qz_scenery_gate* gate : m_Course->gates)
    {
        TrackerShowObjects(gate->arrow_objects, false);
        TrackerShowObjects(gate->plane_objects, false);
    }
    if (!helpers)
    {
        return;
    }
    for (const cursor ahead : {m_NextGate, cursor{m_NextGate.list, m_NextGate.index + 1}})
    {
        if (qz_scenery_gate* gate = ahead.Get())
        {
            TrackerShowObjects(gate->arrow_objects, true);
        }
    }
    if (qz_scenery_gate* marked = m_MarkedGate.Get())
    {
        TrackerShowObjects(marked->plane_objects, true);
    }
}
