#pragma once
#include "sim/views/qzview.h"

// A camera that circles the followed model by itself, turning and bobbing at speeds set by keys. Made once per
// pilot; render thread only.
class qzview_master_around_model : public qzview
{
public:
    static constexpr double kZoomLow = 0.05358983848622454; // tan 15° / 5
    static constexpr double kZoomHigh = 3.8419642539423324; // 2 × tan 62.5°

    qzview_master_around_model();

    void SetModel(const qzview_modelstate& model) { m_Model = model; }

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_Model.velocity; }

    double GetZoom() const override { return m_Zoom; }

    void Click(double x, double y) override;
    void Drag(double dx, double dy) override;
    void Step(double dx, double dy) override;
    void ZoomStep(double step) override;
    bool HandleKey(int32_t key, int32_t modifiers, int32_t modifiers2, int32_t extra) override;

    void Recenter() override { Activate(0); }

    void Activate(int32_t) override { m_Direction = m_TargetDirection; }

    void Update(double aspect, double dt, qzview_groundquery ground) override;

    double GetDistanceFactor() const { return m_DistanceFactor; }

    double GetRotationSpeed() const { return m_RotationSpeed; }

    double GetBobSpeed() const { return m_BobSpeed; }

    const qzvector3d& GetDirection() const { return m_Direction; }

private:
    // About the vertical by yaw, then down by pitch unless the direction is already steep that way.
    static qzvector3d TurnDirection(const qzvector3d& direction, double yaw, double pitch);

    qzview_modelstate m_Model;
    qzvector3d m_Direction{0.0, -1.0, 0.0}; // from the model to the camera, heading frame
    qzvector3d m_TargetDirection{0.0, -1.0, 0.0};
    double m_RotationSpeed = 0.0;  // turns per second, −0.1..0.1
    double m_BobSpeed = 0.0;       // cycles per second, −0.1..0.1
    double m_BobPhase = 0.0;       // rad
    double m_DistanceFactor = 1.0; // 0.5..10 times twice the model size
    double m_Zoom = 0.9999999999999999;
};
