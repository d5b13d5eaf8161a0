#pragma once
#include "xgl/shaders/qzxglshader.h"

// The stars: points placed by their equatorial position turned to the horizon frame, coloured per star. Held by the
// scene; drawing thread.
class qzxglshader_sky_stars : public qzxglshader
{
public:
    qzxglshader_sky_stars();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;
};
