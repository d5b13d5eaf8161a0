#pragma once
#include "xgl/shaders/qzxglshader.h"

// The scene's anti-aliasing pass over a full-screen quad: an edge-aware 3x3 filter of texture 0, stepped by
// inv_tex_size. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_post_aa : public qzxglshader
{
public:
    qzxglshader_post_aa();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
