#pragma once
#include "xgl/shaders/qzxglshader.h"

// Textured billboards with 2D positions, scaled and faded by one size-and-fade pair read by
// both stages. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_simple_tex0_bb : public qzxglshader
{
public:
    qzxglshader_simple_tex0_bb();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
