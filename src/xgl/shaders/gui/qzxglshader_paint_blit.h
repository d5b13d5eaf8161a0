#pragma once
#include "xgl/shaders/qzxglshader.h"

// The 2D painter's copy shader: the painter's vertices, vertex colour times the batch texture (index 0)
// and the gradient (index 2), without atlas coverage. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_paint_blit : public qzxglshader
{
public:
    qzxglshader_paint_blit();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
