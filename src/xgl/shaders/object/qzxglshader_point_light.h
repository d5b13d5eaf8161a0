#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;
struct qzvector4d;

// Point-light sprites: a textured screen-facing quad of a colour and size. Held by the scene; drawing thread.
class qzxglshader_point_light : public qzxglshader
{
public:
    qzxglshader_point_light();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the texture alone at index 0 and writes pointlight_color and pointlight_size (m).
    void SetTextureColorAndSize(qztexture* texture, const qzvector4d& colour, double size);
};
