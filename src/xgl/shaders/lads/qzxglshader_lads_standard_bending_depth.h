#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzmatrix4d;
struct qzvector4d;

// Depth of the standard model surface bent about an axis, for the shadow maps. Built by its users as a member or on the
// heap; drawing thread.
class qzxglshader_lads_standard_bending_depth : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_bending_depth(drawcallback callback);

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The five uniforms, each from the argument of its name.
    void WriteDrawUniforms(const qzvector4d& centerAndScaling, const qzmatrix4d& bendingRotation,
                           const qzvector4d& bending, const qzvector4d& bendingNormal,
                           const qzvector4d& bendingDirection);
};
