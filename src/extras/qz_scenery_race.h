#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_racetracker.h"

#include <cstdint>
#include <memory>
#include <string_view>

class qz_scenery_gate;
class qzxglscene;

// A pylon-race or air-race course read from the scenery's "pylon_race" and "air_race" records: its gates in course
// order, the order in which they are flown (the lap list), the start and the viewpoints, its loaded geometry and
// one progress record per racer slot. Owned by the container's race lists; owns its gates and what they placed.
// Render thread.
class qz_scenery_race : public qz_scenery_contest
{
public:
    // Limits on outside input: a file's pylon count or lap count must not make the course unbounded.
    static constexpr int32_t kMaxPylons = 1000;
    static constexpr int32_t kMaxLaps = 100;
    static constexpr uint64_t kMaxGates = 10000;

    qz_scenery_race();
    ~qz_scenery_race() override; // ClearGeometry, then the gates

    // Appends one gate, numbered after the gates before it (a start line shares the number of the gate after it),
    // or for a chicane (kind name "chicane") pylonCount - 1 gates, zigzagging width apart (scaled by |sin
    // chicaneAngle|) along the heading, each after the first keeping one pylon. False when the course already holds
    // kMaxGates and what did not fit was left out.
    bool AddGate(const qzvector3d& basePoint, double heading, double width, double gateHeight,
                 std::string_view kindName, double chicaneAngle, int32_t pylonCount, double tiltDegrees);
    // The lap list: with laps > 0 every gate in order, laps times, then the first gate once more; otherwise empty.
    void BuildLapList(int32_t laps);

    // Zeroes the scores, resets the four racers and shows the course.
    void Reset() override;
    // Pylons visible and solid (start lines never solid); guide arrows and planes visible only with Show Helpers.
    void SetVisible(bool on);
    // Destroys every placed object of every gate and lets the loaded geometry go; the course stays raceable.
    void ClearGeometry();

    // The progress record of racer slot 0 to 3; null outside.
    qz_scenery_racetracker* GetRacer(int32_t slot);

    qzstring geometry_path;            // "objects/" + geometry_name + ".qzb"
    qzstring race_type;                // kept for the race windows
    qzvector3d race_start_position;    // m, global offset included
    qzvector3d overview_position;      // m, global offset included
    double race_start_direction = 0.0; // degrees, heading at the start
    double penalty_for_miss = 5.0;     // s, the penalty unit
    int32_t number_of_laps = 0;
    double pylon_height = 20.0;        // m, the default gate height
    qzstring display_name;             // the record's own value
    qzvector3d viewer_position;        // m, where the pilot stands during the contest
    int32_t pano = 0;                  // the viewer index on a photo scenery
    qzlist<qz_scenery_gate*> gates;    // owned, in course order
    qzlist<qz_scenery_gate*> lap_list; // into gates, in flying order
    int32_t gate_counter = 0;          // numbers the gates
    // The loaded course geometry, which the placed objects point into; null until LoadRaceGeometry.
    std::unique_ptr<qzxglscene> course_geometry;

private:
    qz_scenery_racetracker m_Racers[kRacerCount];
};
