#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "extras/qz_scenery_contest.h"

#include <cstdint>

// A balloon field read from the scenery's "balloon_pop" records: the box of air the balloons are scattered in,
// their models and the start; once the scenery is loaded also the balloon models, hidden until a round places
// them, and what each is worth. Owned by the container's balloon list; render thread.
class qz_scenery_balloonfield : public qz_scenery_contest
{
public:
    static constexpr int32_t kMaxBalloons = 64;
    static constexpr double kCellSize = 1.4;       // m, the widest cell and the least box side
    static constexpr double kCellShrink = 0.71;    // a cell's side shrinks by this until every balloon has one
    static constexpr int32_t kCheckedDraws = 9999; // later draws are taken as drawn, so placing always ends

    // The grid the balloons are scattered on: one balloon a cell.
    struct cells
    {
        double size = kCellSize; // m
        int32_t nx = 0;
        int32_t ny = 0;
        int32_t nz = 0;
    };

    // 30 for a model name containing "red", else 20 for one containing "yellow", else 10.
    static int32_t PointsFor(const qzstring& modelName);
    // The cells for count balloons in a box of that size (each side taken as at least kCellSize).
    static cells ComputeCells(const qzvector3d& size, int32_t count);

    qz_scenery_balloonfield() = default;
    ~qz_scenery_balloonfield() override; // the balloon models leave the scene

    // After the keys are read: a start_position shorter than 0.001 becomes the middle of the box's near side,
    // contest_position - 0.5 size.x (sin r, cos r, 0) for the rotation r.
    void DeriveStartPosition();

    // Scores cleared, the balloons placed anew, every placed balloon left.
    void Reset() override;
    // Scatters the created balloons (at most kMaxBalloons), one a cell, none near pilot 1's eye, and shows them;
    // the rest stay hidden. The camera form takes the eye to keep clear of (none: no such check).
    void PlaceBalloons();
    void PlaceBalloons(const qzvector3d* camera);
    void HideBalloons();
    // The balloons' lift as a share of their weight (1 floats).
    void SetBuoyancy(double factor);
    // Hides balloons that burst since the last frame and credits each to the nearest pilot when it burst within
    // that pilot's reach while the countdown runs.
    void UpdateScores(bool countdownRunning);

    // A created balloon's scene model, worth PointsFor its model name; false past kMaxBalloons.
    bool AddBalloon(int32_t modelId, const qzstring& modelName);
    int32_t GetPoints(int32_t balloon) const;
    bool IsBalloonShown(int32_t balloon) const;

    qzvector3d contest_position;                  // m, centre of the balloon box
    qzvector3d viewer_position;                   // m, where the pilot stands during the contest
    int32_t pano = 0;                             // the viewer index on a photo scenery
    qzvector3d contest_size = {20.0, 20.0, 10.0}; // m along the box's own x, y and z
    double contest_rotation = 0.0;                // degrees, heading of the box
    double available_time = 120.0;                // s
    int32_t number_of_balloons = 12;              // to create; at most 64 are placed
    qzstring folder = qzstring("balloon_pop");    // the balloon models' folder, always this one
    qzstring geometry_name = qzstring("no_geometry");
    qzlist<qzstring> physics_names; // balloon model names, used in turn
    int32_t penalty_for_damage = 20;
    qzvector3d start_position; // m
    qzstring display_name;     // the record's own value

    qzlist<int32_t> balloon_model_ids; // scene models of the created balloons, in creation order
    int32_t balloons_left = 0;

private:
    int32_t m_Points[kMaxBalloons] = {};
    qzvector3d m_LastPositions[kMaxBalloons]; // m, where each was while intact
    bool m_Shown[kMaxBalloons] = {};
};
