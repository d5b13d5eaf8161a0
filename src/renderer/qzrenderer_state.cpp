/*
 * Stores the shader values and marks what changed. Matrix, tone mapping and sky setters first
 * compare with the stored values and do nothing within a tolerance; camera, light, clip plane and
 * time are stored and counted on every call. A clip plane is set before a render pass and lapses
 * when EndClipPlanePass is called at its end.
 */
#include "renderer/qzrenderer_state.h"

#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_vectormath.h"

#include <cmath>

namespace
{
// Written as !(difference ≤ tolerance) so that NaN counts as a difference.
bool Differs(double a, double b, double tolerance)
{
    return !(std::fabs(a - b) <= tolerance);
}

bool MatrixDiffers(const qzmatrix4d& a, const qzmatrix4d& b, double tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        if (Differs(a.m[i], b.m[i], tolerance))
        {
            return true;
        }
    }
    return false;
}

bool VectorDiffers(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    return Differs(a.x, b.x, tolerance) || Differs(a.y, b.y, tolerance) || Differs(a.z, b.z, tolerance);
}

bool VectorDiffers(const qzvector4d& a, const qzvector4d& b, double tolerance)
{
    return Differs(a.x, b.x, tolerance) || Differs(a.y, b.y, tolerance) || Differs(a.z, b.z, tolerance) ||
           Differs(a.w, b.w, tolerance);
}

} // namespace

using qzrenderer_vectormath::Dot;
using qzrenderer_vectormath::Rotate;

qzrenderer_state::qzrenderer_state(const qzstring_u8& stateName)
    : name(stateName)
{
}

bool qzrenderer_state::SetModelviewMatrix(const qzmatrix4d& modelviewMatrix)
{
    // The comparison is with the last stored matrix, not the last one passed in, so many tiny
    // steps still add up and are stored once their sum exceeds the tolerance.
    if (!MatrixDiffers(modelviewMatrix, modelview, 1e-7))
    {
        return true;
    }
    modelview = modelviewMatrix;
    ++matrix_counter;
    matrices_changed = true;
    return false;
}

bool qzrenderer_state::SetModelviewAndModelMatrix(const qzmatrix4d& modelMatrix, const qzmatrix4d& modelviewMatrix)
{
    // The model matrix takes no part in the test: if object and camera move together so that the
    // modelview stays equal, the new model matrix is not stored.
    if (!MatrixDiffers(modelviewMatrix, modelview, 1e-7))
    {
        return true;
    }
    modelview = modelviewMatrix;
    model = modelMatrix;
    ++matrix_counter;
    matrices_changed = true;
    return false;
}

bool qzrenderer_state::SetProjection(const qzmatrix4d& projectionMatrix)
{
    if (!MatrixDiffers(projectionMatrix, projection, 1e-7))
    {
        return true;
    }
    // Once for the per-draw transforms, once for the common block.
    projection = projectionMatrix;
    // Both copies are written together, which is why comparing with projection alone is enough.
    projection_matrix = projectionMatrix;
    ++matrix_counter;
    ++projection_counter;
    matrices_changed = true;
    common_changed = true;
    return false;
}

void qzrenderer_state::SetCamera(const qzcamera& camera)
{
    camera_position = camera.position;
    camera_direction = camera.direction;
    camera_left = camera.left;
    camera_up = camera.up;
    camera_global_up = qzvector3d{0.0, 0.0, 1.0};
    camera_global_altitude = camera.position.z;
    // The world's up axis, z, turned into view space by the rotation of the view matrix.
    view_up = Rotate(camera.view, qzvector3d{0.0, 0.0, 1.0});
    ++camera_counter;
    common_changed = true;
}

void qzrenderer_state::SetLight0(const qzvector3d& worldDirection, const qzvector4d& ambient, const qzvector4d& diffuse,
                                 const qzvector4d& specular, const qzmatrix4d& viewMatrix)
{
    light0_world_direction = worldDirection;
    light0_view_direction = Rotate(viewMatrix, worldDirection);
    light0_ambient = ambient;
    light0_diffuse = diffuse;
    light0_specular = specular;
    ++light_counter;
    common_changed = true;
}

void qzrenderer_state::SetToneMapping(const qzvector4d& toneMapping, const qzvector4d& toneBalance)
{
    // Both vectors must be unchanged to skip the store. Tone mapping has no counter, so
    // common_changed alone announces a new value.
    if (!VectorDiffers(toneMapping, tonemapping, 1e-5) && !VectorDiffers(toneBalance, tonebalance, 1e-5))
    {
        return;
    }
    tonemapping = toneMapping;
    tonebalance = toneBalance;
    common_changed = true;
}

void qzrenderer_state::SetSkyVectors(const qzvector3d& horizonColor, const qzvector3d& horizonColorSun,
                                     double fogStrength)
{
    if (!VectorDiffers(horizonColor, atmosphere_horizon_color, 1e-4) &&
        !VectorDiffers(horizonColorSun, atmosphere_horizon_color_sun, 1e-4) &&
        !Differs(fogStrength, atmosphere_fog_strength, 1e-6))
    {
        return;
    }
    atmosphere_horizon_color = horizonColor;
    atmosphere_horizon_color_sun = horizonColorSun;
    atmosphere_fog_strength = fogStrength;
    ++atmosphere_counter;
    common_changed = true;
}

void qzrenderer_state::SetClipPlane(const qzcamera& camera, const qzvector4d& plane, double level)
{
    // With q = R (p − c): (R n) · q + n · c − d = n · p − d, zero on the plane.
    const qzvector3d normal{plane.x, plane.y, plane.z};
    const qzvector3d viewNormal = Rotate(camera.view, normal);
    // For the plane z = 10 and a camera at z = 25, w is 25 - 10 = 15. A point on the plane
    // straight below the camera has -15 along the view-space normal, and -15 + 15 = 0.
    clipplane = qzvector4d{viewNormal.x, viewNormal.y, viewNormal.z, Dot(normal, camera.position) - plane.w};
    clipplane_level = level;
    ++clipplane_counter;
    clipplane_active = true;
    common_changed = true;
}

bool qzrenderer_state::EndClipPlanePass()
{
    // A pass without a clip plane leaves the counter and the changed flag alone, so it causes no
    // upload.
    if (!clipplane_active)
    {
        return false;
    }
    clipplane_active = false;
    // A plane that keeps everything: whatever still clips by the uniform after the pass clips nothing.
    clipplane = qzvector4d{0.0, 0.0, 0.0, 1.0};
    // Counted as a change too, or an uploader that compares counters would keep the old plane.
    ++clipplane_counter;
    common_changed = true;
    return true;
}

void qzrenderer_state::SetTime(double seconds)
{
    time_absolute = seconds;
    // 12.75 gives 0.75 and -2.25 gives -0.25.
    time_clamped = seconds - std::trunc(seconds);
    ++time_counter;
    common_changed = true;
}
