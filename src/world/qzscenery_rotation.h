#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"

// Orientations as scenery files give them, in degrees, right-handed about the world axes.

// The yaw of a heading: a file angle in degrees, clockwise seen from above, as a rotation about z.
qzmatrix3d qzscenery_RotationFromHeading(double degrees);
// An `xyz_angles` value (a about x, b about y, c about z, degrees): Rz(c) · Ry(b) · Rx(a).
qzmatrix3d qzscenery_RotationFromXyzAngles(const qzvector3d& degrees);
// A `zxy_angles` value (a about z, b about x, c about y, degrees): Rz(a) · Ry(c) · Rx(b).
qzmatrix3d qzscenery_RotationFromZxyAngles(const qzvector3d& degrees);

// Scenery files keep a rotation as the rows of its body axes (row i is body axis i in world coordinates) and
// write that matrix column by column; our matrices hold the axes as columns. Both conversions transpose.
qzmatrix3d qzscenery_RotationFromFileMatrix(const qzmatrix3d& file);
qzmatrix3d qzscenery_RotationFromFileMatrix(const qzmatrix3f& file);
// The rotation as the upper-left block of a transform without translation.
qzmatrix4d qzscenery_TransformFromRotation(const qzmatrix3d& rotation);
