/*
 * Both entry points end in Create, which asks the renderer for a program and turns a failure into
 * an empty reference. They differ in the define list they pass on: empty for one, built from up to
 * six texts for the other.
 */
#include "xgl/shaders/qzxglshader_loadprogram.h"

#include "core/memory/qzlist.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "xgl/shaders/qzxglshader.h"

namespace
{
qzxglshader_programref Create(qzrenderer& renderer, const qzstring_u8& name, const qzlist<qzstring_u8>& defines,
                              qzxglshader& shader)
{
    qzxglshader_programref program;
    if (!renderer.gl_ProgramCreate(name, defines, program, shader, true))
    {
        qzsysdebug::Debug(true, "qzrenderer", "(error loading shader '%s')\n", name);
        // A failed creation may leave an unlisted record in the reference; releasing it here gives
        // that record up and sets the id back to -1.
        program.Release();
    }
    return program;
}
} // namespace

qzxglshader_programref qzxglshader_LoadShaderProgram(qzrenderer& renderer, const qzstring_u8& shaderName,
                                                     qzxglshader& shader)
{
    return Create(renderer, shaderName, qzlist<qzstring_u8>(), shader);
}

qzxglshader_programref
qzxglshader_LoadShaderProgramWithDefines(qzrenderer& renderer, const qzstring_u8& fileName, qzxglshader& shader,
                                         const qzstring_view& define1, const qzstring_view& define2,
                                         const qzstring_view& define3, const qzstring_view& define4,
                                         const qzstring_view& define5, const qzstring_view& define6)
{
    qzlist<qzstring_u8> defines;
    for (const qzstring_view* define : {&define1, &define2, &define3, &define4, &define5, &define6})
    {
        if (define->GetLength() != 0)
        {
            // Empty texts leave no gap: "A", "", "B" gives a list of two. The order is kept
            // because listed programs match only on equal defines in equal order.
            defines.PushBack(qzstring_u8::ConstructFromChars(define->GetLength(), define->GetText()));
        }
    }
    return Create(renderer, fileName, defines, shader);
}
