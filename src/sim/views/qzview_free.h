#pragma once
#include "sim/views/qzview.h"

// A camera that drifts to a target pose; taken up again, it starts from where the last camera was. Its zoom
// acts on the window alone. Owned by the pilot; render thread only.
class qzview_free : public qzview
{
public:
    qzview_free();

    void SetTarget(const qzvector3d& targetPosition, const qzvector3d& forward, const qzvector3d& upward);

    void Activate(int32_t) override;
    void Update(double aspect, double dt, qzview_groundquery ground) override;

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetForward() const { return m_Forward; }

private:
    qzvector3d m_Position; // m
    qzvector3d m_Forward{1.0, 0.0, 0.0};
    qzvector3d m_Up{0.0, 0.0, 1.0};
    qzvector3d m_TargetPosition; // m
    qzvector3d m_TargetForward{1.0, 0.0, 0.0};
    qzvector3d m_TargetUp{0.0, 0.0, 1.0};
    double m_Zoom = 1.0;
};
