/*
 * Copies doubles as 32-bit floats, and integers bit for bit, into a shader's custom uniform
 * buffer. Each writer method first asks At for its uniform's address, which checks the index and
 * the room left; on null the value is dropped whole, never written in part. Single floats and
 * vectors go through Floats, while integers and matrices call At themselves. The two free matrix
 * functions check nothing, so their callers must make sure of the space.
 */
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/qzxglshader.h"

#include <cassert>
#include <cstring>

namespace
{
// Custom uniform buffers place values at any 4-byte offset; memcpy keeps that free of alignment assumptions.
void PutFloat(uint8_t* at, double value)
{
    const float single = float(value);
    std::memcpy(at, &single, sizeof(single));
}

// The last float starts at 16 * 2 + 4 * 2 = 40 and ends at 44. Asking for 48 would refuse a mat3
// that ends the buffer without padding.
constexpr uint32_t kMat3Bytes = 44; // three 16-byte groups, the last one's fourth float not written
} // namespace

void qzxglshader_SetUniformMat4(uint8_t* buffer, uint32_t offset, const qzmatrix4d& matrix)
{
    for (uint32_t i = 0; i < 16; ++i)
    {
        PutFloat(buffer + offset + 4 * i, matrix.m[i]);
    }
}

void qzxglshader_SetUniformMat3(uint8_t* buffer, uint32_t offset, const qzmatrix3d& matrix)
{
    for (uint32_t column = 0; column < 3; ++column)
    {
        for (uint32_t row = 0; row < 3; ++row)
        {
            // The source is packed but the target is not: column 1, row 2 reads m[5] and lands at
            // byte 24.
            PutFloat(buffer + offset + 16 * column + 4 * row, matrix.m[3 * column + row]);
        }
    }
}

uint8_t* qzxglshader_uniformwriter::At(uint32_t index, uint32_t bytes) const
{
    const auto& offsets = m_Shader.GetUniformOffsets();
    // A negative offset counts as no place in the buffer, just like an index past the table.
    if (index >= offsets.count || offsets[index] < 0)
    {
        return nullptr;
    }
    // Summed in 64 bits, so a large offset cannot wrap around and slip under the size check.
    const uint64_t end = uint64_t(offsets[index]) + bytes;
    assert(end <= m_Shader.GetUniformBufferSize() && "a uniform writer passes the custom buffer's end");
    return end <= m_Shader.GetUniformBufferSize() ? m_Shader.GetUniformBuffer() + offsets[index] : nullptr;
}

void qzxglshader_uniformwriter::Floats(uint32_t index, const double* values, uint32_t count)
{
    uint8_t* at = At(index, 4 * count);
    for (uint32_t i = 0; at != nullptr && i < count; ++i)
    {
        PutFloat(at + 4 * i, values[i]);
    }
}

void qzxglshader_uniformwriter::Float(uint32_t index, double value)
{
    Floats(index, &value, 1);
}

void qzxglshader_uniformwriter::Int(uint32_t index, int32_t value)
{
    uint8_t* at = At(index, sizeof(value));
    if (at != nullptr)
    {
        std::memcpy(at, &value, sizeof(value));
    }
}

void qzxglshader_uniformwriter::Vec2(uint32_t index, const qzvector2d& value)
{
    const double values[] = {value.x, value.y};
    Floats(index, values, 2);
}

void qzxglshader_uniformwriter::Vec3(uint32_t index, const qzvector3d& value)
{
    const double values[] = {value.x, value.y, value.z};
    Floats(index, values, 3);
}

void qzxglshader_uniformwriter::Vec4(uint32_t index, const qzvector4d& value)
{
    const double values[] = {value.x, value.y, value.z, value.w};
    Floats(index, values, 4);
}

void qzxglshader_uniformwriter::Mat3(uint32_t index, const qzmatrix3d& value)
{
    uint8_t* at = At(index, kMat3Bytes);
    if (at != nullptr)
    {
        // At has already added the uniform's offset, hence 0 here.
        qzxglshader_SetUniformMat3(at, 0, value);
    }
}

void qzxglshader_uniformwriter::Mat4(uint32_t index, const qzmatrix4d& value)
{
    uint8_t* at = At(index, 64);
    if (at != nullptr)
    {
        qzxglshader_SetUniformMat4(at, 0, value);
    }
}
