#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_autopilot.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"

#include <cstdint>
#include <memory>

class qzsim_followedmodel;
class qzxglscene;

// A limbo course read from the scenery's "limbo_contest" records: the passage under the bar, how the bar is lowered
// and when the contest ends; once set up also its geometry, the bar model, the two gates under the bar (one for
// each way through) and each racer's progress. Owned by the container's limbo list; render thread.
class qz_scenery_limbo : public qz_scenery_contest
{
public:
    // Racer states.
    static constexpr int32_t kWaiting = 0;    // for the take-off
    static constexpr int32_t kAirborne = 1;   // no pass yet
    static constexpr int32_t kUnderBar = 2;   // entered through the entry side
    static constexpr int32_t kPassed = 3;     // turning back
    static constexpr int32_t kReady = 4;      // for the next pass
    static constexpr int32_t kFinished = 5;   // the last pass has been counted
    static constexpr int32_t kGrounded = 6;   // illegal ground contact or damage
    static constexpr int32_t kBarDropped = 7; // the bar was knocked off

    // "objects/" + folder + "/" + geometry name + ".qzb".
    static qzstring MakeGeometryPath(const qzstring& folder, const qzstring& geometryName);

    // What a pass is worth after that many counted passes.
    static double PassScore(int32_t passes) { return (passes + 2) * 5.0; }

    qz_scenery_limbo();
    ~qz_scenery_limbo() override; // ClearGeometry

    // Scores, damage marks and states cleared, the bar back at limbo_height, no entry side yet; course shown.
    void Reset() override;
    // The bar model at the bar height, shown; the gates as high as the bar; racers whose bar dropped re-armed.
    void PlaceBar();
    // Course parts shown and solid (on) or hidden and not solid; helper boxes only with Show Helpers; the bar.
    void SetVisible(bool on);
    // Placed parts destroyed, the bar model out of the scene, the geometry forgotten: the next set-up loads anew.
    void ClearGeometry();
    // One frame of racer r (0..3) with its flight state and model (L, crash state; may be null): the pass logic,
    // the bar check and damage. Each state change adds 1 to events. Returns the racer's state.
    int32_t Step(const qz_autopilot::flight_state& state, const qzsim_followedmodel* model, int32_t racer,
                 int32_t& events);

    int32_t GetState(int32_t racer) const { return IsRacer(racer) ? m_States[racer] : kWaiting; }

    bool IsVertical(int32_t racer) const { return IsRacer(racer) && m_Vertical[racer] != 0; }

    bool IsDamaged(int32_t racer) const { return IsRacer(racer) && m_Damaged[racer] != 0; }

    bool IsGeometryLoaded() const { return course_geometry != nullptr; }

    qzstring geometry_path;
    qzstring folder_name;          // model folder under "objects/"
    qzstring physics_name;         // the bar's model file in that folder
    double limbo_width = 0.0;      // m, the passage
    double limbo_height = 2.0;     // m, the bar at the start
    double limbo_heightstep = 0.0; // m lowered after each counted pass
    qzvector3d limbo_position;     // m, the base point
    double limbo_direction = 0.0;  // degrees, heading of the passage
    qzvector3d viewer_position;    // m, where the pilot stands during the contest
    int32_t pano = 0;              // the viewer index on a photo scenery
    int32_t number_of_turns = 0;   // counted passes after which the contest ends
    double available_time = 90.0;  // s
    int32_t penalty_for_damage = 10;
    int32_t torque_required = 0; // not 0: a pass counts only in a near-vertical attitude
    qzstring display_name;       // the record's own value

    // Set up by qz_scenery_extras::LoadLimboGeometry.
    std::unique_ptr<qzxglscene> course_geometry; // null until loaded
    qzmatrix3d frame;                            // the heading rotation of limbo_direction
    qz_scenery_gate gate_a;                      // along limbo_direction
    qz_scenery_gate gate_b;                      // the other way
    qz_scenery_gate* entry_gate = nullptr;       // gate_a or gate_b once a racer first passed; not owned
    qz_scenery_gate* exit_gate = nullptr;
    double bar_height = 2.0; // m above limbo_position
    int32_t passes = 0;      // bars cleared so far
    int32_t last_racer = -1; // whose pass is being completed
    qzlist<qz_scenery_placedobject> course_objects;
    qzlist<qz_scenery_placedobject> helper_boxes;
    int32_t bar_model_id = 0; // scene model of the bar; 0 none

private:
    static bool IsRacer(int32_t racer) { return racer >= 0 && racer < kRacerCount; }

    void SetAllStates(int32_t state, int32_t& events);
    void CheckBar(int32_t& events);

    qzvector3d m_Previous[kRacerCount]; // m, each racer's position at its last step
    int32_t m_States[kRacerCount] = {};
    uint8_t m_Vertical[kRacerCount] = {}; // in the torque position at its last entry under the bar
    uint8_t m_Damaged[kRacerCount] = {};
};
