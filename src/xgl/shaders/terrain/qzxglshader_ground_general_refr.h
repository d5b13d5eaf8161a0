#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// Scenery ground under water: the ground blend with the animated caustics placed by world_matrix, which the
// per-draw callback writes. Built by the scenery; drawing thread.
class qzxglshader_ground_general_refr : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_ground_general_refr(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
