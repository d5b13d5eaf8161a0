#pragma once
#include "sim/views/qzview.h"

class module_config;
class qzcollision;

// The camera the user flies around the scenery with keys and mouse, freely or circling the followed model.
// Its place is remembered in the settings' view list, so it comes back where it was left. Made once per
// pilot; render thread only.
class qzview_master : public qzview
{
public:
    static constexpr double kZoomLow = 0.17632698070846498; // tan 10°
    static constexpr double kZoomHigh = 1.19175359259421;   // tan 50°
    static constexpr double kLostDistance = 3300000.0;      // m: a stored place beyond this is lost

    // collision: the scenery's, for clicks (null: clicks do nothing). config: where the place is kept (null:
    // nowhere). Not owned.
    qzview_master(qzcollision* collision, module_config* config);

    // The followed model's position (m), written by the pilot each frame.
    void SetLookAtPoint(const qzvector3d& point) { m_LookAtPoint = point; }

    // Back above and behind the look-at point, looking at it.
    void Reset();
    // The pilot's rule for a view that has wandered off the world: true when it was reset.
    bool ResetIfLost();
    // The shared save timer starts afresh, as when the flight module is loaded.
    static void RestartSaveTimer();

    void Click(double x, double y) override;
    void Drag(double dx, double dy) override;

    void Step(double, double dy) override { m_VerticalInput = -dy; }

    void ZoomStep(double step) override;
    bool HandleKey(int32_t key, int32_t modifiers, int32_t modifiers2, int32_t extra) override;
    void Activate(int32_t) override;
    void Update(double aspect, double dt, qzview_groundquery ground) override;

    bool IsLookAt() const { return m_LookAt; }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetTargetPosition() const { return m_TargetPosition; }

    const qzvector3d& GetTargetForward() const { return m_TargetForward; }

    double GetMoveInput() const { return m_MoveInput; }

private:
    void ClearInputs();
    // Keeps the view near the model, below the ceiling and above the ground; true when it had to.
    bool ApplyLimits(const qzview_groundquery& ground);
    void Remember(double dt);

    qzcollision* m_Collision = nullptr; // not owned
    module_config* m_Config = nullptr;  // not owned
    qzvector3d m_Position;              // m, smoothed
    qzvector3d m_Forward{1.0, 0.0, 0.0};
    qzvector3d m_Up{0.0, 0.0, 1.0};
    double m_MoveInput = 0.0;     // along the forward; above 0.5 scaled with the height
    double m_TurnInput = 0.0;     // units of π/20 rad about the vertical
    double m_VerticalInput = 0.0; // m; above 0.5 scaled with the height
    qzvector3d m_TargetPosition;  // m
    qzvector3d m_TargetForward{1.0, 0.0, 0.0};
    qzvector3d m_TargetUp{0.0, 0.0, 1.0};
    double m_Zoom = 1.0;
    bool m_LookAt = false;
    qzvector3d m_LookAtPoint; // m
};
