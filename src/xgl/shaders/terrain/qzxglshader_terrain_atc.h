#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery meshes drawn with alpha to coverage (objects named "__atc"): lit, one diffuse texture. The scene builds
// one per draw pass of each such patch; drawing thread.
class qzxglshader_terrain_atc : public qzxglshader
{
public:
    qzxglshader_terrain_atc();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
