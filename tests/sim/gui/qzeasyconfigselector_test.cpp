/*
 * Checks how registered devices become rows in the device list and what the selector window does
 * with the chosen row. Devices turn into controllers in Rebuild, a refresh turns those into rows,
 * and selecting a row gives the first pilot that device's controller and enables the configure
 * button. The steps have to run in that order, since a refresh shows what the registry holds at
 * that moment. Further tests follow the selector's events 46 and 47 to the notifier and its
 * hand-over to the wizard and back. One test replaces the fake devices with virtual joysticks and
 * is skipped where the platform offers none.
 */
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"
#include "platform/qzplatform_joystick_virtual.h"
#include "platform/qzplatform_joysticks.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasydeviceselection.h"
#include "sim/gui/qzeasysetup_testwindows.h"
#include "support/qztest_records.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using qzeasyconfigselector_window = qzeasysetup_testwindows;
using qzeasydeviceselection_rows = qzeasysetup_testwindows;

std::vector<std::string> Row(qzeasydeviceselection& list, int row)
{
    std::vector<std::string> texts;
    for (int column = 0; column < 4; ++column)
    {
        auto* text = dynamic_cast<qzguitext*>(list.GetTable()->GetCellItem(column, row));
        texts.push_back(text != nullptr ? qztest_Narrow(text->GetText()) : "<none>");
    }
    return texts;
}

// Counts the members of the table's selection group. The row that says no device was found is a
// member too, so an empty list counts as 1.
int RowCount(const qzeasydeviceselection& list)
{
    return static_cast<int>(list.GetTable()->GetGroup()->GetMembers().GetCount());
}

// Selects through the group, as the list itself does, so the button state and the pilot's
// controller follow. The row is not range-checked and must be below RowCount.
void SelectRow(qzeasydeviceselection& list, int row)
{
    list.GetTable()->GetGroup()->Select(list.GetTable()->GetGroup()->GetMembers()[static_cast<uint64_t>(row)]);
}

// Registers the fake devices and builds their controllers.
void Rebuild()
{
    // Ends the life of every controller in the registry, so pointers fetched earlier must not be
    // used afterwards. Devices registered since the last build get their controllers in the second
    // call.
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
}

// Counts the events a plain object receives through a binding.
struct bound_events
{
    explicit bound_events(qzguiobject* source)
    {
        for (int event : {46, 47})
        {
            auto* action = new qzguiaction(event, nullptr, 0, nullptr);
            // The callback keeps the address of this object, so the recorder must stay where it
            // was built for as long as the source sends events.
            action->SetCallbackD([this, event](void*) { events.push_back(event); });
            source->AddAction(action);
        }
    }

    std::vector<int> events;
};

TEST_F(qzeasydeviceselection_rows, RowsComeFromTheRegistryWithoutTheKeyboard)
{
    qztest_inputdevice::Register(0, 0x10, "Club Radio")->AddAxis("A").AddAxis("B").AddButton("S");
    qztest_inputdevice::Register(3, 0x20, "Pad")->AddAxis("X");
    Rebuild();
    // Index 1 is the pad, the second device registered; this is what turns its last column to
    // "Yes".
    qzcontrollers_GetAt(1)->SetIsCalibrated(1);
    qzeasydeviceselection& list = *qzeasysetup_selector->GetDeviceList();
    qzeasysetup_RefreshDeviceList(&list);
    ASSERT_EQ(RowCount(list), 2); // the keyboard and mouse controller is left out
    // The second column adds axes and buttons: two axes and one button give 3.
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"Club Radio", "3", "USB RC", "No"}));
    EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"Pad", "1", "GamePad", "Yes"}));
    EXPECT_EQ(list.GetSelectedDevice(), nullptr);

    qzeasysetup_RefreshDeviceList(&list);
    // A refresh replaces the rows. If it appended them, the second call would leave 4.
    EXPECT_EQ(RowCount(list), 2);
    EXPECT_EQ(qzeasysetup_GetDeviceList().GetCount(), 2u);
    // The entries kept for the list carry no axes, although this device was registered with two.
    EXPECT_TRUE(qzeasysetup_GetDeviceList()[0].axes.IsEmpty());
}

TEST_F(qzeasydeviceselection_rows, NoDeviceGivesOneUnselectableRow)
{
    qzeasydeviceselection& list = *qzeasysetup_selector->GetDeviceList();
    Rebuild();
    qzeasysetup_RefreshDeviceList(&list);
    ASSERT_EQ(RowCount(list), 1);
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"No Input-Device found!", "?", "?", ""}));
    // The row can be clicked but stands for no device, so the selection stays empty and the
    // configure button stays disabled.
    SelectRow(list, 0);
    EXPECT_EQ(list.GetSelectedDevice(), nullptr);
    EXPECT_FALSE(qzeasysetup_selector->GetConfigureButton()->GetState() == 0);
}

TEST_F(qzeasydeviceselection_rows, ASelectedRowPicksItsDeviceByIdAndGivesPlayerOneItsController)
{
    // A device no controller is made for stands first in the device list, so positions would not match.
    qztest_inputdevice::Register(6, 0x05, "Other");
    qztest_inputdevice::Register(2, 0x10, "Stick A")->AddAxis("X");
    qztest_inputdevice::Register(2, 0x20, "Stick B")->AddAxis("X");
    Rebuild();
    qzeasyconfigselector& selector = *qzeasysetup_selector;
    qzeasydeviceselection& list = *selector.GetDeviceList();
    qzeasysetup_RefreshDeviceList(&list);
    ASSERT_EQ(RowCount(list), 2);
    // Passes the list to the selector as the sender of a child event, which makes it set the
    // button state again.
    selector.OnChildEvent(&list);
    EXPECT_NE(selector.GetConfigureButton()->GetState(), 0); // disabled without a selection

    SelectRow(list, 1);
    ASSERT_NE(list.GetSelectedDevice(), nullptr);
    // Row 1 is "Stick B". In the device list position 1 is "Stick A", because "Other" stands at 0,
    // so a lookup by row number would give 0x10 here.
    EXPECT_EQ(list.GetSelectedDevice()->id, 0x20u);
    EXPECT_EQ(selector.GetConfigureButton()->GetState(), 0);
    ASSERT_NE(m_Host->m_Pilots[0].m_Controller, nullptr);
    EXPECT_EQ(m_Host->m_Pilots[0].m_Controller->GetDevice().id, 0x20u);
}

TEST_F(qzeasyconfigselector_window, OkAndCloseReachTheNotifier)
{
    bound_events notified(qzeasysetup_notifier);
    qzeasyconfigselector& selector = *qzeasysetup_selector;
    EXPECT_EQ(selector.GetTypeName(), "qzeasyconfigselector");
    EXPECT_TRUE(selector.IsModal());
    selector.Open();
    selector.GetOKFrame()->GetOKButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(selector.IsShown());
    EXPECT_EQ(notified.events, (std::vector<int>{46}));
    notified.events.clear();
    selector.Open();
    selector.GetCloseButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(selector.IsShown());
    // Closing sends 47 and then 46 as well, so a listener on 46 alone hears of both ways out.
    EXPECT_EQ(notified.events, (std::vector<int>{47, 46}));
}

TEST_F(qzeasyconfigselector_window, ConfigureClosesAndBindsTheWizardBackOnEachRun)
{
    qztest_inputdevice::Register(2, 0x10, "Stick A")->AddAxis("X");
    Rebuild();
    qzeasyconfigselector& selector = *qzeasysetup_selector;
    qzeasysetup_RefreshDeviceList(selector.GetDeviceList());
    selector.Open();
    selector.GetConfigureButton()->SendEvent(5, nullptr); // no row selected: nothing
    EXPECT_TRUE(selector.IsShown());

    auto bindingsBack = [&]
    {
        int count = 0;
        for (const qzguiaction* action : qzeasysetup_wizard->GetBindings())
        {
            // Adds 1 for each binding that leads back to the selector as event 32. The null test
            // comes first because the list can hold empty entries.
            count += action != nullptr && action->GetTarget() == &selector && action->GetTargetEvent() == 32;
        }
        return count;
    };
    // Two runs are needed to see stacking: each run binds once on 46 and once on 47, so kept
    // bindings would make 4 in the second.
    for (int run = 1; run <= 2; ++run)
    {
        selector.Open();
        SelectRow(*selector.GetDeviceList(), 0);
        selector.GetConfigureButton()->SendEvent(5, nullptr);
        EXPECT_FALSE(selector.IsShown());
        // The wizard's opening drops its earlier bindings on 46 and 47, so the selector's never stack.
        EXPECT_EQ(bindingsBack(), 2);
        EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    }
    // Cancelling the wizard travels through the binding on 47 and opens the selector again.
    qzeasysetup_wizard->SendEvent(47, nullptr);
    EXPECT_TRUE(selector.IsShown());
}

// The Re-Scan with the machine's joystick layer: virtual sticks come and go as devices.
TEST_F(qzeasyconfigselector_window, RescanListsVirtualSticks)
{
    // Has to be set before the layer starts, since SDL reads it while starting up. The dummy
    // driver lets the test run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!qzplatform_joysticks::GetCurrent().Start())
    {
        GTEST_SKIP() << "the joystick layer is not available";
    }

    // A skip or a failed ASSERT returns from the test at once, so the clean-up sits in a
    // destructor. Devices are deleted before the layer stops, and the sticks declared further down
    // are destroyed before either.
    struct stop
    {
        ~stop()
        {
            qzsysinputdevice::DeleteDevices();
            qzplatform_joysticks::GetCurrent().Stop();
        }
    } stopLayer;

    qzeasyconfigselector& selector = *qzeasysetup_selector;
    bound_events notified(qzeasysetup_notifier);
    selector.OnChildEvent(selector.GetRescanButton());
    ASSERT_EQ(RowCount(*selector.GetDeviceList()), 1);
    EXPECT_EQ(Row(*selector.GetDeviceList(), 0)[0], "No Input-Device found!");
    EXPECT_NE(selector.GetConfigureButton()->GetState(), 0);

    auto describe = [](const char* name, uint16_t product)
    {
        qzplatform_joystick_virtual::desc d;
        d.name = name;
        d.axes = 4;
        d.buttons = 2;
        d.vendor = 0x1234;
        d.product = product;
        return d;
    };
    qzplatform_joystick_virtual first(describe("Selector Stick One", 0x1001));
    qzplatform_joystick_virtual second(describe("Selector Stick Two", 0x1002));
    if (!first.IsAttached() || !second.IsAttached())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    // Drops the messages of the first scan, so the comparison sees one begin and end pair.
    m_Host->m_Events.clear();
    selector.OnChildEvent(selector.GetRescanButton());
    EXPECT_EQ(m_Host->m_Events, (std::vector<std::string>{"begin searching for input devices, please wait...", "end"}));
    ASSERT_EQ(RowCount(*selector.GetDeviceList()), 2);
    std::vector<std::string> names = {Row(*selector.GetDeviceList(), 0)[0], Row(*selector.GetDeviceList(), 1)[0]};
    // The order in which the sticks are found is not fixed, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Selector Stick One", "Selector Stick Two"}));
    // Four axes and two buttons make 6. Both sticks are built alike, so row 0 can be checked
    // whichever stick it holds.
    EXPECT_EQ(Row(*selector.GetDeviceList(), 0)[1], "6");
    EXPECT_EQ(Row(*selector.GetDeviceList(), 0)[3], "No");
    SelectRow(*selector.GetDeviceList(), 1);
    EXPECT_EQ(selector.GetConfigureButton()->GetState(), 0);
    ASSERT_NE(m_Host->m_Pilots[0].m_Controller, nullptr);
    // The ids are given out by the joystick layer, so the pilot's device is compared with the
    // selected one instead of a fixed number.
    EXPECT_EQ(m_Host->m_Pilots[0].m_Controller->GetDevice().id, selector.GetDeviceList()->GetSelectedDevice()->id);
    // Scanning and selecting are not ways out of the window, so the notifier gets neither 46 nor
    // 47.
    EXPECT_TRUE(notified.events.empty());
}
} // namespace

namespace
{
TEST_F(qzeasydeviceselection_rows, HeaderCellsDoNotSortTheList)
{
    qzeasydeviceselection& list = *qzeasysetup_selector->GetDeviceList();
    EXPECT_EQ(list.GetTypeName(), "qzeasydeviceselection");
    ASSERT_EQ(list.GetHeaderCells().GetCount(), 4u);
    for (uint64_t c = 0; c < 4; ++c)
    {
        // Hands each header cell to the list as the sender of a child event. The sort column has
        // to stay at -1, meaning none, so the rows keep the registry's order.
        list.OnChildEvent(list.GetHeaderCells()[c]);
    }
    EXPECT_EQ(list.GetSortColumn(), -1);
    EXPECT_FALSE(list.IsSortRequested());
}
} // namespace
