#pragma once
#include "xgl/shaders/qzxglshader.h"

// The first high-dynamic-range pass: the luminance of the scene image, reduced over screen rectangles. Held by the
// scene; drawing thread.
class qzxglshader_pp_hdr0 : public qzxglshader
{
public:
    qzxglshader_pp_hdr0();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
