#pragma once
#include "sim/views/qzview.h"

// Orbits the followed model at a distance that grows with its size; yaw π is behind its heading. Owned by
// the pilot; render thread only.
class qzview_around : public qzview
{
public:
    static constexpr double kPitchLimit = 1.4835298641951802; // 85°

    qzview_around();

    void SetModel(const qzview_modelstate& model) { m_Model = model; }

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_Model.velocity; }

    double GetZoom() const override { return m_Zoom; }

    void Click(double x, double y) override;
    void Step(double dx, double dy) override;
    void Dolly(double amount) override;
    void ZoomStep(double step) override;

    void Recenter() override { Activate(0); }

    void Activate(int32_t) override;
    void Update(double aspect, double dt, qzview_groundquery ground) override;

    double GetYaw() const { return m_Yaw; }

    double GetTargetYaw() const { return m_TargetYaw; }

    double GetPitch() const { return m_Pitch; }

    double GetTargetPitch() const { return m_TargetPitch; }

private:
    qzview_modelstate m_Model;
    double m_Yaw = 3.141592653589793; // rad
    double m_TargetYaw = 3.141592653589793;
    double m_Pitch = 0.0; // rad; positive lowers the camera
    double m_TargetPitch = 0.0;
    double m_DistanceFactor = 0.5; // 0..1
    double m_TargetDistanceFactor = 0.5;
    double m_Zoom = 0.9999999999999999; // half width
};
