#include "gui/dialogs/qzguiquicklaunch.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunchicon.h"
#include "gui/widgets/qzguiiconframe.h"

#include <cmath>

qzguiquicklaunch* qzgui_QuickLaunch = nullptr;

namespace
{
constexpr int32_t kFingerPointer = 7;
constexpr float kRadiusPerIcon = 22.28169f; // the arc length over 2π
constexpr float kFullTurn = 6.2831855f;
} // namespace

qzguiquicklaunch::qzguiquicklaunch()
{
    m_Inner = new qzguiframe;
    m_Inner->SetSizing(1, 1);
    AddChild(m_Inner, 1, {}, 0);
    // The ring takes every press itself; the pointer passes through the inner frame to the ring.
    m_Inner->SetHitMode(1);
    SetHitMode(2);
    SetPointerShape(kFingerPointer);
    qzguiobject_Connect(this, 10, this, 33);
    qzguiobject_Connect(this, 5, this, 33);
    qzguiobject_Connect(this, 7, this, 33);
    qzgui_QuickLaunch = this;
}

qzguiquicklaunch::~qzguiquicklaunch()
{
    if (qzgui_QuickLaunch == this)
    {
        qzgui_QuickLaunch = nullptr;
    }
}

int qzguiquicklaunch::OnMouseWheel(int /*delta*/)
{
    return 1;
}

void qzguiquicklaunch::Open()
{
    qzgui_PointerShape = kFingerPointer;
    qzguiframe::Open();
    ComputeRing();
    if (qzgui_Root != nullptr)
    {
        m_CentreX = qzgui_Root->GetWidth() / 2;
        m_CentreY = qzgui_Root->GetHeight() / 2;
    }
    SetSizing(1, 1);
    SetPosition(0, 0);
    // Placed freely, the ring gets no size from the screen's layout: it takes the whole screen itself.
    if (qzgui_Root != nullptr)
    {
        SetSize(qzgui_Root->GetWidth(), qzgui_Root->GetHeight());
    }
    InvalidateLayout();
    Activate();
    PlaceIcons();
}

void qzguiquicklaunch::Close()
{
    OnChildEvent(nullptr);
    qzguiframe::Close();
    qzgui_PointerShape = 0;
}

void qzguiquicklaunch::OnChildEvent(qzguiobject* iconFrame)
{
    for (qzguiiconframe* frame : m_IconFrames)
    {
        const bool hovered = static_cast<qzguiobject*>(frame) == iconFrame;
        if (qzguiitem* icon = frame->GetIcon())
        {
            const int32_t size = hovered ? kHoverSize : kIconSize;
            if (icon->GetWidth() != size || icon->GetHeight() != size)
            {
                icon->SetNaturalSize(size, size);
                icon->InvalidateLayout();
                // A fixed-size icon tells nobody it changed: its frame must fit it anew.
                frame->InvalidateLayout();
            }
        }
        if (hovered)
        {
            frame->BringToFront();
            // The enlarged icon itself takes the pointer, so that leaving it is what ends the hover.
            frame->SetHitMode(1);
        }
        else
        {
            frame->SetHitMode(4);
        }
    }
    PlaceIcons();
}

void qzguiquicklaunch::AddIcon(const qzstring& name, const qzstring& label)
{
    m_Names.PushBack(name);
    auto* icon = new qzguiquicklaunchicon;
    icon->SetSizing(0, 0);
    icon->SetNaturalSize(kIconSize, kIconSize);
    icon->SetSkinElement(qzguiquicklaunchicon::FindElement(name));
    // A soft shadow down and to the right, whatever the icon's turn.
    icon->shadow_x = 1.0f;
    icon->shadow_y = -1.0f;
    icon->shadow_colour = {0.0f, 0.0f, 0.0f, 0.4f};
    icon->SetPointerShape(kFingerPointer);
    AddIconFrame(icon, label);
    icon->SetHitMode(2);
    qzguiobject_Connect(icon, 5, this, 33);
    qzguiobject_Connect(icon, 15, this, 15);
    qzguiobject_ConnectWith(icon, 17, this, 36, m_LastIconFrame);
}

void qzguiquicklaunch::AddIconFrame(qzguiitem* icon, const qzstring& label)
{
    // The icon frame passes its clicks on to the icon itself.
    auto* frame = new qzguiiconframe(icon, label, 4);
    m_LastIconFrame = frame;
    frame->SetFocusMode(0);
    frame->SetHitMode(4);
    frame->SetPointerShape(kFingerPointer);
    qzguitext* caption = frame->GetCaption();
    caption->SetColour({1.0f, 1.0f, 1.0f, 1.0f});
    caption->SetStyle(4);
    caption->SetHitMode(1);
    m_Inner->AddChild(frame, 0, {}, 1);
    qzguiobject_ConnectWith(frame, 17, this, 36, frame);
    m_IconFrames.PushBack(frame);
}

void qzguiquicklaunch::ComputeRing()
{
    int32_t shown = 0;
    for (const qzguiiconframe* frame : m_IconFrames)
    {
        shown += frame->IsShown() ? 1 : 0;
    }
    m_ShownCount = static_cast<float>(shown);
    m_StartAngle = 0.0f;
    m_ArcLength = kArcLength;
    m_Radius = m_ShownCount * kRadiusPerIcon;
}

void qzguiquicklaunch::PlaceIcons()
{
    ComputeRing();
    // The frames' sizes must be current for them to stand centred on the circle.
    Relayout();
    if (m_ShownCount < 1.0f)
    {
        return; // nothing to place, nor an angle to step by
    }
    const float step = kFullTurn / m_ShownCount;
    float angle = m_StartAngle;
    for (qzguiiconframe* frame : m_IconFrames)
    {
        if (!frame->IsShown())
        {
            continue;
        }
        const int32_t x = m_CentreX + static_cast<int32_t>(m_Radius * std::sin(angle)) - frame->GetWidth() / 2;
        const int32_t y = m_CentreY + static_cast<int32_t>(m_Radius * std::cos(angle)) - frame->GetHeight() / 2;
        if (x != frame->GetRect().x || y != frame->GetRect().y)
        {
            frame->SetPosition(x, y);
            frame->InvalidateLayout();
        }
        angle += step;
    }
    Relayout();
}

void qzgui_FillFourChoicePopup(const qzstring& name, const qzstring& label)
{
    qzguiquicklaunch* ring = qzgui_QuickLaunch;
    if (ring == nullptr)
    {
        return;
    }
    ring->AddIcon(name, label);
    qzguiiconframe* frame = ring->m_LastIconFrame;
    for (qzguipulldownselector*& choice : ring->m_Choices)
    {
        choice = new qzguipulldownselector(2);
        choice->SetSizing(1, 1);
        // On a choice the pointer has left the icon; these keep it enlarged.
        qzguiobject_ConnectWith(choice, 17, ring, 36, frame);
        qzguiobject_ConnectWith(choice, 19, ring, 36, frame);
        choice->SetFocusMode(0);
        choice->SetPointerShape(kFingerPointer);
        qzguiobject_Connect(choice, 5, ring, 33);
    }
    // Two rows of two over the icon, neighbours overlapping by a pixel so that their borders fall together.
    qzguiframe* rows[2] = {new qzguiframe, new qzguiframe};
    for (int row = 0; row < 2; ++row)
    {
        rows[row]->AddChild(ring->m_Choices[row * 2], 4, {0, -1, 0, -1}, 1);
        rows[row]->AddChild(ring->m_Choices[row * 2 + 1], 4, {0, -1, 0, -1}, 1);
    }
    auto* icon = static_cast<qzguiframe*>(frame->GetIcon());
    icon->AddChild(rows[0], 7, {5, 5, 5, 0}, 1);
    icon->AddChild(rows[1], 6, {5, 5, 0, 5}, 1);
    frame->SetHitMode(2);
}
