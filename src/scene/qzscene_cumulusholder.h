#pragma once
#include "core/qzvector3d.h"

#include <cstdint>

class qzrenderer_state;

// The scene's slot for its cumulus field: made by the cloud update for a cumulus layer and deleted when no
// cumulus layer builds. The field's clouds come with the cumulus templates; until then the holder keeps what it
// was built for and draws nothing.
class qzscene_cumulusholder
{
public:
    // Takes the layer's values; true, as nothing in it can fail yet.
    bool Build(qzrenderer_state* ctx, const qzvector3d& centre, double layerHeight, double layerScale,
               double layerDensity, int32_t layerQuality);

    qzvector3d position; // m, passed through by the simulator
    double height = 0.0; // m
    double scale = 0.0;
    double density = 0.0;
    int32_t quality = 0;
};
