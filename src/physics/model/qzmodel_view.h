#pragma once
#include <cstdint>

// One model view the simulator builds for a camera of the model: which camera (its index among the model's
// camera names and the name's hash) and the view's starting values, which only the simulator interprets.
struct qzmodel_view
{
    uint64_t index = 0;    // the camera's place in the model's camera-name list
    uint64_t nameHash = 0; // qzstringhash of the camera name
    uint8_t enabled = 1;
    double value = 0.0;
    // clang-format off
    double pairs[9][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, {0.0, 0.0},
                          {1.0, 1.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    // clang-format on
    uint8_t closing = 0;
};
