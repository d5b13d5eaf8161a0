#pragma once
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_race.h"

#include <cstdint>
#include <memory>

// Courses shared by the race tests and the tracker benchmark. Tests and benchmarks only.

// One gate of a test course: kind name, base point and heading (degrees, 0 = +y).
struct qz_scenery_race_testgate
{
    const char* kind;
    qzvector3d base;
    double heading;
};

// A course of the gates, each width wide and height high, with the lap list of laps and the racers reset from
// start.
template <size_t N>
std::unique_ptr<qz_scenery_race> MakeTestCourse(const qz_scenery_race_testgate (&gates)[N], int32_t laps,
                                                double penalty, const qzvector3d& start, double width = 10.0,
                                                double height = 10.0)
{
    auto course = std::make_unique<qz_scenery_race>();
    for (const qz_scenery_race_testgate& gate : gates)
    {
        course->AddGate(gate.base, gate.heading, width, height, gate.kind, 90.0, 90, 0.0);
    }
    course->number_of_laps = laps;
    course->penalty_for_miss = penalty;
    course->race_start_position = start;
    course->BuildLapList(laps);
    course->Reset();
    return course;
}

// A line of count standard gates 100 m apart along +y from the origin, 10 m wide and high, flown northwards.
inline std::unique_ptr<qz_scenery_race> MakeTestLine(int32_t count, int32_t laps)
{
    auto course = std::make_unique<qz_scenery_race>();
    for (int32_t i = 0; i < count; ++i)
    {
        course->AddGate({0.0, 100.0 * i, 0.0}, 0.0, 10.0, 10.0, "standard", 90.0, 90, 0.0);
    }
    course->number_of_laps = laps;
    course->race_start_position = {0.0, -50.0, 5.0};
    course->BuildLapList(laps);
    course->Reset();
    return course;
}
