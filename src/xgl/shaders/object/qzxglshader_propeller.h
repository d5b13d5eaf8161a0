#pragma once
#include "xgl/shaders/qzxglshader_withcallback.h"

// The propeller disc: centre, radius, axis and blade pitch in the vertex stage, the fade in the fragment
// stage. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_propeller : public qzxglshader_withcallback
{
public:
    explicit qzxglshader_propeller(drawcallback callback);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
