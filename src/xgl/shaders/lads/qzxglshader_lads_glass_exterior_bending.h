#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Exterior glass on a bending part; the exterior glass source with its bend define. Built by its users as a member or
// on the heap; drawing thread.
class qzxglshader_lads_glass_exterior_bending : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_glass_exterior_bending(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
