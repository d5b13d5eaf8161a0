#pragma once
#include "xgl/shaders/qzxglshader.h"

// Camera-facing textured quads of the scene's billboard objects, at a position with a size, tinted. Built by its users
// as a member or on the heap; drawing thread.
class qzxglshader_billboard : public qzxglshader
{
public:
    qzxglshader_billboard();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
