#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Surfaces darkened or dimmed (use_dimout), shadowed. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_darken : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_darken(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
