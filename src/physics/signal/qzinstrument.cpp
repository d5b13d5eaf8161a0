/*
 * Shared helpers for instruments that ride on a rigid body: wind lookup, the model's horizontal
 * axes, axis normalising, mounting and warnings. qzinstrument_Mount converts axes and anchor to
 * the body frame, and qzinstrument_GetPose turns that mount into world quantities from the body's
 * current state. Neither checks the axes, so they have to be normalised before mounting. The
 * functions keep no state between calls.
 */
#include "physics/signal/qzinstrument.h"

#include "core/sys/qzsysdebug.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzuniverse.h"

#include <cmath>

qzvector3d qzinstrument_GetWind(const qzuniverse& component, double time, const qzvector3d& position)
{
    qzvector3d wind;
    // Without a current wind source the default-constructed vector is returned.
    if (qzwindinterface* source = qzwindinterface::GetCurrent())
    {
        // An ID of −1 stands for a component that has no aircraft.
        const aircraft* airData = component.GetAirData();
        source->GetWind(wind, time, position, 0, airData != nullptr ? airData->GetObjectID() : -1, 0.001);
    }
    return wind;
}

qzvector3d qzinstrument_GetAxisX(const qzuniverse& component)
{
    const aircraft* airData = component.GetAirData();
    return airData != nullptr ? airData->GetAxisX() : qzvector3d{1.0, 0.0, 0.0};
}

qzvector3d qzinstrument_GetAxisY(const qzuniverse& component)
{
    const aircraft* airData = component.GetAirData();
    return airData != nullptr ? airData->GetAxisY() : qzvector3d{0.0, 1.0, 0.0};
}

bool qzinstrument_NormaliseAxis(qzvector3d& axis, const qzvector3d& fallback)
{
    const double length = std::sqrt(qzbodymath_Dot(axis, axis));
    // The negated comparison also catches NaN, which would slip through a plain length <= 1e-300.
    // A component of 1e200 overflows when squared and takes the fallback too. A usable axis such
    // as (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (!(length > 1e-300) || !std::isfinite(length))
    {
        axis = fallback;
        return false;
    }
    axis = qzbodymath_Scale(axis, 1.0 / length);
    return true;
}

void qzinstrument_WarnNoBody(const qzuniverse& component, const char* consequence)
{
    const qzstring_view module = component.GetObjectType().GetName();
    qzsysdebug::Debug(false, module, "WARNING: %s '%s' has no Body; %s\n", module, component.GetName(), consequence);
}

bool qzinstrument_NormaliseAxes(qzvector3d& x0, qzvector3d& y0, qzvector3d& z0)
{
    bool usable = qzinstrument_NormaliseAxis(x0, {1.0, 0.0, 0.0});
    // Each call comes before && so that one bad axis does not stop the next from being normalised.
    usable = qzinstrument_NormaliseAxis(y0, {0.0, 1.0, 0.0}) && usable;
    return qzinstrument_NormaliseAxis(z0, {0.0, 0.0, 1.0}) && usable;
}

qzinstrument_mount qzinstrument_Mount(const rigidbody& body, const qzvector3d& x0, const qzvector3d& y0,
                                      const qzvector3d& z0, const qzvector3d& r0)
{
    qzinstrument_mount mount;
    mount.axisX = body.ModelToBodyVector(x0);
    mount.axisY = body.ModelToBodyVector(y0);
    mount.axisZ = body.ModelToBodyVector(z0);
    // The anchor is a point and goes through ModelToBody; the axes are directions and go through
    // ModelToBodyVector.
    mount.anchor = body.ModelToBody(r0);
    return mount;
}

qzinstrument_pose qzinstrument_GetPose(const rigidbody& body, const qzinstrument_mount& mount)
{
    qzinstrument_pose pose;
    pose.axisX = body.BodyToWorldVector(mount.axisX);
    pose.axisY = body.BodyToWorldVector(mount.axisY);
    pose.axisZ = body.BodyToWorldVector(mount.axisZ);
    // The offset comes first because both the anchor's world position and its velocity are
    // computed from it.
    pose.offset = body.BodyToWorldVector(mount.anchor);
    pose.anchor = qzbodymath_Add(body.GetPosition(), pose.offset);
    pose.anchorVelocity = body.GetPointVelocity(pose.offset);
    return pose;
}

void qzinstrument_WarnAxes(const qzuniverse& component)
{
    const qzstring_view module = component.GetObjectType().GetName();
    qzsysdebug::Debug(false, module,
                      "WARNING: %s '%s' has an axis X0, Y0 or Z0 of no length; the default axis is used\n", module,
                      component.GetName());
}

void qzinstrument_WarnNoDependent(const qzuniverse& component, const char* part)
{
    const qzstring_view module = component.GetObjectType().GetName();
    qzsysdebug::Debug(false, module, "WARNING: %s '%s' could not create its %s; it reads 0\n", module,
                      component.GetName(), part);
}
