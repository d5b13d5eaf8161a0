#pragma once
#include "xgl/shaders/qzxglshader.h"

struct qzmatrix3d;
struct qzvector3d;

// The sky dome: a radiance gradient from the sky's colour terms, with the sun's halo and the sun and moon
// directions. Held by the scene; drawing thread.
class qzxglshader_sky_sky : public qzxglshader
{
public:
    qzxglshader_sky_sky();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // All nine uniforms in declaration order; the world orientation by the mat3 rule.
    void SetSkyUniforms(const qzvector3d& sunPosition, const qzvector3d& moonPosition,
                        const qzvector3d& zenithDirection, const qzvector3d& baseLuminance,
                        const qzvector3d& baseGradient, const qzvector3d& sunHalo, const qzvector3d& sun,
                        const qzvector3d& moon, const qzmatrix3d& worldOrientation);
};
