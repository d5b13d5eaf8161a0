#pragma once
#include "core/numerics/qzvector3d.h"

class qzcamera;

// The scene's culling settings and the two tests built on them, shared by every object class. The simulator's
// start-up sets all but the view distance from the graphics quality. One record of the scene; render thread.
struct qzscene_cullsettings
{
    // Level of detail: an object of world radius r at distance D passes when r / D × 2 / w > F × s, w being the
    // camera's window width at unit distance. An orthographic camera always passes; a non-finite size never does.
    bool IsDetailVisible(const qzvector3d& centre, double radius, const qzcamera& detailCamera,
                         double detailScale) const;
    // False when the squared distance from the camera is at least r² + M².
    bool IsWithinViewDistance(const qzvector3d& centre, double radius, const qzcamera& cullCamera) const;

    double LodFactor = 0.01;           // F
    double GraphicsLodScale = 1.0;     // detail scale of visual-node objects
    double MaxViewDistance = 100000.0; // m, M
    double InteriorMinRadius = -1.0;   // m; smaller interior parts are not drawn outside interior views
    bool ShadowSkipInterior = false;   // interior parts stay out of the shadow depth pass
    double ShadowMinRadius = 0.0;      // m; smaller visual-node objects cast no shadow
};
