#pragma once
#include "xgl/shaders/qzxglshader.h"

// A texture blended over the screen with 2D positions. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_gui_blend : public qzxglshader
{
public:
    qzxglshader_gui_blend();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
