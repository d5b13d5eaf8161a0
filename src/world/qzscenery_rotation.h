#pragma once
#include "core/qzmatrix3d.h"
#include "core/qzvector3d.h"

// Orientations as scenery files give them, in degrees, right-handed about the world axes.

// The yaw of a heading: a file angle in degrees, clockwise seen from above, as a rotation about z.
qzmatrix3d qzscenery_RotationFromHeading(double degrees);
// An `xyz_angles` value (a about x, b about y, c about z, degrees): Rz(c) · Ry(b) · Rx(a).
qzmatrix3d qzscenery_RotationFromXyzAngles(const qzvector3d& degrees);
