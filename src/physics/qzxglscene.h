#pragma once
#include "core/qzlist.h"

class qzxglgeometry;

// A model's geometry scene: the named meshes of its geometry file. Only the part the model record needs; the
// geometry loader fills it. Owned by its model; loading thread.
class qzxglscene
{
public:
    void Clear() { geometries.Clear(); }

    // Frees the scene's storage; the scene is empty afterwards.
    static void Destroy(qzxglscene& scene);

    qzlist<qzxglgeometry*> geometries;
};
