#pragma once
#include "xgl/shaders/qzxglshader.h"

// Photosphere foreground cut out by its alpha mask: texels below the minimum alpha are discarded. Built by its users as
// a member or on the heap; drawing thread.
class qzxglshader_photosphere_am : public qzxglshader
{
public:
    qzxglshader_photosphere_am();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
