/*
 * Lets the user choose a device layout from a row of picture tabs and turns that choice into the
 * wizard's list of steps. The constructor connects each tab to OnChildEvent with the tab itself as
 * sender; a null sender there means a refresh of the channel bars instead. Choosing a tab writes
 * the device type into the controller and enables Next, which Open disabled. OnNext then reads the
 * chosen layout back and queues the steps for it, so it depends on a choice having been made
 * first.
 */
#include "sim/gui/qzeasystep_typeselect.h"

#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>

namespace
{
constexpr int kChoiceSize = 128;
constexpr int kTypePictureSize = 320;
constexpr int kHandPointer = 7;
constexpr int32_t kNotChosen = qzguitab::kOnly;
constexpr int32_t kChosen = qzguitab::kOnly + qzguitab::kSelected;
constexpr double kRawUnit = 65536.0; // raw counts of one device unit
} // namespace

qzeasystep_typeselect::qzeasystep_typeselect(qzeasycalibration* wizard)
    : qzguieasystep(wizard, 0)
{
    auto* row = new qzguiframe;
    row->SetSizing(4, 4);
    for (int32_t k = 0; k < kChoices; ++k)
    {
        auto* picture = new qzguipicture;
        const qztexture_ref& texture = qzeasysetup_GetPicture(kEasyPictureDevice, k);
        if (!texture.IsEmpty())
        {
            picture->SetTexture(texture, kChoiceSize, kChoiceSize);
        }
        picture->SetSizing(0, 0);
        picture->SetNaturalSize(kChoiceSize, kChoiceSize);
        // Fitted to the picture, as the tab is fitted to it: a stretching frame inside a fitting one never settles.
        auto* holder = new qzguiframe;
        holder->SetSizing(4, 4);
        holder->AddChild(picture, 1, qzguimargin(2), 1);
        auto* tab = new qzguitab(holder);
        qzguiobject_ConnectWith(tab, 5, this, 36, tab);
        tab->SetBaseVariant(qzguitab::kOnly);
        tab->SetSkinElement(kNotChosen);
        tab->SetPointerShape(kHandPointer);
        row->AddChild(tab, 4, qzguimargin(12), 1);
        // The index is also the device type number that OnChildEvent hands to SetDeviceType, so
        // the order of the pictures must match the layout constants.
        m_Choices[k] = tab;
    }
    GetRightSide()->AddChild(row, 12, {12, 0, 0, 0}, 1);
    // Below the choices, in what they leave, rather than under them.
    GetRightSide()->AddChild(GetPicture(), 3, {}, 1);
    GetChannelBox()->Close();
}

void qzeasystep_typeselect::Open()
{
    qzguieasystep::Open();
    RefreshChannelBars();
    const qztexture_ref& select = qzeasysetup_GetPicture(kEasyPictureSelect, 0);
    if (!select.IsEmpty())
    {
        GetPicture()->SetTexture(select, kTypePictureSize, kTypePictureSize);
    }
    for (qzguitab* tab : m_Choices)
    {
        tab->SetSkinElement(kNotChosen);
    }
    // Opening the step drops the mark of an earlier visit, so Next stays off until a tab is
    // clicked again.
    GetButtonFrame()->GetNextButton()->Disable();
    qzstring instruction(qzeasycalibration_TextStepInstruction[0].GetText());
    instruction.Append(qzstring("#g ("));
    if (qzcontroller_rc* controller = GetController())
    {
        instruction.Append(CheckedLayout() == qzcontroller_rc::kLayoutKeyboard
                               ? qzcontroller_rc_texts::Mouse()
                               : qzstring::ConstructFromBytes(controller->GetDevice().name));
    }
    instruction.Append(qzstring(")#!"));
    GetInstruction()->SetText(instruction);
}

float qzeasystep_typeselect::BarValue(int32_t raw, int32_t deviceKind, bool button)
{
    const double units = double(raw) / kRawUnit;
    if (button || (deviceKind != 0 && deviceKind != 1))
    {
        return float(units);
    }
    // Kinds 0 and 1 are shifted down: a raw 131072 is 2.0 units and gives 1.0, a raw 65536 gives
    // 0.0. With another kind, 65536 gives 1.0.
    return float(units - 1.0);
}

void qzeasystep_typeselect::OnChildEvent(qzguiobject* sender)
{
    qzcontroller_rc* controller = GetController();
    if (controller == nullptr)
    {
        return;
    }
    if (sender == nullptr)
    {
        controller->Update();
        // The device may have more channels than the step has bars; the surplus is not shown.
        const int32_t count = std::min(controller->GetChannelCount(), kChannelBars);
        const int32_t kind = controller->GetDevice().kind;
        for (int32_t c = 0; c < count; ++c)
        {
            GetChannelBar(c)->GetModel().SetValue(
                BarValue(controller->GetRawValue(c), kind, controller->IsButtonChannel(c)));
        }
        return;
    }
    for (int32_t k = 0; k < kChoices; ++k)
    {
        if (sender != m_Choices[k])
        {
            continue;
        }
        for (qzguitab* tab : m_Choices)
        {
            tab->SetSkinElement(kNotChosen);
        }
        // The type goes in before the reset, because the default functions depend on the layout.
        controller->SetDeviceType(k);
        controller->ResetFunctions();
        m_Choices[k]->SetSkinElement(kChosen);
        GetButtonFrame()->GetNextButton()->Enable();
        return;
    }
}

void qzeasystep_typeselect::OnNext()
{
    qzeasycalibration* wizard = GetWizard();
    Close();
    const int32_t layout = CheckedLayout();
    if (GetController() != nullptr)
    {
        GetController()->ResetFunctions();
    }
    if (layout == qzcontroller_rc::kLayoutKeyboard)
    {
        // The sequence stays; move on to the entry after this step.
        wizard->NextStep();
        return;
    }
    wizard->ResetSequence();
    // An RC transmitter or gamepad gets steps 0, 1, 2, 3, 4, 5, a joystick 0, 1, 2, 4, 5. Step 0
    // is this step and must lead the list, as the two NextStep calls below count on it.
    for (int32_t i = 0; i <= 5; ++i)
    {
        // A joystick has one stick: no stick assignment.
        if (i != 3 || layout != qzcontroller_rc::kLayoutJoystick)
        {
            wizard->AppendStep(i);
        }
    }
    // The first reopens this step at entry 0, the second moves to the first calibration step.
    wizard->NextStep();
    wizard->NextStep();
}
