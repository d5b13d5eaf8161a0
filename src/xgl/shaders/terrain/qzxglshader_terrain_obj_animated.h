#pragma once
#include "xgl/shaders/qzxglshader.h"

// Animated terrain objects skinned from the bone buffer. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_obj_animated : public qzxglshader
{
public:
    qzxglshader_terrain_obj_animated();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
