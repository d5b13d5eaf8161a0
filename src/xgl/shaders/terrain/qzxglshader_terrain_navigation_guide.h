#pragma once
#include "xgl/shaders/qzxglshader.h"

// Navigation guide lines in one colour. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_navigation_guide : public qzxglshader
{
public:
    qzxglshader_terrain_navigation_guide();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
