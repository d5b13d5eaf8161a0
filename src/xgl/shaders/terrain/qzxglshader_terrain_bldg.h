#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"
#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <cstdint>

// Buildings; the variant adds specular (1), reflection (2), both (3) or both with the normal map (4, variant 3's
// program when the renderer cannot sample normals). Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_bldg : public qzxglshader_withcallback
{
public:
    qzxglshader_terrain_bldg(int32_t variant, drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    int32_t GetVariant() const { return m_Variant; }

private:
    qzxglshader_terrain_bldg(int32_t variant, drawcallback callback, const qzxglshader_variantchoice& choice);

    int32_t m_Variant = 0;
};
