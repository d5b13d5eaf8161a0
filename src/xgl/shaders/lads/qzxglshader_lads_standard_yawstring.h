#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// The standard model surface of a yaw string, a chain of 10 transforms; the standard source with its define. Built by
// its users as a member or on the heap; drawing thread.
class qzxglshader_lads_standard_yawstring : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_standard_yawstring(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
