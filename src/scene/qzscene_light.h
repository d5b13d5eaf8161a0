#pragma once
#include "core/qzvector3d.h"
#include "core/qzvector4d.h"

// One light of the frame; the scene's per-frame preparation fills the list, and only its first entry lights
// the view.
struct qzscene_light
{
    qzvector3d direction;
    qzvector4d diffuse;  // RGBA
    qzvector4d specular; // RGBA
};
