#pragma once
#include "xgl/shaders/qzxglshader.h"

// Single cumulus clouds: camera-facing voxel billboards drawn from the cloud image array. Held by the scene;
// drawing thread.
class qzxglshader_sky_cloud_scumulus : public qzxglshader
{
public:
    qzxglshader_sky_cloud_scumulus();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
