#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Depth of the pilot figure for the shadow maps; the interface of the animated terrain object depth shader.
// Built by the Vulkan start-up only. Drawing thread.
class qzxglshader_pilot_depth : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_pilot_depth(drawcallback callback);

    bool IsDepthOnly() const override { return true; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
