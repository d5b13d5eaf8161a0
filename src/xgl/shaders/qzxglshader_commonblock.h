#pragma once
#include "core/strings/qzstring_u8.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <cstdint>
#include <memory>

class qzrenderer_state;
struct qzmatrix4d;

// A back end's buffer object behind one common block: the address of its mapped storage and the end of a write.
class qzxglshader_blockbuffer
{
public:
    qzxglshader_blockbuffer() = default;
    qzxglshader_blockbuffer(const qzxglshader_blockbuffer&) = delete;
    qzxglshader_blockbuffer& operator=(const qzxglshader_blockbuffer&) = delete;
    virtual ~qzxglshader_blockbuffer() = default;

    virtual void EndWrite() = 0;
    virtual uint8_t* Map() = 0;
};

// One of the two uniform blocks every program reads: "qz" (binding 0) with the draw's two matrices and "cu"
// (binding 1) with the camera, light, tone, shadow-map, atmosphere, clip-plane and time values of the render state.
// Both exist once in the process, built by the first renderer start and emptied by the OpenGL back end's
// shutdown. Built on the thread that starts the renderer, written by the drawing thread; not locked.
struct qzxglshader_commonblock
{
    static constexpr uint32_t kShadowCascades = 8;

    qzstring_u8 name;
    uint32_t binding = 0;
    qzxglshader_description layout; // its uniforms (every one of stage 3), their offsets and the five layout words
    std::unique_ptr<qzxglshader_blockbuffer> buffer; // made by the OpenGL back end when a program first uses the block
};

// The "cu" members in block order: each one's index in the block's layout, and in the back ends' tables of common
// uniforms after the two matrices of "qz".
enum class qzxglshader_commonmember : uint32_t
{
    kProjectionMatrix,
    kCameraPosition,
    kCameraDirection,
    kCameraLeft,
    kCameraUp,
    kCameraGlobalUp,
    kCameraGlobalAltitude,
    kViewUp,
    kLight0Ambient,
    kLight0Diffuse,
    kLight0Specular,
    kLight0WorldDirection,
    kLight0ViewDirection,
    kLight0Exposure,
    kLight0ContrastFactor,
    kLightGridTileSize,
    kLightGridNumThreads,
    kTonemapping,
    kTonebalance,
    kShadowmapTransform,
    kShadowmapMaxDistance,
    kShadowmapFadeDistance,
    kShadowmapFadeScale,
    kShadowmapSizeInv,
    kShadowmapZoffset,
    kAtmosphereHorizonColor,
    kAtmosphereHorizonColorSun,
    kAtmosphereFogStrength,
    kObjectFadeout,
    kGlassTransparency,
    kClipplane,
    kClipplaneLevel,
    kTimeClamped,
    kTimeAbsolute,
    kCommonCount,
};

// Sets the layout of later layouts (every call) and, when no block exists, builds and lays out both blocks.
void qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout layout);
// The OpenGL back end's shutdown: destroys both buffers, empties both blocks and the block list, so the next start
// builds them again.
void qzxglshader_ReleaseCommonUniformTable();
// The blocks in registration order ("qz", then "cu"); null past the count.
uint32_t qzxglshader_GetCommonBlockCount();
qzxglshader_commonblock* qzxglshader_GetCommonBlock(uint32_t index);

// Every "cu" value of the state as floats (integer pairs unchanged) at the mapped address + offset + each uniform's
// offset. Shadow matrices and depth offsets beyond eight are not written. Without the "cu" block nothing is.
void qzxglshader_FillCommonUniforms(const qzrenderer_state& state, qzxglshader_blockbuffer& buffer, uint32_t offset);
// The 16 elements as floats in stored order at address + offset.
void qzxglshader_FillTransformUniforms(const qzmatrix4d& matrix, uint8_t* address, uint32_t offset);
// The "qz" values: the modelview as 16 floats, then projection × modelview.
void qzxglshader_ComputeDrawMatrices(const qzmatrix4d& modelview, const qzmatrix4d& projection, float out[32]);
