#include "physics/qzxglscene.h"

void qzxglscene::Destroy(qzxglscene& scene)
{
    // TODO: free the geometries and their materials here once the geometry loader exists; until then nothing
    // can put a geometry into a scene, so the array is all there is to free.
    scene.geometries.FreeAll();
}
