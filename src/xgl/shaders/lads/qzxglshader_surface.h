#pragma once
#include "xgl/shaders/qzxglshader_interface.h"

#include <span>

// The interface frame that the standard model surface shader and its deformation variants share: the two scaling
// uniforms, the variant's own vertex uniforms, the three light uniforms of the fragment stage, position, normal
// (weights) and texture coordinates, and the ten surface samplers; and the frame of their depth companions. Each
// variant class gives only its own uniforms.

// The bending uniforms, shared by the bending variants of the surface and glass shaders.
inline constexpr qzxglshader_uniformdecl qzxglshader_kBendingUniforms[] = {
    {"uni_bending_rotation", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
    {"uni_bending", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_bending_normal", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_bending_direction", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
};

// The wheel variant: direction, centre and deformation of the tyre.
inline constexpr qzxglshader_uniformdecl qzxglshader_kWheelUniforms[] = {
    {"uni_wheel_direction", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_wheel_center", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_wheel_deformation", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
};

// The skin variant: the second transform that vertex weights blend towards.
inline constexpr qzxglshader_uniformdecl qzxglshader_kSkinUniforms[] = {
    {"uni_matrixx1", qzxglshader_description::kTypeMat4, 1, qzxglshader_description::kStageVertex},
};

// The yaw string: its chain of 10 transforms.
inline constexpr qzxglshader_uniformdecl qzxglshader_kYawStringUniforms[] = {
    {"uni_r0", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_x0", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_transforms", qzxglshader_description::kTypeMat4, 10, qzxglshader_description::kStageVertex},
};

// The rope: its chain of 22 transforms.
inline constexpr qzxglshader_uniformdecl qzxglshader_kRopeUniforms[] = {
    {"uni_r0", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_x0", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_transforms", qzxglshader_description::kTypeMat4, 22, qzxglshader_description::kStageVertex},
};

// The ring: 64 rows of geometry transform.
inline constexpr qzxglshader_uniformdecl qzxglshader_kRingUniforms[] = {
    {"uni_geometry_transform", qzxglshader_description::kTypeVec4, 64, qzxglshader_description::kStageVertex},
};

// The Bezier shape: shift, length and 64 rows of geometry transform.
inline constexpr qzxglshader_uniformdecl qzxglshader_kBezierUniforms[] = {
    {"uni_shift", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_length", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_geometry_transform", qzxglshader_description::kTypeVec4, 64, qzxglshader_description::kStageVertex},
};

// The lip: tangent, axis, centre and deformation.
inline constexpr qzxglshader_uniformdecl qzxglshader_kLipUniforms[] = {
    {"uni_lip_tangent", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_lip_axis", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_lip_center", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
    {"uni_lip_deformation", qzxglshader_description::kTypeVec4, 1, qzxglshader_description::kStageVertex},
};

// texcoord_scaling and center_and_scaling (the other way round with scalingFirst), the variant's uniforms, then
// uni_light_illumination, uni_light_luminance and uni_interior_brighten; inputs 0:3, 1:3, (3:4,) 4:2; samplers 12,
// 13, 14, 16, 15, 20, 19, 17, 43, 44.
qzxglshader_description& qzxglshader_DescribeSurface(qzxglshader_description& description,
                                                     std::span<const qzxglshader_uniformdecl> variant, bool weights,
                                                     bool scalingFirst = false);
// center_and_scaling (unless left out) and the variant's uniforms; inputs 0:3 (, 3:4); no samplers.
qzxglshader_description& qzxglshader_DescribeSurfaceDepth(qzxglshader_description& description,
                                                          std::span<const qzxglshader_uniformdecl> variant,
                                                          bool weights, bool withScaling = true);
