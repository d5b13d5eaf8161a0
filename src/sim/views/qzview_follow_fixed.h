#pragma once
#include "sim/views/qzview.h"

// A camera fixed to the model at an offset in its frame, looking along a direction of that frame that the
// mouse can turn; the view angles turn the whole frame. The model views of an aircraft's own cameras build on
// it. Owned by the pilot; render thread only.
class qzview_follow_fixed : public qzview
{
public:
    qzview_follow_fixed(double zoomMinimum, double zoomMaximum);

    // Position (m), velocity (m/s), orientation (model to world), size (m).
    void SetTarget(const qzvector3d& modelPosition, const qzvector3d& velocity, const qzquaterniond& orientation,
                   double size);

    void SetZoom(double halfWidth) override;

    qzvector3d GetVelocity() const override { return m_Velocity; }

    bool IsCloseView() const override { return m_CloseView; }

    double GetZoom() const override { return m_Zoom; }

    qzcamera BuildHeadTrackedCamera() const override;

    void Click(double, double) override { Recenter(); }

    void Drag(double dx, double dy) override;
    void Step(double dx, double dy) override;
    void Dolly(double amount) override;
    void SetAngles(double first, double second) override;

    void SetRoll(double c) override { m_AngleC = c; }

    void SetExtraOffset(const qzvector3d& offset) override { m_ExtraOffset = offset; }

    void ZoomStep(double step) override;
    void Recenter() override;

    void Activate(int32_t) override { SetZoom(m_Zoom); }

    void Update(double aspect, double dt, qzview_groundquery ground) override;

    const qzvector3d& GetOffset() const { return m_Offset; }

    void SetOffset(const qzvector3d& offset) { m_Offset = offset; } // m, model frame

    const qzquaterniond& GetOrientation() const { return m_Orientation; }

    const qzvector3d& GetPosition() const { return m_Position; }

protected:
    qzview_follow_fixed(const qzstring& id, const qzstring& displayName, double zoom, double zoomMinimum,
                        double zoomMaximum);

    // Turns orientation by the view angles (b about up, a about left, c about forward) and stores it.
    void StoreTurnedOrientation(const qzquaterniond& orientation);
    // Places the first target's forward; true on that first call.
    bool PlaceOnce();
    // The extra offset along the smoothed forward, sideways and up, in world coordinates.
    qzvector3d GetExtraOffsetWorld() const;
    // Turns the target forward by the mouse (rad per unit of zoom and pointer travel).
    void TurnTarget(double yaw, double pitch);

    qzvector3d m_Position;               // m; the eye
    qzvector3d m_Velocity;               // m/s
    qzquaterniond m_Orientation;         // turned by the view angles
    double m_Size = 1.0;                 // m
    double m_AngleA = 0.0;               // half turns: pitch
    double m_AngleB = 0.0;               // half turns: yaw
    double m_AngleC = 0.0;               // half turns: roll
    qzvector3d m_Offset{-2.0, 0.0, 0.3}; // m, in the turned model frame
    qzvector3d m_ExtraOffset;            // m along forward, side and up
    qzvector3d m_ReferenceForward{1.0, 0.0, 0.0};
    qzvector3d m_ReferenceUp{0.0, 0.0, 1.0};
    qzvector3d m_InitialForward{1.0, 0.0, 0.0};
    qzvector3d m_SmoothedForward{1.0, 0.0, 0.0};    // model frame
    qzvector3d m_TargetForward{1.0, 0.0, 0.0};      // model frame
    qzvector3d m_HeadTrackedForward{1.0, 0.0, 0.0}; // world
    qzvector3d m_HeadTrackedUp{0.0, 0.0, 1.0};      // world
    bool m_CloseView = false;
    bool m_RotationEnabled = false;
    bool m_Placed = false;
    double m_Zoom = 1.2217304763960306;
    double m_ZoomMinimum = kZoomMinimum;
    double m_ZoomMaximum = kZoomMaximum;
    double m_NearSize = 1.0; // scales the near distance of close views
};
