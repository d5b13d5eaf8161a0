/*
 * Finds which channel drives each stick direction, one direction at a time. m_Found is both the
 * number of directions found and the index of the one being asked for, so it selects the arrow,
 * the prompt and the stick-map position to fill. Each tick polls the detector; a new channel is
 * stored with its sign, m_Found advances and the detector is reset for the next search. OnNext
 * then binds the stick functions to the finished map for the two-stick layouts.
 */
#include "sim/gui/qzeasystep3.h"

#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "input/qzchanneldetector.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasyarrow.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup_texts.h"

namespace
{
constexpr int32_t kStep3FromCentre = 1; // detector mode: only movements out of the centre count
constexpr int32_t kStep3Mode2 = 2;      // the stick layout the wizard binds before the mode step
constexpr int32_t kStep3StickFunction = 1;

struct step3_stick_places
{
    int left_x, left_y, right_x, right_y;
};

constexpr step3_stick_places kStep3RcPlaces{35, 68, 155, 68};
constexpr step3_stick_places kStep3GamepadPlaces{60, 61, 130, 61};
} // namespace

qzeasystep3::qzeasystep3(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 3)
    , m_Detector(std::make_unique<qzchanneldetector>(kStep3FromCentre))
{
    m_StartOver = new qzguibutton(qzeasycalibration_TextReset.GetText());
    // The button passes itself as the event's sender, which is how OnChildEvent tells it from the
    // timer's null.
    qzguiobject_ConnectWith(m_StartOver, 5, this, 36, m_StartOver);
    // Below the description that names it, as the assignment step's reset button: under the channel box it would
    // make the window too tall for a 720-pixel screen.
    GetDescriptionBox()->AddChild(m_StartOver, 6, {12, 12, 8, 8}, 1);
    for (int32_t d = 0; d < kDirections; ++d)
    {
        auto* arrow = new qzeasyarrow;
        // Even directions are up and odd ones right; 0 and 1 belong to the left stick, 2 and 3 to
        // the right. Prompts and stick-map positions use the same order.
        const bool up = d % 2 == 0;
        arrow->SetSkinElement(up ? qzeasyarrow::kUp : qzeasyarrow::kRight);
        qzguiframe* stick = d < 2 ? GetLeftStick() : GetRightStick();
        stick->AddChild(arrow, up ? 7 : 5, {}, 0);
        arrow->Close();
        m_Arrows[d] = arrow;
    }
}

// Defined here because the header only forward-declares qzchanneldetector, and unique_ptr needs
// the complete type to delete it.
qzeasystep3::~qzeasystep3() = default;

void qzeasystep3::Open()
{
    qzguieasystep::Open();
    GetButtonFrame()->GetNextButton()->Disable();
    StartOver();
    RefreshChannelBars();
    const int32_t layout = CheckedLayout();
    if (layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad)
    {
        const step3_stick_places& p = layout == qzcontroller_rc::kLayoutRc ? kStep3RcPlaces : kStep3GamepadPlaces;
        GetLeftStick()->SetPosition(p.left_x, p.left_y);
        GetRightStick()->SetPosition(p.right_x, p.right_y);
    }
}

void qzeasystep3::StartOver()
{
    if (qzcontroller_rc* controller = GetController())
    {
        controller->ResetStickOrdering();
        controller->ResetSwitchStates(false);
    }
    // Must be zero before ShowArrow, which picks the arrow and prompt by it.
    m_Found = 0;
    m_Detector->Reset(GetController());
    ShowArrow();
}

void qzeasystep3::ShowArrow()
{
    for (qzeasyarrow* arrow : m_Arrows)
    {
        arrow->Close();
    }
    if (m_Found < kDirections)
    {
        m_Arrows[m_Found]->Open();
        GetInstruction()->SetText(qzeasycalibration_TextStickPrompt[m_Found].GetText());
    }
}

void qzeasystep3::OnChildEvent(qzguiobject* sender)
{
    if (sender == m_StartOver)
    {
        StartOver();
        return;
    }
    if (sender != nullptr || !CommonTick())
    {
        return;
    }
    ShowCalibratedValues();
    qzcontroller_rc* controller = GetController();
    const int32_t c = m_Detector->Step();
    // A negative channel means nothing was detected. The second test ignores ticks that arrive
    // after the fourth find, which would otherwise write past the last map position.
    if (c < 0 || m_Found >= kDirections)
    {
        return;
    }
    // A channel an earlier direction took is the same stick moved again.
    for (int32_t k = 0; k < m_Found; ++k)
    {
        // Only the positions already found are compared, since the rest still hold the reset map.
        // With one direction found, position 1 still holds channel 1 from the identity map, and
        // checking it would wrongly reject a real detection of channel 1.
        if (controller->GetStickOrderingMap(k) == c)
        {
            return;
        }
    }
    controller->SetStickOrdering(m_Found, c);
    // A channel number from kChannels upwards is still mapped but gets no sign. Below that, a
    // channel reading -0.7 when pushed up gets -1.
    if (c < qzcontroller_rc::kChannels)
    {
        // Up and right must read positive: the sign belongs to the channel.
        controller->SetStickOrderingSign(c, controller->GetChannelValue(c) < 0.0f ? -1.0f : 1.0f);
    }
    ++m_Found;
    if (m_Found < kDirections)
    {
        ShowArrow();
    }
    else
    {
        // The fourth find moves on without a click.
        GetButtonFrame()->SendEvent(49, nullptr);
    }
    m_Detector->Reset(controller);
}

void qzeasystep3::BindStickFunctions()
{
    qzcontroller_rc* controller = GetController();
    int32_t stickChannels[kDirections] = {};
    for (int32_t p = 0; p < kDirections; ++p)
    {
        stickChannels[p] = controller->GetStickOrderingMap(p);
    }
    for (int32_t stick = 1; stick <= 4; ++stick)
    {
        // Sticks are numbered from 1 while the mode tables start at 0. The table yields a
        // stick-map position, which stickChannels turns into the detected channel.
        const int32_t channel = stickChannels[stick_mode_axis[kStep3Mode2][stick - 1]];
        const float sign = stick_mode_sign[kStep3Mode2][stick - 1];
        // The function table ends at its first null entry or at kTableSize, whichever comes first.
        for (int32_t j = 0; j < qzfunctioninfo::kTableSize && qzfunctioninfo_table[j] != nullptr; ++j)
        {
            const qzfunctioninfo& info = *qzfunctioninfo_table[j];
            if (info.stick != stick)
            {
                continue;
            }
            if (info.function_type == kStep3StickFunction)
            {
                controller->SetFunctionSign(j, sign);
                controller->SetFunctionChannel(j, channel);
                continue;
            }
            // Glider engine and airbrake follow the throttle stick only while they sit on a stick.
            const qzconfiginfo_rc& slot = controller->GetCurrentSlot(j);
            // Indexes above 127 count as having no channel: -1 matches no detected channel, so
            // such a function is left where it is.
            const int32_t current = j > 127 ? -1 : slot.output_map;
            bool onStick = false;
            for (int32_t p : stickChannels)
            {
                onStick = onStick || current == p;
            }
            // With sticks on channels 0 to 3, a function on channel 2 moves to the new channel,
            // and one the user put on channel 6 stays. Its sign is not touched in either case.
            if (slot.output_channel_mode == qzconfiginfo_rc::kChannel && onStick)
            {
                controller->SetFunctionChannel(j, channel);
            }
        }
    }
}

void qzeasystep3::OnNext()
{
    Close();
    const int32_t layout = CheckedLayout();
    // When the binding does not apply, the wizard still advances.
    if (!IsSingle() && GetController() != nullptr &&
        (layout == qzcontroller_rc::kLayoutRc || layout == qzcontroller_rc::kLayoutGamepad))
    {
        BindStickFunctions();
    }
    GetWizard()->NextStep();
}
