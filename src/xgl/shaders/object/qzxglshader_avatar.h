#pragma once
#include "xgl/shaders/qzxglshader.h"

// The virtual-reality avatar: skinned from the bone-transform buffer, tinted by a left and a right colour.
// Its inputs are declared out of location order, which fixes the Vulkan module's input numbering. Built by its users as
// a member or on the heap; drawing thread.
class qzxglshader_avatar : public qzxglshader
{
public:
    qzxglshader_avatar();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
