#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;
class qzeasycalibration;
class qzguiframebox;
class qzguipicture;
class qzguiprevnextcancelframe;
class qzguitext;
class qzguivaluebar;

// One page of the set-up wizard: the description box on the left, the instruction, the device picture with its
// two stick frames and the channel bars on the right, Previous/Next/Cancel below. Works on the wizard's live
// controller and polls it from its own 0.02 s timer while shown. The plain class is the page the later steps
// replace; it only updates the controller and lets Next move the sequence on. Owned by the wizard's content
// frame; render thread only.
class qzguieasystep : public qzguiframe, public qzeasysetup
{
public:
    static constexpr int32_t kChannelBars = 128;

    // index: the step's place 0..5 in the wizard, which chooses its title, description and instruction.
    qzguieasystep(qzeasycalibration* wizard, int32_t index);

    std::string_view GetTypeName() const override { return "qzguieasystep"; }

    std::string_view GetSetupTypeName() const override { return GetTypeName(); }

    void Open() override;
    // The timer (no sender): the controller's Update.
    void OnChildEvent(qzguiobject* sender) override;
    void OnPrevious() override;
    // Advances the sequence; the steps with their own work replace it.
    void OnNext() override;

    // Labels and shows one bar per channel of the controller: buttons fill from the low end, axes from the middle.
    virtual void RefreshChannelBars();
    virtual void SetController(qzcontroller_rc* controller);

    virtual void ApplyModelFilter() {}

    // The controller's layout, a value outside 0..3 first stored as 0.
    int32_t CheckedLayout();

    // The tick the calibrating steps share: the RC-off info while the device reports no channels, the bars
    // relabelled, the controller polled. False without a controller.
    bool CommonTick();
    // Each shown bar reads its channel's calibrated value.
    void ShowCalibratedValues();
    // Channels the steps walk: the controller's, at most one per bar.
    int32_t BarChannelCount() const;

    int32_t GetIndex() const { return m_Index; }

    qzcontroller_rc* GetController() const { return m_Controller; }

    qzeasycalibration* GetWizard() const { return m_Wizard; }

    qzguivaluebar* GetChannelBar(int32_t channel) const { return m_ChannelBars[channel]; }

    qzguiframe* GetChannelColumn(int32_t channel) const { return m_Columns[channel]; }

    qzguiframebox* GetDescriptionBox() const { return m_DescriptionBox; }

    qzguitext* GetDescriptionHeader() const { return m_DescriptionHeader; }

    qzguitext* GetDescription() const { return m_Description; }

    qzguiprevnextcancelframe* GetButtonFrame() const { return m_Buttons; }

    qzguiframe* GetRightSide() const { return m_RightSide; }

    qzguiframebox* GetChannelBox() const { return m_ChannelBox; }

    qzguipicture* GetPicture() const { return m_Picture; }

    qzguiframe* GetLeftStick() const { return m_LeftStick; }

    qzguiframe* GetRightStick() const { return m_RightStick; }

    qzguitext* GetInstruction() const { return m_Instruction; }

    // The picture drawn over the device picture by the calibration steps (1 and 2); none for the others.
    qzguipicture* GetOverlay() const { return m_Overlay; }

    void SetOverlay(qzguipicture* overlay) { m_Overlay = overlay; }

    const qzstring& GetTitle() const { return m_Title; }

    bool IsSingle() const { return m_Single; }

    void SetSingle(bool single) { m_Single = single; }

private:
    qzeasycalibration* m_Wizard = nullptr;           // owner, not owned
    qzguivaluebar* m_ChannelBars[kChannelBars] = {}; // each inside its column
    qzguiframe* m_Columns[kChannelBars] = {};        // children of the bar row
    qzcontroller_rc* m_Controller = nullptr;         // not owned; the placeholder until the wizard sets one
    qzguiframebox* m_DescriptionBox = nullptr;       // children below
    qzguitext* m_DescriptionHeader = nullptr;
    qzguitext* m_Description = nullptr;
    qzguiprevnextcancelframe* m_Buttons = nullptr;
    qzguiframe* m_RightSide = nullptr;
    qzguiframebox* m_ChannelBox = nullptr;
    qzguipicture* m_Picture = nullptr;
    qzguiframe* m_LeftStick = nullptr;
    qzguiframe* m_RightStick = nullptr;
    qzguitext* m_Instruction = nullptr;
    qzguipicture* m_Overlay = nullptr; // child of the picture, or none
    qzstring m_Title;
    bool m_Single = false;
    int32_t m_Index = 0;
};
