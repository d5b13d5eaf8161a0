#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Depth of the standard model surface blended between two transforms by vertex weights, for the shadow maps. Built by
// its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_skin_depth : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_skin_depth(drawcallback callback);

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
