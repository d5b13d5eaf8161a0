#pragma once
#include "core/numerics/qzvector3d.h"
#include "sim/qzsim_framefigures.h"

#include <cstdint>

class qzscene;
class qzsim_framehost;
struct qzsim_activepilot;

// The simulator's frame: the state that lives for the whole program (times, frame rate, the physics budget,
// pause and running flags, crash count and timers) and the two halves of every displayed frame. FrameStep runs
// on the render thread and does all that reads input or changes state; ComputeStep integrates the physics on the
// compute thread while the frame is drawn. The shell never runs the two at once. One instance (Get).
class qzsim_frame
{
public:
    static constexpr double kMaxFrameTime = 0.1;  // s; a longer frame is a stall, not flight
    static constexpr double kMaxSubStep = 0.0007; // s
    static constexpr int32_t kMaxSubSteps = 57;   // so a frame advances at most 0.0399 s
    static constexpr int32_t kRateFrames = 20;
    static constexpr int32_t kMusicSteps = 100;
    static constexpr double kLauncherHideDelay = 4.0;   // s after the launch
    static constexpr double kUnderGroundDepth = 0.5;    // m a model's reference point may sink under the ground
    static constexpr double kUnderSceneryDepth = 100.0; // m below the lowest collision object: fallen off the world

    // Whether a model at the position has gone through the loaded scenery's ground: no surface below it but one
    // more than kUnderGroundDepth above, or, off the ground's extent, kUnderSceneryDepth below its lowest object.
    // False without a collision world.
    static bool IsUnderGround(const qzvector3d& position);

    static qzsim_frame& Get();

    // Neither is owned; null scene: no models; null host: every collaborator absent.
    void SetScene(qzscene* newScene) { m_Scene = newScene; }

    void SetHost(qzsim_framehost* newHost) { m_Host = newHost; }

    void FrameStep(double now, double newFrameTime, void* headMountedDisplay);
    void ComputeStep(double now);
    void Activate();

    // A frame time below 0, above 0.1 or not a number counts as 0.1 s.
    static double ClampFrameTime(double value);
    // Sub-steps of at most 0.0007 s for speed × frame time, at most 57 of them.
    static void ComputeBudget(double speed, double frameTime, int32_t& count, double& size);
    // The stick mover's four positions from the stick-axis values in transmitter mode 1 to 8 (else as mode 1).
    static void OrderStickPositions(int32_t mode, const double* values, double* positions);

    double frame_stamp = 0.0;     // s, now of the current frame
    double frame_time = 0.0;      // s, clamped
    double frame_rate = 0.0;      // frames per second
    int32_t rate_counter = 0;     // frames since the last measurement
    double rate_time = 0.0;       // s, stamp of the last measurement
    double simulation_time = 0.0; // s of physics stepped so far
    int32_t sub_step_count = 1;
    double sub_step_size = 1e-8; // s
    double physics_time = 1e-8;  // s this frame
    bool running = true;
    bool paused = false;
    bool mouse_hint = false;
    bool modal_seen = false;
    uint64_t crash_count = 0;
    double crash_timers[2] = {0.0, 0.0}; // s since the pilot's aircraft crashed; 0 when not crashed
    uint8_t music_counter = 0;
    double frame_step_duration = 0.0;   // s
    double compute_step_duration = 0.0; // s
    qzsim_framefigures figures;         // of the last whole second, for the test switch and the statistics

private:
    void UpdateRunning(bool halt, const qzsim_activepilot* pilots, int32_t pilotCount);
    void UpdateStickMover();
    void UpdateCrash(const qzsim_activepilot& pilot);
    void UpdateBudget(bool modal);
    void UpdateLauncher(const qzsim_activepilot* pilots, int32_t pilotCount);
    void ReportToTestSwitch(double now, const qzsim_activepilot* pilots, int32_t pilotCount);
    double ReadSimulationSpeed();
    qzsim_framehost& Host() const; // the installed host, else one answering "absent" throughout

    qzscene* m_Scene = nullptr;
    qzsim_framehost* m_Host = nullptr;
    bool m_SpeedWarned = false;
};
