#include "gui/widgets/qzguislider.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguivalue.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kSliderTextSize = 14;
constexpr int kSliderPadding = 6;     // pixels on every side
constexpr int kSliderTextHeight = 14; // pixels above the bar for the texts' sake
constexpr int kSliderTextGap = 8;     // pixels at least between the middle text and an end text

qzguitext* MakeSliderText()
{
    return new qzguitext(qzstring(), 0, kSliderTextSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}
} // namespace

template <class T>
qzguislider<T>::qzguislider(int scaleMode)
    : m_ScaleMode(scaleMode)
{
    SetFocusMode(0);
    SetClipMode(2);
    SetExtraPadding(qzguimargin(kSliderPadding));

    // The editor only keeps the model: attached, so that it dies with the slider, but never laid out or shown.
    m_Editor = qzguivalue<T>::ConstructEditor(kSliderTextSize);
    qzguiobject* editor = m_Editor;
    qzguiobject_ConnectWith(editor, 36, this, 36, editor);
    AttachChild(editor);

    SetSizing(4, 4);

    m_Bar = new qzguislidebarx;
    m_Bar->SetHitMode(2);
    m_Bar->ApplySkin();
    m_Bar->SetSizing(0, 0);
    qzguiobject_Connect(m_Bar, 3, this, 3);

    m_Button = new qzguisliderbuttonx;
    m_Button->SetFocusMode(1);
    m_Button->SetDragMode(4);
    m_Button->ApplySkin();
    m_Button->SetSizing(0, 0);
    qzguiobject_ConnectWith(m_Button, 36, this, 36, static_cast<qzguiobject*>(m_Button));
    m_Bar->AddChild(m_Button, 4, {}, 0);
    m_Button->SetPosition(0);

    m_TextFrame = new qzguiframe;
    m_TextFrame->SetHitMode(2);
    m_TextFrame->SetSizing(1, 4);
    AddChild(m_TextFrame, 6, {}, 1);
    m_MarkerText = MakeSliderText();
    m_LowText = MakeSliderText();
    m_HighText = MakeSliderText();
    m_MiddleText = MakeSliderText();
    m_TextFrame->AddChild(m_MarkerText, 4, {}, 0);
    m_TextFrame->AddChild(m_LowText, 8, {}, 1);
    m_TextFrame->AddChild(m_HighText, 9, {}, 1);
    m_TextFrame->AddChild(m_MiddleText, 1, {}, 1);
    m_TextFrame->Close();

    AddChild(m_Bar, 7, {}, 1);

    qzguiobject_Connect(this, 6, this, 3);
    SetHitMode(2);
    m_Editor->SetValue(m_Editor->GetValue());
}

template <class T> void qzguislider<T>::OnLeftDown()
{
    // A stepping slider moves only by its knob.
    if (m_ScaleMode == kStepping)
    {
        return;
    }
    PositionToValue(qzgui_MouseX - m_Bar->GetAbsoluteRect().x - m_Bar->GetPadding().left);
    // The knob takes over the press, so that moving the pointer with the button held drags it from here.
    m_Button->SendEvent(57, nullptr);
    m_Button->SendEvent(59, nullptr);
    qzgui_Pressed = m_Button;
    qzgui_Dragged = m_Button;
    m_Button->StoreDragStart();
    m_Button->SendEvent(22, nullptr);
}

template <class T> void qzguislider<T>::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == static_cast<qzguiobject*>(m_Button))
    {
        PositionToValue(m_Button->GetPosition());
    }
    else if (sender == static_cast<qzguiobject*>(m_Editor) && m_Button != nullptr)
    {
        m_Button->SetPosition(ValueToPosition(m_Editor->GetValue()));
    }
}

template <class T> void qzguislider<T>::SetSizing(int horizontal, int vertical)
{
    qzguiframe::SetSizing(horizontal, vertical);
    // The base constructor's call comes before the bar exists.
    if (m_Bar != nullptr)
    {
        m_Bar->SetSizing(horizontal, 0);
    }
}

template <class T> void qzguislider<T>::SetSize(int width, int height)
{
    qzguiframe::SetSize(width, height);
    if (m_Bar == nullptr || m_Editor == nullptr)
    {
        return;
    }
    m_Button->SetPosition(ValueToPosition(m_Editor->GetValue()));
    PlaceMarker();
    m_Bar->UpdateAbsoluteRect();
}

template <class T> void qzguislider<T>::SetBarNaturalSize(int width, int height)
{
    m_Bar->SetNaturalSize(std::max(width, m_TextBarWidth), height);
}

template <class T> int qzguislider<T>::BarWidth() const
{
    const qzguimargin& padding = m_Bar->GetPadding();
    return m_Bar->GetWidth() - padding.left - padding.right;
}

template <class T> int qzguislider<T>::ValueToPosition(T value) const
{
    return MapToPosition(value, m_Editor->GetMinimum(), m_Editor->GetMaximum(), BarWidth(), m_ScaleMode);
}

template <class T> void qzguislider<T>::PositionToValue(int pixels)
{
    const int width = BarWidth();
    pixels = std::clamp(pixels, 0, std::max(width, 0));
    if (m_Marker != nullptr && std::abs(pixels - m_MarkerPosition) < kMarkerSnap)
    {
        pixels = m_MarkerPosition;
    }
    m_Editor->SetValue(MapToValue(pixels, m_Editor->GetMinimum(), m_Editor->GetMaximum(), width, m_ScaleMode));
    // The knob jumps to the exact place of the value the model kept.
    if (m_Button != nullptr)
    {
        m_Button->SetPosition(ValueToPosition(m_Editor->GetValue()));
    }
}

template <class T> void qzguislider<T>::SetRange(T a, T b, T smallStep, T bigStep, int32_t decimals)
{
    m_Editor->SetRange(a, b, smallStep, bigStep, decimals, true);
}

template <class T> void qzguislider<T>::SetValue(T value)
{
    m_Editor->SetValue(value);
}

template <class T> void qzguislider<T>::SetTexts(const qzstring& low, const qzstring& high, const qzstring& middle)
{
    m_LowText->SetText(low);
    m_HighText->SetText(high);
    m_MiddleText->SetText(middle);
    m_TextFrame->Open();
    // The bar's ends stand under the centres of the end texts.
    const int end = std::max(m_LowText->GetWidth(), m_HighText->GetWidth());
    const int half = end / 2;
    SetExtraPadding({half, half, kSliderTextHeight, 0});
    // The middle text stands centred between the two end texts, a gap from each: a bar too short for them grows.
    const int centre = middle.GetLength() != 0 ? m_MiddleText->GetWidth() : 0;
    m_TextBarWidth = centre + 2 * end + 2 * kSliderTextGap - 2 * half;
    if (m_Bar->GetNaturalWidth() < m_TextBarWidth)
    {
        m_Bar->SetNaturalSize(m_TextBarWidth, m_Bar->GetNaturalHeight());
    }
}

template <class T> void qzguislider<T>::SetMarker(T value, const qzstring& text)
{
    m_Editor->SetMarker(value);
    m_Editor->OnModelChanged();
    // The knob finds the marker's pixel the way it finds any value's.
    const T previous = m_Editor->GetValue();
    m_Editor->SetValue(value);
    m_MarkerPosition = m_Button->GetPosition();
    m_Editor->SetValue(previous);
    m_MarkerText->SetText(text);
    if (text.GetLength() != 0)
    {
        m_TextFrame->Open();
        SetExtraPadding({0, 0, kSliderTextHeight, 0});
    }
    // A second call moves the one marker rather than stacking another on the bar.
    if (m_Marker == nullptr)
    {
        m_Marker = new qzguisliderbuttonx;
        m_Marker->SetSkinElement(1);
        m_Marker->SetDragMode(0);
        m_Marker->SetFocusMode(0);
        m_Marker->ApplySkin();
        m_Marker->SetSizing(0, 0);
        m_Bar->AddChild(m_Marker, 4, {m_MarkerPosition - m_Marker->GetWidth() / 2, 0, 0, 0}, 0);
    }
    PlaceMarker();
}

template <class T> void qzguislider<T>::PlaceMarker()
{
    if (m_Marker == nullptr)
    {
        return;
    }
    m_MarkerPosition = ValueToPosition(m_Editor->GetMarker());
    qzguimargin margin = m_Marker->GetLayoutMargin();
    margin.left = m_Marker->GetBaseMargin().left + m_MarkerPosition - m_Marker->GetWidth() / 2;
    m_Marker->SetLayoutMargin(margin);
    qzguimargin textMargin = m_MarkerText->GetLayoutMargin();
    textMargin.left = m_MarkerText->GetBaseMargin().left + m_MarkerPosition - m_MarkerText->GetWidth() / 2;
    m_MarkerText->SetLayoutMargin(textMargin);
    m_Bar->InvalidateLayout();
    m_TextFrame->InvalidateLayout();
}

template class qzguislider<float>;
template class qzguislider<double>;
