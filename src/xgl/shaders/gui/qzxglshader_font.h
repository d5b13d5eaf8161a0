#pragma once
#include "xgl/shaders/qzxglshader.h"

// Text glyph quads: 3D position, colour and atlas coordinates; the glyph coverage is the one-channel
// atlas bound at index 0. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_font : public qzxglshader
{
public:
    qzxglshader_font();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
