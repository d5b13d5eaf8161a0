/*
 * Watches the model from a viewer position that does not travel with it. Inputs move m_RawViewer,
 * the wanted position; Update keeps that above the ground and lets m_Viewer, the position drawn
 * from, glide after it. While tracking, the camera turns to the model and may narrow its window
 * with distance; otherwise it keeps a fixed look direction. A fixed position, when flagged, takes
 * the place of the glide.
 */
#include "sim/views/qzview_fixed.h"

#include "sim/views/qzview_math.h"

#include <algorithm>
#include <cmath>

using namespace qzview_math;

namespace
{
constexpr double kJumpDistanceSquared = 100.0; // m²: a lift beyond 10 m is a jump, not a glide
constexpr double kOrbitRate = 25.0;            // rad per unit of pointer travel
} // namespace

qzview_fixed::qzview_fixed(double zoomMinimum, double zoomMaximum)
    : qzview("view_fixed", GetText(qzview_text::Fixed))
    , m_ZoomMinimum(zoomMinimum)
    , m_ZoomMaximum(zoomMaximum)
{
}

void qzview_fixed::SetModel(const qzvector3d& modelPosition, const qzvector3d& velocity, double size)
{
    m_ModelPosition = modelPosition;
    m_ModelVelocity = velocity;
    m_ModelSize = size;
}

void qzview_fixed::SetViewer(const qzvector3d& viewerPosition)
{
    // Setting both positions makes the viewer appear at the new place at once instead of gliding
    // there.
    m_RawViewer = viewerPosition;
    m_Viewer = viewerPosition;
}

void qzview_fixed::SetFixedPosition(bool isFixed, const qzvector3d& fixedPosition)
{
    m_FixedPositionFlag = isFixed;
    m_FixedPosition = fixedPosition;
}

void qzview_fixed::MoveRawViewer(const qzvector3d& delta)
{
    m_RawViewer = Add(m_RawViewer, delta);
}

void qzview_fixed::SetAutoZoom(double amount)
{
    m_AutoZoom = Clamp(amount, 0.0, 1.0);
}

void qzview_fixed::SetHeightDependence(double amount)
{
    m_HeightDependence = Clamp(amount, 0.0, 1.0);
}

void qzview_fixed::SetZoom(double halfWidth)
{
    qzview::SetZoom(halfWidth);
    m_Zoom = halfWidth;
}

void qzview_fixed::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 2.0, m_ZoomMinimum, m_ZoomMaximum);
}

void qzview_fixed::Activate(int32_t)
{
    m_Tracking = true;
    // Sets the window width directly, so the view opens at its stored zoom without smoothing in
    // from an old width.
    SetZoom(m_Zoom);
}

void qzview_fixed::LimitRawViewerDistance()
{
    const qzvector3d away = Subtract(m_RawViewer, m_ModelPosition);
    const double distance = Length(away);
    // For a model of size 2 the viewer stays between 1 and 200 m away.
    const double limited = Clamp(distance, 0.5 * m_ModelSize, 100.0 * m_ModelSize);
    if (limited != distance)
    {
        m_RawViewer = Add(m_ModelPosition, Scale(Normalized(away), limited));
    }
}

void qzview_fixed::Drag(double dx, double)
{
    // Turns about the vertical through the model, which keeps height and distance: a travel of
    // 0.01 is 0.25 rad.
    const qzvector3d away = Turn(Subtract(m_RawViewer, m_ModelPosition), kOrbitRate * dx, qzvector3d{0.0, 0.0, 1.0});
    m_RawViewer = Add(m_ModelPosition, away);
    LimitRawViewerDistance();
    // The drawn viewer follows a drag without lag; after Dolly it glides instead.
    m_Viewer = m_RawViewer;
}

void qzview_fixed::Step(double, double dy)
{
    // A lower eye height does not bring the viewer down by itself, because Update only ever raises
    // it.
    m_EyeHeight = Clamp(m_EyeHeight - dy, 1.0, 8.0);
}

void qzview_fixed::Dolly(double amount)
{
    // The move is a share of the drawn distance: 0.1 backs off by a tenth of it, a negative amount
    // comes closer.
    m_RawViewer = Add(m_RawViewer, Scale(Subtract(m_Viewer, m_ModelPosition), amount));
    LimitRawViewerDistance();
}

double qzview_fixed::GetFrameZoom() const
{
    if (!(m_AutoZoom > 0.01) || !m_Tracking)
    {
        return m_Zoom;
    }
    const double s = Length(Subtract(m_ModelPosition, m_Viewer));
    // The distance at which narrowing begins, 100 model sizes falling to 25 at full auto zoom.
    // With full auto zoom and size 2 that is 50 m, so at 100 m the zoom is halved.
    const double r = ((1.0 - m_AutoZoom) * 75.0 + 25.0) * m_ModelSize;
    if (!(s > r))
    {
        return m_Zoom;
    }
    const double z = r / s * m_Zoom;
    // Auto zoom may go 30% below the limit that holds for manual zoom.
    if (z < 0.7 * m_ZoomMinimum)
    {
        return 0.7 * m_ZoomMinimum;
    }
    return std::min(z, m_ZoomMaximum);
}

void qzview_fixed::Update(double aspect, double dt, qzview_groundquery ground)
{
    // Taken before the viewer moves, so it measures from last frame's viewer to the current model
    // position.
    const double zoom = GetFrameZoom();

    // Probing from 1 m above the viewer still finds ground that lies slightly above it when the
    // query looks downwards.
    const double g =
        QueryGround(ground, qzvector3d{m_RawViewer.x, m_RawViewer.y, m_RawViewer.z + 1.0}, m_GroundFromAbove) +
        m_EyeHeight;
    if (m_RawViewer.z < g)
    {
        m_RawViewer.z = g;
        const qzvector3d jump = Subtract(m_RawViewer, m_Viewer);
        if (Dot(jump, jump) > kJumpDistanceSquared)
        {
            // Gliding up a large lift would show several frames from below the ground.
            m_Viewer = m_RawViewer;
        }
    }

    const double k = Clamp(20.0 * dt, 0.1, 1.0);
    qzvector3d forward = m_FixedLookDirection;
    if (m_Tracking)
    {
        // m_RawViewer is kept while a fixed position is used, so clearing the flag glides back to
        // it.
        m_Viewer = m_FixedPositionFlag ? m_FixedPosition : Approach(m_Viewer, m_RawViewer, k);
        forward = Direction(m_Viewer, m_ModelPosition);
        const double t = m_HeightDependence;
        if (t > 0.01)
        {
            // Raise the look towards the vertical as the model climbs, so it sits lower in the picture.
            const qzvector3d p{-forward.x * forward.z, -forward.y * forward.z, 1.0 - forward.z * forward.z};
            // p is the vertical with its part along the look direction removed. It shrinks to
            // nothing when looking straight up or down, where dividing by its length would fail.
            const double length = Length(p);
            if (length > 1e-6)
            {
                forward = Normalized(Add(forward, Scale(p, window_height * (-0.5 * t * forward.z) / length)));
            }
        }
    }
    else if (m_FixedPositionFlag)
    {
        // Without tracking the wanted position moves too, so the viewer stays here once the flag
        // is cleared.
        m_RawViewer = m_FixedPosition;
        m_Viewer = m_FixedPosition;
    }
    else
    {
        m_Viewer = Approach(m_Viewer, m_RawViewer, k);
    }
    FinishUpdate(m_Viewer, forward, qzvector3d{0.0, 0.0, 1.0}, zoom, aspect);
}
