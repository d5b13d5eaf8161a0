/*
 * Checks how a receiver turns channel names into channel values. Binding a controller hashes the
 * names; Initialise, Refresh and StepAccepted then ask the controller for those hashes and store
 * the answers in the channel fields. Linked inputs read the fields in place, and a telemetry, if
 * set, gets the values with the hashes as keys. The order matters: names first, then the binding,
 * then a refresh, because a name changed later does not alter the hashes. The later tests go
 * through qzmodel, which picks the receiver, logs the binding and can undo it.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzlink_context.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/model/qzmodel_link.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/plugable.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/signal/receiver.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
// A controller with a fixed set of functions by name.
class fakecontroller : public qzcontrollerinterface
{
public:
    // Files the value under the hash of the name, the key by which GetFunctionValue is asked.
    // Setting a name again replaces its value, so a test can change an input between two
    // refreshes.
    void Set(const char* name, float value)
    {
        m_Values[qzstringhash::FromBytes(name, std::strlen(name)).value] = value;
    }

    // An unknown hash answers 0, so a channel whose function was never set reads zero instead of
    // failing.
    float GetFunctionValue(uint64_t functionHash) const override
    {
        ++m_Calls;
        const auto found = m_Values.find(functionHash);
        return found == m_Values.end() ? 0.0f : found->second;
    }

    mutable int m_Calls = 0;

private:
    std::map<uint64_t, float> m_Values;
};

// Has to hash exactly as fakecontroller::Set does, because the tests compare the result with the
// hashes the receiver built.
uint64_t Hash(const char* name)
{
    return qzstringhash::FromBytes(name, std::strlen(name)).value;
}

// Precondition: key names a registered property, as the lookup result is dereferenced at once.
const qzmemberbase& ReceiverMember(const char* key)
{
    return *receiver::GetType().FindProperty(key, std::strlen(key));
}

// The number is the one in the property key and counts from 1, while GetChannel counts from 0:
// ChannelField(rx, 5) is the field that GetChannel(4) reads. Writing here bypasses the controller.
double& ChannelField(receiver& rx, uint32_t channel)
{
    const std::string key = "Channel" + std::to_string(channel);
    return *static_cast<double*>(ReceiverMember(key.c_str()).GetAddress(&rx));
}

// Goes through the property's own text reader, so blanks separate the names and a quoted group
// stays one name.
void SetNames(receiver& rx, const char* text)
{
    ReceiverMember("ChannelInputNames").FromText(&rx, qzstring::ConstructFromChars(std::strlen(text), text));
}

// Casts each character to char, which keeps the text intact only while the characters fit in one
// byte, as the ASCII names here do.
std::string NarrowReceiverText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(static_cast<char>(text.GetData()[i]));
    }
    return out;
}

// A receiver appended to the model's components, its first channel named.
receiver* AddReceiver(qzmodel& model, const char* firstName)
{
    // Allocated through qzmemory and handed to the model's list. Callers get a plain pointer for
    // inspection and do not destroy it.
    auto* rx = qzmemory_Create<receiver>();
    model.GetComponents().PushBack(rx);
    rx->SetChannelInputName(0, qzstring::ConstructFromChars(64, firstName));
    return rx;
}
} // namespace

TEST(receiver, IsCreatedByNameWithItsProperties)
{
    const char* name = "receiver";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 0u);
    auto* rx = static_cast<receiver*>(made.object);
    EXPECT_EQ(rx->GetContinuousStateCount(), 0);
    EXPECT_EQ(rx->GetDiscreteStateSize(), 0);
    EXPECT_EQ(rx->GetController(), nullptr);
    EXPECT_TRUE(rx->GetFunctionHashes().IsEmpty());

    const qzlist<qzmemberbase*>& members = receiver::GetType().GetMembers();
    // Seventeen channel fields, ZeroChannel and Channel1 to Channel16, come before the names array
    // at index 17. The loop checks this order too.
    ASSERT_EQ(members.GetCount(), 18u);
    for (uint32_t i = 0; i < 17; ++i)
    {
        const std::string key = i == 0 ? "ZeroChannel" : "Channel" + std::to_string(i);
        SCOPED_TRACE(key);
        EXPECT_EQ(std::string(members[i]->GetName().text, members[i]->GetName().length), key);
        EXPECT_EQ(members[i]->GetFlags(), 0x80000u);
        EXPECT_EQ(members[i]->GetValueType(), &qztype::Get<double>());
        const qzstring_u8 kind = members[i]->GetTypeName();
        // The member calls itself a plugable although its value type is double. Inputs of either
        // type can therefore bind to a channel, as a later test shows.
        EXPECT_EQ(std::string(kind.GetData(), kind.GetLength()), "plugable");
        EXPECT_TRUE(members[i]->IsNotSaved());
        EXPECT_EQ(*static_cast<double*>(members[i]->GetAddress(rx)), 0.0);
    }
    EXPECT_EQ(members[17]->GetFlags(), 0u);
    EXPECT_EQ(members[17]->GetCount(rx), 16u);
    const qzstring_u8 typeName = members[17]->GetTypeName();
    EXPECT_EQ(std::string(typeName.GetData(), typeName.GetLength()), "array_string8");
    qzmemory_Destroy(rx);
}

TEST(receiver, PlugableRecordMakesOneZeroValue)
{
    qztype& type = plugable::GetType();
    EXPECT_EQ(std::string(type.GetName().text, type.GetName().length), "plugable");
    EXPECT_TRUE(type.GetBases().IsEmpty());
    EXPECT_TRUE(type.GetMembers().IsEmpty());
    auto* value = static_cast<plugable*>(type.CreateInstance());
    ASSERT_NE(value, nullptr);
    // With a size of 8 the record is its one double and nothing more, so the address of a
    // channel's double can serve as a plugable address.
    EXPECT_EQ(sizeof(*value), 8u);
    EXPECT_EQ(value->value, 0.0);
    qzmemory_Destroy(value);
}

TEST(receiver, NeverBoundReadsZeroAfterInitialise)
{
    receiver rx;
    // Non-zero values in the first and last numbered channels show that the zeros read below come
    // from Initialise and not from construction.
    ChannelField(rx, 1) = 0.5;
    ChannelField(rx, 16) = -0.5;
    rx.Initialise();
    for (uint32_t i = 0; i < receiver::kChannelCount; ++i)
    {
        EXPECT_EQ(rx.GetChannel(i), 0.0);
    }
}

TEST(receiver, PackedNamesFeedChannelsAndDualRateFollows)
{
    receiver rx;
    // Slots 2 and 3 stay empty and get no hash, so the channels are packed: Throttle moves from
    // slot 4 to channel 2, and Dual-Rate, appended after the names, takes channel 3.
    rx.SetChannelInputName(0, qzstring("Aileron"));
    rx.SetChannelInputName(1, qzstring("Elevator"));
    rx.SetChannelInputName(4, qzstring("Throttle"));
    fakecontroller controller;
    // Values such as 0.25 and -0.5 are exact in both float and double, so the channels can be
    // compared with plain equality after the conversion.
    controller.Set("Aileron", 0.25f);
    controller.Set("Elevator", -0.5f);
    controller.Set("Throttle", 0.75f);
    controller.Set("Dual-Rate", 1.0f);
    ChannelField(rx, 5) = 0.3; // beyond the hashes: kept

    rx.BindController(&controller, 7);
    EXPECT_EQ(rx.GetModelType(), 7);
    const uint64_t expected[] = {Hash("Aileron"), Hash("Elevator"), Hash("Throttle"), Hash("Dual-Rate")};
    ASSERT_EQ(rx.GetFunctionHashes().GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rx.GetFunctionHashes()[i], expected[i]);
    }

    rx.Initialise();
    EXPECT_EQ(rx.GetChannel(0), 0.25);
    EXPECT_EQ(rx.GetChannel(1), -0.5);
    EXPECT_EQ(rx.GetChannel(2), 0.75);
    EXPECT_EQ(rx.GetChannel(3), 1.0);
    EXPECT_EQ(rx.GetChannel(4), 0.3);

    // Every accepted sub-step follows the controller.
    controller.Set("Elevator", 0.125f);
    rx.StepAccepted(nullptr);
    EXPECT_EQ(rx.GetChannel(1), 0.125);
    controller.Set("Elevator", -0.125f);
    rx.Refresh();
    EXPECT_EQ(rx.GetChannel(1), -0.125);
}

TEST(receiver, HashesUnusedButNeverEntry16)
{
    receiver rx;
    SetNames(rx, "unused \"\" x x x x x x x x x x x x x Gear");
    // Entries 3 to 15 are "x"; the empty entry 2 adds nothing; entry 16 ("Gear") is never looked up.
    fakecontroller controller;
    rx.BindController(&controller, 0);
    const qzlist<uint64_t>& hashes = rx.GetFunctionHashes();
    // One hash for "unused", 13 for the "x" entries and one for Dual-Rate make 15. Repeated names
    // are not merged, and "unused" is hashed like another name.
    ASSERT_EQ(hashes.GetCount(), 15u);
    EXPECT_EQ(hashes[0], Hash("unused"));
    EXPECT_EQ(hashes[13], Hash("x"));
    EXPECT_EQ(hashes[14], Hash("Dual-Rate"));
    // The sixteenth name is still stored and readable; it is just left out of the hashes.
    EXPECT_TRUE(rx.GetChannelInputName(15) == qzstring("Gear"));
}

TEST(receiver, OnlyTheSixteenthNameGivesOnlyDualRate)
{
    receiver rx;
    // No hash is made from this slot, so Dual-Rate is the sole entry and lands in channel 0.
    rx.SetChannelInputName(15, qzstring("Gear"));
    fakecontroller controller;
    controller.Set("Dual-Rate", -1.0f);
    rx.BindController(&controller, 0);
    ASSERT_EQ(rx.GetFunctionHashes().GetCount(), 1u);
    rx.Refresh();
    EXPECT_EQ(rx.GetChannel(0), -1.0);
}

TEST(receiver, ChannelInputNameOutsideTheArrayIsEmpty)
{
    receiver rx;
    rx.SetChannelInputName(0, qzstring("Rudder"));
    // Index 16 is one past the last slot. The write has to be dropped without touching slot 0, and
    // reads from there on, up to the largest index, give an empty string.
    rx.SetChannelInputName(16, qzstring("Nowhere"));
    EXPECT_TRUE(rx.GetChannelInputName(0) == qzstring("Rudder"));
    for (const uint32_t index : {16u, 17u, 0xFFFFFFFFu})
    {
        EXPECT_TRUE(rx.GetChannelInputName(index).IsEmpty());
    }
}

TEST(receiver, BindingWithoutControllerKeepsThePreviousOne)
{
    receiver rx;
    rx.SetChannelInputName(0, qzstring("Aileron"));
    fakecontroller controller;
    controller.Set("Aileron", 0.5f);
    rx.BindController(&controller, 3);
    // The rename makes a wrong rebind visible: had the null call rebuilt the hashes, entry 0 would
    // be Hash("Flap") and the channel would read 0, since the controller has no such function.
    rx.SetChannelInputName(0, qzstring("Flap"));
    rx.BindController(nullptr, 9);
    EXPECT_EQ(rx.GetController(), &controller);
    EXPECT_EQ(rx.GetModelType(), 3);
    EXPECT_EQ(rx.GetFunctionHashes()[0], Hash("Aileron"));
    rx.Refresh();
    EXPECT_EQ(rx.GetChannel(0), 0.5);
}

TEST(receiver, HandsTheChannelTableToTheTelemetry)
{
    telemetry hub;
    receiver rx;
    rx.SetTelemetry(&hub);
    rx.SetChannelInputName(0, qzstring("Aileron"));
    rx.SetChannelInputName(2, qzstring("Rudder"));
    fakecontroller controller;
    controller.Set("Aileron", 0.5f);
    controller.Set("Rudder", -0.25f);
    rx.Refresh(); // unbound: nothing handed over
    EXPECT_EQ(hub.GetChannelKey(0), 0u);

    rx.BindController(&controller, 0);
    rx.Refresh();
    // The telemetry table is packed like the channels: Rudder was named in slot 2 but arrives as
    // entry 1. Entries past the last hash hold value 0 and key 0.
    EXPECT_EQ(hub.GetChannelValue(0), 0.5f);
    EXPECT_EQ(hub.GetChannelKey(0), Hash("Aileron"));
    EXPECT_EQ(hub.GetChannelValue(1), -0.25f);
    EXPECT_EQ(hub.GetChannelKey(1), Hash("Rudder"));
    EXPECT_EQ(hub.GetChannelValue(2), 0.0f); // Dual-Rate: the controller has none
    EXPECT_EQ(hub.GetChannelKey(2), Hash("Dual-Rate"));
    for (uint32_t i = 3; i < telemetry::kChannelCount; ++i)
    {
        EXPECT_EQ(hub.GetChannelValue(i), 0.0f);
        EXPECT_EQ(hub.GetChannelKey(i), 0u);
    }

    // Without a telemetry the channels still follow.
    receiver alone;
    alone.SetChannelInputName(0, qzstring("Aileron"));
    alone.BindController(&controller, 0);
    alone.Refresh();
    EXPECT_EQ(alone.GetChannel(0), 0.5);
}

TEST(receiver, ChannelsBindToFloat64InputsAndReadInPlace)
{
    receiver rx;
    qzgetinput<double> input;
    ASSERT_TRUE(qzpowertrain_BindInput(input, rx, "Channel3"));
    EXPECT_EQ(input.source, &rx);
    // Written after the binding, so reading 0.625 shows that the input looks at the field itself
    // and not at a copy taken when it was bound.
    ChannelField(rx, 3) = 0.625;
    EXPECT_EQ(input.Get(), 0.625);

    qzgetinput<double> zero;
    ASSERT_TRUE(qzpowertrain_BindInput(zero, rx, "ZeroChannel"));
    EXPECT_EQ(zero.Get(), 0.0);

    // A plugable input binds too; other value types are refused.
    qzgetinput<double> plug;
    EXPECT_TRUE(ReceiverMember("Channel1").ConnectInputIfType(&rx, &plug, &plugable::GetType()));
    qzgetinput<qzvector3d> vector;
    EXPECT_FALSE(ReceiverMember("Channel1").ConnectInputIfType(&rx, &vector, &qztype::Get<qzvector3d>()));
    // A refused connection has to leave the input unconnected.
    EXPECT_FALSE(vector.IsConnected());
}

TEST(receiver, ChannelInputNamesHaveTextTokenAndBinaryForms)
{
    const qzmemberbase& names = ReceiverMember("ChannelInputNames");
    receiver rx;
    // Tokens: a quoted group is one name; names beyond the sixteenth are ignored, missing ones kept.
    rx.SetChannelInputName(3, qzstring("Keep"));
    SetNames(rx, "Aileron \"Left Flap\" Throttle");
    EXPECT_TRUE(rx.GetChannelInputName(0) == qzstring("Aileron"));
    EXPECT_TRUE(rx.GetChannelInputName(1) == qzstring("Left Flap"));
    EXPECT_TRUE(rx.GetChannelInputName(2) == qzstring("Throttle"));
    EXPECT_TRUE(rx.GetChannelInputName(3) == qzstring("Keep"));

    // Text reader by element: index 16 and beyond is ignored and still succeeds.
    qzlink_context context;
    EXPECT_TRUE(names.Link(&rx, qzstring("Gear"), context, 15));
    EXPECT_TRUE(names.Link(&rx, qzstring("Lost"), context, 16));
    EXPECT_TRUE(rx.GetChannelInputName(15) == qzstring("Gear"));

    // Text writer: every name followed by one blank.
    qzstring text;
    names.ToText(text, &rx);
    // Slots 4 to 14 are empty but still write their blank. With the one after Keep that gives 1 +
    // 11 = 12 blanks before Gear.
    EXPECT_EQ(NarrowReceiverText(text), "Aileron Left Flap Throttle Keep            Gear ");

    // Binary: uint64 length, the bytes, zeros to a multiple of 8; read back while data remain.
    qzlist<uint8_t> bytes;
    names.ToBinary(bytes, &rx);
    // Sixteen lengths take 128 bytes. The texts add 8 for Aileron (7 padded), 16 for Left Flap (9
    // padded), 8 for Throttle (already 8), and 8 each for Keep and Gear, 176 in all. Empty names
    // add only their length.
    EXPECT_EQ(bytes.GetCount(), 8u * 16 + 8 + 16 + 8 + 8 + 8);
    receiver copy;
    names.FromBinary(bytes.begin(), 0, bytes.GetCount(), &copy);
    for (uint32_t i = 0; i < receiver::kChannelCount; ++i)
    {
        EXPECT_TRUE(copy.GetChannelInputName(i) == rx.GetChannelInputName(i));
    }
    receiver partial;
    partial.SetChannelInputName(2, qzstring("Stays"));
    // The size given is 40 bytes: 8 + 8 for Aileron and 8 + 16 for Left Flap. Reading ends there,
    // so slot 2 keeps its earlier name.
    names.FromBinary(bytes.begin(), 0, 8 + 8 + 8 + 16, &partial); // the first two names only
    EXPECT_TRUE(partial.GetChannelInputName(1) == qzstring("Left Flap"));
    EXPECT_TRUE(partial.GetChannelInputName(2) == qzstring("Stays"));
}

TEST(receiver, ModelBindsItsFirstReceiverAndLogs)
{
    qzmodel model;
    receiver* first = AddReceiver(model, "Aileron");
    // Named like the first one, so it would read 0.5 as well if the model bound more than its
    // first receiver.
    receiver* second = AddReceiver(model, "Aileron");
    first->SetChannelInputName(1, qzstring("unused"));
    first->SetChannelInputName(15, qzstring("Gear"));
    fakecontroller controller;
    controller.Set("Aileron", 0.5f);

    qztest_logcapture log;
    EXPECT_TRUE(qzmodel_AssignController(model, &controller, 2));
    EXPECT_EQ(first->GetController(), &controller);
    EXPECT_EQ(second->GetController(), nullptr);
    EXPECT_TRUE(log.Contains("modeltype=2 to receiver\n"));
    // "unused" stays out of the text, the sixteenth name is in it.
    EXPECT_TRUE(log.Contains("model input channel  Aileron Gear \n"));
    // The stored text starts with a blank of its own, which is why the log line above shows two
    // blanks after "channel".
    EXPECT_EQ(NarrowReceiverText(model.GetInformation().m_UsedInputChannels), " Aileron Gear ");

    for (qzuniverse* component : model.GetComponents())
    {
        component->Refresh();
    }
    EXPECT_EQ(first->GetChannel(0), 0.5);
    EXPECT_EQ(second->GetChannel(0), 0.0);
}

TEST(receiver, ModelWithoutReceiverLogsTheError)
{
    qzmodel model;
    // Preset text shows that a failed assignment clears the field instead of leaving the channels
    // of an earlier one.
    model.GetInformation().m_UsedInputChannels = qzstring("stale");
    fakecontroller controller;
    qztest_logcapture log;
    EXPECT_FALSE(qzmodel_AssignController(model, &controller, 0));
    EXPECT_TRUE(log.Contains("failed to create qzreceiver\n"));
    EXPECT_TRUE(model.GetInformation().m_UsedInputChannels.IsEmpty());
}

TEST(receiver, DefinitionNamesChannelsAndMixersReadThem)
{
    qztest_tempfolder folder("receiver_definition");
    const std::filesystem::path path = folder.GetPath() / "model.qzd";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadDynamics opens it.
    std::ofstream(path) << R"(<[file][][]
    <[int32][dynamics][0]
        <[string8][object][receiver]
            <[string8][Name][Rx]>
            <[array_string8][ChannelInputNames][Aileron "Left Flap"]>
        >
        <[string8][object][mixlinear]
            <[string8][Name][Mix]>
            <[string8][Input0][Rx.Channel2]>
            <[float64][Weight0][1]>
        >
    >
>
)";
    qzmodel model;
    const std::string text = path.string();
    ASSERT_TRUE(model.LoadDynamics(qzstring_path::ConstructFromChars(text.size(), text.c_str())));
    // Loading leaves the connections as a list of links. They are resolved here, once the
    // components exist, so that Rx.Channel2 can be found by name.
    for (const qzmodel_link& link : model.GetComponentLinks())
    {
        model.LinkComponentProperty(link);
    }
    ASSERT_EQ(model.GetComponents().GetCount(), 2u);
    // The cast relies on the components keeping the order of the definition, receiver first and
    // mixer second.
    auto* rx = static_cast<receiver*>(model.GetComponents()[0]);
    EXPECT_TRUE(rx->GetChannelInputName(1) == qzstring("Left Flap"));

    fakecontroller controller;
    controller.Set("Left Flap", -0.75f);
    ASSERT_TRUE(qzmodel_AssignController(model, &controller, 0));
    rx->Refresh();
    qzgetinput<double> output;
    ASSERT_TRUE(qzpowertrain_BindInput(output, *model.GetComponents()[1], "Output"));
    // "Left Flap" is the second name and so feeds Channel2. The mixer was neither refreshed nor
    // stepped; reading its output yields 1 * -0.75 from the linked channel.
    EXPECT_EQ(output.Get(), -0.75);
}

TEST(receiver, UnbindingForgetsTheControllerSoItMayBeDeleted)
{
    qzmodel model;
    receiver* first = AddReceiver(model, "Aileron");
    receiver* second = AddReceiver(model, "Aileron");
    auto* controller = qzmemory_Create<fakecontroller>();
    controller->Set("Aileron", 0.5f);
    ASSERT_TRUE(qzmodel_AssignController(model, controller, 2));
    // The model assigns the controller to its first receiver alone, so the second is bound by hand
    // to show that unbinding reaches it too.
    second->BindController(controller, 2);
    first->Refresh();
    EXPECT_EQ(first->GetChannel(0), 0.5);

    qzmodel_UnbindController(model);
    qzmemory_Destroy(controller); // a receiver still holding it would read freed memory below (ASan)
    for (receiver* rx : {first, second})
    {
        EXPECT_EQ(rx->GetController(), nullptr);
        EXPECT_EQ(rx->GetFunctionHashes().GetCount(), 0u);
        rx->Refresh();
        // The first receiver read 0.5 before, so this also shows that an old value does not linger
        // once the binding is gone.
        EXPECT_EQ(rx->GetChannel(0), 0.0);
    }
}
