#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Runways from the terrain textures alone (no texture coordinates). Built by the Vulkan start-up; drawing
// thread.
class qzxglshader_terrain_rwy_t1g0d0d0d0 : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_terrain_rwy_t1g0d0d0d0(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
