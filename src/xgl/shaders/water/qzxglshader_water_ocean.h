#pragma once
#include "xgl/shaders/qzxglshader.h"

// The ocean surface without reflection, refraction or splash maps. Held by the scene, which writes its uniforms
// and binds indices 3 to 7; drawing thread.
class qzxglshader_water_ocean : public qzxglshader
{
public:
    qzxglshader_water_ocean();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
