/*
 * Describes the gui shader's interface and keeps its one global object. GetGlobal returns null
 * until CreateGlobal has run and again after DestroyGlobal, so callers must check it.
 */
#include "xgl/shaders/gui/qzxglshader_gui.h"

#include "xgl/shaders/qzxglshader_interface.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <memory>

namespace
{
constexpr qzxglshader_inputdecl kGuiInputs[] = {{0, 3}, {2, 4}, {4, 3}};
constexpr qzxglshader_samplerdecl kGuiSamplers[] = {{12}};

std::unique_ptr<qzxglshader_gui>& Global()
{
    static std::unique_ptr<qzxglshader_gui> global;
    return global;
}
} // namespace

qzxglshader_gui::qzxglshader_gui()
    : qzxglshader("gui", "")
{
}

qzxglshader_description& qzxglshader_gui::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{{}, kGuiInputs, kGuiSamplers}.Describe(description);
}

qzxglshader_gui* qzxglshader_gui::GetGlobal()
{
    return Global().get();
}

void qzxglshader_gui::CreateGlobal()
{
    // A repeated call keeps the existing object, so pointers to it stay valid.
    if (!Global())
    {
        Global() = std::make_unique<qzxglshader_gui>();
    }
}

void qzxglshader_gui::DestroyGlobal()
{
    // Pointers from GetGlobal dangle after this; a later CreateGlobal makes a new object.
    Global().reset();
}

qzxgltexture_set qzxgltexture_set_Single(qztexture* texture)
{
    qzxgltexture_set single;
    single.Add(0, texture);
    if (qzxglshader_gui* gui = qzxglshader_gui::GetGlobal())
    {
        gui->ApplyTextures(nullptr, single);
    }
    return single;
}
