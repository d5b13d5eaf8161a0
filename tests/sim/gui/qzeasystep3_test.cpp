/*
 * Checks the step that finds out which channel belongs to which stick direction by asking for one
 * push after another. The fixture opens the step on an already calibrated controller, and Push
 * plays the user: centre, deflect, hold, centre again. Each accepted push raises GetFound, fills
 * the next place in the stick ordering map and moves the prompt and arrow on; the fourth leaves
 * the step. The tests then look at the map, the signs and the functions bound to the found
 * channels.
 */
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasyarrow.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzeasystep3.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_easywizard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
int32_t FindFunction(const char* name)
{
    return qzfunctioninfo_FindByName(qzstring::ConstructFromChars(std::strlen(name), name));
}

// A transmitter with six axes calibrated over the whole travel, on the stick step followed by the mode step.
class qzeasystep3_run : public qztest_easywizard
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, Make supplies the controller, and the
        // calibration and layout must be in place before Run opens the step.
        qztest_easywizard::SetUp();
        Make(0, 6, 1);
        // All channels get the same symmetric range, not just the six axes, so no leftover mark
        // can influence the search.
        for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
        {
            controller->SetCalibration(c, {-65536, 65536, 0, 0});
        }
        controller->SetIsCalibrated(1);
        controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        // Step 4 is in the sequence on purpose: the last test shows that functions are not bound
        // when step 3 stands alone.
        Run({3, 4});
        step = static_cast<qzeasystep3*>(wizard->GetStep(3));
        Tick();
    }

    // From the centre to value for two ticks, then back.
    void Push(int32_t axis, double value)
    {
        // The push has to begin at the centre, because an axis already at its end is not accepted
        // until it has been centred. Returning it afterwards keeps it from being held during the
        // next search.
        Axis(axis, 0.0);
        Tick();
        Axis(axis, value);
        Tick(2);
        Axis(axis, 0.0);
        Tick();
    }

    std::string Prompt() const { return qztest_controller_compare::Text(step->GetInstruction()->GetText()); }

    // The prompt for a direction has the same index as the number of directions found so far, so
    // Expected(GetFound()) is the text due while the search runs.
    std::string Expected(int32_t direction) const
    {
        return qztest_controller_compare::Text(qzeasycalibration_TextStickPrompt[direction].GetText());
    }

    bool NextEnabled() const { return step->GetButtonFrame()->GetNextButton()->GetState() != qzguiitem::kDisabled; }

    // Positions run left vertical, left horizontal, right vertical, right horizontal; the result
    // is the channel found for that position.
    int32_t Map(int32_t p) const { return controller->GetStickOrderingMap(p); }

    qzeasystep3* step = nullptr;
};
} // namespace

TEST_F(qzeasystep3_run, FourDirectionsFillTheMapTakeSignsAndMoveOn)
{
    EXPECT_EQ(Prompt(), Expected(0));
    EXPECT_TRUE(step->GetArrow(0)->IsShown());
    EXPECT_FALSE(step->GetArrow(1)->IsShown());
    EXPECT_FALSE(NextEnabled());
    Push(2, 0.9);
    EXPECT_EQ(step->GetFound(), 1);
    EXPECT_EQ(Prompt(), Expected(1));
    EXPECT_TRUE(step->GetArrow(1)->IsShown());
    EXPECT_FALSE(step->GetArrow(0)->IsShown());
    Push(0, -0.9); // an inverted channel
    Push(1, 0.85);
    EXPECT_EQ(step->GetFound(), 3);
    EXPECT_EQ(Current(), step);
    EXPECT_FALSE(NextEnabled());
    Push(3, 0.95);
    EXPECT_EQ(Current(), wizard->GetStep(4));
    EXPECT_EQ(Map(0), 2);
    EXPECT_EQ(Map(1), 0);
    EXPECT_EQ(Map(2), 1);
    EXPECT_EQ(Map(3), 3);
    // Signs are indexed by channel and not by position: channel 0 was pushed to -0.9 as the second
    // direction, so its sign sits at 0 and not at 1.
    EXPECT_EQ(controller->GetStickOrderingSign(0), -1.0f);
    for (int32_t c : {1, 2, 3})
    {
        EXPECT_EQ(controller->GetStickOrderingSign(c), 1.0f) << c;
    }

    // Mode 2: throttle left vertical, rudder left horizontal, elevator right vertical, aileron right horizontal.
    const struct
    {
        const char* function;
        int32_t channel;
    } bound[] = {{"Throttle", 2}, {"Rudder", 0},    {"Elevator", 1}, {"Aileron", 3},
                 {"Pitch", 2},    {"TailRotor", 0}, {"Nick", 1},     {"Roll", 3}};

    for (const auto& b : bound)
    {
        const qzconfiginfo_rc& slot = controller->GetCurrentSlot(FindFunction(b.function));
        EXPECT_EQ(slot.output_channel_mode, qzconfiginfo_rc::kChannel) << b.function;
        EXPECT_EQ(slot.output_map, b.channel) << b.function;
        // Rudder and TailRotor use the inverted channel 0 and still keep a slot sign of 1. The
        // inversion lives in the stick ordering sign alone, as a second one in the slot would
        // cancel it.
        EXPECT_EQ(slot.output_sign, 1.0f) << b.function;
    }
    // The inverted channel reads positive when pushed right now.
    Axis(0, -0.92);
    Tick();
    EXPECT_NEAR(controller->GetChannelValue(0), 1.0f, 1e-3f);
}

TEST_F(qzeasystep3_run, ATakenChannelAndAStickHeldAtAnEndAreIgnored)
{
    Push(2, 0.9);
    Push(0, 0.9);
    Push(2, 0.9); // the left stick again while the right one is asked for
    EXPECT_EQ(step->GetFound(), 2);
    EXPECT_EQ(Prompt(), Expected(2));
    // Held at its end from before the search restarts: taken only once it has been centred.
    Axis(1, 0.9);
    Tick();
    step->GetStartOver()->SendEvent(5, nullptr);
    EXPECT_EQ(step->GetFound(), 0);
    // The checked positions name their own channel again; Map(0) had been 2 after the first push.
    EXPECT_EQ(Map(0), 0);
    EXPECT_EQ(Map(2), 2);
    EXPECT_EQ(Prompt(), Expected(0));
    EXPECT_TRUE(step->GetArrow(0)->IsShown());
    EXPECT_FALSE(step->GetArrow(2)->IsShown());
    // Five ticks are longer than the two for which Push holds an axis, so waiting alone must not
    // get the held stick accepted.
    Tick(5);
    EXPECT_EQ(step->GetFound(), 0);
    Axis(1, 0.0);
    Tick();
    Axis(1, 0.9);
    Tick(2);
    EXPECT_EQ(step->GetFound(), 1);
    EXPECT_EQ(Map(0), 1);
}

TEST_F(qzeasystep3_run, GliderEngineAndAirbrakeMoveOnlyFromAStickChannel)
{
    const int32_t engine = FindFunction("Glider-Engine");
    const int32_t airbrake = FindFunction("Glider-Airbrake");
    controller->SetFunctionChannel(engine, 5);   // a knob, not a stick
    controller->SetFunctionChannel(airbrake, 3); // one of the sticks
    Push(2, 0.9);
    Push(0, 0.9);
    Push(1, 0.9);
    Push(3, 0.9);
    ASSERT_EQ(Current(), wizard->GetStep(4));
    EXPECT_EQ(controller->GetCurrentSlot(engine).output_map, 5);
    // The pushes make the map 2, 0, 1, 3. Channel 3 is in it, so the airbrake moves to Map(0),
    // which is 2; channel 5 is not, so the engine keeps its knob.
    EXPECT_EQ(controller->GetCurrentSlot(airbrake).output_map, 2); // the throttle stick
}

TEST_F(qzeasystep3_run, NoChannelsOpenTheRcOffInfoAndNothingIsFound)
{
    device->RemoveChannels();
    Tick(3);
    EXPECT_TRUE(RcOffInfoRequested());
    EXPECT_EQ(Current(), step);
    EXPECT_EQ(step->GetFound(), 0);
}

TEST_F(qzeasystep3_run, AJoystickLayoutOrASingleStepBindsNoFunctions)
{
    const int32_t throttle = FindFunction("Throttle");
    for (bool single : {false, true})
    {
        // Channel 5 is none of the pushed channels 0 to 3, so finding it unchanged at the end
        // proves that the step did not bind the throttle.
        controller->SetFunctionChannel(throttle, 5);
        controller->SetDeviceType(single ? qzcontroller_rc::kLayoutRc : qzcontroller_rc::kLayoutJoystick);
        if (single)
        {
            Run({3});
        }
        else
        {
            Run({3, 4});
        }
        Tick();
        Push(2, 0.9);
        Push(0, 0.9);
        Push(1, 0.9);
        Push(3, 0.9);
        EXPECT_EQ(Map(0), 2) << single;
        EXPECT_EQ(controller->GetCurrentSlot(throttle).output_map, 5) << single;
        EXPECT_NE(Current(), step) << single;
    }
}
