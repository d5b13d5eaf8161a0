#pragma once
#include "xgl/shaders/qzxglshader.h"

// Many cumulus clouds in one draw: per-instance data from the texel buffer, images from the cloud image array. Held by
// the scene; drawing thread.
class qzxglshader_sky_cloud_mcumulus : public qzxglshader
{
public:
    qzxglshader_sky_cloud_mcumulus();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
