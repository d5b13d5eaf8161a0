#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzmatrix3d;
struct qzvector4d;

// The standard model surface of a wheel, flattened where it meets the ground; the standard source with its define.
// Built by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_wheel : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_wheel(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The eight uniforms in declaration order: centre and scaling, texture-coordinate scaling, wheel direction,
    // centre and deformation, light illumination, luminance and interior brightness.
    void WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzvector4d& texcoordScaling,
                           const qzvector4d& wheelDirection, const qzvector4d& wheelCenter,
                           const qzvector4d& wheelDeformation, const qzmatrix3d& lightIllumination,
                           const qzvector4d& lightLuminance, double interiorBrighten);
};
