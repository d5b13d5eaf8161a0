#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Depth of the standard model surface deformed as a ring by 64 rows of geometry transform, for the shadow maps. Built
// by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_ring_depth : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_ring_depth(drawcallback callback);

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
