/*
 * Grows a box to take in one point; starting from the inverted reset box, the first point sets
 * both corners.
 */
#include "physics/visual/qzxglbounds.h"

#include <algorithm>

void qzxglbounds::ExtendBox(double x, double y, double z)
{
    box_min.x = std::min(box_min.x, x);
    box_min.y = std::min(box_min.y, y);
    box_min.z = std::min(box_min.z, z);
    box_max.x = std::max(box_max.x, x);
    box_max.y = std::max(box_max.y, y);
    box_max.z = std::max(box_max.z, z);
}
