#pragma once
#include "xgl/shaders/qzxglshader.h"

// The transmitter window's gimbal sticks: texture 0's colour under a fixed light of the view, opaque. Built by its
// users as a member; drawing thread.
class qzxglshader_radio_stick : public qzxglshader
{
public:
    qzxglshader_radio_stick();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
