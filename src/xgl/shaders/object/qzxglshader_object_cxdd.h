#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery objects with colour, normal, decal and dirt layers. Built by the scenery; drawing thread.
class qzxglshader_object_cxdd : public qzxglshader
{
public:
    qzxglshader_object_cxdd();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
