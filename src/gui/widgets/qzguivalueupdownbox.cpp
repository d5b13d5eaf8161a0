/*
 * Adds two arrow buttons to a value box and leads three kinds of input to the same editor. Button
 * presses and the Up and Down keys reach it as events 40 and 41, on which it steps itself.
 * Dragging goes through the box instead: OnDragBegin notes the value and step, and each OnDragMove
 * sets a new value worked out from them.
 */
#include "gui/widgets/qzguivalueupdownbox.h"

#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace
{
constexpr int kUpKey = 256;
constexpr int kDownKey = 257;
} // namespace

template <class T> qzguivalueupdownbox<T>::qzguivalueupdownbox(bool noDrag)
{
    m_Column = new qzguiframe;
    m_Column->SetSizing(5, 1);
    this->InsertLayoutChild(m_Column, 5, {1, -1, 0, 0}, 1);
    m_Column->BringToFront();
    m_Column->SetClipMode(1);
    const qzguimargin& m = m_Column->GetLayoutMargin();
    // Each side is taken 2 lower than the margin the column has by now, so this must follow the
    // insertion that sets it.
    m_Column->SetLayoutMargin({m.left - 2, m.right - 2, m.top - 2, m.bottom - 2});
    m_Column->SetExtraPadding(qzguimargin(2));
    m_Column->SetHitMode(2);

    // Returns the button and hands its arrow back through the reference, so both members are set
    // by one call.
    auto makeButton = [this](int code, int direction, qzguiarrow*& arrow)
    {
        auto* button = new qzguibox;
        button->SetSizing(1, 1);
        button->SetHitMode(3);
        button->SetPointerShape(7);
        m_Column->AddChild(button, code, {1, -1, 0, 0}, 1);
        arrow = new qzguiarrow(direction);
        // Half the natural size in whole pixels: 15 becomes 7.
        arrow->SetNaturalSize(arrow->GetNaturalWidth() / 2, arrow->GetNaturalHeight() / 2);
        button->AddChild(arrow, 2, {}, 1);
        button->SetExtraPadding(qzguimargin(-1));
        return button;
    };
    m_Up = makeButton(7, 2, m_UpArrow);
    m_Down = makeButton(6, 3, m_DownArrow);

    // A held press repeats event 3, and with it the step.
    qzguivalue<T>* editor = this->GetEditor();
    // The buttons are wired to the editor itself, so a step does not pass through the box.
    qzguiobject_Connect(m_Up, 3, editor, 40);
    qzguiobject_Connect(m_Up, 6, editor, 40);
    qzguiobject_Connect(m_Down, 3, editor, 41);
    qzguiobject_Connect(m_Down, 6, editor, 41);
    if (!noDrag)
    {
        for (qzguibox* button : {m_Up, m_Down})
        {
            button->SetDragMode(3);
            // Drag events go to the box under the same numbers, since the start value and step are
            // kept there and shared by both buttons.
            qzguiobject_Connect(button, 22, this, 22);
            qzguiobject_Connect(button, 23, this, 23);
        }
    }
}

template <class T> qzguivalueupdownbox<T>::~qzguivalueupdownbox() = default;

template <class T> void qzguivalueupdownbox<T>::OnDragBegin(int /*x*/, int /*y*/)
{
    // Noted once per drag, so a change of the editor's small step during the drag does not alter
    // the drag under way.
    m_DragStart = this->GetEditor()->GetValue();
    m_DragStep = this->GetEditor()->GetSmallStep();
}

template <class T> void qzguivalueupdownbox<T>::OnDragMove(int /*dx*/, int dy)
{
    if constexpr (std::is_integral_v<T>)
    {
        // In 64 bits: a long drag with a big step leaves the value type before the model clamps it.
        const int64_t wide = int64_t{m_DragStart} + int64_t{dy} * m_DragStep;
        this->GetEditor()->SetValue(
            static_cast<T>(std::clamp<int64_t>(wide, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max())));
    }
    else
    {
        this->GetEditor()->SetValue(m_DragStart + static_cast<T>(dy) * m_DragStep);
    }
}

template <class T> int qzguivalueupdownbox<T>::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0 && (key == kUpKey || key == kDownKey))
    {
        // Sent as the event the buttons use, so keys and buttons step alike.
        this->GetEditor()->SendEvent(key == kUpKey ? 40 : 41, nullptr);
        return 2;
    }
    return qzguiframe::OnKeyDown(key, modifiers, character);
}

// Only int32 and double are built, as for the value box beneath; the editor alone also exists for
// float.
template class qzguivalueupdownbox<int32_t>;
template class qzguivalueupdownbox<double>;
