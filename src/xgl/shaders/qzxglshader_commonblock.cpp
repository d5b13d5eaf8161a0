/*
 * Holds the two uniform blocks shared by all programs, lays out their members and copies render
 * state into mapped storage at the computed offsets. Initialisation registers and describes both
 * blocks, then computes their layouts; the fill of the common values reads its offsets from there.
 * The blocks live in one function-local static, so a pointer handed out still refers to a block
 * after a release, though that block is then empty. Filling needs an initialised "cu" block and a
 * buffer with room for its whole layout past the given offset.
 */
#include "xgl/shaders/qzxglshader_commonblock.h"

#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "renderer/qzrenderer_state.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{
using common = qzxglshader_commonmember;
using enum qzxglshader_commonmember;

struct commonblocks
{
    qzxglshader_commonblock qz;
    qzxglshader_commonblock cu;
    // Points at the two members above. An empty list is what marks the blocks as not built.
    qzlist<qzxglshader_commonblock*, 8> list;
    qzxglshader_description::Layout built = qzxglshader_description::Layout::Std140;
};

commonblocks& Blocks()
{
    static commonblocks blocks;
    return blocks;
}

// Appends to the layout, so the block must be empty beforehand; a second run would add both
// matrices again. The order matches the 32 floats of qzxglshader_ComputeDrawMatrices: modelview at
// byte 0, product at byte 64.
void BuildTransformBlock(qzxglshader_commonblock& block)
{
    constexpr int32_t kBoth = qzxglshader_description::kStageBoth;
    constexpr int32_t kMat4 = qzxglshader_description::kTypeMat4;
    block.name = "qz";
    block.binding = 0;
    block.layout.AddUniform("qz_ModelviewMatrix", kMat4, kBoth);
    block.layout.AddUniform("qz_ProjectionModelviewMatrix", kMat4, kBoth);
}

// The order of these calls must match qzxglshader_commonmember, since the fill looks up each
// offset by enumerator value. A member added, removed or moved here needs the same change in the
// enum: a differing count makes the fill write nothing, while two swapped members would receive
// each other's values unnoticed.
void BuildCommonBlock(qzxglshader_commonblock& block)
{
    using D = qzxglshader_description;
    constexpr int32_t kBoth = D::kStageBoth;
    qzxglshader_description& d = block.layout;
    block.name = "cu";
    block.binding = 1;
    d.AddUniform("qz_projection_matrix", D::kTypeMat4, kBoth);
    d.AddUniform("qz_camera_position", D::kTypeVec3, kBoth);
    d.AddUniform("qz_camera_direction", D::kTypeVec3, kBoth);
    d.AddUniform("qz_camera_left", D::kTypeVec3, kBoth);
    d.AddUniform("qz_camera_up", D::kTypeVec3, kBoth);
    d.AddUniform("qz_camera_global_up", D::kTypeVec3, kBoth);
    // Lands at byte 140: the vec3 before it takes bytes 128 to 139, and a float needs only 4-byte
    // alignment, so it fills the rest of that 16-byte slot.
    d.AddUniform("qz_camera_global_altitude", D::kTypeFloat, kBoth);
    d.AddUniform("qz_view_up", D::kTypeVec3, kBoth);
    d.AddUniform("qz_light0_ambient", D::kTypeVec4, kBoth);
    d.AddUniform("qz_light0_diffuse", D::kTypeVec4, kBoth);
    d.AddUniform("qz_light0_specular", D::kTypeVec4, kBoth);
    d.AddUniform("qz_light0_world_direction", D::kTypeVec3, kBoth);
    d.AddUniform("qz_light0_view_direction", D::kTypeVec3, kBoth);
    d.AddUniform("qz_light0_exposure", D::kTypeVec3, kBoth);
    d.AddUniform("qz_light0_contrast_factor", D::kTypeFloat, kBoth);
    d.AddUniform("qz_light_grid_tile_size", D::kTypeIvec2, kBoth);
    d.AddUniform("qz_light_grid_num_threads", D::kTypeUvec2, kBoth);
    d.AddUniform("qz_tonemapping", D::kTypeVec4, kBoth);
    d.AddUniform("qz_tonebalance", D::kTypeVec4, kBoth);
    d.AddUniform("qz_shadowmap_transform", D::kTypeMat4, qzxglshader_commonblock::kShadowCascades, kBoth);
    d.AddUniform("qz_shadowmap_max_distance", D::kTypeFloat, kBoth);
    d.AddUniform("qz_shadowmap_fade_distance", D::kTypeFloat, kBoth);
    d.AddUniform("qz_shadowmap_fade_scale", D::kTypeFloat, kBoth);
    d.AddUniform("qz_shadowmap_size_inv", D::kTypeFloat, kBoth);
    // Eight floats take 128 bytes in std140 and 32 in the packed layout, so the offsets of the
    // members after this one depend on the layout.
    d.AddUniform("qz_shadowmap_zoffset", D::kTypeFloat, qzxglshader_commonblock::kShadowCascades, kBoth);
    d.AddUniform("qz_atmosphere_horizon_color", D::kTypeVec3, kBoth);
    d.AddUniform("qz_atmosphere_horizon_color_sun", D::kTypeVec3, kBoth);
    d.AddUniform("qz_atmosphere_fog_strength", D::kTypeFloat, kBoth);
    d.AddUniform("qz_object_fadeout", D::kTypeVec2, kBoth);
    d.AddUniform("qz_glass_transparency", D::kTypeVec2, kBoth);
    d.AddUniform("qz_clipplane", D::kTypeVec4, kBoth);
    d.AddUniform("qz_clipplane_level", D::kTypeFloat, kBoth);
    d.AddUniform("qz_time_clamped", D::kTypeFloat, kBoth);
    d.AddUniform("qz_time_absolute", D::kTypeFloat, kBoth);
}

// Drops the buffer and returns the block to its unbuilt state. Moving from a blank description
// clears uniforms, samplers and sizes, so the next build starts from an empty layout and ends with
// the member count the fill checks for.
void Empty(qzxglshader_commonblock& block)
{
    block.buffer.reset();
    block.name = qzstring_u8();
    block.binding = 0;
    qzxglshader_description empty;
    block.layout.MoveFrom(empty);
}

// The mapped block can sit at any byte offset, so values go in through memcpy.
void PutFloats(uint8_t* at, std::initializer_list<double> values)
{
    for (const double value : values)
    {
        const float single = float(value);
        std::memcpy(at, &single, sizeof(single));
        at += sizeof(single);
    }
}

void PutInts(uint8_t* at, const int32_t (&values)[2])
{
    std::memcpy(at, values, sizeof(values));
}

// Writes 12 bytes and leaves the rest of the 16-byte slot alone, because a float may sit there: a
// fourth component after qz_camera_global_up would overwrite qz_camera_global_altitude.
void PutVector(uint8_t* at, const qzvector3d& v)
{
    PutFloats(at, {v.x, v.y, v.z});
}

void PutVector(uint8_t* at, const qzvector4d& v)
{
    PutFloats(at, {v.x, v.y, v.z, v.w});
}

// Limits a state's element count to the size of the block's arrays: -1 gives 0 and 12 gives 8.
uint32_t Clamped(int64_t count)
{
    return uint32_t(std::clamp<int64_t>(count, 0, qzxglshader_commonblock::kShadowCascades));
}
} // namespace

void qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout layout)
{
    qzxglshader_description::SetLayout(layout);
    commonblocks& blocks = Blocks();
    // Blocks already built keep the offsets of their first layout, even when this call asks for
    // another; they are laid out anew only after a release.
    if (blocks.list.count != 0)
    {
        return;
    }
    blocks.built = layout;
    blocks.list.PushBack(&blocks.qz);
    blocks.list.PushBack(&blocks.cu);
    BuildTransformBlock(blocks.qz);
    BuildCommonBlock(blocks.cu);
    // Offsets are unset until this loop, so it has to follow both builds and come before the first
    // fill.
    for (qzxglshader_commonblock* block : blocks.list)
    {
        block->layout.ComputeLayout(layout);
    }
}

void qzxglshader_ReleaseCommonUniformTable()
{
    commonblocks& blocks = Blocks();
    Empty(blocks.qz);
    Empty(blocks.cu);
    // Without this, the early return in the next initialisation would leave both blocks empty.
    blocks.list.FreeAll();
}

uint32_t qzxglshader_GetCommonBlockCount()
{
    return uint32_t(Blocks().list.count);
}

qzxglshader_commonblock* qzxglshader_GetCommonBlock(uint32_t index)
{
    const commonblocks& blocks = Blocks();
    return index < blocks.list.count ? blocks.list[index] : nullptr;
}

void qzxglshader_FillCommonUniforms(const qzrenderer_state& state, qzxglshader_blockbuffer& buffer, uint32_t offset)
{
    const qzxglshader_commonblock& block = Blocks().cu;
    // Before initialisation and after a release the layout has no uniforms, so looking up a
    // member's offset would read past the list. The buffer is not mapped in that case either.
    if (block.layout.uniforms.count != uint32_t(kCommonCount))
    {
        return;
    }
    // EndWrite is not called here, so ending the write stays with the caller.
    uint8_t* base = buffer.Map() + offset;
    const auto at = [&](common member) { return base + block.layout.uniforms[uint32_t(member)].offset; };
    qzxglshader_FillTransformUniforms(state.projection_matrix, at(kProjectionMatrix), 0);
    PutVector(at(kCameraPosition), state.camera_position);
    PutVector(at(kCameraDirection), state.camera_direction);
    PutVector(at(kCameraLeft), state.camera_left);
    PutVector(at(kCameraUp), state.camera_up);
    PutVector(at(kCameraGlobalUp), state.camera_global_up);
    PutFloats(at(kCameraGlobalAltitude), {state.camera_global_altitude});
    PutVector(at(kViewUp), state.view_up);
    PutVector(at(kLight0Ambient), state.light0_ambient);
    PutVector(at(kLight0Diffuse), state.light0_diffuse);
    PutVector(at(kLight0Specular), state.light0_specular);
    PutVector(at(kLight0WorldDirection), state.light0_world_direction);
    PutVector(at(kLight0ViewDirection), state.light0_view_direction);
    PutVector(at(kLight0Exposure), state.light0_exposure);
    PutFloats(at(kLight0ContrastFactor), {state.light0_contrast_factor});
    PutInts(at(kLightGridTileSize), state.light_grid_tile_size);
    PutInts(at(kLightGridNumThreads), state.light_grid_num_threads);
    PutVector(at(kTonemapping), state.tonemapping);
    PutVector(at(kTonebalance), state.tonebalance);
    // A state with more cascades than the block holds must not write past it.
    const uint32_t matrices = Clamped(state.shadowmap_transform_count);
    // Elements past the state's count are not cleared: with three matrices, elements 3 to 7 keep
    // whatever the mapped storage held.
    for (uint32_t i = 0; i < matrices; ++i)
    {
        qzxglshader_FillTransformUniforms(state.shadowmap_transform[i], at(kShadowmapTransform), 64 * i);
    }
    PutFloats(at(kShadowmapMaxDistance), {state.shadowmap_max_distance});
    PutFloats(at(kShadowmapFadeDistance), {state.shadowmap_fade_distance});
    PutFloats(at(kShadowmapFadeScale), {state.shadowmap_fade_scale});
    PutFloats(at(kShadowmapSizeInv), {state.shadowmap_size_inv});
    // The elements' stride is that of the layout the block was built with, not of a later mode.
    const uint32_t stride = Blocks().built == qzxglshader_description::Layout::Packed ? 4 : 16;
    const uint32_t offsets = Clamped(state.shadowmap_zoffset_count);
    for (uint32_t i = 0; i < offsets; ++i)
    {
        // For i = 2 the value goes 32 bytes into the std140 array but 8 bytes into the packed one.
        PutFloats(at(kShadowmapZoffset) + stride * i, {state.shadowmap_zoffset[i]});
    }
    PutVector(at(kAtmosphereHorizonColor), state.atmosphere_horizon_color);
    PutVector(at(kAtmosphereHorizonColorSun), state.atmosphere_horizon_color_sun);
    PutFloats(at(kAtmosphereFogStrength), {state.atmosphere_fog_strength});
    PutFloats(at(kObjectFadeout), {state.object_fadeout[0], state.object_fadeout[1]});
    PutFloats(at(kGlassTransparency), {state.glass_transparency[0], state.glass_transparency[1]});
    PutVector(at(kClipplane), state.clipplane);
    PutFloats(at(kClipplaneLevel), {state.clipplane_level});
    PutFloats(at(kTimeClamped), {state.time_clamped});
    PutFloats(at(kTimeAbsolute), {state.time_absolute});
}

// Writes 64 bytes, so a caller can step through a matrix array with offsets in multiples of 64, as
// the shadow cascades do.
void qzxglshader_FillTransformUniforms(const qzmatrix4d& matrix, uint8_t* address, uint32_t offset)
{
    uint8_t* at = address + offset;
    for (const double element : matrix.m)
    {
        const float single = float(element);
        std::memcpy(at, &single, sizeof(single));
        at += sizeof(single);
    }
}

void qzxglshader_ComputeDrawMatrices(const qzmatrix4d& modelview, const qzmatrix4d& projection, float out[32])
{
    qzmatrix4d product;
    // The product is taken from the unconverted matrices and narrowed to float last, so that
    // rounding does not enter the multiplication.
    qzmatrix4d::Multiply(projection, modelview, product);
    for (int i = 0; i < 16; ++i)
    {
        out[i] = float(modelview.m[i]);
        out[16 + i] = float(product.m[i]);
    }
}
