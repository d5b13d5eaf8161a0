#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Runways with diffuse, specular and second diffuse maps, and the normal map in the "_nm" form. Built by the
// Vulkan start-up; drawing thread.
class qzxglshader_terrain_rwy_t1g1d1d0d0 : public qzxglshader_withcallback
{
public:
    // The normal map is used only when the current renderer can sample the normal texture.
    qzxglshader_terrain_rwy_t1g1d1d0d0(bool normalMap, drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

private:
    qzxglshader_terrain_rwy_t1g1d1d0d0(drawcallback callback, bool effectiveNormalMap);

    bool m_NormalMap = false; // as effective, not as asked
};
