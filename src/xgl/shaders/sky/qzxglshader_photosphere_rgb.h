#pragma once
#include "xgl/shaders/qzxglshader.h"

// The photosphere image itself, unlit. Declares the interface of the textured depth shader, but draws
// colour. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_photosphere_rgb : public qzxglshader
{
public:
    qzxglshader_photosphere_rgb();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
