#include "world/qzgroundheightprovider.h"

#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"

double qzgroundheightprovider::GetGroundHeight(const qzvector3d& position) const
{
    const qzcollision* world = qzcollision_GetCurrent();
    if (world == nullptr)
    {
        return 0.0;
    }
    double height = world->GetHeight(position, false).height;
    if (HasSceneryWater())
    {
        // The water level as the swimmers and the wind map see it: single precision.
        const double level = double(float(GetSceneryWaterLevel()));
        if (height < level)
        {
            height = level;
        }
    }
    return height;
}
