#pragma once
#include "gui/qzguivalue.h"
#include "gui/qzguiwhitebox.h"

// A white box holding a number editor and a caption beside it: the box of the set-up pages' numbers. Owners read
// and set the number through GetEditor() and hear the box's change 36, which carries the editor. Built for int32.
// Owned by its frame; render thread only.
template <class T> class qzguivaluebox : public qzguiwhitebox
{
public:
    qzguivaluebox();
    ~qzguivaluebox() override;

    std::string_view GetTypeName() const override { return "qzguivaluebox"; }

    qzguivalue<T>* GetEditor() const { return m_Editor; }

    qzguitext* GetCaption() const { return m_Caption; }

private:
    qzguivalue<T>* m_Editor = nullptr; // owned as a child
    qzguitext* m_Caption = nullptr;    // owned as a child
};

extern template class qzguivaluebox<int32_t>;
