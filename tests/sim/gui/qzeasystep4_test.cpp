#include "core/qzmemory.h"
#include "gui/qzguilistbox.h"
#include "gui/qzguiselectablegroup.h"
#include "gui/qzguiselectorlist.h"
#include "gui/qzguitext.h"
#include "gui/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasystep4.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string ModeText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

class qzeasystep4_run : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_wizard;
        ASSERT_NE(wizard, nullptr);
        step = static_cast<qzeasystep4*>(wizard->GetStep(4));
        ASSERT_EQ(step->GetTypeName(), "qzeasystep4");
    }

    void TearDown() override
    {
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A transmitter on the USB interface with that many axes, its defaults applied and modes set, step 4 open.
    qztest_controller_ptr OpenOn(int axes, int32_t airplaneMode, int32_t heliMode)
    {
        device = qztest_inputdevice::Register(0, 0x4400 + uint64_t(axes), "Box");
        for (int i = 0; i < axes; ++i)
        {
            device->AddAxis("Axis " + std::to_string(i), 0.0);
        }
        qztest_controller_ptr c(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        c->SetDeviceType(qzcontroller_rc::kLayoutRc);
        c->ResetFunctions();
        c->SetMode(2 * c->GetActualSlot(), airplaneMode);
        c->SetMode(2 * c->GetActualSlot() + 1, heliMode);
        wizard->SetController(c.get());
        wizard->ResetSequence();
        wizard->AppendStep(4);
        wizard->AppendStep(5);
        wizard->NextStep();
        wizard->SendEvent(32, nullptr);
        return c;
    }

    std::string AirplaneLabel(int32_t p) const { return ModeText(step->GetAirplaneBar(p)->GetValueText()->GetText()); }

    std::string HeliLabel(int32_t p) const { return ModeText(step->GetHeliBar(p)->GetValueText()->GetText()); }

    void Choose(qzguilistbox* list, int32_t entry)
    {
        qzeasychannelmodeframe_Choose(*list, entry);
        list->SendEvent(36, nullptr);
    }

    void Tick() { step->SendEvent(36, nullptr); }

    qztest_gui gui;
    qzeasycalibration* wizard = nullptr;
    qzeasystep4* step = nullptr;
    qztest_inputdevice* device = nullptr;
};
} // namespace

TEST_F(qzeasystep4_run, ListsHoldTheEightModesAndOpeningSelectsTheCurrentOnes)
{
    EXPECT_EQ(step->GetAirplaneModes()->GetList()->GetGroup()->GetMembers().GetCount(), 8u);
    qztest_controller_ptr c = OpenOn(4, 3, 6);
    ASSERT_TRUE(step->IsShown());
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetAirplaneModes()), 2);
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetHeliModes()), 5);
    EXPECT_EQ(step->GetAirplaneBar(0)->GetOrientation(), 1);
    EXPECT_EQ(step->GetAirplaneBar(1)->GetOrientation(), 0);
    EXPECT_EQ(step->GetHeliBar(2)->GetOrientation(), 1);
    EXPECT_EQ(step->GetHeliBar(3)->GetOrientation(), 0);
}

TEST_F(qzeasystep4_run, ModesWithoutAnEntryLeaveTheSelectionAndShowNothing)
{
    qztest_controller_ptr c = OpenOn(4, 3, 3);
    step->Close();
    for (int32_t mode : {0, 99, -1})
    {
        SCOPED_TRACE(mode);
        c->SetMode(2 * c->GetActualSlot(), mode);
        step->Open();
        EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetAirplaneModes()), 2);
        Tick();
        if (mode != 0)
        {
            for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
            {
                EXPECT_EQ(AirplaneLabel(p), "");
                EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(), 0.0f);
            }
        }
        step->Close();
    }
}

TEST_F(qzeasystep4_run, ModeOneMovesThrottleFromTheLeftToTheRightStick)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    EXPECT_EQ(AirplaneLabel(0), "Throttle");
    EXPECT_NE(AirplaneLabel(2), "Throttle");

    Choose(step->GetAirplaneModes(), 0);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot()), 1);
    EXPECT_EQ(AirplaneLabel(2), "Throttle");
    EXPECT_EQ(AirplaneLabel(0), "Elevator");
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot() + 1), 2); // the helicopter mode stays
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        const uint32_t expected = qzfunctioninfo_FindByStick(p, 1, 1);
        ASSERT_NE(expected, 0u);
        EXPECT_EQ(AirplaneLabel(p), ModeText(qzfunctioninfo_table[expected]->display_name.GetText()));
    }

    // The bars follow the live function values of whatever the mode puts on their position.
    device->SetAxis(2, 0.8);
    Tick();
    const int32_t throttle = qzfunctioninfo_FindByName(qzstring("Throttle"));
    EXPECT_EQ(step->GetAirplaneBar(2)->GetModel().GetValue(), c->GetFunctionValueAt(throttle));
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 1, 1))));
        EXPECT_EQ(step->GetHeliBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 2, 2))));
    }
}

TEST_F(qzeasystep4_run, HelicopterListSetsTheHelicopterModeOnly)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    Choose(step->GetHeliModes(), 4);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot() + 1), 5);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot()), 2);
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        EXPECT_EQ(HeliLabel(p),
                  ModeText(qzfunctioninfo_table[qzfunctioninfo_FindByStick(p, 2, 5)]->display_name.GetText()));
    }
}

TEST_F(qzeasystep4_run, ADeviceWithFewerAxesStillShowsEightBars)
{
    qztest_controller_ptr c = OpenOn(2, 2, 2);
    Tick();
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_NE(AirplaneLabel(p), "");
        EXPECT_NE(HeliLabel(p), "");
        EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 1, 2))));
    }
}

TEST_F(qzeasystep4_run, NextMovesToTheFunctionStep)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    step->SendEvent(49, nullptr);
    EXPECT_FALSE(step->IsShown());
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(5));
}
