#pragma once
#include "xgl/shaders/qzxglshader.h"

// Wind arrows: one flat colour with alpha. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_wind_arrow : public qzxglshader
{
public:
    qzxglshader_wind_arrow();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
