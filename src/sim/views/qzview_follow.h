#pragma once
#include "sim/views/qzview.h"

// Chases the followed model on a leash: the camera is pulled after it, never pushed away. Owned by the pilot;
// render thread only.
class qzview_follow : public qzview
{
public:
    qzview_follow();

    void SetModel(const qzview_modelstate& model) { m_Model = model; }

    // The model's top speed (m/s) and the ratio the pilot derives from it; kept for the chase, not used yet.
    void SetSpeed(double speed, double ratio);

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_Model.velocity; }

    double GetZoom() const override { return m_Zoom; }

    void Dolly(double amount) override;
    void ZoomStep(double step) override;

    void Recenter() override { Activate(0); }

    void Activate(int32_t) override { m_CameraPosition = qzvector3d{}; }

    void Update(double aspect, double dt, qzview_groundquery ground) override;

    const qzvector3d& GetCameraPosition() const { return m_CameraPosition; }

    double GetSize() const { return m_Model.size; }

    double GetSpeed() const { return m_Speed; }

    double GetRatio() const { return m_Ratio; }

    // Leash length (m) for the model's present speed and size.
    double GetWantedDistance() const;

private:
    qzview_modelstate m_Model{{}, {}, {}, 10.0};
    double m_DistanceFactor = 0.5; // 0..1
    double m_Zoom = 0.9999999999999999;
    qzvector3d m_CameraPosition; // m; the origin means not placed yet
    double m_Speed = 200.0;      // m/s
    double m_Ratio = -0.225;     // −4.5 × size / speed
};
