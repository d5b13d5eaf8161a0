#pragma once
#include "xgl/shaders/qzxglshader.h"

// Ground decals: diffuse and specular (and normal in the normal-map form "ground_decal_nm") over the ground, with
// shadows. Built by the scenery; drawing thread.
class qzxglshader_ground_decal : public qzxglshader
{
public:
    explicit qzxglshader_ground_decal(bool normalMap);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

private:
    bool m_NormalMap = false;
};
