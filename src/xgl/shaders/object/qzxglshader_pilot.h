#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// The pilot figure, lit and shadowed, its bones read from the bone-transform buffer. Built by the Vulkan
// start-up only, which ships its module; there is no OpenGL source. Drawing thread.
class qzxglshader_pilot : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_pilot(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
