#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"

#include <cstdint>

struct qzgraphics_message;

// The rotation by angle (rad, right-handed) about the line through pivot along the unit axis: x goes to
// R (x − pivot) + pivot. A zero axis gives the identity.
qzmatrix4d graphics_bodymath_RotationAbout(double angle, const qzvector3d& unitAxis, const qzvector3d& pivot);

// Makes the axis unit length. A zero (or non-finite) axis cannot turn anything: it is logged as a warning naming
// the node and set to zero, so the rotation stays the identity and the part keeps its rest pose.
void graphics_bodymath_NormaliseAxis(qzvector3d& axis, const qzstring& nodeName, const qzstring_view& typeName);

// The translation elements of m set to t.
void graphics_bodymath_SetTranslation(qzmatrix4d& m, const qzvector3d& t);

// a × b × c (c applies first).
qzmatrix4d graphics_bodymath_Product(const qzmatrix4d& a, const qzmatrix4d& b, const qzmatrix4d& c);

// The pose messages of a body node: the position id (three float64) sets the translation of transform, the
// orientation id (quaternion {w, x, y, z} of float64, normalised here) its rotation; the position is tested first,
// so equal ids take the position. True when the message carries either id (0 names none); a payload shorter than
// its record is taken but not read, since messages of remote models arrive here too.
bool graphics_bodymath_TakePose(const qzgraphics_message& message, uint32_t positionId, uint32_t orientationId,
                                qzmatrix4d& transform);

// True when the message carries the value of id (0 names no message): its first float64 goes into value, unless
// the payload is shorter (remote models' records arrive here too), when value is left alone.
bool graphics_bodymath_TakeValue(const qzgraphics_message& message, uint32_t id, double& value);
