#pragma once
#include "core/numerics/qzvector3d.h"

class qzuniverse;
class rigidbody;

// What the instrument and sensor components share: the wind they sample, the world axes of their model's air
// data, their axes and anchor carried by their body, and the warning of an instrument left without its body.
// Compute thread, like the components.

// An instrument's axes and anchor point fixed in its body's frame.
struct qzinstrument_mount
{
    qzvector3d axisX = {1.0, 0.0, 0.0}; // X_b
    qzvector3d axisY = {0.0, 1.0, 0.0}; // Y_b
    qzvector3d axisZ = {0.0, 0.0, 1.0}; // Z_b
    qzvector3d anchor;                  // r_b, m, from the body's reference point
};

// The mount where its body is now (world frame).
struct qzinstrument_pose
{
    qzvector3d axisX;
    qzvector3d axisY;
    qzvector3d axisZ;
    qzvector3d offset;         // m, anchor − body position
    qzvector3d anchor;         // m
    qzvector3d anchorVelocity; // m/s
};

// The wind at position and time as the component's model asks for it (flags 0, keyed by the model's air-data
// object, reusable for 1 ms); zero without a wind service.
qzvector3d qzinstrument_GetWind(const qzuniverse& component, double time, const qzvector3d& position);

// The world's horizontal axes as the model's air data holds them; x̂ and ŷ without air data.
qzvector3d qzinstrument_GetAxisX(const qzuniverse& component);
qzvector3d qzinstrument_GetAxisY(const qzuniverse& component);

// axis made unit in place; an axis of no usable length (zero or not finite) becomes fallback and answers false.
bool qzinstrument_NormaliseAxis(qzvector3d& axis, const qzvector3d& fallback);

// One warning, module the class name: "WARNING: <class> '<Name>' has no Body; <consequence>".
void qzinstrument_WarnNoBody(const qzuniverse& component, const char* consequence);

// x0, y0 and z0 made unit in place; false when one had no usable length and became its default axis.
bool qzinstrument_NormaliseAxes(qzvector3d& x0, qzvector3d& y0, qzvector3d& z0);

// The axes x0, y0, z0 and the point r0 of the model's definition frame, taken into body's frame.
qzinstrument_mount qzinstrument_Mount(const rigidbody& body, const qzvector3d& x0, const qzvector3d& y0,
                                      const qzvector3d& z0, const qzvector3d& r0);

qzinstrument_pose qzinstrument_GetPose(const rigidbody& body, const qzinstrument_mount& mount);

// One warning, module the class name: "WARNING: <class> '<Name>' has an axis X0, Y0 or Z0 of no length; ...".
void qzinstrument_WarnAxes(const qzuniverse& component);

// One warning when the instrument's own small body (part: "TestBody", "Ball", "Card") could not be made.
void qzinstrument_WarnNoDependent(const qzuniverse& component, const char* part);
