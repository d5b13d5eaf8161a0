#pragma once
#include "xgl/shaders/qzxglshader.h"

// Depth alone for opaque surfaces: positions only. Built as the depth shader beside a surface's colour shaders;
// drawing thread.
class qzxglshader_depth_onlynotex : public qzxglshader
{
public:
    qzxglshader_depth_onlynotex();

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
