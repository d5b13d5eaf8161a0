#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdint>

struct qzfile_chunkref;
class qzxglgeometry;

// What one frame of a heli precision run sees: the balls on their ropes and the helicopter's yaw.
struct qz_scenery_heliprecision_frame
{
    qzvector3d red_position; // m, world: the ball dragged along the track
    bool red_contact = false;
    bool blue_contact = false;  // the ball that must stay airborne
    double yaw_rate = 0.0;      // rad/s about world z
    int32_t rotor_sense = 0;    // rotor heads turning one way (+1 each) against the other (-1 each)
    double contest_clock = 0.0; // s since the start line
};

// A heli precision course read from a scenery's "heli_precision" record: a track on the ground that the red ball,
// hanging from the left skid, is dragged along while the blue ball on the right skid stays in the air. Holds the
// track, its corridor and gates, the markers laid on the ground, the balls and flags, and the state of the run
// (only pilot 0 flies). Owned by the scenery's course list; render thread.
class qz_scenery_heliprecision : public qz_scenery_contest
{
public:
    // Evaluate's results.
    enum code : int32_t
    {
        kNothing,
        kStartPassed,
        kRedLifted,
        kBlueGrounded,
        kRedOffTrack,
        kBackOnTrack,
        kGatePassed,
        kGatesSkipped,
        kPirouetteDone,
        kFinished,
        kShortcut
    };

    static constexpr int32_t kLevels = 3;       // Beginner, Amateur, Pro
    static constexpr double kGateHeight = 0.07; // m: the ball is dragged, not flown, through a gate

    // The corridor width against the track width at a level (clamped to 0..2).
    static double GetCorridorFactor(int32_t level);
    // A point of the record, in course coordinates, on the ground plan: turned by -rotation degrees about z and
    // moved by the start's x and y; in float32, as the record stores it.
    static qzvector3f ToTrack(const qzvector3f& point, double rotation, const qzvector3d& start);
    // The course of a "heli_precision" record; null, logged, when it has fewer than two track positions (there is
    // nothing to fly). Missing and mistyped keys count in the file's error counter and keep their defaults.
    static qz_scenery_heliprecision* Read(const qzfile_chunkref& record);

    qz_scenery_heliprecision(); // loads the balls and flags, hidden
    ~qz_scenery_heliprecision() override;

    double GetBest() const override; // of the current level
    bool TrySetBest(double value) override;
    void Reset() override;

    // The marker geometry file, its parts sorted by the beginnings of their names; false when it did not load.
    bool LoadLineGeometry();
    // The file's geometries into the part lists; other names are left out.
    void SortLineParts();
    // Reloads the marker file, then lays the track on the ground with its markers, flags and gates.
    void BuildCourse();
    // As BuildCourse with the marker parts already loaded.
    void LayOut();
    void AttachBalls();
    void DetachBalls();
    void SetPartsVisible(bool visible);

    // One frame of pilot's run from the scene: the balls, pilot 0's model and the contest clock.
    int32_t Evaluate(int32_t pilot, double dt);
    int32_t EvaluateFrame(int32_t pilot, const qz_scenery_heliprecision_frame& frame, double dt);
    // x and y only: inside the corridor near gate g's part of the track.
    bool IsOnTrack(const qzvector3d& position, int32_t gate) const;
    // True when a pending pirouette completed in this frame.
    bool CheckPirouette(int32_t pilot, const qz_scenery_heliprecision_frame& frame, double dt);

    double GetCorridorWidth() const { return GetCorridorFactor(level) * track_width; }

    const qzlist<qzvector3f>& GetLaidTrack() const { return m_Track; }

    const qzlist<qz_scenery_gate*>& GetGates() const { return m_Gates; }

    // The corridor's edge points, left (side 0) and right (side 1), one a track point.
    const qzlist<qzvector3f>& GetEdge(int32_t side) const { return m_Edges[side != 0 ? 1 : 0]; }

    const qzlist<qz_scenery_placedobject>& GetMarkers() const { return m_Markers; }

    const qzvector3d& GetFlagPosition(int32_t i) const { return m_FlagPositions[i]; }

    qzxglscene& GetLineScene() { return m_LineScene; }

    // Definition.
    qzstring name = qzstring("Heli Precision");
    qzstring line_geometry_name = qzstring("lines/lines");
    float track_width = 1.0f;      // m
    double contest_rotation = 0.0; // degrees
    qzvector3d start_position;
    qzvector3d viewer_position;
    int32_t pano = 0;
    double minumum_time = 60.0;    // s
    double available_time = 240.0; // s
    int32_t flags = 1;
    int32_t default_points = 360;
    int32_t points_per_second = 2;
    int32_t points_per_pirouette = 50;
    int32_t penalty_for_mistake = 20;
    int32_t bonus_for_perfect_flight = 0;
    qzlist<qzvector3f> track_positions; // track points as read, already turned and moved
    qzlist<bool> pirouette_flags;
    qzlist<bool> arrow_flags;

    int32_t level = 0;
    double bests[kLevels] = {};

    // Run state.
    int32_t state = 0; // 0 waiting for the start, 1 running, 2 running again after a fault, 3 in a fault, 4 ended
    int32_t current_gate = -1;
    qzvector3d red_last;
    bool pirouette_pending = false;
    double pirouette_angle = 0.0; // rad turned since it became pending
    double red_air_timer = 0.0;   // s
    double blue_ground_timer = 0.0;
    double blue_air_timer = 0.0;
    double clean_timer = 0.0;
    bool red_lifted = false;
    bool blue_grounded = false;
    bool off_track = false;
    bool perfect = true;
    bool damage_disqualified[kRacerCount] = {};
    bool run_over[kRacerCount] = {};

    // Scene ids of the auxiliary objects; -1 when they did not load.
    int32_t red_ball_id = -1;
    int32_t blue_ball_id = -1;
    int32_t flag_ids[4] = {-1, -1, -1, -1};

private:
    void LoadContestObjects();
    void DestroyBuilt();
    void Fault(int32_t pilot);
    void PlaceMarker(qzlist<qzxglgeometry*>& parts, const qzvector3f& at, double angle, const qzvector3f& scale);

    qzlist<qzvector3f> m_Track; // on the ground
    qzlist<qzvector3f> m_Directions;
    qzlist<qzvector3f> m_Sides;
    qzlist<qzvector3f> m_Edges[2];
    qzxglscene m_LineScene;
    qzlist<qzxglgeometry*> m_LineParts; // into m_LineScene
    qzlist<qzxglgeometry*> m_ArrowParts;
    qzlist<qzxglgeometry*> m_CrossParts;
    qzxglgeometry* m_StartPart = nullptr;
    qzxglgeometry* m_FinishPart = nullptr;
    qzlist<qz_scenery_placedobject> m_Markers;
    qzlist<qz_scenery_gate*> m_Gates; // owned
    qzvector3d m_FlagPositions[4];
};
