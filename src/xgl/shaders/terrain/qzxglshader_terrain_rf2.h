#pragma once
#include "xgl/shaders/qzxglshader.h"

// Terrain reference marks drawn from the terrain index and terrain array textures. Built by the Vulkan start-up;
// drawing thread.
class qzxglshader_terrain_rf2 : public qzxglshader
{
public:
    qzxglshader_terrain_rf2();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
