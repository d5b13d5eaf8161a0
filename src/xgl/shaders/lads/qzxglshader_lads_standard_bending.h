#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzmatrix3d;
struct qzmatrix4d;
struct qzvector4d;

// The standard model surface bent about an axis; the standard source with its define. Built by its users as a member or
// on the heap; drawing thread.
class qzxglshader_lads_standard_bending : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_bending(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The standard writer's five values, then the bending rotation, bending, normal and direction.
    void WriteDrawUniforms(const qzvector4d& texcoordScaling, const qzvector4d& centerAndScaling,
                           const qzmatrix3d& lightIllumination, const qzvector4d& lightLuminance,
                           double interiorBrighten, const qzmatrix4d& bendingRotation, const qzvector4d& bending,
                           const qzvector4d& bendingNormal, const qzvector4d& bendingDirection);
};
