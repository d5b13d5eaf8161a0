#pragma once
#include "xgl/shaders/qzxglshader.h"

// Terrain point lights in groups, blinking by time. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_pointlights : public qzxglshader
{
public:
    qzxglshader_terrain_pointlights();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
