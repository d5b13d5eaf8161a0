#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Glazing: reflecting, shadowed glass over the diffuse colour. Built by its users as a member or on the heap; drawing
// thread.
class qzxglshader_lads_glass : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_glass(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
