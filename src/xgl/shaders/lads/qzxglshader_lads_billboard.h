#pragma once
#include "xgl/shaders/qzxglshader.h"

// Camera-facing textured quads of the model billboards (smoke and the like): position, half sizes and angle,
// a mix colour and a tint. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_billboard : public qzxglshader
{
public:
    qzxglshader_lads_billboard();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
