/*
 * Keeps a draw callback with its shader and, at each ApplyTextures call, picks the base class
 * helper that runs it, according to the kind fixed at construction.
 */
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <utility>

qzxglshader_withcallback::qzxglshader_withcallback(const qzstring_u8& name, const qzstring_u8& fileName,
                                                   drawcallback callback, applykind kind, qzxglshader_literal define1,
                                                   qzxglshader_literal define2, qzxglshader_literal define3)
    : qzxglshader(name, fileName, define1, define2, define3)
    , m_Callback(std::move(callback))
    , m_ApplyKind(kind)
{
}

bool qzxglshader_withcallback::ApplyTextures(void* drawArgument, const qzxgltexture_set& textures)
{
    // This path returns before the texture set or the draw argument is looked at.
    if (m_ApplyKind == applykind::CallbackOnly)
    {
        return CallDrawCallback(m_Callback);
    }
    return ApplyTexturesWithCallback(drawArgument, textures, m_Callback);
}
