#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"
#include "xgl/shaders/terrain/qzxglshader_terrain.h"

#include <cstdint>

// Terrain objects with colour, detail and decal maps; always the specular program, with the detail normal map when
// the renderer can sample it. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_obj_cddd : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_terrain_obj_cddd(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    int32_t GetVariant() const { return m_Variant; }

private:
    qzxglshader_terrain_obj_cddd(drawcallback callback, const qzxglshader_variantchoice& choice);

    int32_t m_Variant = 0; // one variant only
};
