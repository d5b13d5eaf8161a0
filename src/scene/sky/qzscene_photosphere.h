#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "scene/sky/qzscene_sphere.h"

// One panorama of a photo scenery as the scene keeps it, in the order of the scenery definition; its index is
// the view's photo-sphere index. The tiled sphere with the panorama's tiles, the eye point and the light the
// panorama was taken in. Written while the scenery loads, read by the frame's light preparation and the photo
// passes; render thread.
struct qzscene_photosphere : qzscene_sphere
{
    qzscene_photosphere() = default;
    qzscene_photosphere(const qzstring& textureName, const qzmatrix4d& model, const qzvector3d& viewPosition,
                        const qzvector4d& diffuse, const qzvector4d& specular, const qzvector4d& ambient,
                        const qzvector4d& ambientScene, const qzvector4d& sphereAmbient,
                        const qzvector4d& lightDirection);
    qzscene_photosphere(qzscene_photosphere&& other) noexcept = default;
    qzscene_photosphere& operator=(qzscene_photosphere&& other) noexcept = default;
    qzscene_photosphere(const qzscene_photosphere&) = delete;
    qzscene_photosphere& operator=(const qzscene_photosphere&) = delete;

    qzvector3d view_position; // m, world: the pilot's eye point
    qzmatrix4d sphere_matrix; // the tiled sphere's model matrix, as the draw passes read it
    qzstring texture_name;    // tile name stem, relative to the scenery folder
    qzvector4d diffuse_colour{0.99, 0.99, 0.99, 1.0};
    qzvector4d specular_colour{0.99, 0.99, 0.99, 1.0};
    qzvector4d ambient_colour{0.1, 0.1, 0.1, 1.0};
    qzvector4d ambient_scene_colour{0.1, 0.1, 0.1, 1.0};
    qzvector4d sphere_ambient_colour{0.2, 0.2, 0.2, 1.0}; // the colour shadows give the photo
    qzvector4d light_direction{0.0, 0.0, 1.0, 1.0};       // unit x, y, z; w 1
};
