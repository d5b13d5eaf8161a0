#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// The standard model surface deformed as a ring by 64 rows of geometry transform; the standard source with its define.
// Built by its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_ring : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_ring(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
