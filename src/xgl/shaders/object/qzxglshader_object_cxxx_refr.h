#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Scenery objects under water: colour with the animated caustics placed by world_matrix, which the per-draw
// callback writes. Built by the scenery; drawing thread.
class qzxglshader_object_cxxx_refr : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_object_cxxx_refr(const drawcallback& callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
