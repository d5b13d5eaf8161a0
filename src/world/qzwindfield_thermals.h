#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzwindfield_helperhost;

// The thermal manager: where thermals may start near the flying model and when they do. Render thread, once a
// frame, between physics steps; the scenery loader installs the helper host and loads the helper model.

// Scales of the thermals from the model size s (set by every manager run; s = 1 until the first).
struct qzwindfield_thermalscales
{
    double size = 40.0;        // m: 40 s, the thermals' radius scale
    double area = 400.0;       // m: 400 s, half the side of the square they start in
    double riseScale = 60.0;   // s: 60 √s
    double decayScale = 300.0; // s: 300 s
};

const qzwindfield_thermalscales& qzwindfield_GetThermalScales();

// A random spot around where the model will be (three numbers of the global generator); false when it lies
// inside the reach of an active thermal.
bool qzwindfield_FindThermalSpot(const qzvector3d& modelPosition, const qzvector3d& modelVelocity, qzvector3d& spot);

// Wears down the thermals far from the model and respawns inactive ones on ground that faces the light
// (light: the direction the light travels, down for a high sun, as the wind interface passes it).
void qzwindfield_UpdateThermals(const qzvector3d& modelPosition, const qzvector3d& modelVelocity,
                                const qzvector3d& light, double modelRadius);

// The helper model: loaded through the host when it is not in the scene (at every scenery load, so that a
// removed one comes back), removed when a wind field is deleted. Null host: nothing is loaded.
void qzwindfield_SetHelperHost(qzwindfield_helperhost* host);
void qzwindfield_LoadThermalHelper();
void qzwindfield_RemoveThermalHelper();
int32_t qzwindfield_GetThermalHelper(); // scene-model id, −1 when not loaded
