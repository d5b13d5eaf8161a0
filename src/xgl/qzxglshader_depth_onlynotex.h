#pragma once
#include "xgl/qzxglshader.h"

// Depth alone for solid geometry: positions only. Drawing thread.
class qzxglshader_depth_onlynotex : public qzxglshader
{
public:
    qzxglshader_depth_onlynotex();

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
