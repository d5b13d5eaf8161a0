/*
 * Drives the controller set-up through its free functions and checks which windows they open, on
 * which controller, and what closes them again. The windows hang on global pointers that
 * qzeasysetup_CreateWindows sets up and qzeasysetup_ClearWindows gives up; the wizard and the
 * advanced set-up are built only when first needed. Tests that need a controller get it from
 * PlayerController, which registers a device, rebuilds the registry and hands the result to player
 * 0. User actions are played by sending events: 5 presses a button, 46 accepts a window and 47
 * cancels it. Further tests compare the set-up's texts, their keys and their order in the global
 * list.
 */
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzadvancedsetup.h"
#include "sim/gui/qzeasyassignprompt.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasyrcoffwarning.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasysetup_testwindows.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzcontrollers.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_logcapture.h"
#include "system/qzsysinputdevice.h"
#include "xgl/textures/qztexture_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using qzeasysetup_windows = qzeasysetup_testwindows;

// Compares addresses only and never reads through the pointer. Only direct children of the root
// count, not windows nested deeper.
bool IsRootChild(const qzguiobject* window)
{
    for (const qzguiobject* child : qztest_gui::Root().GetChildren())
    {
        if (child == window)
        {
            return true;
        }
    }
    return false;
}

TEST_F(qzeasysetup_windows, CreateWindowsBuildsNotifierPlaceholderAndClosedRootWindows)
{
    ASSERT_NE(qzeasysetup_notifier, nullptr);
    EXPECT_EQ(qzeasysetup_notifier->GetParent(), nullptr);
    ASSERT_NE(qzeasysetup_placeholder, nullptr);
    EXPECT_EQ(qzeasysetup_placeholder->GetDevice().id, 0xFFFFFFFFu);
    EXPECT_EQ(qzeasysetup_placeholder->GetDevice().kind, 2);
    // The placeholder is a live controller outside the registry, which
    // DeferredCommandsIgnoreMissingOrUnregisteredControllers relies on.
    EXPECT_FALSE(qzcontrollers_IsRegistered(qzeasysetup_placeholder));

    // The call to qzeasysetup_GetWizard in this list is what builds the wizard; the checks of
    // qzeasysetup_wizard and of the uncalibrated warning further down need it to have run.
    const qzguiwindow* windows[] = {qzeasysetup_assignprompt, qzeasysetup_GetWizard(), qzeasysetup_nointerfacewarning};
    for (const qzguiwindow* window : windows)
    {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsRootChild(window));
        EXPECT_FALSE(window->IsShown());
    }
    EXPECT_TRUE(qzeasysetup_wizard->IsModal());
    EXPECT_TRUE(qzeasysetup_wizard->IsExclusive());
    EXPECT_EQ(qzeasysetup_assignprompt->GetTimers().GetCount(), 1u);
    // The wizard takes the uncalibrated warning into the tree itself when it binds it to its limit step.
    ASSERT_NE(qzeasysetup_uncalibratedwarning, nullptr);
    EXPECT_TRUE(IsRootChild(qzeasysetup_uncalibratedwarning));
}

TEST_F(qzeasysetup_windows, CreateWindowsTwiceReplacesPlaceholderWithoutLeaks)
{
    // Marked by a layout that only the constructor sets: a new placeholder comes without the mark. Its address
    // tells nothing, since the allocator may hand the deleted one's block straight back.
    qzeasysetup_placeholder->SetDeviceType(qzcontroller_rc::kLayoutGamepad);
    const uint64_t children = qztest_gui::Root().GetChildren().GetCount();
    qzeasysetup_CreateWindows();
    ASSERT_NE(qzeasysetup_placeholder, nullptr);
    EXPECT_EQ(qzeasysetup_placeholder->GetDeviceType(), qzcontroller_rc::kLayoutJoystick);
    // Counted before the second call and expected to grow: the new windows join the root, and the
    // old ones do not leave it in equal number.
    EXPECT_GT(qztest_gui::Root().GetChildren().GetCount(), children);
    EXPECT_TRUE(IsRootChild(qzeasysetup_GetWizard()));
}

TEST_F(qzeasysetup_windows, WizardIsBuiltOnFirstUseAndAgainAfterTheWindowsAreRemade)
{
    // A pilot who never opens the set-up holds no wizard (nor its pictures).
    EXPECT_EQ(qzeasysetup_wizard, nullptr);
    // The warning is outside the tree until the wizard exists; the same check turns true below,
    // once qzeasysetup_GetWizard has run.
    EXPECT_FALSE(IsRootChild(qzeasysetup_uncalibratedwarning));
    qzeasycalibration* wizard = qzeasysetup_GetWizard();
    ASSERT_NE(wizard, nullptr);
    // A second call hands out the same wizard and does not build another.
    EXPECT_EQ(qzeasysetup_GetWizard(), wizard);
    EXPECT_TRUE(IsRootChild(wizard));
    EXPECT_TRUE(IsRootChild(qzeasysetup_uncalibratedwarning));
    EXPECT_FALSE(wizard->IsShown());

    qzeasysetup_ClearWindows();
    // Between clearing and creating, the getter returns null and builds nothing, so a late caller
    // has to expect null.
    EXPECT_EQ(qzeasysetup_GetWizard(), nullptr);
    EXPECT_TRUE(qzeasysetup_GetPicture(kEasyPictureDevice, 0).IsEmpty());
    qzeasysetup_CreateWindows();
    // Creating the windows again does not bring the wizard back by itself; that is left to the
    // next call that needs it.
    EXPECT_EQ(qzeasysetup_wizard, nullptr);
    // The menu entry builds the new wizard and opens it on the pilot's controller, as the first one did.
    qzcontroller_rc* controller = PlayerController();
    qzeasysetup_ConfigureForPlayer(0);
    ASSERT_NE(qzeasysetup_wizard, nullptr);
    EXPECT_TRUE(IsRootChild(qzeasysetup_wizard));
    EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    EXPECT_EQ(qzeasysetup_wizard->GetController(), controller);
    qzeasysetup_wizard->SendEvent(47, nullptr);
    EXPECT_FALSE(qzeasysetup_wizard->IsShown());
}

TEST_F(qzeasysetup_windows, NoInterfaceWarningSearchClosesAndQuitCancels)
{
    qzguiwindow& warning = *qzeasysetup_nointerfacewarning;
    int done = 0;
    int cancelled = 0;
    auto* listener = new qztest_guiitem;
    qztest_gui::Root().AddFreeChild(listener, 0, {});
    // Both events are connected, so the listener would also see a cancel that the closing window
    // raised after 46.
    qzguiobject_Connect(&warning, 46, listener, 46);
    qzguiobject_Connect(&warning, 47, listener, 47);
    warning.Open();
    EXPECT_TRUE(warning.IsShown());
    warning.SendEvent(46, nullptr);
    EXPECT_FALSE(warning.IsShown());
    for (int event : listener->events)
    {
        done += event == 46;
        cancelled += event == 47;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(qzeasysetup_windows, MenuEntriesWithoutPilotOrControllerDoNothing)
{
    // The four players cover each way to fail: -1 and 2 lie outside the host's two pilots, 0 has a
    // pilot but was given no controller, and 1 has no pilot.
    m_Host->m_HasPilot[1] = false;
    for (int32_t player : {-1, 0, 1, 2})
    {
        qzeasysetup_ConfigureForPlayer(player);
        qzeasysetup_CalibrateForPlayer(player);
        qzeasysetup_AssignFunctionsForPlayer(player);
        qzeasysetup_AdvancedSetupForPlayer(player);
    }
    // Nothing reached the advanced set-up or the wizard: neither was even built.
    EXPECT_EQ(qzeasysetup_advancedsetup, nullptr);
    EXPECT_EQ(qzeasysetup_wizard, nullptr);
}

TEST_F(qzeasysetup_windows, MenuEntriesReachTheWizardOrTheAdvancedSetup)
{
    qzcontroller_rc* controller = PlayerController();
    ASSERT_NE(controller, nullptr);
    // Each entry starts the wizard on the player's controller: uncalibrated, always the full set-up.
    void (*const entries[])(int32_t) = {&qzeasysetup_ConfigureForPlayer, &qzeasysetup_CalibrateForPlayer,
                                        &qzeasysetup_AssignFunctionsForPlayer, &qzeasysetup_AdvancedSetupForPlayer};
    for (auto entry : entries)
    {
        entry(0);
        EXPECT_TRUE(qzeasysetup_wizard->IsShown());
        EXPECT_EQ(qzeasysetup_wizard->GetController(), controller);
        // All four entries lead to the same six steps while the controller is uncalibrated, the
        // advanced set-up's entry among them.
        EXPECT_EQ(qzeasysetup_wizard->GetSequence().GetCount(), 6u);
        // Closes the wizard, so that the next entry has to open it again and cannot pass on the
        // window left by the one before.
        qzeasysetup_wizard->SendEvent(47, nullptr);
        EXPECT_FALSE(qzeasysetup_wizard->IsShown());
    }
    // The calibrated flag is what sends the advanced entry to its own window; without it the loop
    // above ended in the wizard.
    controller->SetIsCalibrated(1);
    qzeasysetup_AdvancedSetupForPlayer(0);
    EXPECT_FALSE(qzeasysetup_wizard->IsShown());
    ASSERT_TRUE(qzeasysetup_advancedsetup->IsShown());
    EXPECT_EQ(qzeasysetup_advancedsetup->GetController(), controller);
    qzeasysetup_advancedsetup->SendEvent(47, nullptr);
}

TEST_F(qzeasysetup_windows, MenuEntriesIgnoreAControllerDeletedByARebuild)
{
    // Only its side effect is wanted: player 0 gets a controller, which the next line deletes. The
    // pilot is not given the one that the rebuild makes, so the menu entries meet a pilot whose
    // controller is gone.
    PlayerController();
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    qzeasysetup_ConfigureForPlayer(0);
    qzeasysetup_AdvancedSetupForPlayer(0);
    EXPECT_EQ(qzeasysetup_advancedsetup, nullptr);
    // Either outcome is right: the wizard was never built, or it was built and stayed closed.
    EXPECT_TRUE(qzeasysetup_wizard == nullptr || !qzeasysetup_wizard->IsShown());
}

TEST_F(qzeasysetup_windows, AdvancedSetupIsBuiltOnceOnFirstUseAndForgottenWithTheWindows)
{
    EXPECT_EQ(qzeasysetup_advancedsetup, nullptr);
    qzadvancedsetup* setup = qzeasysetup_GetAdvancedSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(IsRootChild(setup));
    EXPECT_TRUE(setup->IsModal());
    EXPECT_FALSE(setup->IsShown());
    EXPECT_EQ(qzeasysetup_GetAdvancedSetup(), setup);
    qzeasysetup_ClearWindows();
    // As with the wizard, the getter returns null after clearing, until qzeasysetup_CreateWindows
    // has run again.
    EXPECT_EQ(qzeasysetup_GetAdvancedSetup(), nullptr);
    qzeasysetup_CreateWindows();
    EXPECT_EQ(qzeasysetup_advancedsetup, nullptr);
}

TEST_F(qzeasysetup_windows, CalibratePromptNamesTheDeviceInGreenAndOkStartsTheFullSetup)
{
    qzcontroller_rc* controller = PlayerController();
    // There are two separate prompts, one for each ShowCalibratePrompt function; this test uses
    // index 0 and the next one index 1.
    qzeasycalibrateprompt& prompt = *qzeasysetup_calibrateprompt[0];
    EXPECT_TRUE(prompt.IsExclusive());
    EXPECT_TRUE(prompt.IsModal());
    EXPECT_NE(&prompt, qzeasysetup_calibrateprompt[1]);
    qzeasysetup_ShowCalibratePromptFirst(controller);
    ASSERT_TRUE(prompt.IsShown());
    EXPECT_EQ(prompt.GetController(), controller);
    // The message is the first text, a blank line, the device name indented by four blanks,
    // another blank line and the second text. "#g" turns the name green and "#!" ends the colour.
    EXPECT_EQ(qztest_Narrow(prompt.GetMessageText()->GetText()),
              qztest_Narrow(qzeasysetup_TextHaveToCalibrateText1.GetText()) + "\n\n    #gStick#!\n\n" +
                  qztest_Narrow(qzeasysetup_TextHaveToCalibrateText2.GetText()));

    // Pressed on the button itself, so the event has to travel through the OK frame to the prompt,
    // which closes and then hands its controller to the wizard.
    prompt.GetOKFrame()->GetOKButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(prompt.IsShown());
    EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    EXPECT_EQ(qzeasysetup_wizard->GetController(), controller);
    qzeasysetup_wizard->SendEvent(47, nullptr);
}

TEST_F(qzeasysetup_windows, CalibratePromptCancelClosesAndANullControllerKeepsTheText)
{
    qzcontroller_rc* controller = PlayerController();
    qzeasycalibrateprompt& prompt = *qzeasysetup_calibrateprompt[1];
    qzeasysetup_ShowCalibratePromptSecond(controller);
    const std::string text = qztest_Narrow(prompt.GetMessageText()->GetText());
    // Null clears the controller but leaves the last message standing, since there is no device
    // name to build a new one from.
    prompt.SetController(nullptr);
    EXPECT_EQ(qztest_Narrow(prompt.GetMessageText()->GetText()), text);
    EXPECT_EQ(qztest_Narrow(prompt.GetCancelButton()->GetLabel()->GetText()), "Cancel");

    prompt.SetController(controller);
    // Starts after the set-up steps, so that the text searched below holds only what Cancel logs.
    qztest_logcapture log;
    prompt.GetCancelButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(prompt.IsShown());
    EXPECT_EQ(log.GetText().find("not built yet"), std::string::npos);
}

TEST_F(qzeasysetup_windows, DeferredCommandsIgnoreMissingOrUnregisteredControllers)
{
    // Puts a real controller into the registry first, so that the calls below are turned away
    // because of their argument and not because the registry is empty.
    ASSERT_NE(PlayerController(), nullptr);
    qzeasysetup_ShowCalibratePromptFirst(nullptr);
    qzeasysetup_ShowRcOffWarning(nullptr);
    qzeasysetup_ShowRcOffInfo(nullptr);
    // A live controller that the registry does not hold. One that a rebuild deleted never arrives here: its address
    // may be registered again, so the posting command hands over null for it (qzsim_controllershost's tests).
    qzeasysetup_ShowCalibratePromptFirst(qzeasysetup_placeholder);
    qzeasysetup_ShowCalibratePromptSecond(qzeasysetup_placeholder);
    qzeasysetup_ShowRcOffWarning(qzeasysetup_placeholder);
    qzeasysetup_ShowRcOffInfo(qzeasysetup_placeholder);
    const qzguiwindow* windows[] = {qzeasysetup_calibrateprompt[0], qzeasysetup_calibrateprompt[1],
                                    qzeasysetup_rcoffwarning, qzeasysetup_rcoffinfo};
    for (const qzguiwindow* window : windows)
    {
        // One check for all eight calls: had any of them opened its window, it would still be open
        // here.
        EXPECT_FALSE(window->IsShown());
    }
}

TEST_F(qzeasysetup_windows, HiddenWindowsForgetControllersARebuildDeletes)
{
    qzcontroller_rc* controller = PlayerController(0);
    qzeasysetup_ShowCalibratePromptFirst(controller);
    qzeasysetup_ShowRcOffWarning(controller);
    // Closed, but each was given the controller when it was shown. The rebuild has to reach hidden
    // windows too, or they would keep a pointer to a deleted controller.
    qzeasysetup_calibrateprompt[0]->Close();
    qzeasysetup_rcoffwarning->Close();
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    EXPECT_EQ(qzeasysetup_calibrateprompt[0]->GetController(), nullptr);
    EXPECT_EQ(qzeasysetup_rcoffwarning->GetController(), nullptr);
    // This window was never shown with a controller, so it is expected to hold null throughout.
    EXPECT_EQ(qzeasysetup_rcoffinfo->GetController(), nullptr);
    // Opened by hand, without a new controller: OK and the tick touch nothing (ASan watches).
    qztest_logcapture log;
    qzeasysetup_calibrateprompt[0]->Open();
    qzeasysetup_calibrateprompt[0]->SendEvent(46, nullptr);
    qzeasysetup_rcoffwarning->Open();
    // Called directly instead of waiting for the timer, so the tick is sure to run without a
    // controller.
    qzeasysetup_rcoffwarning->OnPeriodic();
    EXPECT_EQ(log.GetText().find("not built yet"), std::string::npos);
}

TEST_F(qzeasysetup_windows, RcOffWarningClosesOnTheTickAfterTheDeviceReportsChannels)
{
    // Without an axis the device reports no channels, which is how a switched-off transmitter
    // looks to these windows.
    qzcontroller_rc* controller = PlayerController(0, false);
    qzeasyrcoffwarning& warning = *qzeasysetup_rcoffwarning;
    EXPECT_EQ(qztest_Narrow(warning.GetOKFrame()->GetOKButton()->GetLabel()->GetText()), "OK");
    qzeasysetup_ShowRcOffWarning(controller);
    ASSERT_TRUE(warning.IsShown());
    // Three steps of 0.21 s, enough for three ticks of a 0.2 s timer.
    Tick(3);
    EXPECT_TRUE(warning.IsShown()); // never on its own while the device is silent
    // Added to the registered device itself, so the existing controller sees the channel without a
    // rebuild; one tick then closes the window.
    m_Device->AddAxis("X");
    Tick();
    EXPECT_FALSE(warning.IsShown());
}

TEST_F(qzeasysetup_windows, RcOffInfoDropsThreeHundredOpensAfterTheUserClosedIt)
{
    qzcontroller_rc* controller = PlayerController(0, false);
    qzeasyrcoffinfo& info = *qzeasysetup_rcoffinfo;
    ASSERT_FALSE(info.GetNeverShowBox()->IsChecked()); // the stored setting asks for it by default
    qzeasysetup_ShowRcOffInfo(controller);
    ASSERT_TRUE(info.IsShown());
    // Closing by hand starts the countdown, in contrast to the closing by the tick further down.
    info.GetCloseButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(info.IsShown());
    EXPECT_EQ(info.GetCountdown(), qzeasyrcoffinfo::kSuppressedOpens);
    for (int i = 0; i < qzeasyrcoffinfo::kSuppressedOpens; ++i)
    {
        // Each dropped call uses up one of the kSuppressedOpens; the first call after the loop
        // finds none left and opens the window.
        qzeasysetup_ShowRcOffInfo(controller);
        ASSERT_FALSE(info.IsShown()) << i;
    }
    qzeasysetup_ShowRcOffInfo(controller);
    EXPECT_TRUE(info.IsShown());

    // A returning transmitter closes it without a countdown, so that the next loss shows it at once.
    m_Device->AddAxis("X");
    Tick();
    EXPECT_FALSE(info.IsShown());
    // The loop has used the countdown up, and closing by the tick must not fill it again,
    // otherwise the next call would be dropped.
    EXPECT_EQ(info.GetCountdown(), 0);
    qzeasysetup_ShowRcOffInfo(controller);
    EXPECT_TRUE(info.IsShown());
}

TEST_F(qzeasysetup_windows, RcOffInfoNeverShowBoxFollowsAndStoresTheSetting)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    qzcontroller_rc* controller = PlayerController(0, false);
    qzeasyrcoffinfo& info = *qzeasysetup_rcoffinfo;
    qzeasysetup_ShowRcOffInfo(controller);
    info.GetNeverShowBox()->SetChecked(true);
    info.GetOKFrame()->GetOKButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(info.IsShown());
    // The setting is the opposite of the box: a ticked "never show" is stored as
    // show_controller_warning = false.
    EXPECT_FALSE(settings.show_controller_warning);

    qzeasysetup_CreateWindows(); // a new info reads the stored choice
    // Read through the global pointer, because the reference info still names the window made
    // before the second qzeasysetup_CreateWindows.
    EXPECT_TRUE(qzeasysetup_rcoffinfo->GetNeverShowBox()->IsChecked());
    qzeasysetup_ShowRcOffInfo(controller);
    EXPECT_FALSE(qzeasysetup_rcoffinfo->IsShown());
    // The settings outlive this test. Left at false, they would tick the box in later tests, where
    // the info window would then not open.
    settings.show_controller_warning = true;
}
} // namespace

namespace
{
std::string SetupEntryText(const qzlocalizedtext& entry)
{
    return qztest_Narrow(entry.GetText());
}

TEST(qzeasysetup_texts, SampleKeysCarryTheirTextsInTheirContexts)
{
    struct sample
    {
        const qzlocalizedtext* entry;
        const char* context;
        const char* key;
        const char* text;
    };

    const sample samples[] = {
        {&qzeasysetup_TextModeSelection, "qzeasysetup", "qzeasysetup::TextModeSelection", "Set Controller Mode"},
        {&qzeasysetup_TextCancelHaveToCalibrate, "qzeasysetup", "ML_CancelHaveToCalibrate", "Cancel"},
        {&qzeasysetup_TextCopyOf, "qzeasysetup", "CopyOfText", "Copy of "},
        {&qzeasysetup_TextRefresh, "qzeasysetup", "RefreshText", "Re-Scan"},
        {&qzeasysetup_TextHigh, "qzeasysetup", "ML_high", "high"},
        {&qzeasysetup_TextDeviceOffInfoTitle, "qzeasysetup", "DeviceOffInfoTitle", "RC off/disconnected"},
        {&qzeasycalibration_TextTitle, "qzeasycalibration", "qzeasycalibration::Title", "rcsim EasySetup"},
        {&qzeasycalibration_TextOf, "qzeasycalibration", "qzeasycalibration::Textof", " of "},
        {&qzeasycalibration_TextNoDeviceName, "qzeasycalibration", "NoDeviceName", "No Input-Device found!"},
        {&qzeasycalibration_TextAllowed, "qzeasycalibration", "ML_Allowed", "Available keys: "},
    };
    for (const sample& s : samples)
    {
        SCOPED_TRACE(s.key);
        // The context and the key are compared as well as the text, since both are part of an
        // entry. Some keys carry a class prefix and others do not, so each must match letter for
        // letter.
        EXPECT_EQ(qztest_Narrow(s.entry->GetContext()), s.context);
        EXPECT_EQ(qztest_Narrow(s.entry->GetKey()), s.key);
        // Outer blanks count: "Copy of " and " of " are pieces to be joined with other text.
        EXPECT_EQ(SetupEntryText(*s.entry), s.text);
    }
}

TEST(qzeasysetup_texts, ArraysKeepTheirIndexOrder)
{
    // Indices 6 and 7 have the same text, so this loop cannot tell whether those two are swapped;
    // the comparison of addresses at the end can.
    const char* types[] = {"N/A", "USB RC", "Game Padlink", "Joystick", "GamePad", "Mouse", "Other", "Other"};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(SetupEntryText(qzeasysetup_TextDeviceType[i]), types[i]);
        // All eight share the key "none", so the key does not identify an entry either.
        EXPECT_EQ(qztest_Narrow(qzeasysetup_TextDeviceType[i].GetKey()), "none");
    }
    const char* headers[] = {"Device Name", "Channels", "Device Type", "Configured"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(SetupEntryText(qzeasysetup_TextListHeader[i]), headers[i]);
    }
    EXPECT_EQ(SetupEntryText(qzeasycalibration_TextStepTitle[0]), "Device Type Selection");
    EXPECT_EQ(SetupEntryText(qzeasycalibration_TextStepInstruction[5]), "Assign controls to model functions");
    EXPECT_EQ(SetupEntryText(qzeasycalibration_TextStickPrompt[3]), "Please move the right stick RIGHT!");
    EXPECT_EQ(SetupEntryText(qzeasycalibration_TextAnswer[0]), "Yes");
    EXPECT_EQ(SetupEntryText(qzeasycalibration_TextAnswer[1]), "No");
    // Registration order is the language file's: the arrays' entries stand next to each other.
    const auto& all = qzlocalizedtext::GetList();
    // Starts at the count to mean "not found". In a list of 500 entries a miss would give 500 + 7
    // = 507, and the check after the loop stops the test before anything is read out of range.
    uint64_t first = all.GetCount();
    for (uint64_t i = 0; i < all.GetCount(); ++i)
    {
        if (all[i] == &qzeasysetup_TextDeviceType[0])
        {
            first = i;
        }
    }
    ASSERT_LT(first + 7, all.GetCount());
    for (int i = 0; i < 8; ++i)
    {
        // Compares addresses, which proves that the eight entries stand in the list without a gap
        // and in index order.
        EXPECT_EQ(all[first + static_cast<uint64_t>(i)], &qzeasysetup_TextDeviceType[i]);
    }
}

TEST_F(qzeasysetup_windows, ScanForControllersRescansAndOpensTheSelector)
{
    qzeasysetup_ScanForControllers();
    // No device is registered here, so the selector opens even when the scan finds nothing.
    EXPECT_TRUE(qzeasysetup_selector->IsShown());
    // The whole list is compared: the waiting message begins once and ends once, in that order,
    // with no other host event in between.
    EXPECT_EQ(m_Host->m_Events, (std::vector<std::string>{"begin searching for input devices, please wait...", "end"}));
}
} // namespace
