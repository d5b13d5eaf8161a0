#pragma once
#include "xgl/qzxglshader.h"

// Depth alone for geometry whose diffuse alpha cuts holes (alpha-tested or decal meshes). Drawing thread.
class qzxglshader_depth_onlytex : public qzxglshader
{
public:
    qzxglshader_depth_onlytex();

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
