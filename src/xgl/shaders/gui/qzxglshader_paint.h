#pragma once
#include "xgl/shaders/qzxglshader.h"

// The 2D painter's shader: vertex colour times the batch texture (index 0), the glyph atlas coverage
// (index 1) and the gradient (index 2); texture coordinates 0 carry atlas and texture uv, 1 the gradient uv. Built by
// its users as a member or on the heap; drawing thread.
class qzxglshader_paint : public qzxglshader
{
public:
    qzxglshader_paint();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
