#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;
class qzxgltexture_set;
struct qzvector2d;
struct qzvector3d;

// The ocean surface with the reflection map and every other map ("water_ocean" with its defines). Held by the scene;
// drawing thread.
class qzxglshader_water_ocean_reflection : public qzxglshader
{
public:
    qzxglshader_water_ocean_reflection();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The seven water uniforms, then the textures at indices 0 to 7 in index order, then the extra bindings.
    void WriteDrawUniforms(const qzvector2d& spaceposOffset, const qzvector2d& waveTime, const qzvector3d& waveWeights1,
                           const qzvector3d& waveWeights2, const qzvector3d& zenithColor, qztexture* texture0,
                           qztexture* texture1, qztexture* texture2, const qzvector2d& splashAreaPosition,
                           double splashAreaSize, qztexture* texture3, qztexture* texture4, qztexture* texture5,
                           qztexture* texture6, qztexture* texture7, const qzxgltexture_set& extra);
};
