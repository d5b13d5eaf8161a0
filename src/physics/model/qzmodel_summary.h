#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"

#include <cstdint>

// The sums a model's components report through AccumulateSummary: mass and mass moment, engines, the
// foremost wing station and the camera names. Filled on the thread that owns the model, then dropped.
struct qzmodel_summary
{
    double totalMass = 0.0;               // kg
    qzvector3d moment;                    // kg·m, sum of mass × position in the model frame
    int32_t engineCount = 0;              // engines that drive the model
    double foremostWingStation = -1000.0; // m along x; -1000 while no wing reported one
    qzlist<qzstring> cameraNames;         // in component order

    // The largest leading-edge x reported so far wins.
    void RaiseForemostWingStation(double x)
    {
        if (x > foremostWingStation)
        {
            foremostWingStation = x;
        }
    }
};
