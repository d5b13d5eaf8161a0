#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery ground: texture indices 2 to 10 blended over the diffuse texture, with shadows. The normal-map form is
// named "ground_base_nm" and built from the same file. Built by the scenery; drawing thread.
class qzxglshader_ground_general : public qzxglshader
{
public:
    explicit qzxglshader_ground_general(bool normalMap);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasNormalMap() const { return m_NormalMap; }

private:
    bool m_NormalMap = false;
};
