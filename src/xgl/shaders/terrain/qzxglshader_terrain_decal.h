#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Terrain decals with detail maps, and the normal and detail normal maps in the "_nm" form. Built by the
// Vulkan start-up; drawing thread.
class qzxglshader_terrain_decal : public qzxglshader_withcallback
{
public:
    // The normal map is used only when the current renderer can sample the normal texture.
    qzxglshader_terrain_decal(bool normalMap, drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

private:
    qzxglshader_terrain_decal(drawcallback callback, bool effectiveNormalMap);

    bool m_NormalMap = false; // as effective, not as asked
};
