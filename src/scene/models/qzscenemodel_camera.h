#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

// One camera of a model's frame as its camera component publishes it (the 176-byte camera record of the model
// messages); the simulator's views read it. Owned by the scene model's state; render thread.
struct qzscenemodel_camera
{
    static constexpr uint32_t kRecordSize = 176; // bytes

    // Reads the record at bytes, which must hold kRecordSize bytes.
    static qzscenemodel_camera Read(const uint8_t* bytes);

    uint64_t number = 0;
    uint64_t reserved = 0;
    uint64_t cockpit = 0;      // 1 for a cockpit camera
    qzvector3d position;       // m, body frame, from the body's reference point
    qzvector3d velocity;       // m/s, the body's
    qzvector3d forward;        // unit
    qzvector3d up;             // unit
    qzquaterniond orientation; // the body's
    qzvector3d forward_repeat; // the forward direction again
};
