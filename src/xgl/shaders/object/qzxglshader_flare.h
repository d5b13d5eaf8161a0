#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;

// Light flares: a textured screen-facing quad of a size, faded. Used by the scene's model instances; drawing
// thread.
class qzxglshader_flare : public qzxglshader
{
public:
    qzxglshader_flare();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the texture alone at index 0 and writes flare_fade_and_size = (fade, size), a fade of 0 included.
    void SetTextureAndFadeSize(qztexture* texture, double fade, double size);
};
