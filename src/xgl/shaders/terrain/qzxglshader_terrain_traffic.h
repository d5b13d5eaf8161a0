#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Terrain traffic with a fade alpha; the per-draw callback alone decides the bindings. Built by the Vulkan start-up;
// drawing thread.
class qzxglshader_terrain_traffic : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_terrain_traffic(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
