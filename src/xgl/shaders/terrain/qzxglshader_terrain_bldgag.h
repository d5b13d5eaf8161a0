#pragma once
#include "xgl/shaders/qzxglshader.h"

// Buildings drawn from the diffuse and luminance texture arrays. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_bldgag : public qzxglshader
{
public:
    qzxglshader_terrain_bldgag();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
