#pragma once
#include "xgl/shaders/qzxglshader.h"

// Geometry coloured per vertex, without texture: lines, markers and debug drawing. Built by its users as a member or on
// the heap; drawing thread.
class qzxglshader_simple_vcolor : public qzxglshader
{
public:
    qzxglshader_simple_vcolor();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
