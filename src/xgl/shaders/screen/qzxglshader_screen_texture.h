#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;

// One texture drawn with 2D positions given in clip space: screen-space images, the screen
// framebuffer's colour and the mirror of an eye image. Built by its users as a member or on the heap; drawing thread.
class qzxglshader_screen_texture : public qzxglshader
{
public:
    qzxglshader_screen_texture();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Replaces the texture set by one binding, index 0 to the texture, with its key reset.
    void SetTexture(qztexture* texture);
};
