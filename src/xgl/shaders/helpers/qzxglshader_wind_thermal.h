#pragma once
#include "xgl/shaders/qzxglshader.h"

// Thermal markers: one flat colour, its alpha shaped by the marker texture. Built by its users as a member or on the
// heap; drawing thread.
class qzxglshader_wind_thermal : public qzxglshader
{
public:
    qzxglshader_wind_thermal();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
