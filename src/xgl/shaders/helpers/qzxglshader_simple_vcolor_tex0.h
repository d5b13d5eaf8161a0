#pragma once
#include "xgl/shaders/qzxglshader.h"

// Textured geometry modulated by its vertex colour. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_simple_vcolor_tex0 : public qzxglshader
{
public:
    qzxglshader_simple_vcolor_tex0();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
