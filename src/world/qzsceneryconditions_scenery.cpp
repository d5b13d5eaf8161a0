/*
 * Holds the one process-wide record, constructed at the first Get.
 */
#include "world/qzsceneryconditions_scenery.h"

qzsceneryconditions_scenery& qzsceneryconditions_scenery::Get()
{
    static qzsceneryconditions_scenery scenery;
    return scenery;
}
