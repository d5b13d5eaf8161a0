/*
 * Builds one wizard page's widgets and keeps its channel bars matched to a polled controller. The
 * constructor creates every bar column once; RefreshChannelBars later only closes, relabels and
 * reopens them. CommonTick relabels the bars and then polls, while ShowCalibratedValues copies the
 * channel values into the bars as a separate call. The controller may be null, and each method
 * that reads it allows for that.
 */
#include "sim/gui/qzguieasystep.h"

#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiupframe.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup_texts.h"

#include <algorithm>

namespace
{
constexpr qzvector4f kDescriptionColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr double kTickPeriod = 0.02; // s: the controller is polled at 50 Hz while a step is shown
constexpr int kPictureSize = 320;
constexpr int kStickSize = 128;
// The longest description (the mode step's) must fit the wizard's height at font size 14; 280 needs 37 lines.
constexpr int kDescriptionWidth = 430;
} // namespace

// The index is clamped before the body uses it to pick the title, description and instruction from
// their tables, so 7 shows the texts of step 5 and -1 those of step 0.
qzguieasystep::qzguieasystep(qzeasycalibration* wizard, int32_t index)
    : m_Wizard(wizard)
    , m_Controller(qzeasysetup_placeholder)
    , m_Index(std::clamp(index, 0, 5))
{
    AddTimer(qzguitimer::kPeriodic, kTickPeriod, 36, 0.0, -1);

    m_RightSide = new qzguiframe;
    m_RightSide->SetNaturalSize(440, 412);
    m_RightSide->SetSizing(1, 2);

    auto* instructionFrame = new qzguiupframe;
    // Only as tall as its line: a frame that stretched would take the height the picture needs.
    instructionFrame->SetSizing(2, 4);
    m_Instruction = new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    instructionFrame->AddChild(m_Instruction, 1, qzguimargin(8), 1);
    // 8 above and below rather than 12: with the picture's 320 and the channel box the wizard would not fit a
    // 720-pixel screen under the menu bar.
    m_RightSide->AddChild(instructionFrame, 7, {12, 12, 8, 8}, 1);

    m_ChannelBox = new qzguiframebox(qzeasysetup_TextAvailableChannels.GetText());
    m_ChannelBox->SetSizing(1, 4);
    auto* row = new qzguiframe;
    // Each column takes 28 plus a right margin of 1, so sixteen need 464 and already exceed the
    // right side's natural width of 440; the rest are reached by scrolling.
    row->EnableScrollBarX();
    const qzstring minus("-");
    const qzstring plus("+");
    for (int32_t c = 0; c < kChannelBars; ++c)
    {
        m_Columns[c] = new qzguiframe;
        m_Columns[c]->SetSizing(0, 0);
        m_Columns[c]->SetNaturalSize(28, 132);
        m_ChannelBars[c] = new qzguivaluebar(1, 0, false);
        m_ChannelBars[c]->SetSizing(1, 1);
        m_ChannelBars[c]->SetTexts(qzstring(), minus, plus);
        m_Columns[c]->AddChild(m_ChannelBars[c], 2, {}, 1);
        row->AddChild(m_Columns[c], 4, {0, 1, 0, 2}, 1);
    }
    m_ChannelBox->AddChild(row, 4, {}, 1);
    m_RightSide->AddChild(m_ChannelBox, 6, {}, 1);

    m_Picture = new qzguipicture;
    m_Picture->SetSizing(0, 0);
    m_Picture->SetNaturalSize(kPictureSize, kPictureSize);
    m_LeftStick = new qzguiframe;
    m_LeftStick->SetSizing(0, 0);
    m_LeftStick->SetNaturalSize(kStickSize, kStickSize);
    m_RightStick = new qzguiframe;
    m_RightStick->SetSizing(0, 0);
    m_RightStick->SetNaturalSize(kStickSize, kStickSize);
    m_Picture->AddChild(m_LeftStick, 0, {}, 1);
    m_Picture->AddChild(m_RightStick, 0, {}, 1);
    // Weighted, so it is centred in what the instruction and the channel box leave and the right side grows to
    // hold it; its stick frames' bars reach past its edges and must not be cut there.
    m_Picture->SetClipMode(2);
    m_RightSide->AddChild(m_Picture, 3, {}, 1);

    // Like m_RightSide and m_DescriptionBox, this frame is given no parent in the constructor.
    m_Buttons = new qzguiprevnextcancelframe;

    m_Title = qzeasycalibration_TextStepTitle[m_Index].GetText();
    m_DescriptionHeader = new qzguitext(m_Title, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    m_DescriptionBox = new qzguiframebox(m_DescriptionHeader);
    m_DescriptionBox->SetSizing(0, 1);
    // Only the width is imposed; the box's own natural height is passed back unchanged.
    m_DescriptionBox->SetNaturalSize(kDescriptionWidth, m_DescriptionBox->GetNaturalHeight());
    m_Description =
        qzguitext::ConstructLabel(qzeasycalibration_TextStepDescription[m_Index].GetText(), 0, kDescriptionColour, 0);
    // Left 4, top 4, right 8, bottom 8.
    m_DescriptionBox->AddChild(m_Description, 12, {4, 8, 4, 8}, 1);
    m_Instruction->SetText(qzeasycalibration_TextStepInstruction[m_Index].GetText());
}

// Not a pure getter: a device type such as 4 or -1 is overwritten with 0 in the controller itself.
// Without a controller it returns 0 and stores nothing.
int32_t qzguieasystep::CheckedLayout()
{
    if (m_Controller == nullptr)
    {
        return 0;
    }
    const int32_t layout = m_Controller->GetDeviceType();
    if (layout < 0 || layout > 3)
    {
        m_Controller->SetDeviceType(0);
        return 0;
    }
    return layout;
}

void qzguieasystep::Open()
{
    // Chosen on opening rather than in the constructor, because SetController may have replaced
    // the controller since. If the device has no picture, the previous texture stays.
    const qztexture_ref& device = qzeasysetup_GetPicture(kEasyPictureDevice, CheckedLayout());
    if (!device.IsEmpty())
    {
        m_Picture->SetTexture(device, kPictureSize, kPictureSize);
    }
    qzguiframe::Open();
}

void qzguieasystep::OnChildEvent(qzguiobject* /*sender*/)
{
    // The sender is ignored, so any event that reaches this handler polls the controller, not just
    // the timer's.
    if (m_Controller != nullptr)
    {
        m_Controller->Update();
    }
}

void qzguieasystep::OnPrevious()
{
    m_Wizard->PreviousStep();
}

void qzguieasystep::OnNext()
{
    m_Wizard->NextStep();
}

void qzguieasystep::RefreshChannelBars()
{
    // All columns are closed first; otherwise, after a change from 8 channels to 6, columns 6 and
    // 7 would stay visible with old labels.
    for (qzguiframe* column : m_Columns)
    {
        column->Close();
    }
    if (m_Controller == nullptr)
    {
        return;
    }
    const int32_t count = std::min(m_Controller->GetChannelCount(), kChannelBars);
    const qzstring minus("-");
    const qzstring plus("+");
    for (int32_t c = 0; c < count; ++c)
    {
        qzguivaluebar* bar = m_ChannelBars[c];
        bar->SetTexts(m_Controller->GetChannelName(c), minus, plus);
        // Both branches set fill mode and skin, since the same bar may have shown the other kind
        // of channel before.
        if (m_Controller->IsButtonChannel(c))
        {
            bar->SetFillMode(qzguivaluebar::kFromMinimum);
            bar->SetSkinElement(1);
        }
        else
        {
            bar->SetFillMode(qzguivaluebar::kFromReference);
            bar->SetReference(0.0f);
            bar->SetSkinElement(3);
        }
        m_Columns[c]->Open();
    }
}

int32_t qzguieasystep::BarChannelCount() const
{
    // Zero without a controller, which is why ShowCalibratedValues can loop without a null check
    // of its own.
    return m_Controller != nullptr ? std::clamp(m_Controller->GetChannelCount(), 0, kChannelBars) : 0;
}

bool qzguieasystep::CommonTick()
{
    if (m_Controller == nullptr)
    {
        return false;
    }
    // No channels does not end the tick: the bars are all closed, polling goes on and the result
    // is still true, so true promises a controller but not a channel.
    if (m_Controller->GetChannelCount() == 0)
    {
        qzeasysetup_ShowRcOffInfo(m_Controller);
    }
    RefreshChannelBars();
    m_Controller->Update();
    return true;
}

void qzguieasystep::ShowCalibratedValues()
{
    const int32_t count = BarChannelCount();
    for (int32_t c = 0; c < count; ++c)
    {
        m_ChannelBars[c]->GetModel().SetValue(m_Controller->GetChannelValue(c));
    }
}

void qzguieasystep::SetController(qzcontroller_rc* controller)
{
    // Only the pointer changes here; the picture follows at the next Open and the bars at the next
    // RefreshChannelBars.
    m_Controller = controller;
}
