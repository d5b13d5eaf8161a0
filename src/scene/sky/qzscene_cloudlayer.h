#pragma once
#include <cstdint>

// One cloud layer of the conditions as the scene takes it: the simulator turns its conditions into a list of
// these and hands it to qzscene::UpdateClouds.
struct qzscene_cloudlayer
{
    static constexpr int32_t kCirrus = 0;
    static constexpr int32_t kCumulus = 2;
    static constexpr int32_t kCumulusMediocris = 5;

    int32_t kind = kCirrus;
    double height = 0.0; // m, world z
    double size_x = 0.0; // m; not read by the scene
    double size_y = 0.0; // m; not read by the scene
    double scale = 100.0;
    double density = 0.0; // 0 to 1
};
