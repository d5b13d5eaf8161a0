#pragma once
#include "xgl/shaders/qzxglshader.h"

// Photosphere ground that catches the model's shadow: the shadow colour where the shadow map says shadow,
// never more transparent than the minimum alpha. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_photosphere_vsm : public qzxglshader
{
public:
    qzxglshader_photosphere_vsm();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
