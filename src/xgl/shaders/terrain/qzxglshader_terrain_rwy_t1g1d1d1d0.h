#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Runways with diffuse, normal, specular, second diffuse and detail maps. Built by the Vulkan start-up;
// drawing thread.
class qzxglshader_terrain_rwy_t1g1d1d1d0 : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_terrain_rwy_t1g1d1d1d0(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
