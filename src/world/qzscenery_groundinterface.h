#pragma once
#include "physics/collision/qzgroundinterface.h"

// The ground service of a loaded scenery, read from its first wind field's terrain pyramid: the height from the
// finest height map, the normal from the finest level or from the level that fits a size. Stateless; owned by the
// scenery. Any thread while the wind fields stand.
class qzscenery_groundinterface : public qzgroundinterface
{
public:
    double GetHeight(const qzvector3d& position) override;
    qzvector3d GetNormal(const qzvector3d& position) override;
    double GetHeightAndNormal(const qzvector3d& position, qzvector3d& normal) override;
    double GetHeightAndNormalForSize(const qzvector3d& position, double radius, qzvector3d& normal) override;
};
