#pragma once
#include "xgl/shaders/qzxglshader.h"

// Scenery objects with colour, detail, decal and dirt layers. Built by the scenery; drawing thread.
class qzxglshader_object_cddd : public qzxglshader
{
public:
    qzxglshader_object_cddd();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
