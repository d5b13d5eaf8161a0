/*
 * Lays out a course's gates and unrolls them into the order flown. AddGate fills the gate list,
 * BuildLapList repeats it lap by lap, and Reset then puts the racers at the start of the result,
 * so the calls belong in that order. The racers read the lap list and the penalty settings through
 * a pointer back to the course. SetVisible and ClearGeometry act on the objects the gates placed
 * and leave the gates and the lap list alone.
 */
#include "extras/qz_scenery_race.h"

#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "xgl/geometry/qzxglscene.h"

#include <cmath>
#include <numbers>

qz_scenery_race::qz_scenery_race()
{
    for (qz_scenery_racetracker& racer : m_Racers)
    {
        // The racers keep this address, so the course must stay where it was made. Their cursors
        // have no list until Reset.
        racer.SetCourse(this);
    }
}

qz_scenery_race::~qz_scenery_race()
{
    // The placed objects point into the geometry: they go first.
    ClearGeometry();
    // The lap list repeats these pointers, so the deletion goes through the course list, where a
    // gate stands once.
    for (qz_scenery_gate* gate : gates)
    {
        delete gate;
    }
}

bool qz_scenery_race::AddGate(const qzvector3d& basePoint, double heading, double width, double gateHeight,
                              std::string_view kindName, double chicaneAngle, int32_t pylonCount, double tiltDegrees)
{
    const int32_t kind = qz_scenery_gate::KindFromName(kindName);
    if (kind != qz_scenery_gate::kChicane)
    {
        if (gates.GetCount() >= kMaxGates)
        {
            return false;
        }
        qz_scenery_gate* gate = new qz_scenery_gate(basePoint, heading, width, gateHeight, kindName, tiltDegrees);
        // The counter moves on only for gates that are not start lines: a start line, a level gate
        // and a knife gate get the numbers 1, 1 and 2.
        gate->number = gate_counter + 1;
        if (kind != qz_scenery_gate::kStartLine)
        {
            ++gate_counter;
        }
        gates.PushBack(gate);
        return true;
    }
    const double radians = heading * (std::numbers::pi / 180.0);
    const qzvector3d forward = {std::sin(radians), std::cos(radians), 0.0};
    // Width 20 and angle 30 give a spacing of 10, so four pylons make three gates, at 0, 10 and 20
    // along the heading.
    const double spacing = std::fabs(std::sin(chicaneAngle * (std::numbers::pi / 180.0))) * width;
    for (int32_t i = 0; i + 1 < pylonCount; ++i)
    {
        if (gates.GetCount() >= kMaxGates)
        {
            // Gates of this chicane that were added before the limit stay in the course.
            return false;
        }
        const double along = spacing * double(i);
        const qzvector3d point = {basePoint.x + along * forward.x, basePoint.y + along * forward.y,
                                  basePoint.z + along * forward.z};
        const double turn = i % 2 == 0 ? chicaneAngle : -chicaneAngle;
        qz_scenery_gate* gate = new qz_scenery_gate(point, heading + turn, width, gateHeight, "chicane", 0.0);
        gate->number = gate_counter + 1;
        ++gate_counter;
        // Past the first, each gate shares a pylon with the one before it and keeps only its far one; the miss
        // band then ends at that pylon.
        if (i >= 1)
        {
            // The sign of turn decides, not whether i is odd, because a negative chicaneAngle
            // swaps the sides. With 30, gate i = 1 turns by -30 and drops point 0, and gate i = 2
            // turns by +30 and drops point 1.
            if (turn >= 0.0)
            {
                if (gate->points.GetCount() > 1)
                {
                    gate->points.RemoveAt(1);
                }
                gate->wide_maximum = 0.0;
            }
            else
            {
                if (!gate->points.IsEmpty())
                {
                    gate->points.RemoveAt(0);
                }
                gate->wide_minimum = 0.0;
            }
        }
        gates.PushBack(gate);
    }
    return true;
}

void qz_scenery_race::BuildLapList(int32_t laps)
{
    lap_list.Clear();
    if (laps <= 0 || gates.IsEmpty())
    {
        return;
    }
    for (int32_t lap = 0; lap < laps; ++lap)
    {
        for (qz_scenery_gate* gate : gates)
        {
            lap_list.PushBack(gate);
        }
    }
    // The last lap closes over the first gate: 3 gates and 2 laps give 7 entries.
    lap_list.PushBack(gates[0]);
}

void qz_scenery_race::Reset()
{
    ClearScores();
    for (qz_scenery_racetracker& racer : m_Racers)
    {
        racer.Reset();
    }
    SetVisible(true);
}

void qz_scenery_race::SetVisible(bool on)
{
    const bool helpers = on && qz_scenery_extras::show_helpers;
    for (qz_scenery_gate* gate : gates)
    {
        for (qz_scenery_placedobject& pylon : gate->pylon_objects)
        {
            pylon.SetVisible(on);
            // A start line lies across the course: flying through it must not be a crash.
            pylon.SetSolid(on && gate->kind != qz_scenery_gate::kStartLine);
        }
        for (qz_scenery_placedobject& arrow : gate->arrow_objects)
        {
            arrow.SetVisible(helpers);
        }
        for (qz_scenery_placedobject& plane : gate->plane_objects)
        {
            plane.SetVisible(helpers);
        }
    }
}

void qz_scenery_race::ClearGeometry()
{
    for (qz_scenery_gate* gate : gates)
    {
        gate->pylon_objects.FreeAll();
        gate->arrow_objects.FreeAll();
        gate->plane_objects.FreeAll();
    }
    course_geometry.reset();
}

qz_scenery_racetracker* qz_scenery_race::GetRacer(int32_t slot)
{
    return slot >= 0 && slot < kRacerCount ? &m_Racers[slot] : nullptr;
}
