#pragma once
#include "xgl/shaders/qzxglshader.h"

// The second high-dynamic-range pass: tone mapping of the scene image by its reduced luminance. Held by the scene;
// drawing thread.
class qzxglshader_pp_hdr1 : public qzxglshader
{
public:
    qzxglshader_pp_hdr1();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
