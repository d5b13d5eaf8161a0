#pragma once
#include "xgl/shaders/qzxglshader.h"

struct qzmatrix3d;
class qztexture;

// The sky and far clouds read back from their cube-map impostor over a box around the camera. Held by the scene's
// sky impostor; drawing thread.
class qzxglshader_sky_impostor : public qzxglshader
{
public:
    qzxglshader_sky_impostor();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the cube map at the environment index and writes the turn from world directions to the cube's frame.
    void SetImpostor(qztexture* cubeMap, const qzmatrix3d& axes);
};
