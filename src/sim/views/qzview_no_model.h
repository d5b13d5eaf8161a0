#pragma once
#include "sim/views/qzview.h"

// A cockpit-like view that the pilot poses each frame; the pilot hides its own model while it is active.
// Owned by the pilot; render thread only.
class qzview_no_model : public qzview
{
public:
    qzview_no_model();

    // Written by the pilot before each update: the eye (m), its velocity (m/s), orientation and axes.
    void SetEye(const qzvector3d& eye, const qzvector3d& velocity, const qzquaterniond& orientation,
                const qzvector3d& forward, const qzvector3d& upward);

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_Velocity; }

    bool IsCloseView() const override { return true; }

    double GetZoom() const override { return m_Zoom; }

    void ZoomStep(double step) override;

    void Recenter() override { Activate(0); }

    void Activate(int32_t) override { m_SavedForward = m_Forward; }

    void Update(double aspect, double dt, qzview_groundquery ground) override;

    const qzvector3d& GetSavedForward() const { return m_SavedForward; }

protected:
    qzview_no_model(const qzstring& id, const qzstring& displayName);

    qzvector3d m_Position; // m
    qzvector3d m_Velocity; // m/s
    qzquaterniond m_Orientation;
    qzvector3d m_Forward{1.0, 0.0, 0.0};
    qzvector3d m_Up{0.0, 0.0, 1.0};
    qzvector3d m_SavedForward{1.0, 0.0, 0.0};
    double m_Zoom = 1.2217304763960306;
};
