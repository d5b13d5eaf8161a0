#include "gui/qzguivaluebox.h"

#include "gui/qzguiblockstructure.h"

template <class T> qzguivaluebox<T>::qzguivaluebox(qzguivalue<T>* editor)
{
    SetHitMode(0);
    SetSizing(2, 2);

    m_Caption = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    AddChild(m_Caption, 5, {2, 2, 1, 1}, 1);

    m_Editor = editor;
    if (m_Editor == nullptr)
    {
        m_Editor = qzguivalue<T>::ConstructEditor(14);
    }
    else if (qzguiobject* holder = m_Editor->GetHolder())
    {
        // One child list only, so that the editor is deleted once.
        holder->DetachChild(m_Editor);
    }
    qzguiobject_ConnectWith(m_Editor, 36, this, 36, static_cast<qzguiobject*>(m_Editor));
    AddChild(m_Editor, 5, {}, 1);

    // The box's own mode only: the editor keeps its mode 1, which marks the focus path its caret is drawn by.
    qzguiitem::SetFocusMode(2);
    SetHitMode(0);
    SetPointerShape(5);
    SetSizing(0, 4);
    // As tall as the middle of the nine-part look, where the text sits; without a look, as tall as the text.
    int height = m_Editor->FontHeight();
    const qzguiblockstructure* block = GetBlockStructure();
    if (block != nullptr && block->GetMatrix() != nullptr && block->GetRowCount() > 0)
    {
        height = block->GetRowHeight(block->GetRowCount() / 2);
    }
    SetSize(40, height);
}

template <class T> qzguivaluebox<T>::~qzguivaluebox() = default;

template <class T> void qzguivaluebox<T>::SetUnitCaption(const qzstring& text, T divisor)
{
    m_Editor->SetUnitText(qzstring(), divisor);
    m_Caption->SetText(text);
}

template class qzguivaluebox<int32_t>;
template class qzguivaluebox<double>;
