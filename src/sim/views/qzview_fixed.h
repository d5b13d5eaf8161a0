#pragma once
#include "sim/views/qzview.h"

// The pilot standing on the field: an eye at head height that follows the model with its look, optionally
// zooming in on a far model and looking a little higher when the model is above. Owned by the pilot; render
// thread only.
class qzview_fixed : public qzview
{
public:
    qzview_fixed(double zoomMinimum, double zoomMaximum);

    // Model position (m), velocity (m/s), size (m).
    void SetModel(const qzvector3d& modelPosition, const qzvector3d& velocity, double size);
    // Both the raw and the smoothed viewer (m).
    void SetViewer(const qzvector3d& viewerPosition);
    void SetFixedPosition(bool isFixed, const qzvector3d& fixedPosition);
    // Moves the raw viewer (m); the viewer glides after it.
    void MoveRawViewer(const qzvector3d& delta);

    void SetFixedLookDirection(const qzvector3d& look) { m_FixedLookDirection = look; }

    // Where the view looks while it does not follow the model (unit).
    const qzvector3d& GetFixedLookDirection() const { return m_FixedLookDirection; }

    void SetTracking(bool tracking) { m_Tracking = tracking; }

    void SetAutoZoom(double amount);         // clamped to 0..1
    void SetHeightDependence(double amount); // clamped to 0..1

    double GetAutoZoom() const { return m_AutoZoom; }

    double GetHeightDependence() const { return m_HeightDependence; }

    void SetGroundFromAbove(bool fromAbove) { m_GroundFromAbove = fromAbove; }

    bool IsGroundFromAbove() const { return m_GroundFromAbove; }

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_ModelVelocity; }

    double GetZoom() const override { return m_Zoom; }

    void Drag(double dx, double dy) override;
    void Step(double dx, double dy) override;
    void Dolly(double amount) override;
    void ZoomStep(double step) override;
    void Activate(int32_t) override;
    void Update(double aspect, double dt, qzview_groundquery ground) override;

    const qzvector3d& GetViewer() const { return m_Viewer; }

    const qzvector3d& GetRawViewer() const { return m_RawViewer; }

    const qzvector3d& GetModelPosition() const { return m_ModelPosition; }

    bool IsTracking() const { return m_Tracking; }

    bool IsFixedPosition() const { return m_FixedPositionFlag; }

    double GetEyeHeight() const { return m_EyeHeight; }

    // The zoom of the next frame: the stored one narrowed by the auto zoom.
    double GetFrameZoom() const;

private:
    // Keeps the raw viewer within [0.5, 100] model sizes of the model.
    void LimitRawViewerDistance();

    bool m_FixedPositionFlag = false;
    qzvector3d m_FixedPosition; // m
    bool m_Tracking = true;
    qzvector3d m_FixedLookDirection{1.0, 0.0, 0.0};
    double m_AutoZoom = 0.0;          // 0..1
    double m_HeightDependence = 0.75; // 0..1
    qzvector3d m_Viewer;              // m, smoothed
    qzvector3d m_RawViewer;           // m
    double m_Zoom = 0.5235987755982988;
    double m_ZoomMinimum = kZoomMinimum;
    double m_ZoomMaximum = kZoomMaximum;
    qzvector3d m_ModelPosition; // m
    qzvector3d m_ModelVelocity; // m/s
    double m_ModelSize = 1.0;   // m
    double m_EyeHeight = 1.8;   // m above the ground
    bool m_GroundFromAbove = true;
};
