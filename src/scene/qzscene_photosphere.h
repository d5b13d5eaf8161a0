#pragma once
#include "core/qzvector3d.h"
#include "core/qzvector4d.h"

// One panorama of a photo scenery as the scene keeps it, in the order of the scenery definition; its index is
// the view's photo-sphere index. Written while the scenery loads, read by the frame's light preparation.
// TODO: the tiled sphere, its matrix and texture name join when the scene loads photo spheres itself; the light
// values are all the per-frame preparation reads, so nothing else depends on them yet.
struct qzscene_photosphere
{
    qzvector3d view_position; // m, world: the pilot's eye point
    qzvector4d diffuse_colour{0.99, 0.99, 0.99, 1.0};
    qzvector4d specular_colour{0.99, 0.99, 0.99, 1.0};
    qzvector4d ambient_colour{0.1, 0.1, 0.1, 1.0};
    qzvector4d ambient_scene_colour{0.1, 0.1, 0.1, 1.0};
    qzvector4d light_direction{0.0, 0.0, 1.0, 1.0}; // unit x, y, z; w 1
};
