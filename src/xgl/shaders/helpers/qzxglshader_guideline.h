#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Guide lines of the training aids: textured, in the guide's colour, which the callback writes. Built by its users as a
// member or on the heap; drawing thread.
class qzxglshader_guideline : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_guideline(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
