#pragma once
#include "xgl/shaders/qzxglshader.h"

// Textured 3D geometry without lighting: view windows, training aids, scene helpers. Built by its users as a member or
// on the heap; drawing thread.
class qzxglshader_simple_tex0 : public qzxglshader
{
public:
    qzxglshader_simple_tex0();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
