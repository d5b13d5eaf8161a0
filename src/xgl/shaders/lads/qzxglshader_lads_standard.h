#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

struct qzmatrix3d;
struct qzvector4d;

// The standard model surface: diffuse, normal, specular, reflection, ambient, illumination and luminance
// textures, environment and shadow maps, lit by the light matrix and luminance the visual nodes compute per draw. Built
// by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The five uniforms in declaration order.
    void WriteDrawUniforms(const qzvector4d& texcoordScaling, const qzvector4d& centerAndScaling,
                           const qzmatrix3d& lightIllumination, const qzvector4d& lightLuminance,
                           double interiorBrighten);
};
