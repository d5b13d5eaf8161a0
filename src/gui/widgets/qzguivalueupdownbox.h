#pragma once
#include "gui/widgets/qzguivaluebox.h"

class qzguiarrow;
class qzguibox;

// A value box with a column of up and down buttons: a press (held: repeated) steps the editor by its small step,
// dragging a button up or down moves the value a small step a pixel, and the Up and Down keys step it. Built for
// int32 and double. Owned by its frame; render thread only.
template <class T> class qzguivalueupdownbox : public qzguivaluebox<T>
{
public:
    // noDrag: the buttons only step, they are not dragged.
    explicit qzguivalueupdownbox(bool noDrag = false);
    ~qzguivalueupdownbox() override;

    std::string_view GetTypeName() const override { return "qzguivalueupdownbox"; }

    // The editor's value and small step when a button's drag begins.
    void OnDragBegin(int x, int y) override;
    // Start value + vertical distance since the press (upwards positive) times the step.
    void OnDragMove(int dx, int dy) override;
    // Up and Down without modifiers step the editor; the rest is the frame's.
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguiframe* GetButtonColumn() const { return m_Column; }

    qzguibox* GetUpButton() const { return m_Up; }

    qzguibox* GetDownButton() const { return m_Down; }

    qzguiarrow* GetUpArrow() const { return m_UpArrow; }

    qzguiarrow* GetDownArrow() const { return m_DownArrow; }

private:
    qzguiframe* m_Column = nullptr; // owned as a child, like the buttons and arrows inside it
    qzguibox* m_Up = nullptr;
    qzguibox* m_Down = nullptr;
    qzguiarrow* m_UpArrow = nullptr;
    qzguiarrow* m_DownArrow = nullptr;
    T m_DragStart = 0;
    T m_DragStep = 0;
};

extern template class qzguivalueupdownbox<int32_t>;
extern template class qzguivalueupdownbox<double>;
