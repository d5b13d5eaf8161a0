/*
 * Drives step 0 of the set-up wizard, where one of the device layouts is chosen, in a running GUI
 * with fake input devices. The fixture creates the wizard's windows and fetches the step; OpenOn
 * then registers a device, hands its controller to the wizard and opens the step. The tests send
 * numbered events and read the outcome from the controller, the tabs, the bars and the wizard's
 * sequence. A test that opens the step repeatedly sends event 47, restores the placeholder
 * controller and deletes the devices before the next pass, because its own controller pointer
 * leaves scope there.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasystep_typeselect.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string TypeText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

class qzeasystep_typeselect_run : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        ASSERT_NE(wizard, nullptr);
        // The cast is unchecked, so step 0 of the wizard must really be of this type.
        step = static_cast<qzeasystep_typeselect*>(wizard->GetStep(0));
    }

    void TearDown() override
    {
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A two-axis, one-button device of that kind, its controller handed to the wizard and step 0 opened.
    qztest_controller_ptr OpenOn(int32_t kind, int32_t layout)
    {
        // The id depends on the kind alone: kind 2 gives 0x79 on every call, so repeated calls
        // need the earlier devices deleted.
        device = qztest_inputdevice::Register(kind, 0x77 + uint64_t(kind), "Trainer Box");
        // The axes become channels 0 and 1 and the button channel 2, which the bar test relies on.
        device->AddAxis("X").AddAxis("Y").AddButton("Fire");
        qztest_controller_ptr c(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        // The layout goes in before the wizard sees the controller, so the step opens on it even
        // when it is out of range.
        c->SetDeviceType(layout);
        wizard->SetController(c.get());
        wizard->ResetSequence();
        // Only steps 0 and 1 are queued here, so a longer sequence seen later comes from the
        // step's own handling of Next.
        wizard->AppendStep(0);
        wizard->AppendStep(1);
        wizard->NextStep();
        wizard->SendEvent(32, nullptr);
        return c;
    }

    qztest_gui gui;
    qzeasycalibration* wizard = nullptr;
    qzeasystep_typeselect* step = nullptr;
    qztest_inputdevice* device = nullptr;
};
} // namespace

TEST_F(qzeasystep_typeselect_run, OpensWithNothingChosenAndTheDeviceNamedInGreen)
{
    // Layout 3 is named as the mouse. Layout 9 is out of range and must read like layout 0, with
    // the device's name.
    const std::pair<int32_t, const char*> cases[] = {{0, "Select Device Layout#g (Trainer Box)#!"},
                                                     {3, "Select Device Layout#g (Mouse)#!"},
                                                     {9, "Select Device Layout#g (Trainer Box)#!"}};
    for (const auto& [layout, instruction] : cases)
    {
        SCOPED_TRACE(layout);
        qztest_controller_ptr c = OpenOn(2, layout);
        ASSERT_TRUE(step->IsShown());
        EXPECT_EQ(TypeText(step->GetInstruction()->GetText()), instruction);
        EXPECT_EQ(step->GetButtonFrame()->GetNextButton()->GetState(), qzguiitem::kDisabled);
        EXPECT_FALSE(step->GetChannelBox()->IsShown());
        for (int32_t k = 0; k < qzeasystep_typeselect::kChoices; ++k)
        {
            EXPECT_EQ(step->GetChoice(k)->GetSkinElement(), qzguitab::kOnly) << k;
            EXPECT_EQ(step->GetChoice(k)->GetPointerShape(), 7);
        }
        // After opening with layout 9 the stored type must be back within 0 to 3.
        EXPECT_GE(c->GetDeviceType(), 0);
        EXPECT_LE(c->GetDeviceType(), 3);
        wizard->SendEvent(47, nullptr);
        wizard->SetController(qzeasysetup_placeholder);
        qzsysinputdevice::DeleteDevices();
    }
}

TEST_F(qzeasystep_typeselect_run, ChoosingAPictureAppliesThatLayoutsDefaults)
{
    for (int32_t k = 0; k < qzeasystep_typeselect::kChoices; ++k)
    {
        SCOPED_TRACE(k);
        qztest_controller_ptr c = OpenOn(2, 0);
        // The copy is taken before any click and gets the layout and the function reset directly,
        // so the comparison shows that a click has the same effect.
        qztest_controller_ptr expected(qzcontroller_rc::ConstructCopy(*c));
        expected->SetDeviceType(k);
        expected->ResetFunctions();

        step->SendEvent(36, step->GetChoice((k + 1) % 3)); // a first choice the second replaces
        step->SendEvent(36, step->GetChoice(k));
        EXPECT_EQ(c->GetDeviceType(), k);
        EXPECT_TRUE(qztest_ControllersEqual(*c, *expected));
        for (int32_t other = 0; other < qzeasystep_typeselect::kChoices; ++other)
        {
            // The tab's own selected look: item states of 7 and above would not be kept.
            EXPECT_EQ(step->GetChoice(other)->GetSkinElement(),
                      other == k ? qzguitab::kOnly + qzguitab::kSelected : qzguitab::kOnly);
        }
        EXPECT_EQ(step->GetButtonFrame()->GetNextButton()->GetState(), qzguiitem::kNormal);
        wizard->SendEvent(47, nullptr);
        wizard->SetController(qzeasysetup_placeholder);
        qzsysinputdevice::DeleteDevices();
    }
}

TEST_F(qzeasystep_typeselect_run, BarsShowRawReadingsOnTheDevicesOwnRange)
{
    struct bar_case
    {
        int32_t raw;
        int32_t kind;
        bool button;
        float value;
    };

    // Axes of kinds 0 and 1 run from 0 to 131072 with the centre at 65536, so 131072 / 65536 - 1
    // gives 1. Kinds 2 and 3 are centred on 0, so 32768 / 65536 gives 0.5. Buttons use the second
    // rule whatever the kind: 65535 gives 0.99998.
    const bar_case cases[] = {
        {0, 0, false, -1.0f},      {65536, 0, false, 0.0f},    {131072, 1, false, 1.0f},
        {-65536, 2, false, -1.0f}, {32768, 3, false, 0.5f},    {65536, 2, false, 1.0f},
        {-65536, 0, true, -1.0f},  {65535, 1, true, 0.99998f}, {65535, 2, true, 0.99998f},
    };
    for (const bar_case& each : cases)
    {
        SCOPED_TRACE(std::to_string(each.raw) + " kind " + std::to_string(each.kind));
        EXPECT_NEAR(qzeasystep_typeselect::BarValue(each.raw, each.kind, each.button), each.value, 1e-5f);
    }

    // On the live step: the timer's tick polls the device and writes the bars.
    qztest_controller_ptr c = OpenOn(2, 2);
    device->SetAxis(0, 0.5);
    device->SetAxis(1, -0.25);
    device->SetButton(0, true);
    gui.Advance(0.03);
    EXPECT_NEAR(step->GetChannelBar(0)->GetModel().GetValue(), 0.5f, 1e-4f);
    EXPECT_NEAR(step->GetChannelBar(1)->GetModel().GetValue(), -0.25f, 1e-4f);
    EXPECT_NEAR(step->GetChannelBar(2)->GetModel().GetValue(), 1.0f, 1e-4f);
    // An axis bar fills from its reference value, a button bar from its minimum.
    EXPECT_EQ(step->GetChannelBar(0)->GetFillMode(), qzguivaluebar::kFromReference);
    EXPECT_EQ(step->GetChannelBar(2)->GetFillMode(), qzguivaluebar::kFromMinimum);
    EXPECT_EQ(TypeText(step->GetChannelBar(2)->GetValueText()->GetText()), TypeText(c->GetChannelName(2)));
    // Two axes and a button make three channels, so column 2 is the last one shown.
    EXPECT_TRUE(step->GetChannelColumn(2)->IsShown());
    EXPECT_FALSE(step->GetChannelColumn(3)->IsShown());
    wizard->SendEvent(47, nullptr);
}

TEST_F(qzeasystep_typeselect_run, NextBuildsTheSequenceOfTheChosenLayout)
{
    // Layout 1 leaves step 3 out; the other two layouts pass through all six steps.
    const std::pair<int32_t, std::vector<int32_t>> cases[] = {
        {0, {0, 1, 2, 3, 4, 5}}, {1, {0, 1, 2, 4, 5}}, {2, {0, 1, 2, 3, 4, 5}}};
    for (const auto& [layout, sequence] : cases)
    {
        SCOPED_TRACE(layout);
        qztest_controller_ptr c = OpenOn(2, 0);
        step->SendEvent(36, step->GetChoice(layout));
        // Event 49 acts as Next: it builds the sequence, hides this step and makes step 1 current.
        step->SendEvent(49, nullptr);
        std::vector<int32_t> got;
        for (int32_t index : wizard->GetSequence())
        {
            got.push_back(index);
        }
        EXPECT_EQ(got, sequence);
        EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
        EXPECT_FALSE(step->IsShown());
        wizard->SendEvent(47, nullptr);
        wizard->SetController(qzeasysetup_placeholder);
        qzsysinputdevice::DeleteDevices();
    }
}
