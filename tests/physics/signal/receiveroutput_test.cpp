/*
 * Checks how a receiveroutput scales one receiver channel onto a range. Its Input points at a
 * channel, and its output maps -1 to 1 onto the two Range values, or gives their centre when
 * nothing is linked. The first test writes the fields directly; others let signal_model load, link
 * and initialise blocks from definition text, and the last ones use a link context and a saved
 * file. The output follows the channel on reading, so a test changes the channel and reads again
 * without stepping the model.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzlink_context.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/model/qzuniverse_resolver.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/plugable.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/signal/receiver.h"
#include "physics/signal/receiveroutput.h"
#include "physics/signal/signalblock_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A controller offering one function, "Flap", at a value the test sets.
class flapcontroller : public qzcontrollerinterface
{
public:
    // Answers for the one hash and gives 0 for others, such as those of Aileron and Dual-Rate,
    // which a receiver also asks for.
    float GetFunctionValue(uint64_t functionHash) const override
    {
        return functionHash == qzstringhash("Flap").value ? value : 0.0f;
    }

    float value = 0.0f;
};

// Returns a reference to the block's pointer member, so a test can attach its own plugable without
// a link. That plugable has to outlive the reads.
plugable*& InputSlot(receiveroutput& output)
{
    return *static_cast<plugable**>(receiveroutput::GetType().FindProperty("Input", 5)->GetAddress(&output));
}

// Points at the first of two doubles: [0] is the value for channel -1 and [1] the value for
// channel 1.
double* Range(receiveroutput& output)
{
    return static_cast<double*>(receiveroutput::GetType().FindProperty("Range", 5)->GetAddress(&output));
}

qzstring OutputText(const char* text)
{
    return qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(text));
}
} // namespace

TEST(receiveroutput, MapsTheChannelOntoItsRangeAndClampsWhenTold)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    // Without clamping, output is lo + (channel + 1) / 2 * (hi - lo). For 0, 100 and 0.5 that is
    // 0.75 * 100 = 75; for 1.2 it is 110, which clamping cuts to 100.
    struct Case
    {
        double lo, hi;
        bool clamp;
        double channel, output;
    };

    // clang-format off
    const Case cases[] = {
        {  0.0, 100.0, true,   0.5,  75.0},
        {  0.0, 100.0, true,   1.2, 100.0},
        {  0.0, 100.0, false,  1.2, 110.0},
        {  0.0, 100.0, true,  -1.0,   0.0},
        {  0.0, 100.0, true,  -3.0,   0.0},
        {  0.0, 100.0, true,  kNaN,   0.0}, // not a number: the lower bound
        { -1.0,   1.0, true,   0.3,   0.3}, // the default range passes the channel on
        {100.0,   0.0, false,  0.5,  25.0}, // lo > hi inverts the mapping
        {100.0,   0.0, false, -1.0, 100.0},
        {100.0,   0.0, true,   0.5, 100.0}, // ...and clamping gives lo for every value below lo
        {100.0,   0.0, true,   1.0, 100.0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi << " " << c.clamp << " " << c.channel);
        // A new block for each case, so no range or clamp setting carries over.
        receiveroutput output;
        plugable channel;
        channel.value = c.channel;
        InputSlot(output) = &channel;
        Range(output)[0] = c.lo;
        Range(output)[1] = c.hi;
        *qzpowertrain_Property<bool>(output, "ClampToRange") = c.clamp;
        qzgetinput<double> reader;
        // Reads through the Output property as a linked block would, so the binding is tested
        // along with the mapping.
        ASSERT_TRUE(qzpowertrain_BindInput(reader, output, "Output"));
        EXPECT_DOUBLE_EQ(reader.Get(), c.output);
    }
}

TEST(receiveroutput, WithoutInputGivesTheCentreOfItsRangeAndLogsOnceAtInitialise)
{
    signal_model m(Block("receiveroutput", "Gear", {"<[string8][Range][20 60]>"}) + Block("receiveroutput", "Plain"));
    ASSERT_TRUE(m.loaded);
    receiveroutput& gear = m.Get<receiveroutput>("Gear");
    qztest_logcapture log;
    // The signal_model constructor has already initialised the block, but before the capture
    // began. The one warning counted comes from this second call.
    gear.Initialise();
    EXPECT_EQ(log.Count("WARNING: receiveroutput 'Gear' has no Input"), 1) << log.GetText();
    EXPECT_EQ(gear.GetInput(), nullptr);
    // The centre of 20 and 60 is (20 + 60) / 2 = 40. Plain keeps the default range of -1 to 1,
    // whose centre is 0.
    EXPECT_DOUBLE_EQ(gear.GetOutput(), 40.0);
    EXPECT_DOUBLE_EQ(gear.GetOutput(), 40.0);
    EXPECT_EQ(log.Count("has no Input"), 1); // reading logs nothing
    EXPECT_DOUBLE_EQ(m.Get<receiveroutput>("Plain").GetOutput(), 0.0);
}

TEST(receiveroutput, DefinitionReadsAReceiverChannelThatFollowsTheController)
{
    signal_model m(
        Block("receiver", "Rx", {"<[array_string8][ChannelInputNames][Aileron Flap]>"}) +
        Block("receiveroutput", "Flaps",
              {"<[string8][Input][Rx.Channel2]>", "<[string8][Range][0 100]>", "<[bool][ClampToRange][false]>"}));
    ASSERT_TRUE(m.loaded);
    receiver& rx = m.Get<receiver>("Rx");
    receiveroutput& flaps = m.Get<receiveroutput>("Flaps");
    ASSERT_NE(flaps.GetInput(), nullptr);

    flapcontroller controller;
    // The names were loaded with the model, so binding now hashes Aileron and Flap; Flap becomes
    // channel index 1, the Channel2 that the block is linked to.
    ASSERT_TRUE(qzmodel_AssignController(m.model, &controller, 0));
    for (const float value : {0.5f, -1.0f, 1.2f})
    {
        controller.value = value;
        rx.Refresh();
        EXPECT_DOUBLE_EQ(rx.GetChannel(1), value);
        // For 0 to 100 the mapping reduces to 50 * value + 50: 0.5 gives 75, -1 gives 0, and 1.2
        // gives about 110 because clamping is off.
        EXPECT_DOUBLE_EQ(flaps.GetOutput(), 50.0 * value + 50.0);
    }

    EXPECT_EQ(receiveroutput::GetType().GetCategory(), 2u);
    EXPECT_EQ(flaps.GetContinuousStateCount(), 0);
    EXPECT_EQ(flaps.GetDiscreteStateSize(), 0);
    EXPECT_EQ(MemberNames(receiveroutput::GetType()),
              (std::vector<std::string>{"Input", "Output", "Range", "ClampToRange"}));
}

TEST(receiveroutput, InputNamingNoPlugableStaysUnresolvedWithTheLinkLine)
{
    // A target refused for its type logs a "cannot link" line, while one that cannot be resolved
    // by name logs "not found". The constant's Output falls in the second group.
    const struct
    {
        const char* input;
        const char* line;
    } cases[] = {
        {"c.Value", "(cannot link 'Out.Input' to 'c.Value': a float64 is not a plugable)"},
        {"Rx.ChannelInputNames", "(cannot link 'Out.Input' to 'Rx.ChannelInputNames'"},
        {"c.Output", "WARNING:  unknown Input -> c.Output not found"},
        {"Nobody.Channel1", "WARNING:  unknown Input -> Nobody.Channel1 not found"},
        {"Rx", "(cannot link 'Out.Input' to 'Rx': a receiver is not a plugable)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        // The capture has to exist before the model, because linking and Initialise, which log the
        // expected lines, run in the constructor of signal_model.
        qztest_logcapture log;
        signal_model m(Block("receiver", "Rx") + Block("constant", "c", {"<[float64][Value][0.5]>"}) +
                       Block("receiveroutput", "Out",
                             {std::string("<[string8][Input][") + c.input + "]>", "<[string8][Range][0 10]>"}));
        ASSERT_TRUE(m.loaded);
        EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
        receiveroutput& out = m.Get<receiveroutput>("Out");
        EXPECT_EQ(out.GetInput(), nullptr);
        EXPECT_EQ(log.Count("WARNING: receiveroutput 'Out' has no Input"), 1);
        // The centre of 0 and 10. Had c.Value been linked after all, its 0.5 would give 7.5.
        EXPECT_DOUBLE_EQ(out.GetOutput(), 5.0);
    }
}

TEST(receiveroutput, LinkContextResolvesAChannelByItsOwnLookup)
{
    receiver rx;
    // The lookup goes by component name, so the receiver needs one before "Rx.Channel2" can be
    // resolved.
    rx.SetName(OutputText("Rx"));
    receiveroutput out;
    qzlist<qzuniverse*> components;
    components.PushBack(&rx);
    components.PushBack(&out);
    qzlink_context context;
    qzuniverse_resolver::AddResolvers(context, components);
    const qzmemberbase& input = *receiveroutput::GetType().FindProperty("Input", 5);

    EXPECT_TRUE(input.Link(&out, OutputText("Rx.Channel2"), context, 0));
    void* channel2 = receiver::GetType().FindProperty("Channel2", 8)->GetAddress(&rx);
    ASSERT_NE(channel2, nullptr);
    // The input has to hold the address of the channel field itself; that is why the value written
    // next shows up in the output.
    EXPECT_EQ(static_cast<const void*>(out.GetInput()), channel2);
    *static_cast<double*>(channel2) = 0.25;
    // The default range of -1 to 1 passes 0.25 through unchanged.
    EXPECT_DOUBLE_EQ(out.GetOutput(), 0.25);

    // A member that holds no plugable is not found by the kind's lookup; the component name alone is refused.
    EXPECT_EQ(qzuniverse_resolver::FindPlugable(components, OutputText("Rx.ChannelInputNames")), nullptr);
    receiveroutput other;
    EXPECT_FALSE(input.Link(&other, OutputText("Rx"), context, 0));
    EXPECT_EQ(other.GetInput(), nullptr);
    EXPECT_TRUE(context.GetErrorText() == OutputText("Input Rx"));
    components.FreeAll();
}

TEST(receiveroutput, SavedDefinitionKeepsTheChannelAndRange)
{
    signal_model m(Block("receiver", "Rx") + Block("receiveroutput", "Flaps",
                                                   {"<[string8][Input][Rx.Channel2]>", "<[string8][Range][0 100]>",
                                                    "<[bool][ClampToRange][false]>"}));
    ASSERT_TRUE(m.loaded);
    qztest_tempfolder folder("receiveroutput_save");
    const std::string path = folder.File("saved.qzd");
    ASSERT_TRUE(m.model.SaveDefinition(qzstring_path::ConstructFromChars(path.size(), path.c_str())));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The link is saved as the name of its target, not as the channel's current value, so it can
    // be resolved again on loading.
    EXPECT_NE(text.find("<[string8][Input][Rx.Channel2]>\n"), std::string::npos) << text;
    // Range was given as a string8 but is written back as an array_float64, with a blank after
    // each number.
    EXPECT_NE(text.find("<[array_float64][Range][0 100 ]>\n"), std::string::npos) << text;
    // Output is a computed value and has no place in the saved definition.
    EXPECT_EQ(text.find("[Output]"), std::string::npos);
}
