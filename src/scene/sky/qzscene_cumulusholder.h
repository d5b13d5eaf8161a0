#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzrenderer_state;
class qzscene_cloud_cumulus;

// The scene's slot for its cumulus field: made by the cloud update for a cumulus layer and deleted when no
// cumulus layer builds or the field fails to build. It keeps what it was built for and the field.
class qzscene_cumulusholder
{
public:
    qzscene_cumulusholder() = default;
    ~qzscene_cumulusholder();
    qzscene_cumulusholder(const qzscene_cumulusholder&) = delete;
    qzscene_cumulusholder& operator=(const qzscene_cumulusholder&) = delete;

    // Takes the layer's values and builds the field (made on first use, kept across builds so that its templates
    // are generated once). False, the field deleted, when it fails to build (no shader or sprites): the caller
    // then deletes the holder.
    bool Build(qzrenderer_state* ctx, const qzvector3d& centre, double layerHeight, double layerScale,
               double layerDensity, int32_t layerQuality);

    qzvector3d position; // m, passed through by the simulator
    double height = 0.0; // m
    double scale = 0.0;
    double density = 0.0;
    int32_t quality = 0;
    qzscene_cloud_cumulus* field = nullptr; // owned
};
