#include "sim/gui/qzeasystep4.h"

#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup_texts.h"

#include <algorithm>

namespace
{
constexpr int kModeBoxWidth = 110;
constexpr int kListHeight = 24;
constexpr qzvector4f kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qzvector4f kLightBlue{0.9f, 0.95f, 1.0f, 1.0f};
// Outside placements of a bar's frame relative to its stick frame, per stick position.
constexpr int kOutside[qzeasystep4::kPositions] = {20, 26, 23, 26};
constexpr int kBelowStick = 16; // (vertical bar 160 - stick 128) / 2

bool IsVertical(int32_t position)
{
    return position == 0 || position == 2;
}

// The function a mode puts on a stick position for a model kind, or -1.
int32_t FunctionOn(int32_t position, int32_t kind, int32_t mode)
{
    const uint32_t index = qzfunctioninfo_FindByStick(position, kind, mode);
    if (index == 0 || index >= uint32_t(qzfunctioninfo::kTableSize) || qzfunctioninfo_table[index] == nullptr)
    {
        return -1;
    }
    return int32_t(index);
}

qzguilistbox* ModeList(const qzvector4f& colour)
{
    auto* list = new qzguilistbox;
    list->SetSizing(0, 0);
    list->SetNaturalSize(kModeBoxWidth, kListHeight);
    list->SetColour(colour);
    for (int32_t mode = 1; mode <= qzeasystep4::kModes; ++mode)
    {
        list->AddItem(qzcontroller_rc_texts::StickMode(mode));
    }
    qzeasychannelmodeframe_Choose(*list, 0);
    return list;
}

qzguivaluebar* StickBar(int32_t position)
{
    const bool vertical = IsVertical(position);
    auto* bar = new qzguivaluebar(vertical ? 1 : 0, 0, false);
    bar->SetSizing(0, 0);
    // A text line's height (19) across for its end and middle texts.
    bar->SetNaturalSize(vertical ? 20 : 120, vertical ? 160 : 20);
    bar->SetSkinElement(vertical ? 1 : 0);
    return bar;
}

qzguiwhitebox* BarFrame(qzguivaluebar* bar, const qzvector4f& colour)
{
    auto* frame = new qzguiwhitebox;
    frame->SetSizing(0, 0);
    // The frame's one-pixel border lies around the bar, not over its end texts.
    frame->SetNaturalSize(bar->GetNaturalWidth() + 2, bar->GetNaturalHeight() + 2);
    frame->SetColour(colour);
    frame->AddChild(bar, 2, {}, 1);
    return frame;
}

} // namespace

qzeasystep4::qzeasystep4(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 4)
{
    m_AirplaneModes = ModeList(kWhite);
    m_HeliModes = ModeList(kLightBlue);
    qzguiobject_ConnectWith(m_AirplaneModes, 36, this, 36, m_AirplaneModes);
    qzguiobject_ConnectWith(m_HeliModes, 36, this, 36, m_HeliModes);
    auto* table = new qzguitable(2, 2, 0, 0, 1);
    table->SetSizing(4, 4);
    table->AddChild(new qzguitext(qzeasysetup_TextAirplane.GetText(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 1, {},
                    1);
    table->AddChild(m_AirplaneModes, 1, {}, 1);
    table->AddChild(new qzguitext(qzeasysetup_TextHeli.GetText(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 1, {}, 1);
    table->AddChild(m_HeliModes, 1, {}, 1);
    // On the picture's upper part, above the sticks' bars: in the right side's flow it would ask for height the
    // picture already covers.
    GetPicture()->AddChild(table, 7, {0, 0, 32, 0}, 1);

    for (int32_t p = 0; p < kPositions; ++p)
    {
        qzguiframe* stick = p < 2 ? GetLeftStick() : GetRightStick();
        m_AirplaneBars[p] = StickBar(p);
        m_HeliBars[p] = StickBar(p);
        qzguiwhitebox* airplaneFrame = BarFrame(m_AirplaneBars[p], kWhite);
        qzguiwhitebox* heliFrame = BarFrame(m_HeliBars[p], kLightBlue);
        // Centred below the stick and lowered past the vertical bars, which overhang the stick by 16 at each end.
        const qzguimargin stickMargin = IsVertical(p) ? qzguimargin() : qzguimargin{0, 0, kBelowStick, 0};
        stick->AddChild(airplaneFrame, kOutside[p], stickMargin, 1);
        airplaneFrame->AddChild(heliFrame, kOutside[p], qzguimargin(18), 1);
    }
    LabelStickBars();
}

int32_t qzeasystep4::CurrentMode(int32_t kind) const
{
    const qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return 0;
    }
    return controller->GetStickMode(kind);
}

void qzeasystep4::LabelStickBars()
{
    for (int32_t kind = 1; kind <= 2; ++kind)
    {
        const int32_t mode = CurrentMode(kind);
        for (int32_t p = 0; p < kPositions; ++p)
        {
            qzguivaluebar* bar = kind == 1 ? m_AirplaneBars[p] : m_HeliBars[p];
            const bool vertical = IsVertical(p);
            const int32_t function = FunctionOn(p, kind, mode);
            if (function < 0)
            {
                // A bar that lost its function must not keep the old name.
                bar->SetTexts(qzstring(), qzstring(), qzstring());
                bar->SetFillMode(qzguivaluebar::kFromMinimum);
                bar->SetSkinElement(vertical ? 1 : 0);
                continue;
            }
            const qzfunctioninfo& info = *qzfunctioninfo_table[function];
            bar->SetTexts(info.display_name.GetText(), info.low_label.GetText(), info.high_label.GetText());
            bar->SetReference(info.default_value);
            bar->SetFillMode(info.bar_style);
            if (info.bar_style == 1)
            {
                bar->SetSkinElement(vertical ? 3 : 2);
                bar->SetReference(0.0f);
            }
            else
            {
                bar->SetSkinElement(vertical ? 1 : 0);
            }
        }
    }
}

void qzeasystep4::Open()
{
    qzguieasystep::Open();
    RefreshChannelBars();
    qzguilistbox* lists[2] = {m_AirplaneModes, m_HeliModes};
    for (int32_t kind = 1; kind <= 2; ++kind)
    {
        // A custom or unknown mode has no entry: the list keeps what it shows.
        const int32_t entry = CurrentMode(kind) - 1;
        if (entry >= 0 && entry < kModes)
        {
            qzeasychannelmodeframe_Choose(*lists[kind - 1], entry);
        }
    }
    LabelStickBars();
    // Every layout shows both sticks' bars: a joystick's one stick gets the transmitter's places too, or its two
    // stick frames would keep one place and their bars would cover each other.
    CheckedLayout();
    GetLeftStick()->SetPosition(30, 76);
    GetRightStick()->SetPosition(160, 76);
}

void qzeasystep4::OnChildEvent(qzguiobject* sender)
{
    qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return;
    }
    if (sender == nullptr)
    {
        CommonTick();
        ShowCalibratedValues();
        for (int32_t kind = 1; kind <= 2; ++kind)
        {
            const int32_t mode = CurrentMode(kind);
            for (int32_t p = 0; p < kPositions; ++p)
            {
                const int32_t function = FunctionOn(p, kind, mode);
                qzguivaluebar* bar = kind == 1 ? m_AirplaneBars[p] : m_HeliBars[p];
                bar->GetModel().SetValue(function < 0 ? 0.0f : controller->GetFunctionValueAt(function));
            }
        }
    }
    else if (sender == m_AirplaneModes || sender == m_HeliModes)
    {
        const int32_t entry = qzeasychannelmodeframe_GetChoice(*static_cast<qzguilistbox*>(sender));
        if (entry >= 0 && entry < kModes)
        {
            controller->SetStickMode(entry + 1, sender == m_AirplaneModes ? 1 : 2);
            LabelStickBars();
        }
    }
    InvalidateLayout();
}

void qzeasystep4::OnNext()
{
    qzeasycalibration* wizard = GetWizard();
    Close();
    wizard->NextStep();
}
