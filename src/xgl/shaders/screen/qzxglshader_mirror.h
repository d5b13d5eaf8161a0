#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// A mirror drawn for the viewer's head position and view frame. Built by the Vulkan start-up only. Drawing thread.
class qzxglshader_mirror : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_mirror(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
