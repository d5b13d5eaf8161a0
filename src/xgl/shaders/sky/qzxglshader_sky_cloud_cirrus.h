#pragma once
#include "xgl/shaders/qzxglshader.h"

// The cirrus layer: a scrolled cloud texture on a high dome, with density and colour. Held by the scene; drawing
// thread.
class qzxglshader_sky_cloud_cirrus : public qzxglshader
{
public:
    qzxglshader_sky_cloud_cirrus();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
