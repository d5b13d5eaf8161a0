#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery objects with colour and specular (and normal in the normal-map form "object_cxxx_nm"). Built by the
// scenery and the simulator; drawing thread.
class qzxglshader_object_cxxx : public qzxglshader
{
public:
    explicit qzxglshader_object_cxxx(bool normalMap);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

private:
    bool m_NormalMap = false;
};
