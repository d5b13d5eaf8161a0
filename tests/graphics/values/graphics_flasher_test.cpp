/*
 * Checks graphics_flasher, which turns a time input into a blinking value: the hash in m_Function
 * picks a pattern, t / Period + Phase gives the place in the cycle, and the result lies between
 * Minimum and Maximum, or is 0.0 while the enable input is off. The waveform tests go through the
 * Flasher helper, which binds both inputs to lambdas, calls SetUp and then pulls one output per
 * time. The remaining tests use bare nodes and the type's property descriptors to check period
 * limits, defaults, text and binary conversion and input links.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzinputnames.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmemberbase.h"
#include "graphics/values/graphics_flasher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Neither bound is 0 or 1, so a result at Minimum cannot be confused with the 0.0 of a disabled
// flasher, nor with the default range of 0 to 1.
constexpr double kMinimum = 0.2;
constexpr double kMaximum = 0.9;

// FNV-1a 64 over the bytes and the terminating zero, written out here apart from the library's.
uint64_t Fnv1aWithZero(const std::string& name)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // The bound is inclusive: c_str()[size()] is the terminating zero and takes part as the last
    // byte, so even an empty name goes through one round.
    for (size_t i = 0; i <= name.size(); ++i)
    {
        // The signed step matters for bytes from 0x80 up: 0xe9 widens to 0xffffffffffffffe9 and
        // flips the upper 56 bits of h as well. Plain unsigned bytes would give another hash for
        // such names, while ASCII names are unaffected.
        const auto byte = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(name.c_str()[i])));
        h = (h ^ byte) * 0x100000001b3ull;
    }
    return h;
}

qzstring FlasherText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// An enabled flasher whose time is read from *time.
struct Flasher
{
    explicit Flasher(const char* function, double period = 1.0, double phase = 0.0)
    {
        node.m_Function = qzstringhash::FromBytes(function, std::strlen(function));
        node.m_Period = period;
        node.m_Phase = phase;
        node.m_Minimum = kMinimum;
        node.m_Maximum = kMaximum;
        // The lambda holds this, so the input reads the time member of this very object; a Flasher
        // has to stay where it was built for At to work.
        node.m_InputTime.function = [this] { return time; };
        node.m_InputEnable.function = [] { return 1.0; };
        // SetUp comes last because it limits m_Period, which must hold its final value by then.
        node.SetUp(qzstring());
    }

    double At(double t)
    {
        // Time is stored first because GetOutput pulls it through the bound lambda during the
        // call. Times may go backwards between calls, as the phase test does.
        time = t;
        return node.GetOutput();
    }

    graphics_flasher node;
    double time = 0.0;
};

// A descriptor belongs to the type, not to one object, so the tests pass the flasher to work on
// with each call.
const qzmemberbase& FlasherMember(const char* name)
{
    const qzmemberbase* member = qztype::Get<graphics_flasher>().FindProperty(name, std::strlen(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}
} // namespace

// With period 1 and phase 0 the fraction of t is the place in the cycle. The first pulse covers
// [0, 0.03), later ones (0.1, 0.13) and (0.2, 0.23), open at their start: 0.1 and 0.2 are dark,
// 0.11 and 0.21 lit. Rectangle is lit below 0.5. The times 1.02 and 3.4 check repetition, as they
// fall on 0.02 and 0.4.
TEST(graphics_flasher, PulsePatternsLightOnTheirIntervals)
{
    struct Case
    {
        const char* function;
        double t;
        bool lit;
    };

    const Case cases[] = {
        {"SinglePulse", 0.0, true},   {"SinglePulse", 0.029, true}, {"SinglePulse", 0.03, false},
        {"SinglePulse", 0.11, false}, {"DoublePulse", 0.0, true},   {"DoublePulse", 0.02, true},
        {"DoublePulse", 0.03, false}, {"DoublePulse", 0.1, false},  {"DoublePulse", 0.11, true},
        {"DoublePulse", 0.13, false}, {"DoublePulse", 0.21, false}, {"DoublePulse", 1.02, true},
        {"TriplePulse", 0.11, true},  {"TriplePulse", 0.2, false},  {"TriplePulse", 0.21, true},
        {"TriplePulse", 0.23, false}, {"Rectangle", 0.25, true},    {"Rectangle", 0.5, false},
        {"Rectangle", 0.75, false},   {"Rectangle", 3.4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + " at " + std::to_string(c.t));
        Flasher flasher(c.function);
        // The comparison is exact: a pattern that is only on or off must give the bounds
        // themselves, with no rounding left over from scaling.
        EXPECT_EQ(flasher.At(c.t), c.lit ? kMaximum : kMinimum);
    }
}

TEST(graphics_flasher, PeriodAndPhaseShiftTheCycle)
{
    // p = t / 2 + 0.25: t = 1.5 is the cycle's start again, t = 0 its second quarter.
    Flasher flasher("SinglePulse", 2.0, 0.25);
    EXPECT_EQ(flasher.At(1.5), kMaximum);
    // p = 0.775 + 0.25 = 1.025, so the fraction 0.025 is still inside the 0.03 pulse.
    EXPECT_EQ(flasher.At(1.55), kMaximum);
    EXPECT_EQ(flasher.At(0.0), kMinimum);
    // p = 0.7 + 0.25 = 0.95, the dark end of the cycle before.
    EXPECT_EQ(flasher.At(1.4), kMinimum);
}

// The fraction keeps the sign of t, so -7.3 gives -0.3, which is below the end of the first lit
// interval of all four patterns. A remainder that wraps upward would turn -0.01 into 0.99 and
// leave them dark.
TEST(graphics_flasher, NegativeTimeLightsThePulsesAndRectangleForTheWholeNegativeCycle)
{
    for (const char* function : {"SinglePulse", "DoublePulse", "TriplePulse", "Rectangle"})
    {
        for (double t : {-0.01, -0.5, -0.95, -7.3})
        {
            SCOPED_TRACE(std::string(function) + " at " + std::to_string(t));
            Flasher flasher(function);
            EXPECT_EQ(flasher.At(t), kMaximum);
        }
    }
}

TEST(graphics_flasher, TriangleRisesAndFallsInParabolicArcs)
{
    const double r = kMaximum - kMinimum;
    const std::pair<double, double> cases[] = {{0.0, kMinimum},
                                               {0.25, 0.25 * r + kMinimum},
                                               {0.5, kMaximum},
                                               {0.75, 0.25 * r + kMinimum},
                                               {0.9, 0.04 * r + kMinimum}};
    for (const auto& [f, expected] : cases)
    {
        SCOPED_TRACE(f);
        Flasher flasher("Triangle");
        // A tolerance is needed here, unlike for the pulses, since the squares and the scaling
        // round.
        EXPECT_NEAR(flasher.At(f), expected, 1e-12);
    }
}

TEST(graphics_flasher, DisabledUnknownAndUnsetUpFlashers)
{
    // Not enabled: 0.0, not Minimum.
    Flasher unbound("Rectangle");
    // Destroying the function leaves the input with nothing to call, which counts as not enabled.
    // Rectangle is lit at 0.1, so the 0.0 can only come from the enable input.
    unbound.node.m_InputEnable.function.Destroy();
    EXPECT_EQ(unbound.At(0.1), 0.0);
    Flasher half("Rectangle");
    // A value above zero is not enough to enable: 0.5 still counts as off, whereas the 1.0 bound
    // by the helper counts as on.
    half.node.m_InputEnable.function = [] { return 0.5; };
    EXPECT_EQ(half.At(0.1), 0.0);

    // A pattern of another name, or none: Minimum while enabled.
    for (const char* function : {"Blink", "singlepulse", ""})
    {
        SCOPED_TRACE(function);
        Flasher unknown(function);
        // At 0.01 the pulses, Rectangle and Triangle are all above Minimum, so this value shows
        // that none of them was chosen.
        EXPECT_EQ(unknown.At(0.01), kMinimum);
    }
    Flasher none("SinglePulse");
    none.node.m_Function = qzstringhash();
    EXPECT_EQ(none.At(0.01), kMinimum);

    // Read before set-up with a period of 0 or NaN: Minimum rather than a division by it.
    for (double period : {0.0, std::numeric_limits<double>::quiet_NaN()})
    {
        // A bare node is used because the Flasher helper calls SetUp, which would replace these
        // periods by 0.001 before the read.
        graphics_flasher early;
        early.m_Function = qzstringhash("SinglePulse");
        early.m_Period = period;
        early.m_Minimum = kMinimum;
        early.m_InputEnable.function = [] { return 1.0; };
        EXPECT_EQ(early.GetOutput(), kMinimum);
    }
}

// The period ends up in [0.001, 100000]. NaN has to land on the lower limit, which a plain
// std::clamp would not do: its comparisons are false for NaN and it would hand the NaN back.
TEST(graphics_flasher, SetUpLimitsThePeriod)
{
    const std::pair<double, double> cases[] = {{0.0, 0.001},
                                               {-3.0, 0.001},
                                               {0.0005, 0.001},
                                               {std::numeric_limits<double>::quiet_NaN(), 0.001},
                                               {std::numeric_limits<double>::infinity(), 100000.0},
                                               {500000.0, 100000.0},
                                               {2.5, 2.5}};
    for (const auto& [period, limited] : cases)
    {
        SCOPED_TRACE(period);
        graphics_flasher flasher;
        flasher.m_Period = period;
        flasher.SetUp(qzstring());
        EXPECT_EQ(flasher.m_Period, limited);
    }
}

TEST(graphics_flasher, PropertiesInOrderAndTheOutputReadsBothInputs)
{
    const qztype& type = qztype::Get<graphics_flasher>();
    // The counts are asserted, not just expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(type.GetBases().count, 1u);
    EXPECT_EQ(type.GetBases()[0], &qztype::Get<qzgraphics>());
    const std::vector<std::pair<std::string, std::string>> expected = {{"Function", "qzstringhash"},
                                                                       {"Period", "float64"},
                                                                       {"Phase", "float64"},
                                                                       {"Minimum", "float64"},
                                                                       {"Maximum", "float64"},
                                                                       {"InputTime", "qzgetinput<double>"},
                                                                       {"InputEnable", "qzgetinput<double>"},
                                                                       {"Output", "float64()"}};
    ASSERT_EQ(type.GetMembers().count, expected.size());
    for (uint64_t i = 0; i < expected.size(); ++i)
    {
        const qzmemberbase& member = *type.GetMembers()[i];
        EXPECT_EQ(std::string(member.GetName().GetText(), member.GetName().GetLength()), expected[i].first);
        const qzstring_u8 typeName = member.GetTypeName();
        EXPECT_EQ(std::string(typeName.GetData(), typeName.GetLength()), expected[i].second);
    }
    // The output descriptor names the inputs it depends on by the hashes of their property names,
    // time first and enable second.
    const std::span<const uint64_t> read = FlasherMember("Output").GetInputsRead();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], qzstringhash("InputTime").value);
    EXPECT_EQ(read[1], qzstringhash("InputEnable").value);

    // The instance made through the type belongs to this test and is given back with
    // qzmemory_Destroy at the end.
    auto* flasher = static_cast<graphics_flasher*>(type.CreateInstance());
    ASSERT_NE(flasher, nullptr);
    EXPECT_EQ(flasher->m_Function.value, 0u);
    EXPECT_EQ(flasher->m_Period, 1.0);
    EXPECT_EQ(flasher->m_Phase, 0.0);
    EXPECT_EQ(flasher->m_Minimum, 0.0);
    EXPECT_EQ(flasher->m_Maximum, 1.0);
    EXPECT_FALSE(flasher->m_InputTime.IsConnected());
    EXPECT_FALSE(flasher->m_InputEnable.IsConnected());
    qzmemory_Destroy(flasher);
}

TEST(graphics_flasher, FunctionPropertyHashesItsTextAndKeepsBinaryValues)
{
    graphics_flasher flasher;
    const qzmemberbase& function = FlasherMember("Function");
    function.FromText(&flasher, FlasherText("DoublePulse"));
    EXPECT_EQ(flasher.m_Function.value, Fnv1aWithZero("DoublePulse"));

    // Each unit's low byte as a signed byte: U+00E9 and U+01E9 hash alike.
    const char16_t accented[] = {u'\u00e9', u'\u01e9'};
    function.FromText(&flasher, qzstring::ConstructFromUtf16(1, &accented[0]));
    const uint64_t low = flasher.m_Function.value;
    // The helper widens \xe9 as a signed byte, so this match also fixes the sign extension on the
    // property's side.
    EXPECT_EQ(low, Fnv1aWithZero("\xe9"));
    function.FromText(&flasher, qzstring::ConstructFromUtf16(1, &accented[1]));
    EXPECT_EQ(flasher.m_Function.value, low);

    // Binary: the 64-bit value as it stands.
    flasher.m_Function = qzstringhash(0x0123456789abcdefull);
    // The round trip goes into a second flasher, so the value found there can only have come from
    // the eight bytes.
    qzlist<uint8_t> bytes;
    function.ToBinary(bytes, &flasher);
    ASSERT_EQ(bytes.count, 8u);
    graphics_flasher copy;
    function.FromBinary(bytes.data, 0, bytes.count, &copy);
    EXPECT_EQ(copy.m_Function.value, 0x0123456789abcdefull);

    // Text: the model's own name for the hash, as the input names give it.
    for (uint64_t hash : {Fnv1aWithZero("DoublePulse"),
                          qzstringhash::FromBytes(qzinputnames_GetName(0), std::strlen(qzinputnames_GetName(0))).value})
    {
        flasher.m_Function = qzstringhash(hash);
        qzstring text;
        function.ToText(text, &flasher);
        qzstring expected;
        qzstring_FromInputNameHash(expected, hash);
        EXPECT_EQ(text, expected);
    }
}

TEST(graphics_flasher, FunctionFeedsAnInputOfItsValueType)
{
    graphics_flasher flasher;
    flasher.m_Function = qzstringhash("Rectangle");
    const qzmemberbase& function = FlasherMember("Function");
    qzgetinput<qzstringhash> input;
    // A wrong value type is refused and the input stays unconnected, so the same input can be used
    // for the matching type next.
    EXPECT_FALSE(function.ConnectInputIfType(&flasher, &input, &qztype::Get<double>()));
    EXPECT_FALSE(input.IsConnected());
    ASSERT_TRUE(function.ConnectInputIfType(&flasher, &input, &qztype::Get<qzstringhash>()));
    EXPECT_EQ(input.source, &flasher);
    EXPECT_EQ(input.Get().value, qzstringhash("Rectangle").value);
    // Read at every call: the current value, not the one at binding.
    flasher.m_Function = qzstringhash("Triangle");
    EXPECT_EQ(input.Get().value, qzstringhash("Triangle").value);
}
