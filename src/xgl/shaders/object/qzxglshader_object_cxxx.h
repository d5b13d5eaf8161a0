#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery objects with colour and specular (and normal in the normal-map form "object_cxxx_nm"); without
// specularMap the form for a material without a specular map ("object_cxxx_ns", "object_cxxx_nm_ns"), which
// samples none. Built by the scenery and the simulator; drawing thread.
class qzxglshader_object_cxxx : public qzxglshader
{
public:
    explicit qzxglshader_object_cxxx(bool normalMap, bool specularMap = true);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

    bool HasSpecularMap() const { return m_SpecularMap; }

private:
    bool m_NormalMap = false;
    bool m_SpecularMap = true;
};
