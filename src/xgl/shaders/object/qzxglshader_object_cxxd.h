#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery objects with colour, normal and dirt layers. Built by the scenery; drawing thread.
class qzxglshader_object_cxxd : public qzxglshader
{
public:
    qzxglshader_object_cxxd();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
