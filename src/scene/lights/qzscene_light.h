#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"

// One light of the frame; the scene's per-frame preparation fills the list, and only its first entry lights
// the view.
struct qzscene_light
{
    qzvector3d direction;
    qzvector4d diffuse;  // RGBA
    qzvector4d specular; // RGBA
};
