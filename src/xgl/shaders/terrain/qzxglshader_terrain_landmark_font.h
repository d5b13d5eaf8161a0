#pragma once
#include "xgl/shaders/qzxglshader.h"

// Landmark labels. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_landmark_font : public qzxglshader
{
public:
    qzxglshader_terrain_landmark_font();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
