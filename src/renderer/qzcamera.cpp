/*
 * Keeps a camera's pose, window and distances and derives from them the view and projection
 * matrices and the eight corners of the viewing volume. The public setters store their fields
 * first and finish with UpdateMatrices, which reads nothing but those fields; code that writes a
 * field directly has to call it too. The corners come from the fields as well, not from the
 * matrices. The frustum member is at most cleared here, and the changed flag tells its owner to
 * rebuild it.
 */
#include "renderer/qzcamera.h"

#include "renderer/qzrenderer_vectormath.h"

#include <cmath>
#include <limits>

using namespace qzrenderer_vectormath;

namespace
{
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kEndlessFar = 1e10; // where corners of a camera without far plane are placed

// A length the frame can be divided by: at least the epsilon, and finite.
bool Usable(double length)
{
    // NaN fails the comparison, infinity fails isfinite, so neither reaches a division.
    return length >= kEpsilon && std::isfinite(length);
}
} // namespace

qzcamera::qzcamera()
{
    // The member initialisers have already set the default pose and window, so the matrices are
    // all that is left to compute. The changed flag is therefore set from the start.
    UpdateMatrices();
}

// The direction wins: it is just scaled to unit length, while up is a hint that gets straightened.
// With direction (1, 0, 0) and a tilted up (1, 0, 1), left becomes (0, 1, 0) and up is recomputed
// as (0, 0, 1).
void qzcamera::Orthonormalise(const qzvector3d& cameraDirection, const qzvector3d& cameraUp)
{
    const double directionLength = Length(cameraDirection);
    if (!Usable(directionLength))
    {
        direction = qzvector3d{1.0, 0.0, 0.0};
        left = qzvector3d{0.0, 1.0, 0.0};
        up = qzvector3d{0.0, 0.0, 1.0};
        return;
    }
    direction = Scale(cameraDirection, 1.0 / directionLength);
    qzvector3d side = Cross(cameraUp, direction);
    // Up along the direction: any other up will do; +z when the direction lies along the first substitute.
    const qzvector3d substitutes[] = {{1.0, 1.0, 1.0}, {0.0, 0.0, 1.0}};
    // The test comes before each substitution, so a usable up leaves at once. The result of +z
    // needs no test: it is reached when the direction lies along (1, 1, 1), and there the cross
    // product has a length of about 0.82.
    for (const qzvector3d& substitute : substitutes)
    {
        if (Usable(Length(side)))
        {
            break;
        }
        side = Cross(substitute, direction);
    }
    left = Scale(side, 1.0 / Length(side));
    const qzvector3d above = Cross(direction, left);
    up = Scale(above, 1.0 / Length(above));
}

// Stores the edges as size and centre, from which UpdateMatrices and WriteCorners recover them:
// −1..3 becomes width 4 and centre 1, and 1 ± 2 gives the edges back.
void qzcamera::SetWindow(double windowLeft, double windowRight, double windowBottom, double windowTop)
{
    window_width = windowRight - windowLeft;
    window_height = windowTop - windowBottom;
    window_center_x = (windowLeft + windowRight) * 0.5;
    window_center_y = (windowBottom + windowTop) * 0.5;
}

void qzcamera::CreateFromWindow(const qzvector3d& cameraDirection, const qzvector3d& cameraUp,
                                const qzvector3d& cameraPosition, double windowLeft, double windowRight,
                                double windowBottom, double windowTop, double nearDistance, double farDistance,
                                bool isOrthographic)
{
    Orthonormalise(cameraDirection, cameraUp);
    position = cameraPosition;
    SetWindow(windowLeft, windowRight, windowBottom, windowTop);
    near_distance = nearDistance;
    far_distance = farDistance;
    orthographic = isOrthographic;
    auxiliary = false;
    auxiliary_value = 0.0;
    // Planes of the former volume would cull wrongly. Without planes the frustum accepts every
    // sphere until it is rebuilt.
    frustum.Clear();
    UpdateMatrices();
}

void qzcamera::CreatePerspective(double halfWidth, double aspect, double nearDistance, double farDistance,
                                 double centerX, double centerY, const qzvector3d& cameraPosition,
                                 const qzvector3d& cameraDirection, const qzvector3d& cameraUp, bool auxiliaryFlag)
{
    Orthonormalise(cameraDirection, cameraUp);
    position = cameraPosition;
    // The window lies at distance 1, so the tangent is directly its half width: halfWidth 1 (90°
    // across) with aspect 0.5 gives a window of 2 × 1.
    window_width = 2.0 * halfWidth;
    window_height = 2.0 * aspect * halfWidth;
    window_center_x = centerX;
    window_center_y = centerY;
    near_distance = nearDistance;
    far_distance = farDistance;
    orthographic = false;
    auxiliary = auxiliaryFlag;
    auxiliary_value = 0.0;
    frustum.Clear();
    UpdateMatrices();
}

void qzcamera::SetView(const qzvector3d& cameraDirection, const qzvector3d& cameraUp, const qzvector3d& cameraPosition,
                       double windowLeft, double windowRight, double windowBottom, double windowTop,
                       double nearDistance, double farDistance)
{
    // The cross product serves both as the test for an up parallel to the direction and as the
    // left axis. Lengths are kept, so any scale in the arguments passes into the view matrix and
    // the corners; callers wanting unit axes must pass unit, perpendicular vectors.
    const qzvector3d side = Cross(cameraUp, cameraDirection);
    if (Usable(Length(cameraDirection)) && Usable(Length(side)))
    {
        direction = cameraDirection;
        up = cameraUp;
        left = side;
    }
    else
    {
        Orthonormalise(cameraDirection, cameraUp);
    }
    position = cameraPosition;
    SetWindow(windowLeft, windowRight, windowBottom, windowTop);
    near_distance = nearDistance;
    far_distance = farDistance;
    UpdateMatrices();
}

// Moves the camera and leaves window, distances and projection kind as they are.
void qzcamera::SetPose(const qzvector3d& cameraPosition, const qzvector3d& cameraDirection, const qzvector3d& cameraUp)
{
    position = cameraPosition;
    Orthonormalise(cameraDirection, cameraUp);
    UpdateMatrices();
}

void qzcamera::UpdateMatrices()
{
    // View: rows (−left, left · p), (up, −up · p), (−direction, direction · p), (0, 0, 0, 1).
    double* v = view.m;
    // Row r, column c sits at v[c * 4 + r], so 0, 4, 8 and 12 form the first row. With the default
    // frame at (5, 0, 0), the point (7, 0, 0) gets z = −7 + 5 = −2, two metres ahead of the eye.
    v[0] = -left.x;
    v[4] = -left.y;
    v[8] = -left.z;
    v[12] = Dot(left, position);
    v[1] = up.x;
    v[5] = up.y;
    v[9] = up.z;
    v[13] = -Dot(up, position);
    v[2] = -direction.x;
    v[6] = -direction.y;
    v[10] = -direction.z;
    v[14] = Dot(direction, position);
    v[3] = 0.0;
    v[7] = 0.0;
    v[11] = 0.0;
    v[15] = 1.0;

    const double l = window_center_x - window_width * 0.5;
    const double r = window_center_x + window_width * 0.5;
    const double b = window_center_y - window_height * 0.5;
    const double t = window_center_y + window_height * 0.5;
    const double n = near_distance;
    const double f = far_distance;
    double* p = projection.m;
    for (int i = 0; i < 16; ++i)
    {
        p[i] = 0.0;
    }
    p[0] = 2.0 / (r - l);
    p[5] = 2.0 / (t - b);
    if (orthographic)
    {
        // Maps z = −n to −1 and z = −f to 1. For n = 1 and f = 3 the elements are −1 and −2, so z
        // = −1 gives 1 − 2 = −1 and z = −3 gives 3 − 2 = 1.
        p[10] = 2.0 / (n - f);
        p[12] = (r + l) / (l - r);
        p[13] = (t + b) / (b - t);
        p[14] = (f + n) / (n - f);
        p[15] = 1.0;
    }
    else
    {
        // The near distance is absent from the x and y terms because the window is measured at
        // distance 1, not on the near plane.
        p[8] = (r + l) / (r - l);
        p[9] = (t + b) / (t - b);
        // The −1 makes w = −z, the distance ahead of the eye, by which clip coordinates are
        // divided.
        p[11] = -1.0;
        if (f > 0.0)
        {
            // For n = 1 and f = 3 the elements are −2 and −3: z = −3 gives 6 − 3 = 3, and divided
            // by w = 3 that is depth 1.
            p[10] = -(f + n) / (f - n);
            p[14] = -2.0 * f * n / (f - n);
        }
        else
        {
            // The limits of the finite formulas as f grows: z = −n still gives −n / n = −1, and
            // depth approaches 1 without reaching it.
            p[10] = -1.0; // no far plane
            p[14] = -2.0 * n;
        }
    }
    changed = true;
}

void qzcamera::SetHalfWidth(double halfWidth)
{
    // Written as a negated comparison so that a NaN half width also returns here instead of
    // spoiling the window.
    if (!(std::fabs(halfWidth - window_width * 0.5) > 1e-5))
    {
        return;
    }
    // Height comes first because it needs the old width. A 2 × 1 window set to half width 2 gets
    // height 1 / 2 · 4 = 2, then width 4. The current width must not be 0.
    window_height = window_height / window_width * 2.0 * halfWidth;
    window_width = 2.0 * halfWidth;
    UpdateMatrices();
}

// Fills the corners and their count and leaves the planes alone. The order, around the window from
// (l, b) at the near distance and then the same at the far one, is what qzfrustum::AddPlanes
// relies on.
void qzcamera::WriteCorners(qzfrustum& out, const qzvector3d& cameraPosition, const qzvector3d& cameraDirection,
                            const qzvector3d& cameraLeft, const qzvector3d& cameraUp, double nearAt, double farAt) const
{
    const double l = window_center_x - window_width * 0.5;
    const double r = window_center_x + window_width * 0.5;
    const double b = window_center_y - window_height * 0.5;
    const double t = window_center_y + window_height * 0.5;
    const double windowX[4] = {l, r, r, l};
    const double windowY[4] = {b, b, t, t};
    const double distances[2] = {nearAt, farAt};
    for (int plane = 0; plane < 2; ++plane)
    {
        const double s = distances[plane];
        // A perspective window grows with the distance; an orthographic one keeps its size.
        const double spread = orthographic ? 1.0 : s;
        for (int i = 0; i < 4; ++i)
        {
            // Window x runs to the right while the axis points left, hence the minus. With the
            // default frame at the origin and distance 0.1, corner (−1, −1) lands at (0.1, 0.1,
            // −0.1).
            const qzvector3d across =
                Add(Scale(cameraLeft, -spread * windowX[i]), Scale(cameraUp, spread * windowY[i]));
            out.corners[plane * 4 + i] = Add(Add(cameraPosition, Scale(cameraDirection, s)), across);
        }
    }
    out.corner_count = 8;
}

void qzcamera::GetFrustumCorners(qzfrustum& out) const
{
    GetFrustumCornersForPose(out, position, direction, left, up);
}

void qzcamera::GetFrustumCornersRange(qzfrustum& out, double a, double b) const
{
    // Both distances are used as given; an endless far is not replaced here.
    WriteCorners(out, position, direction, left, up, a, b);
}

void qzcamera::GetFrustumCornersForPose(qzfrustum& out, const qzvector3d& cameraPosition,
                                        const qzvector3d& cameraDirection, const qzvector3d& cameraLeft,
                                        const qzvector3d& cameraUp) const
{
    // The substitute is for perspective cameras; an orthographic projection uses its far distance
    // whatever its sign, so the corners do too.
    const double farAt = (!orthographic && far_distance <= 0.0) ? kEndlessFar : far_distance;
    WriteCorners(out, cameraPosition, cameraDirection, cameraLeft, cameraUp, near_distance, farAt);
}
