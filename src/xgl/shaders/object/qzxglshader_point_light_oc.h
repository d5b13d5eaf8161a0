#pragma once
#include "xgl/shaders/qzxglshader.h"

// The occlusion test geometry of point lights: a small quad whose samples passed tell how much of a light is
// visible. Held by the scene; drawing thread.
class qzxglshader_point_light_oc : public qzxglshader
{
public:
    qzxglshader_point_light_oc();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Writes pointlight_oc_size: the radius (m) the unit test geometry is drawn with.
    void SetSize(double size);
};
