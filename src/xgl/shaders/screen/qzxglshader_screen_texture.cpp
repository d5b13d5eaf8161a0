/*
 * Sets up the "screen_texture" shader and offers a shortcut that binds its single texture without
 * the caller building a set.
 */
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include "xgl/shaders/qzxglshader_interface.h"

qzxglshader_screen_texture::qzxglshader_screen_texture()
    : qzxglshader("screen_texture", "")
{
}

qzxglshader_description& qzxglshader_screen_texture::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 2}, {4, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{0}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}

void qzxglshader_screen_texture::SetTexture(qztexture* texture)
{
    qzxgltexture_set single;
    // Index 0 must match the entry in kSamplers above; change both together.
    single.Add(0, texture);
    ApplyTextures(nullptr, single);
}
