#pragma once
#include "xgl/shaders/qzxglshader.h"

// Depth-only companion of terrain_obj_animated. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_obj_animated_depth : public qzxglshader
{
public:
    qzxglshader_terrain_obj_animated_depth();

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
