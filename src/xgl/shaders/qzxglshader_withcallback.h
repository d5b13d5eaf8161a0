#pragma once
#include "core/memory/qzfunction.h"
#include "xgl/shaders/qzxglshader.h"

// The base of the named shader classes that take a per-draw callback: the callable (given by value, possibly empty)
// and which of the two callback forms the class's ApplyTextures slot takes. The callback is a member, so it is
// destroyed before the base part. Drawing thread.
class qzxglshader_withcallback : public qzxglshader
{
public:
    using drawcallback = qzfunction<bool(qzxglshader&)>;

    enum class applykind
    {
        TexturesAndCallback, // copy the set, then answer the callback (false without one)
        CallbackOnly,        // answer the callback alone; the set is not copied
    };

    bool ApplyTextures(void* drawArgument, const qzxgltexture_set& textures) override;

    const drawcallback& GetCallback() const { return m_Callback; }

    applykind GetApplyKind() const { return m_ApplyKind; }

protected:
    qzxglshader_withcallback(const qzstring_u8& name, const qzstring_u8& fileName, drawcallback callback,
                             applykind kind, qzxglshader_literal define1 = "", qzxglshader_literal define2 = "",
                             qzxglshader_literal define3 = "");

private:
    drawcallback m_Callback;
    applykind m_ApplyKind = applykind::TexturesAndCallback;
};
