#pragma once
#include "xgl/shaders/qzxglshader.h"

// Water splash particles. Used by the scene's model instances; drawing thread.
class qzxglshader_water_splash : public qzxglshader
{
public:
    qzxglshader_water_splash();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
