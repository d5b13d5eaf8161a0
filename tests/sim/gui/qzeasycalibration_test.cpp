/*
 * Drives the EasySetup wizard through whole set-ups and checks which steps it runs, how it labels
 * them and what it leaves in the controller. The fixture builds the set-up windows, scripted
 * devices supply the controllers, and events sent by hand take the place of the user: 5 is a
 * click, 46 finishes or accepts, 47 cancels. The wizard edits the live controller in place, so the
 * tests compare it with a copy taken before the start. A recorder on the notifier shows how each
 * run ended. The last two tests use other fixtures, one with the controller registry and one that
 * measures the window layout.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguitab.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasysetup_testwindows.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzeasystep_typeselect.h"
#include "sim/gui/qzguieasystep.h"
#include "sim/qzcontrollers.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_easywizardlayout.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string WizardText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

// Keeps what reaches the set-up notifier: the event and its parameter.
class notifier_recorder : public qzguiobject
{
public:
    int HandleEvent(int id, void* parameter) override
    {
        events.push_back(id);
        parameters.push_back(parameter);
        return 0;
    }

    // Counts over the whole record since the last clear, so a run that finishes twice gives 2 for
    // 46 even if other events came between.
    int Count(int id) const
    {
        int n = 0;
        for (int event : events)
        {
            n += event == id ? 1 : 0;
        }
        return n;
    }

    // Entry i here belongs to entry i of parameters. Clearing one vector alone, as the cancel test
    // does with events, ends that pairing.
    std::vector<int> events;
    std::vector<void*> parameters;
};

// The set-up windows on the GUI harness, the notifier's 46 and 47 recorded, and scripted devices to set up.
class qzeasycalibration_run : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // wizard without a null check of their own. TearDown still runs.
        ASSERT_NE(wizard, nullptr);
        // Each id is passed on unchanged, so the recorder can tell a finished run (46) from a
        // cancelled one (47).
        qzguiobject_Connect(qzeasysetup_notifier, 46, &recorder, 46);
        qzguiobject_Connect(qzeasysetup_notifier, 47, &recorder, 47);
    }

    void TearDown() override
    {
        // The windows are taken down while the input devices still exist; the devices go last. The
        // raw pointers in devices are not deleted by the fixture itself.
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A controller on a registered device of that kind with axes and buttons.
    qztest_controller_ptr Make(int32_t kind, int axes, int buttons, const char* name = "Fake")
    {
        // The id is raised before use, so the first device of a test gets 0x101, the next 0x102,
        // and no two devices made here share one. GoogleTest builds a new fixture for each test,
        // which restarts the count.
        qztest_inputdevice* device = qztest_inputdevice::Register(kind, ++m_NextId, name);
        for (int i = 0; i < axes; ++i)
        {
            device->AddAxis("Axis " + std::to_string(i), 0.0);
        }
        for (int i = 0; i < buttons; ++i)
        {
            device->AddButton("Button " + std::to_string(i));
        }
        // Kept so that a test can move the hardware later, as with devices.back()->SetAxis. The
        // caller owns the returned controller, not the device.
        devices.push_back(device);
        return qztest_controller_ptr(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
    }

    // Lists step indices in running order. An index is what GetStep takes and differs from the
    // position: in {0, 1, 2, 4, 5} position 3 holds step 4. The copy into a std::vector lets
    // EXPECT_EQ compare and print it.
    std::vector<int32_t> Sequence() const
    {
        std::vector<int32_t> out;
        for (int32_t index : wizard->GetSequence())
        {
            out.push_back(index);
        }
        return out;
    }

    std::string Header(int32_t step) const
    {
        return WizardText(wizard->GetStep(step)->GetDescriptionHeader()->GetText());
    }

    std::string NextText(int32_t step) const
    {
        return WizardText(wizard->GetStep(step)->GetButtonFrame()->GetNextButton()->GetLabel()->GetText());
    }

    bool PreviousShown(int32_t step) const
    {
        return wizard->GetStep(step)->GetButtonFrame()->GetPreviousButton()->IsShown();
    }

    // What a click on the item raises; the harness has no skin shapes for the tabs' and buttons' hit tests.
    static void Click(qzguiitem& item) { item.SendEvent(5, nullptr); }

    // Takes the button's event id: 48 is previous, 49 is next, and anything else gives cancel, for
    // which the tests pass 47. The frame belongs to the current step, so fetch the button again
    // after each step change, and call this only while there is a current step.
    qzguibutton* Button(int which) const
    {
        qzguiprevnextcancelframe* frame = wizard->GetCurrentStep()->GetButtonFrame();
        return which == 48   ? frame->GetPreviousButton()
               : which == 49 ? frame->GetNextButton()
                             : frame->GetCancelButton();
    }

    // Declared first, hence built before and destroyed after the recorder, which is a GUI object
    // itself.
    qztest_gui gui;
    qzeasycalibration* wizard = nullptr;
    notifier_recorder recorder;
    std::vector<qztest_inputdevice*> devices;

private:
    uint64_t m_NextId = 0x100;
};
} // namespace

TEST_F(qzeasycalibration_run, FullSetupOfTheUsbInterfaceNumbersFiveSteps)
{
    qztest_controller_ptr c = Make(0, 4, 2);
    qzeasysetup_StartFullSetup(c.get());

    EXPECT_TRUE(wizard->IsShown());
    EXPECT_EQ(Sequence(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
    EXPECT_TRUE(wizard->GetStep(1)->IsShown());
    EXPECT_FALSE(wizard->GetStep(0)->IsShown());
    EXPECT_EQ(WizardText(static_cast<const qzguitext*>(wizard->GetTitleItem())->GetText()), "rcsim EasySetup");
    // Without the type step, step i stands at position i - 1, so its number equals its index. Step
    // 1 has no way back, and step 5 reads "Step 5 of 5" with "Finish" in place of "Next >".
    for (int32_t i = 1; i <= 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Header(i), "Step " + std::to_string(i) + " of 5");
        EXPECT_EQ(NextText(i), i == 5 ? "Finish" : "Next >");
        EXPECT_EQ(PreviousShown(i), i != 1);
        EXPECT_FALSE(wizard->GetStep(i)->IsSingle());
    }
}

TEST_F(qzeasycalibration_run, JoystickChoosesItsLayoutFirstAndSkipsTheStickStep)
{
    qztest_controller_ptr c = Make(2, 3, 4, "Stick X");
    qzeasysetup_StartFullSetup(c.get());
    // Six steps run but the headers count to five: the type step has a heading of its own and
    // takes no number, so step 1 is still "Step 1 of 5".
    ASSERT_EQ(Sequence(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    auto* type = static_cast<qzeasystep_typeselect*>(wizard->GetStep(0));
    ASSERT_EQ(wizard->GetCurrentStep(), type);
    EXPECT_EQ(Header(0), "Device Type Selection");
    EXPECT_EQ(Header(1), "Step 1 of 5");
    EXPECT_EQ(Header(5), "Step 5 of 5");
    EXPECT_FALSE(PreviousShown(0));
    // No layout is chosen yet, so Next stays disabled until the click on a choice below.
    EXPECT_EQ(Button(49)->GetState(), qzguiitem::kDisabled);

    Click(*type->GetChoice(qzcontroller_rc::kLayoutJoystick));
    EXPECT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutJoystick);
    EXPECT_EQ(Button(49)->GetState(), qzguiitem::kNormal);

    Click(*Button(49));
    // The chosen layout decides the rest of the run. For a joystick step 3 drops out, while the
    // type step stays in front so that Back can return to it.
    EXPECT_EQ(Sequence(), (std::vector<int32_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(wizard->GetPosition(), 1);
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
    EXPECT_FALSE(type->IsShown());
    EXPECT_EQ(Header(0), "Device Type Selection");
    // Numbers follow the position, not the index. With step 3 gone, step 4 is the third numbered
    // step and reads "Step 3 of 4"; the total falls from 5 to 4 in the other headers as well.
    const std::pair<int32_t, const char*> headers[] = {
        {1, "Step 1 of 4"}, {2, "Step 2 of 4"}, {4, "Step 3 of 4"}, {5, "Step 4 of 4"}};
    for (const auto& [step, header] : headers)
    {
        EXPECT_EQ(Header(step), header);
    }
    EXPECT_EQ(NextText(5), "Finish");

    // Back from step 1 reaches the type step again, then nothing.
    Click(*Button(48));
    EXPECT_EQ(wizard->GetCurrentStep(), type);
    wizard->PreviousStep();
    EXPECT_EQ(wizard->GetPosition(), -1);
    EXPECT_EQ(wizard->GetCurrentStep(), nullptr);
    for (int32_t i = 0; i < qzeasycalibration::kSteps; ++i)
    {
        EXPECT_FALSE(wizard->GetStep(i)->IsShown()) << i;
    }
    // Stepping back past the first step hides every step but counts neither as finishing nor as
    // cancelling, so the notifier hears nothing.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(qzeasycalibration_run, KeyboardLayoutRunsTheFunctionStepAlone)
{
    qztest_controller_ptr keyboard(qzcontroller_rc::ConstructDefault());
    qzeasysetup_StartFullSetup(keyboard.get());
    // The default controller needs no calibration steps. A run of one step is marked single, which
    // swaps the numbered header for "Assign Controls" and "Finish" for "OK".
    EXPECT_EQ(Sequence(), (std::vector<int32_t>{5}));
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(5));
    EXPECT_FALSE(PreviousShown(5));
    EXPECT_EQ(Header(5), "Assign Controls");
    EXPECT_EQ(NextText(5), "OK");
    EXPECT_TRUE(wizard->GetStep(5)->IsSingle());

    Click(*Button(49));
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_EQ(recorder.events, (std::vector<int>{46}));
    // The notifier's parameter is the wizard that finished, so a listener can tell the sender.
    EXPECT_EQ(recorder.parameters[0], static_cast<void*>(wizard));
}

TEST_F(qzeasycalibration_run, CalibrationAndFunctionSetupNeedACalibratedController)
{
    struct start_case
    {
        const char* name;
        bool calibrated;
        std::vector<int32_t> sequence;
        int32_t player;
    };

    // An uncalibrated controller gets all five steps whichever way it is started. A calibrated one
    // gets steps 1 and 2 for calibration, or step 5 alone for the functions. The function start is
    // given player 1 both times, yet the full run it falls back to works on player 0.
    const start_case cases[] = {{"calibration", false, {1, 2, 3, 4, 5}, 0},
                                {"calibration", true, {1, 2}, 0},
                                {"functions", false, {1, 2, 3, 4, 5}, 0},
                                {"functions", true, {5}, 1}};
    for (const start_case& each : cases)
    {
        SCOPED_TRACE(std::string(each.name) + (each.calibrated ? " calibrated" : " uncalibrated"));
        qztest_controller_ptr c = Make(0, 4, 0);
        c->SetIsCalibrated(each.calibrated ? 1 : 0);
        if (std::string(each.name) == "calibration")
        {
            qzeasysetup_StartCalibration(c.get());
        }
        else
        {
            qzeasysetup_StartFunctionSetup(c.get(), 1);
        }
        EXPECT_EQ(Sequence(), each.sequence);
        EXPECT_EQ(wizard->GetController(), c.get());
        EXPECT_EQ(wizard->GetModelPlayer(), each.player);
        EXPECT_TRUE(wizard->IsShown());
        EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(each.sequence[0]));
        if (each.sequence.size() == 2)
        {
            EXPECT_EQ(Header(1), "Step 1 of 2");
            EXPECT_EQ(NextText(2), "Finish");
        }
        // Closes the run while c is still alive. Cancelling writes the saved settings back into
        // the controller, and c is destroyed at the end of this pass.
        wizard->SendEvent(47, nullptr);
        EXPECT_FALSE(wizard->IsShown());
    }
}

TEST_F(qzeasycalibration_run, CancelInAnyStepRestoresTheControllerExactly)
{
    for (int32_t steps = 0; steps <= 4; ++steps)
    {
        SCOPED_TRACE(steps);
        qztest_controller_ptr c = Make(2, 3, 2);
        // Touches several separate parts of the controller: calibration, layout, configuration
        // name and a function's channel. A cancel that puts back only some of them can then show
        // up in the comparison.
        c->SetStandardCalibration();
        c->SetIsCalibrated(1);
        c->SetDeviceType(qzcontroller_rc::kLayoutGamepad);
        c->SetConfigurationName(0, qzstring("Mine"));
        c->SetFunctionChannel(3, 2);
        devices.back()->SetAxis(1, 0.25);
        // The copy has to be taken before the start, because from then on the wizard changes c
        // itself.
        qztest_controller_ptr before(qzcontroller_rc::ConstructCopy(*c));
        // The recorder lives through all five passes, so the 47 of the previous pass would
        // otherwise still be in the list.
        recorder.events.clear();

        qzeasysetup_StartFullSetup(c.get());
        Click(*static_cast<qzeasystep_typeselect*>(wizard->GetStep(0))->GetChoice(qzcontroller_rc::kLayoutRc));
        gui.Advance(0.05); // the step's ticks update the live controller
        for (int32_t i = 0; i < steps; ++i)
        {
            Click(*Button(49));
        }
        ASSERT_NE(wizard->GetCurrentStep(), nullptr);
        // Shows that the run did change the controller. Without this check the comparison after
        // the cancel would also pass if nothing had been edited and nothing restored.
        EXPECT_FALSE(qztest_ControllersEqual(*c, *before));

        Click(*Button(47));
        EXPECT_FALSE(wizard->IsShown());
        EXPECT_TRUE(qztest_ControllersEqual(*c, *before));
        EXPECT_EQ(recorder.events, (std::vector<int>{47}));
    }
}

TEST_F(qzeasycalibration_run, TheCloseButtonCancelsToo)
{
    qztest_controller_ptr c = Make(0, 4, 0);
    qztest_controller_ptr before(qzcontroller_rc::ConstructCopy(*c));
    qzeasysetup_StartFullSetup(c.get());
    // Changed behind the wizard's back, so that closing has something to undo. The restore works
    // from the state saved at the start, not from a log of the wizard's own edits.
    c->SetDeviceType(qzcontroller_rc::kLayoutGamepad);
    Click(*wizard->GetCloseButton());
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_TRUE(qztest_ControllersEqual(*c, *before));
    EXPECT_EQ(recorder.events, (std::vector<int>{47}));
}

TEST_F(qzeasycalibration_run, RepeatedOpeningBindsTheNotifierOnceAndFinishSendsDoneOnce)
{
    qztest_controller_ptr c = Make(0, 4, 0);
    for (int i = 0; i < 10; ++i)
    {
        // Without the flag the start would run all five steps, and step 2 would offer "Next >"
        // rather than "Finish".
        c->SetIsCalibrated(1); // the limit step starts a fresh calibration, which clears it
        qzeasysetup_StartCalibration(c.get());
    }
    int bindings = 0;
    // The list can hold empty entries, so only the filled ones count. If each opening added its
    // pair without dropping the earlier one, ten openings would leave 20 instead of 2.
    for (const qzguiaction* binding : wizard->GetBindings())
    {
        bindings += binding != nullptr ? 1 : 0;
    }
    EXPECT_EQ(bindings, 2); // one on 46, one on 47

    Click(*Button(49)); // nothing moved: the warning asks, Accept keeps the standard range
    ASSERT_TRUE(qzeasysetup_uncalibratedwarning->IsShown());
    qzeasysetup_uncalibratedwarning->SendEvent(46, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(2));
    Click(*Button(49)); // "Finish"
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_EQ(recorder.events, (std::vector<int>{46}));

    // Stepping on past the end finishes again rather than opening anything.
    wizard->NextStep();
    EXPECT_EQ(wizard->GetCurrentStep(), nullptr);
    // The record was not cleared after the "Finish" click, so the total is that 46 plus the one
    // from stepping past the end.
    EXPECT_EQ(recorder.Count(46), 2);
}

TEST_F(qzeasycalibration_run, TypeNamesStayWhatTheToolkitTests)
{
    // The wizard reports its base window's type name, unlike the steps, which report their own.
    // Code that tests type names depends on this difference.
    EXPECT_EQ(wizard->GetTypeName(), "qzguiwindow");
    EXPECT_EQ(wizard->GetStep(0)->GetTypeName(), "qzeasystep_typeselect");
    EXPECT_EQ(wizard->GetStep(1)->GetTypeName(), "qzeasystep1");
    EXPECT_EQ(wizard->GetStep(2)->GetTypeName(), "qzeasystep2");
    EXPECT_EQ(wizard->GetStep(3)->GetTypeName(), "qzeasystep3");
    EXPECT_EQ(wizard->GetStep(3)->GetSetupTypeName(), "qzeasystep3");
    EXPECT_TRUE(wizard->IsModal());
    EXPECT_TRUE(wizard->IsExclusive());
    EXPECT_FALSE(wizard->IsShown());
    // Before the first start the wizard already points to a placeholder controller, so its pointer
    // is not null while it waits hidden.
    EXPECT_EQ(wizard->GetController(), qzeasysetup_placeholder);

    // The calibration steps' overlays, and the warning the limit step asks through, closed in the root.
    EXPECT_NE(wizard->GetStep(1)->GetOverlay(), nullptr);
    EXPECT_NE(wizard->GetStep(2)->GetOverlay(), nullptr);
    EXPECT_EQ(wizard->GetStep(3)->GetOverlay(), nullptr);
    ASSERT_NE(qzeasysetup_uncalibratedwarning, nullptr);
    EXPECT_EQ(qzeasysetup_uncalibratedwarning->GetParent(), &qztest_gui::Root());
    EXPECT_FALSE(qzeasysetup_uncalibratedwarning->IsShown());
}

TEST_F(qzeasycalibration_run, BadStartsAndLayoutsAreHarmless)
{
    qzeasysetup_StartFullSetup(nullptr);
    qzeasysetup_StartCalibration(nullptr);
    qzeasysetup_StartFunctionSetup(nullptr, 0);
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_EQ(wizard->GetController(), qzeasysetup_placeholder);

    // Each pair is a device kind and a layout outside the valid range, one of them negative. The
    // start resets the layout to 0 before it builds the sequence, which still depends on the kind:
    // 0 begins at step 1, 2 at the type step.
    const std::pair<int32_t, int32_t> layouts[] = {{0, 7}, {2, -3}, {2, 4}};
    for (const auto& [kind, layout] : layouts)
    {
        SCOPED_TRACE(layout);
        qztest_controller_ptr c = Make(kind, 2, 0);
        c->SetDeviceType(layout);
        qzeasysetup_StartFullSetup(c.get());
        EXPECT_EQ(c->GetDeviceType(), 0);
        EXPECT_EQ(Sequence().front(), kind == 0 ? 1 : 0);
        wizard->SendEvent(47, nullptr);
    }

    // A step opened on a layout set out of range reads it as 0.
    qztest_controller_ptr c = Make(2, 2, 0);
    qzeasysetup_StartFullSetup(c.get());
    // Steps back from position 0 to -1, where no step is open. NextStep then opens the type step
    // afresh, and that opening turns the 12 into 0.
    wizard->PreviousStep();
    c->SetDeviceType(12);
    wizard->NextStep();
    EXPECT_EQ(c->GetDeviceType(), 0);
    // Step indices run from 0 to 5, so 6 and -1 are both ignored and the sequence keeps its six
    // entries.
    wizard->AppendStep(6);
    wizard->AppendStep(-1);
    EXPECT_EQ(Sequence().size(), 6u);
}

TEST_F(qzeasycalibration_run, AControllerDeletedWhileHiddenIsForgotten)
{
    qztest_controller_ptr c = Make(2, 2, 1);
    qzeasysetup_StartFullSetup(c.get());
    gui.Advance(0.05);
    wizard->SendEvent(47, nullptr);

    // Has to come before the controller is deleted. The wizard and each of its steps hold a
    // controller pointer of their own, so the loop below checks every step as well.
    qzeasysetup_ForgetWizardController();
    c.reset();
    EXPECT_EQ(wizard->GetController(), qzeasysetup_placeholder);
    for (int32_t i = 0; i < qzeasycalibration::kSteps; ++i)
    {
        EXPECT_EQ(wizard->GetStep(i)->GetController(), qzeasysetup_placeholder) << i;
    }
    // Anything the hidden wizard still does runs on the placeholder (ASan would see a deleted controller).
    wizard->SendEvent(47, nullptr);
    gui.Advance(0.05);
    qztest_controller_ptr d = Make(0, 4, 0);
    qzeasysetup_StartFullSetup(d.get());
    gui.Advance(0.05);
    EXPECT_EQ(wizard->GetController(), d.get());
    wizard->SendEvent(47, nullptr);
}

TEST_F(qzeasycalibration_run, StepsShowTheirTextsAndTheModeOneTextMatchesTheStickTable)
{
    EXPECT_EQ(WizardText(wizard->GetStep(2)->GetInstruction()->GetText()), "Center all controls");
    EXPECT_EQ(WizardText(wizard->GetStep(3)->GetTitle()), "Stick Assignment");
    EXPECT_EQ(WizardText(wizard->GetStep(1)->GetInstruction()->GetText()),
              "Move all controls to their limits in all directions");
    const std::string modes = WizardText(wizard->GetStep(4)->GetDescription()->GetText());
    // Searches for one sentence, so the text around it may change, but the stick assignment it
    // gives for mode 1 may not.
    EXPECT_NE(modes.find("'Mode 1' is equally popular: Elevator and Rudder on the left stick, Throttle and Aileron "
                         "on the right stick."),
              std::string::npos);
    EXPECT_EQ(wizard->GetHeaderCell(2)->GetChildren().GetCount() > 0, true);
}

namespace
{
using qzeasycalibration_registry = qzeasysetup_testwindows;
} // namespace

// The fixture name is an alias of the shared registry fixture. GoogleTest takes the suite name
// from the name written here, so these tests are still listed on their own.
TEST_F(qzeasycalibration_registry, ARebuildWhileTheWizardIsHiddenLeavesItOnThePlaceholder)
{
    qzcontroller_rc* controller = PlayerController(2);
    ASSERT_NE(controller, nullptr);
    qzeasysetup_ConfigureForPlayer(0);
    qzeasycalibration* wizard = qzeasysetup_GetWizard();
    ASSERT_TRUE(wizard->IsShown());
    EXPECT_EQ(wizard->GetController(), controller);
    Tick(2);
    // Hides the wizard but lets it keep its controller, which is the state the rebuild has to cope
    // with.
    wizard->SendEvent(47, nullptr);

    qzcontrollers_destroy_all(); // the registry's hook runs before any controller goes
    EXPECT_EQ(wizard->GetController(), qzeasysetup_placeholder);
    for (int32_t i = 0; i < qzeasycalibration::kSteps; ++i)
    {
        EXPECT_EQ(wizard->GetStep(i)->GetController(), qzeasysetup_placeholder) << i;
    }
    wizard->SendEvent(47, nullptr); // a stray cancel restores the placeholder, nothing deleted
    qzcontrollers_rebuild();
    Tick(2);

    // The pointer taken at the top died with the old registry, so the controller is fetched again
    // from the rebuilt one.
    qzcontroller_rc* again = qzcontrollers_GetAt(0);
    qzeasysetup_StartFullSetup(again);
    Tick(2);
    EXPECT_EQ(wizard->GetController(), again);
    wizard->SendEvent(47, nullptr);
}

namespace
{
// Adds nothing to its base; it gives the layout tests a suite name of their own. Show, Current,
// Inside and wizard are inherited.
class qzeasycalibration_layout : public qztest_easywizardlayout
{
};
} // namespace

TEST_F(qzeasycalibration_layout, EveryStepFitsA720LineScreenUnderTheMenuBarWithItsDescriptionInItsBox)
{
    constexpr int kScreenWidth = 1280;
    constexpr int kScreenHeight = 720;
    constexpr int kMenuBar = 30; // the in-flight menu bar's strip; the window opens centred on the screen
    for (int32_t step = 0; step <= 5; ++step)
    {
        SCOPED_TRACE(step);
        // Step 3 is left out for the joystick layout, so it can be shown only with the RC layout.
        Show(step == 3 ? qzcontroller_rc::kLayoutRc : qzcontroller_rc::kLayoutJoystick, step);
        ASSERT_NE(Current(), nullptr);
        EXPECT_LE(wizard->GetWidth(), kScreenWidth);
        // The strip is taken off twice because the window is centred. At the limit of 720 - 60 =
        // 660 lines the top edge lies at (720 - 660) / 2 = 30, just below the bar; a taller window
        // would slide under it.
        EXPECT_LE(wizard->GetHeight(), kScreenHeight - 2 * kMenuBar);
        const qzguiitem& box = *Current()->GetDescriptionBox();
        const qzguiitem& text = *Current()->GetDescription();
        EXPECT_TRUE(Inside(text, box)) << text.GetAbsoluteRect() << " in " << box.GetAbsoluteRect();
        EXPECT_TRUE(Inside(*Current()->GetButtonFrame(), *wizard));
    }
}
