#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// The standard model surface blended between two transforms by vertex weights; the standard source with its define.
// Built by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_skin : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_skin(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
