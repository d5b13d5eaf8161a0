/*
 * Decodes a camera record by copying each field from its fixed byte offset, which needs no
 * alignment of the buffer. The length is not checked here, so the caller must do it.
 */
#include "scene/models/qzscenemodel_camera.h"

#include <cstring>

namespace
{
qzvector3d ReadCameraVector(const uint8_t* bytes)
{
    double v[3];
    std::memcpy(v, bytes, sizeof(v));
    return qzvector3d{v[0], v[1], v[2]};
}
} // namespace

qzscenemodel_camera qzscenemodel_camera::Read(const uint8_t* bytes)
{
    qzscenemodel_camera camera;
    std::memcpy(&camera.number, bytes, 8);
    std::memcpy(&camera.reserved, bytes + 8, 8);
    std::memcpy(&camera.cockpit, bytes + 16, 8);
    camera.position = ReadCameraVector(bytes + 24);
    camera.velocity = ReadCameraVector(bytes + 48);
    camera.forward = ReadCameraVector(bytes + 72);
    camera.up = ReadCameraVector(bytes + 96);
    double q[4];
    std::memcpy(q, bytes + 120, sizeof(q));
    camera.orientation = qzquaterniond{q[0], q[1], q[2], q[3]};
    // The last field ends the record exactly: three 8-byte integers, five 24-byte vectors and one
    // 32-byte quaternion make 176 bytes.
    camera.forward_repeat = ReadCameraVector(bytes + 152);
    return camera;
}
