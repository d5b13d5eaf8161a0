#pragma once
#include "xgl/shaders/qzxglshader.h"

// Traffic information labels placed in the view. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_traffic_info : public qzxglshader
{
public:
    qzxglshader_terrain_traffic_info();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
