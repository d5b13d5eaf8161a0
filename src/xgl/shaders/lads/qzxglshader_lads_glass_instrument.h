#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Instrument glass: the environment reflected, without texture coordinates. Built by its users as a member or on the
// heap; drawing thread.
class qzxglshader_lads_glass_instrument : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_glass_instrument(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
