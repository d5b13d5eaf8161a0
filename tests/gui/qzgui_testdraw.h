#pragma once
#include "gui/base/qzgui_state.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"

#include <vector>

// The GUI's drawing set up on the recording renderer: the global gui shader for skins, a vertex-colour shader for
// lines. A started GUI keeps its own shaders: they are put back afterwards. Tests only.
class qzgui_testdraw
{
public:
    qzgui_testdraw()
        : m_Current(&renderer)
        , m_OwnsSkinShader(qzxglshader_gui::GetGlobal() == nullptr)
        , m_StartedLineShader(qzgui_LineShader)
    {
        qzxglshader_gui::CreateGlobal();
        qzgui_LineShader = &m_LineShader;
    }

    ~qzgui_testdraw()
    {
        qzgui_LineShader = m_StartedLineShader;
        if (m_OwnsSkinShader)
        {
            qzxglshader_gui::DestroyGlobal();
        }
    }

    qzgui_testdraw(const qzgui_testdraw&) = delete;
    qzgui_testdraw& operator=(const qzgui_testdraw&) = delete;

    // The streamed draws, skins and lines, in order.
    std::vector<qztest_nullrenderer::draw_record> Draws() const
    {
        std::vector<qztest_nullrenderer::draw_record> streamed;
        for (const auto& draw : renderer.draws)
        {
            if (draw.call == "gl_DrawStreamedIndexedLayout3" || draw.call == "gl_DrawStreamedLayout1")
            {
                streamed.push_back(draw);
            }
        }
        return streamed;
    }

    qztest_recordingrenderer renderer;

private:
    qztest_currentrenderer m_Current;
    qzxglshader_simple_vcolor m_LineShader;
    bool m_OwnsSkinShader = false;
    qzxglshader* m_StartedLineShader = nullptr; // the started GUI's, not owned
};
