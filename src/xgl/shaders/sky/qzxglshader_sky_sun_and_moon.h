#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;

// The sun and moon discs: a textured screen-facing quad of a disc size, faded. Held by the scene; drawing thread.
class qzxglshader_sky_sun_and_moon : public qzxglshader
{
public:
    qzxglshader_sky_sun_and_moon();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the texture alone at index 0, then writes the disc size 2.0 and the fade 0.4 on every call, so a value
    // a user wrote in between does not stay.
    void SetTexture(qztexture* texture);
};
