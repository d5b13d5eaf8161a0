#pragma once
#include "xgl/shaders/qzxglshader.h"

// Depth alone for alpha-tested surfaces: the diffuse texture's alpha decides which fragments write depth. Built as
// the depth shader beside a surface's colour shaders; drawing thread.
class qzxglshader_depth_onlytex : public qzxglshader
{
public:
    qzxglshader_depth_onlytex();

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
