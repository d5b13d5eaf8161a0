#pragma once
#include "xgl/shaders/qzxglshader.h"

// Terrain reference marks with a mixing colour. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_rf : public qzxglshader
{
public:
    qzxglshader_terrain_rf();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
