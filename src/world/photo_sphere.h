#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

class qzscene_object_billboard;

// One photographic panorama sphere of a photo scenery, an element of scenery_info::photo_spheres. Copies
// own their text and share the marker reference; moves take the text over and leave the source empty.
// Written while a scenery loads, read afterwards; no lock.
class photo_sphere
{
public:
    QZ_DECLARE_TYPE(photo_sphere, void, "photo_sphere");

    // The colours are float32 values widened, as the scenery files and the renderer keep them.
    static constexpr double kAmbient = double(0.1f);
    static constexpr double kSphereAmbient = double(0.2f);
    static constexpr double kDiffuse = double(0.99f);

    int32_t index = 0;               // not registered: the sphere's index among the scene's photo spheres
    qzstring texture_name;           // tile texture set, relative to the sceneries' base folder
    int32_t tile_x = 0;              // tiles across
    int32_t tile_y = 0;              // tiles down
    double eye_z_offset = 0.0;       // m
    qzvector3d sphere_view_position; // m, world
    double sphere_radius = 5000.0;   // m
    qzvector3d sphere_position;      // m, world
    qzmatrix4d sphere_transform;     // orientation of the panorama
    qzvector4d light_direction{0.0, 0.0, 1.0, 1.0}; // unit x, y, z; w 1
    qzvector4d ambient_color{kAmbient, kAmbient, kAmbient, 1.0};
    qzvector4d ambient_scene_color{kAmbient, kAmbient, kAmbient, 1.0};
    qzvector4d sphere_ambient_color{kSphereAmbient, kSphereAmbient, kSphereAmbient, 1.0};
    qzvector4d diffuse_color{kDiffuse, kDiffuse, kDiffuse, 1.0};
    qzvector4d specular_color{kDiffuse, kDiffuse, kDiffuse, 1.0};
    bool has_vr_look_direction = false;
    qzvector2d vr_look_direction{1.0, 0.0}; // unit length in the ground plane
    // Not registered: the colour the simulator gives the marker, and the marker itself (owned by the scene).
    qzvector4f tint_color{0.75f, 0.75f, 0.75f, 1.0f};
    qzscene_object_billboard* marker_object = nullptr;
};
