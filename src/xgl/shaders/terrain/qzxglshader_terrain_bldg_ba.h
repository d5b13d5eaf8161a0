#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"
#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <cstdint>

// Buildings of the second kind; the variant adds specular (1), reflection (2) or both (3). Built by the Vulkan
// start-up; drawing thread.
class qzxglshader_terrain_bldg_ba : public qzxglshader_withcallback
{
public:
    qzxglshader_terrain_bldg_ba(int32_t variant, drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    int32_t GetVariant() const { return m_Variant; }

private:
    qzxglshader_terrain_bldg_ba(int32_t variant, drawcallback callback, const qzxglshader_variantchoice& choice);

    int32_t m_Variant = 0;
};
