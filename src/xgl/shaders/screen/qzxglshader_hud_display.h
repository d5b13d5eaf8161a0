#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// A head-up display drawn for the viewer's head position. Built by the Vulkan start-up only. Drawing thread.
class qzxglshader_hud_display : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_hud_display(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
