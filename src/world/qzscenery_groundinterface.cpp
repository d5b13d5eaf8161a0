/*
 * Answers ground queries by passing them to the wind field's lookup functions, with height and
 * normal fetched separately for the same position.
 */
#include "world/qzscenery_groundinterface.h"

#include "world/qzwindfield.h"

double qzscenery_groundinterface::GetHeight(const qzvector3d& position)
{
    return qzwindfield_GetGroundHeight(position);
}

qzvector3d qzscenery_groundinterface::GetNormal(const qzvector3d& position)
{
    return qzwindfield_GetGroundNormal(position, 0.0f);
}

double qzscenery_groundinterface::GetHeightAndNormal(const qzvector3d& position, qzvector3d& normal)
{
    normal = GetNormal(position);
    return GetHeight(position);
}

double qzscenery_groundinterface::GetHeightAndNormalForSize(const qzvector3d& position, double radius,
                                                            qzvector3d& normal)
{
    // The lookup gets the diameter, so a radius of 1.5 passes 3.0; the height ignores the size.
    normal = qzwindfield_GetGroundNormal(position, float(2.0 * radius));
    return GetHeight(position);
}
