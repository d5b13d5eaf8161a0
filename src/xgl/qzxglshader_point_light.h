#pragma once
#include "xgl/qzxglshader.h"

// Point-light sprites: a textured screen-facing quad of a colour and size. Held by the scene; drawing thread.
class qzxglshader_point_light : public qzxglshader
{
public:
    qzxglshader_point_light();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
