#include "gui/dialogs/qzguiquestionbox.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiyesnoframe.h"

qzguiquestionbox::qzguiquestionbox(const qzstring& title, const qzstring& question)
{
    SetNaturalSize(280, 200);
    SetSizing(3, 4); // the vertical 4 reaches the content frame too
    SetModal(true);
    SetPlacementCode(1);
    SetTitle(title);

    m_YesNoFrame = new qzguiyesnoframe;
    GetContentFrame()->AddChild(m_YesNoFrame, 6, {}, 1);
    m_Question = qzguitext::ConstructLabel(question, 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0);
    GetContentFrame()->AddChild(m_Question, 12, qzguimargin(8), 1);

    qzguiobject_Connect(m_YesNoFrame, 66, this, 66);
    qzguiobject_Connect(m_YesNoFrame, 67, this, 67);
    // Bound before any owner's reaction, so the box is closed when that runs.
    qzguiobject_Connect(this, 66, this, 33);
    qzguiobject_Connect(this, 67, this, 33);

    // Shown only when its owner opens it.
    if (auto* root = dynamic_cast<qzguiframe*>(qzgui_Root))
    {
        root->AddFreeChild(this, 1, {});
    }
}

void qzguiquestionbox::SetText(const qzstring& text)
{
    m_Question->SetText(text);
}
