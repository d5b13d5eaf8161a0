#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Exterior glass seen from outside: diffuse colour and the environment. Built by its users as a member or on the heap;
// drawing thread.
class qzxglshader_lads_glass_exterior : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_lads_glass_exterior(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The exterior glass interface, which the bending variant extends.
    static qzxglshader_description& DescribeExterior(qzxglshader_description& description);
};
