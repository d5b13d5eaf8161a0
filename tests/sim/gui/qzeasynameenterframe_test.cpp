/*
 * Checks how a name box with slot buttons keeps a controller's current slot and the shown name in
 * step. Choosing a button makes that slot current; a slot without a name is first filled from the
 * slot that was current until then, while a named one is left as it is. Such a change raises event
 * 37, which a listener in the root records; renaming, clearing the selection or choosing the
 * current slot again raises nothing. The fixture gives slot 0 its own settings before the box sees
 * the controller, so that a copy can be told from defaults.
 */
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasynameenterframe.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"
#include "system/qzsysinputdevice_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A name box in the root with a joystick controller whose slot A is "My Radio" with distinct settings.
class qzeasynameenterframe_box : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsysinputdevice_info device;
        device.kind = qzsysinputdevice_info::kJoystick;
        device.id = 0x77;
        device.name = qzstring_u8("Stick");
        m_Controller = std::make_unique<qzcontroller_rc>(device);
        m_Controller->SetConfigurationName(0, qzstring("My Radio"));
        // Each slot has two modes, at 2 * slot and 2 * slot + 1: slot 0 uses 0 and 1, slot 1 uses
        // 2 and 3, slot 3 starts at 6.
        m_Controller->SetMode(0, 3);
        m_Controller->SetMode(1, 4);
        for (int32_t i = 0; i < 2 * qzcontroller_rc::kFunctions; ++i)
        {
            // Each index gets its own value, so a copy shifted by one place would show: index 10
            // has expo 0.010 and rate 0.990.
            m_Controller->SetExpo(i, 0.001f * static_cast<float>(i));
            m_Controller->SetRate(i, 1.0f - 0.001f * static_cast<float>(i));
        }
        // Slot A's bindings differ from the other slots', so that a copy shows.
        for (int32_t i = 0; i < qzcontroller_rc::kFunctions; i += 3)
        {
            m_Controller->SetSlot(i, qzconfiginfo_rc(qzconfiginfo_rc::kKeys));
            // The second half of the bindings is marked one function further on (1, 4, 7 against
            // 0, 3, 6), so that mixing up the halves cannot go unnoticed.
            m_Controller->SetSlot(qzcontroller_rc::kSlots / 2 + i + 1, qzconfiginfo_rc(qzconfiginfo_rc::kButtons));
        }
        m_Box = new qzeasynameenterframe;
        qztest_gui::Root().AddFreeChild(m_Box, 0, {});
        m_Box->SetParent(&qztest_gui::Root());
        m_Listener = new qztest_guiitem;
        qztest_gui::Root().AddFreeChild(m_Listener, 0, {});
        qzguiobject_Connect(m_Box, 37, m_Listener, 37);
        // Comes after the connection, so that an event 37 raised by merely showing a controller
        // would be counted too.
        m_Box->SetController(m_Controller.get());
    }

    // Counts from the start of the test and is not reset between steps; events other than 37 are
    // skipped.
    int Raised() const
    {
        int count = 0;
        for (int event : m_Listener->events)
        {
            count += event == 37;
        }
        return count;
    }

    // Goes through the buttons, so the box has to notice the change by itself.
    void Choose(int slot) { m_Box->GetSlotButtons()->SetSelection(slot); }

    std::string Name() const { return qztest_Narrow(m_Box->GetText()); }

    // First member, so it is destroyed last, after the controller.
    qztest_gui m_Gui;
    std::unique_ptr<qzcontroller_rc> m_Controller;
    qzeasynameenterframe* m_Box = nullptr; // owned by the root
    qztest_guiitem* m_Listener = nullptr;  // owned by the root
};

TEST_F(qzeasynameenterframe_box, ShowsTheCurrentSlotAndItsName)
{
    EXPECT_EQ(m_Box->GetTypeName(), "qzeasynameenterframe");
    EXPECT_EQ(m_Box->GetSlotButtons()->GetSelectedIndex(), 0);
    EXPECT_EQ(Name(), "My Radio");
    EXPECT_EQ(Raised(), 0);
}

TEST_F(qzeasynameenterframe_box, AnEmptySlotBecomesANamedCopyOfTheCurrentOne)
{
    Choose(1);
    EXPECT_EQ(m_Controller->GetActualSlot(), 1);
    EXPECT_EQ(qztest_Narrow(m_Controller->GetConfigurationName(1)), "Copy of My Radio");
    EXPECT_EQ(Name(), "Copy of My Radio");
    EXPECT_EQ(Raised(), 1);
    // Modes 2 and 3 belong to slot 1 and must equal slot 0's 3 and 4.
    EXPECT_EQ(m_Controller->GetMode(2), 3);
    EXPECT_EQ(m_Controller->GetMode(3), 4);
    constexpr int32_t kFunctions = qzcontroller_rc::kFunctions;
    constexpr int32_t kBackup = qzcontroller_rc::kSlots / 2;
    for (int32_t i = 0; i < kFunctions; ++i)
    {
        // SlotDifference gives an empty text for equal bindings, so a failure prints what differs
        // and the function's index.
        ASSERT_EQ(
            qztest_controller_compare::SlotDifference(m_Controller->GetSlot(kFunctions + i), m_Controller->GetSlot(i)),
            "")
            << i;
        ASSERT_EQ(qztest_controller_compare::SlotDifference(m_Controller->GetSlot(kBackup + kFunctions + i),
                                                            m_Controller->GetSlot(kBackup + i)),
                  "")
            << i;
    }
    for (int32_t i = 0; i < 2 * kFunctions; ++i)
    {
        // A slot has 2 * kFunctions values, so slot 1's begin at that index. They are copied, not
        // calculated, which allows an exact comparison.
        ASSERT_EQ(m_Controller->GetExpo(2 * kFunctions + i), m_Controller->GetExpo(i)) << i;
        ASSERT_EQ(m_Controller->GetRate(2 * kFunctions + i), m_Controller->GetRate(i)) << i;
    }

    // Already a copy (compared without case): the name stays as it is.
    Choose(2);
    // The source is now slot 1, itself "Copy of My Radio"; a second "Copy of " is not put in
    // front.
    EXPECT_EQ(qztest_Narrow(m_Controller->GetConfigurationName(2)), "Copy of My Radio");
    EXPECT_EQ(m_Controller->GetActualSlot(), 2);
    EXPECT_EQ(Raised(), 2);
}

TEST_F(qzeasynameenterframe_box, ANamedSlotIsSelectedAndTheCurrentOneChangesNothing)
{
    m_Controller->SetConfigurationName(3, qzstring("COPY OF Old"));
    m_Controller->SetMode(6, 7);
    Choose(3);
    EXPECT_EQ(m_Controller->GetActualSlot(), 3);
    EXPECT_EQ(Name(), "COPY OF Old");
    EXPECT_EQ(m_Controller->GetMode(6), 7); // selected, not copied over
    EXPECT_EQ(Raised(), 1);

    // Calls the handler directly, so the check does not depend on the buttons reporting a
    // selection that stays the same.
    m_Box->OnChildEvent(m_Box->GetSlotButtons()); // the current slot again
    EXPECT_EQ(Raised(), 1);
    Choose(1);
    // Slot 3 is the source here. Its upper-case prefix counts as "Copy of ", so the name is taken
    // over unchanged.
    EXPECT_EQ(qztest_Narrow(m_Controller->GetConfigurationName(1)), "COPY OF Old");
}

TEST_F(qzeasynameenterframe_box, RenamingStoresTheNameWithoutBracketsAndRaisesNothing)
{
    m_Box->GetNameBox()->SetText(qzstring("Club]Radio"));
    // SetText only fills the edit box; this call makes the name box take the text over, drop the
    // "]" and write the result to both the controller and the edit box.
    m_Box->OnChildEvent(m_Box->GetNameBox());
    EXPECT_EQ(qztest_Narrow(m_Controller->GetConfigurationName(0)), "ClubRadio");
    EXPECT_EQ(Name(), "ClubRadio");
    EXPECT_EQ(Raised(), 0);
}

TEST_F(qzeasynameenterframe_box, NoSelectionOrNoControllerDoesNothing)
{
    m_Box->GetSlotButtons()->ClearSelection();
    EXPECT_EQ(m_Controller->GetActualSlot(), 0);
    EXPECT_EQ(Raised(), 0);
    m_Box->SetController(nullptr);
    Choose(2);
    // The fixture still owns the controller after the box has let go of it, so its unchanged state
    // can be read here.
    EXPECT_EQ(m_Controller->GetActualSlot(), 0);
    EXPECT_TRUE(m_Controller->GetConfigurationName(2).GetLength() == 0);
}
} // namespace
