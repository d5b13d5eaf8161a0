/*
 * Fills a shader description in a fixed sequence: inputs and samplers go in through
 * qzxglshader_interface, then uniforms are appended one by one. That sequence is a contract with
 * code that writes uniforms by position, such as the wheel's WriteDrawUniforms, so inserting or
 * moving a uniform shifts those after it. Both functions return the description they were given.
 */
#include "xgl/shaders/lads/qzxglshader_surface.h"

namespace
{
using D = qzxglshader_description;

constexpr qzxglshader_uniformdecl kTexcoordScaling = {"texcoord_scaling", D::kTypeVec4, 1, D::kStageVertex};
constexpr qzxglshader_uniformdecl kCenterAndScaling = {"center_and_scaling", D::kTypeVec4, 1, D::kStageVertex};
constexpr qzxglshader_uniformdecl kLight[] = {
    {"uni_light_illumination", D::kTypeMat3, 1, D::kStageFragment},
    {"uni_light_luminance", D::kTypeVec4, 1, D::kStageFragment},
    {"uni_interior_brighten", D::kTypeFloat, 1, D::kStageFragment},
};
constexpr qzxglshader_inputdecl kSurfaceInputs[] = {{0, 3}, {1, 3}, {4, 2}};
constexpr qzxglshader_inputdecl kWeightedInputs[] = {{0, 3}, {1, 3}, {3, 4}, {4, 2}};
constexpr qzxglshader_inputdecl kDepthInputs[] = {{0, 3}};
constexpr qzxglshader_inputdecl kWeightedDepthInputs[] = {{0, 3}, {3, 4}};
// Kept in declaration order, which is not ascending: 16 comes before 15, and 20 and 19 before 17.
constexpr qzxglshader_samplerdecl kSurfaceSamplers[] = {{12}, {13}, {14}, {16}, {15}, {20}, {19}, {17}, {43}, {44}};

void Add(D& description, const qzxglshader_uniformdecl& uniform)
{
    description.AddUniform(uniform.name, uniform.type, uniform.count, uniform.stage);
}
} // namespace

qzxglshader_description& qzxglshader_DescribeSurface(qzxglshader_description& description,
                                                     std::span<const qzxglshader_uniformdecl> variant, bool weights,
                                                     bool scalingFirst)
{
    // The uniform list is left empty because the uniforms are added below. The explicit span is
    // needed since the two input arrays differ in length and so share no common type in the
    // conditional.
    qzxglshader_interface{
        {}, weights ? std::span<const qzxglshader_inputdecl>(kWeightedInputs) : kSurfaceInputs, kSurfaceSamplers}
        .Describe(description);
    // The scalings hold positions 0 and 1 either way, so the light starts at 2 plus the variant's
    // length: 3 for the skin, 5 for the wheel.
    Add(description, scalingFirst ? kCenterAndScaling : kTexcoordScaling);
    Add(description, scalingFirst ? kTexcoordScaling : kCenterAndScaling);
    for (const qzxglshader_uniformdecl& uniform : variant)
    {
        Add(description, uniform);
    }
    for (const qzxglshader_uniformdecl& uniform : kLight)
    {
        Add(description, uniform);
    }
    return description;
}

qzxglshader_description& qzxglshader_DescribeSurfaceDepth(qzxglshader_description& description,
                                                          std::span<const qzxglshader_uniformdecl> variant,
                                                          bool weights, bool withScaling)
{
    qzxglshader_interface{{}, weights ? std::span<const qzxglshader_inputdecl>(kWeightedDepthInputs) : kDepthInputs, {}}
        .Describe(description);
    // Without the scaling the variant's uniforms start at position 0 instead of 1.
    if (withScaling)
    {
        Add(description, kCenterAndScaling);
    }
    for (const qzxglshader_uniformdecl& uniform : variant)
    {
        Add(description, uniform);
    }
    return description;
}
