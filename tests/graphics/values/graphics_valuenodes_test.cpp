/*
 * Tests for graphics nodes that compute a value from a message or from other nodes' outputs. Most
 * tests build one node, bind its inputs to constants or hand it a message directly, then compare
 * GetOutput with hand-worked numbers. The rest load a text definition into a model, so that
 * property parsing, linking by name, refusal of circular links and message delivery act together.
 * kChain is the definition shared by the delivery test and the write-and-reload test, and both
 * expect the same final number. Other tests cover the registered property lists, text and binary
 * round trips, and the release of memory held by constants.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "graphics/bodies/rigidbodygraphics.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/values/graphics_equal.h"
#include "graphics/values/graphics_input.h"
#include "graphics/values/graphics_input_color.h"
#include "graphics/values/graphics_input_orientation.h"
#include "graphics/values/graphics_input_text.h"
#include "graphics/values/graphics_input_uint.h"
#include "graphics/values/graphics_input_vec3.h"
#include "graphics/values/graphics_mapping.h"
#include "graphics/values/graphics_mapping_linear.h"
#include "graphics/values/graphics_mix.h"
#include "graphics/values/graphics_multiplexer.h"
#include "graphics/values/graphics_product.h"
#include "graphics/values/graphics_ramp.h"
#include "graphics/values/graphics_text_index.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// Shared by SendValue and the nodes under test, with kId + 1 standing for a message meant for
// someone else. It must not be 0, since a node whose id is 0 listens to no message.
constexpr uint32_t kId = 0x10400;
constexpr double kValuePi = std::numbers::pi;
// NaN compares unequal even to itself, so an output expected to be NaN has to be checked with
// std::isnan and not with EXPECT_EQ.
constexpr double kValueNaN = std::numeric_limits<double>::quiet_NaN();

qzstring ValueText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Copies by pointer and length into a standard string, so a comparison with a u"" literal is made
// on the contents and covers the length as well.
std::u16string Units(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

// Hands the node the raw bytes of payload and returns whether the node took the message. The
// pointer is valid during the call, temporaries included. Pass size to shorten a message and id to
// address it elsewhere; a size above sizeof(T) would let the node read beyond the payload.
template <typename T> bool SendValue(qzgraphics& node, const T& payload, uint32_t size = sizeof(T), uint32_t id = kId)
{
    return node.HandleMessage({id, &payload, size});
}

// Replaces whatever the input was bound to. The lambda captures the value by copy, so the binding
// stays valid after the caller's variables are gone, and a second call on the same input rebinds
// it.
void ValueConstant(qzgetinput<double>& input, double value)
{
    input.function = [value] { return value; };
}

// "Key:type " for each own property, in registration order.
std::string ValueProperties(const qztype& type)
{
    std::string out;
    for (const qzmemberbase* member : type.GetMembers())
    {
        // Held in a local so that its characters stay alive while they are copied into out on the
        // next line.
        const qzstring_u8 typeName = member->GetTypeName();
        // Each entry ends in a space, the last one too, which is why the expected lists in the
        // type test end in a space.
        out += std::string(member->GetName().text, member->GetName().length) + ":" +
               std::string(typeName.GetData(), typeName.GetLength()) + " ";
    }
    return out;
}

// Gives access to a property's text and binary conversions without loading a model. The name must
// match a registered property of the type exactly, because the result is dereferenced for the
// caller.
const qzmemberbase& ValueMember(const qztype& type, const char* name)
{
    const qzmemberbase* member = type.FindProperty(name, std::strlen(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}

// A message input feeding a table, a mix and a selection, and a selection that would read itself.
const std::string kChain = "    <[graphics_input][][graphics_input]\n"
                           "      <[string8][Name][servo]>\n"
                           "      <[qzmessagepumpid][InputID][Elevator.Output]>\n"
                           "      <[float64][Scaling][2]>\n"
                           "      <[float64][Offset][1]>\n"
                           "    >\n"
                           "    <[graphics_mapping][][graphics_mapping]\n"
                           "      <[string8][Name][table]>\n"
                           "      <[qzgetinput<double>][Input][servo.Output]>\n"
                           "      <[list_vector2_float64][Map][(0 0) (10 100)]>\n"
                           "    >\n"
                           "    <[graphics_mix][][graphics_mix]\n"
                           "      <[string8][Name][mix]>\n"
                           "      <[qzgetinput<double>][Input0][table.Output]>\n"
                           "      <[qzgetinput<double>][Input1][4]>\n"
                           "      <[float64][Weight0][0.5]>\n"
                           "      <[float64][Weight1][2]>\n"
                           "      <[float64][Offset][1]>\n"
                           "    >\n"
                           "    <[graphics_multiplexer][][graphics_multiplexer]\n"
                           "      <[string8][Name][select]>\n"
                           "      <[list_qzgetinput<double>][Inputs][2.5 nobody.Output mix.Output table.Map]>\n"
                           "      <[qzgetinput<double>][InputSelect][2]>\n"
                           "    >\n"
                           "    <[graphics_multiplexer][][graphics_multiplexer]\n"
                           "      <[string8][Name][loop]>\n"
                           "      <[list_qzgetinput<double>][Inputs][loop.Output -1]>\n"
                           "      <[qzgetinput<double>][InputSelect][1]>\n"
                           "    >\n";

// The blocks of the graphics section of a written definition, as the fixture takes them.
std::string GraphicsBlocks(const std::string& definition)
{
    // The search for the end starts after this marker, so an earlier section closing at the same
    // indentation is not mistaken for the end of the graphics section.
    const std::string open = "[graphics][0]\n";
    const size_t first = definition.find(open);
    if (first == std::string::npos)
    {
        return {};
    }
    const size_t begin = first + open.size();
    const size_t end = definition.find("\n    >\n", begin);
    // The cut ends just after the newline that precedes the closing bracket, so the last block
    // keeps its line end and the bracket itself is left out. This relies on nested blocks closing
    // at a deeper indentation than four spaces. A missing marker at either end gives an empty
    // string.
    return end == std::string::npos ? std::string() : definition.substr(begin, end + 1 - begin);
}
} // namespace

TEST(graphics_input, TypesAreCreatedByNameWithTheirPropertiesInOrder)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"graphics_input", "InputID:qzmessagepumpid Output:float64() Scaling:float64 Offset:float64 "},
        {"graphics_input_color", "InputID:qzmessagepumpid Output:vector3_float64() Color:vector3_float64 "},
        {"graphics_input_vec3", "InputID:qzmessagepumpid Output:vector3_float64() Scaling:float64 Offset:vector3_float64 "},
        {"graphics_input_orientation", "InputID:qzmessagepumpid Output:float64() "},
        {"graphics_input_text", "InputID:qzmessagepumpid Output:string8() "},
        {"graphics_input_uint", "InputID:qzmessagepumpid Output:uint64() "},
        {"graphics_mapping", "Input:qzgetinput<double> Map:list_vector2_float64 Output:float64() "},
        {"graphics_equal", "Input0:qzgetinput<double> Input1:qzgetinput<double> Output:float64() "},
        {"graphics_text_index", "Input:qzgetinput<qzstring> Map:list_string8 Output:float64() "},
        {"graphics_ramp", "Input:qzgetinput<double> Scale:float64 Range:float64 Output:float64() "},
        {"graphics_mapping_linear", "Input:qzgetinput<double> Scaling:qzgetinput<double> Offset:qzgetinput<double> Output:float64() "},
        {"graphics_product", "Input0:qzgetinput<double> Input1:qzgetinput<double> Output:float64() "},
        {"graphics_mix", "Input0:qzgetinput<double> Input1:qzgetinput<double> Weight0:float64 Weight1:float64 Offset:float64 Output:float64() "},
        {"graphics_multiplexer", "Inputs:list_qzgetinput<double> InputSelect:qzgetinput<double> Output:float64() "},
    };
    // clang-format on
    for (const auto& [name, properties] : cases)
    {
        // Names the current row in any failure message, since all rows share the same assertion
        // lines.
        SCOPED_TRACE(name);
        // Creation goes through the base type's registry and returns the object together with its
        // actual type, so the checks below examine what was created and not what was asked for.
        const qztyped_pointer created = qzgraphics::GetType().CreateByName(name, std::strlen(name));
        ASSERT_NE(created.object, nullptr);
        EXPECT_EQ(std::string(created.type->GetName().text, created.type->GetName().length), name);
        EXPECT_EQ(created.type->GetBases()[0], &qzgraphics::GetType());
        EXPECT_EQ(ValueProperties(*created.type), properties);
        // CreateByName leaves the object to the caller, so each row destroys its own node, through
        // the base class pointer.
        qzmemory_Destroy(static_cast<qzgraphics*>(created.object));
    }
}

// Scaling and offset are applied to the stored value: before any message 0 × 2 + 1 = 1, then 3 × 2
// + 1 = 7 and 5 × 2 + 1 = 11. HandleMessage and HandleValue both match the id first and report a
// foreign one by returning false.
TEST(graphics_input, ScalesTheLastValueAndKeepsItsDefaultUntilOne)
{
    graphics_input node;
    node.m_InputID.id = kId;
    node.m_Scaling = 2.0;
    node.m_Offset = 1.0;
    EXPECT_EQ(node.GetOutput(), 1.0);
    EXPECT_FALSE(SendValue(node, 3.0, 8, kId + 1));
    EXPECT_TRUE(SendValue(node, 3.0));
    EXPECT_EQ(node.GetOutput(), 7.0);
    EXPECT_FALSE(node.HandleValue(kId + 1, 5.0));
    EXPECT_TRUE(node.HandleValue(kId, 5.0));
    EXPECT_EQ(node.GetOutput(), 11.0);

    graphics_input unnamed; // an id of 0 names no message, not the message 0
    EXPECT_FALSE(unnamed.HandleMessage({0, nullptr, 0}));
}

// The return value says that the id matched, not that a value was stored. A payload that is one
// byte short or null is still reported as taken, while the output stays at its default.
TEST(graphics_input, ShortPayloadsAreTakenButNotStored)
{
    graphics_input value;
    graphics_input_color color;
    graphics_input_uint counter;
    graphics_input_vec3 vector;
    graphics_input_orientation heading;
    value.m_InputID.id = color.m_InputID.id = counter.m_InputID.id = vector.m_InputID.id = heading.m_InputID.id = kId;
    // Long enough for every node in the table: the 8-byte nodes read the first number, the vector
    // the first three and the orientation all four, in the order w, x, y, z.
    const double payload[4] = {0.0, 0.0, 0.0, 1.0}; // a half turn about z: heading π/2 when read
    const std::pair<qzgraphics*, uint32_t> cases[] = {
        {&value, 8}, {&color, 8}, {&counter, 8}, {&vector, 24}, {&heading, 32}};
    for (const auto& [node, size] : cases)
    {
        SCOPED_TRACE(size);
        EXPECT_TRUE(node->HandleMessage({kId, payload, size - 1}));
        EXPECT_TRUE(node->HandleMessage({kId, nullptr, size}));
    }
    EXPECT_EQ(value.GetOutput(), 0.0);
    EXPECT_EQ(color.GetOutput().x, 0.0);
    EXPECT_EQ(counter.GetOutput(), 0u);
    EXPECT_EQ(vector.GetOutput().z, 0.0);
    // The heading starts at 0 whereas this payload would give π/2, so a stored short message would
    // show here. The full 32 bytes sent next confirm that the same numbers are accepted when
    // complete.
    EXPECT_EQ(heading.GetOutput(), 0.0);

    EXPECT_TRUE(heading.HandleMessage({kId, payload, 32}));
    EXPECT_NEAR(heading.GetOutput(), kValuePi / 2, 1e-12);
}

// The vector applies one scaling to all components and an offset to each: 1 × 2 + 1 = 3, 2 × 2 + 0
// = 4, 3 × 2 − 1 = 5. The colour node multiplies its colour by the received number, so 0.5 halves
// each component.
TEST(graphics_input, VectorColourAndCounterOutputs)
{
    graphics_input_vec3 vector;
    vector.m_InputID.id = kId;
    vector.m_Scaling = 2.0;
    vector.m_Offset = {1.0, 0.0, -1.0};
    const double xyz[3] = {1.0, 2.0, 3.0};
    EXPECT_TRUE(vector.HandleMessage({kId, xyz, 24}));
    const qzvector3d v = vector.GetOutput();
    EXPECT_EQ((std::vector{v.x, v.y, v.z}), (std::vector{3.0, 4.0, 5.0}));

    graphics_input_color color;
    color.m_InputID.id = kId;
    color.m_Color = {1.0, 0.5, 0.0};
    EXPECT_TRUE(SendValue(color, 0.5));
    const qzvector3d c = color.GetOutput();
    EXPECT_EQ((std::vector{c.x, c.y, c.z}), (std::vector{0.5, 0.25, 0.0}));

    graphics_input_uint counter;
    counter.m_InputID.id = kId;
    // This value needs all 64 bits. A detour through a double would lose the lowest bit, since
    // doubles of this size lie 2048 apart.
    EXPECT_TRUE(SendValue(counter, uint64_t{0xFFFFFFFF00000001}));
    EXPECT_EQ(counter.GetOutput(), 0xFFFFFFFF00000001u);
}

// The expected headings are measured from the +y axis, growing as the rotated x axis turns toward
// −x: 0 on +y, π/2 on −x, −π/2 on +x. On −y the result must be +π; −π, though the same direction,
// would fail the comparison.
TEST(graphics_input_orientation, HeadingOfTheRotatedXAxis)
{
    // Sine and cosine of 45°, the half angle from which a quaternion for a 90° turn is built.
    const double h = std::sqrt(0.5);

    // clang-format off
    const struct { double q[4]; double heading; } cases[] = {
        {{1, 0, 0, 0}, -kValuePi / 2},        // identity
        {{h, 0, 0, h}, 0.0},             // +90° about z
        {{0, 0, 0, 0}, -kValuePi / 2},        // zero: kept as it is
        {{0, 0, 0, 1}, kValuePi / 2},         // 180° about z
        {{-h, 0, 0, h}, kValuePi},            // −90° about z: x points to −y
        {{2, 0, 0, 0}, -kValuePi / 2},        // not unit: normalised first
        {{h, h, 0, 0}, -kValuePi / 2},        // 90° about x: a roll leaves the heading
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.q[0] << " " << c.q[1] << " " << c.q[2] << " " << c.q[3]);
        graphics_input_orientation node;
        node.m_InputID.id = kId;
        EXPECT_TRUE(node.HandleMessage({kId, c.q, 32}));
        EXPECT_NEAR(node.GetOutput(), c.heading, 1e-12);
    }
}

// Whichever comes first ends the text, the message size or a zero byte, so a sender need not
// terminate its text. The first row gives its length explicitly because a plain literal would
// already end at the embedded zero.
TEST(graphics_input_text, ReadsBytesUpToTheSizeOrTheFirstZero)
{
    // clang-format off
    const struct { std::string bytes; uint32_t size; std::u16string text; } cases[] = {
        {std::string("abc\0xyz", 7), 7, u"abc"},
        {"abcdef", 3, u"abc"},                    // no zero within the size
        {"", 0, u""},
        {"\xE9t\xE9", 3, u"\u00E9t\u00E9"},       // high bytes widened, not decoded
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        graphics_input_text node;
        node.m_InputID.id = kId;
        EXPECT_TRUE(node.HandleMessage({kId, c.bytes.data(), c.size}));
        EXPECT_EQ(Units(node.GetOutput()), c.text);
    }
}

// Between two pairs the result is linear, so 2.5 on (0 0) (10 100) gives 25. Outside the map it
// holds the first or last y instead of extrapolating, and an empty map gives 0. Pairs are used in
// the order given and not sorted, which the rows with falling x pin down.
TEST(graphics_mapping, InterpolatesThePairsInTheirOrder)
{
    // clang-format off
    const struct { std::vector<qzvector2d> map; double input; double output; } cases[] = {
        {{{0, 0}, {10, 100}}, -5.0, 0.0},
        {{{0, 0}, {10, 100}}, 2.5, 25.0},
        {{{0, 0}, {10, 100}}, 10.0, 100.0},
        {{{0, 0}, {10, 100}}, 20.0, 100.0},
        {{{3, 42}}, -1.0, 42.0},                 // one pair: its y everywhere
        {{{3, 42}}, 7.0, 42.0},
        {{}, 5.0, 0.0},
        {{{0, 0}, {10, 100}, {5, 50}}, 7.0, 70.0}, // x falls: the first rising interval holding the input wins
        {{{0, 0}, {10, 100}, {5, 50}}, 12.0, 50.0}, // beyond the last x: the last y
        {{{10, 100}, {0, 0}}, 5.0, 100.0},       // at or below the first x: the first y
        {{{10, 100}, {0, 0}}, 12.0, 0.0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_mapping node;
        for (const qzvector2d& pair : c.map)
        {
            node.m_Map.PushBack(pair);
        }
        ValueConstant(node.m_Input, c.input);
        EXPECT_DOUBLE_EQ(node.GetOutput(), c.output);
    }
}

// Covers both stored forms of the list. The text form puts a space after every pair, the last
// included, and FromText must accept that trailing space.
TEST(graphics_mapping, MapIsWrittenAsBracketedPairsAndReadBack)
{
    const qzmemberbase& map = ValueMember(qztype::Get<graphics_mapping>(), "Map");
    graphics_mapping node;
    node.m_Map.PushBack({0, 1});
    node.m_Map.PushBack({2, 3});
    qzstring text;
    map.ToText(text, &node);
    EXPECT_EQ(Units(text), u"(0 1) (2 3) ");

    graphics_mapping read;
    map.FromText(&read, text);
    ASSERT_EQ(read.m_Map.GetCount(), 2u);
    EXPECT_EQ((std::vector{read.m_Map[0].x, read.m_Map[0].y, read.m_Map[1].x, read.m_Map[1].y}),
              (std::vector{0.0, 1.0, 2.0, 3.0}));

    // Values with awkward decimal forms are added for the binary part, where the bytes must
    // survive unchanged.
    node.m_Map.PushBack({0.1, -1e-300});
    qzlist<uint8_t> bytes;
    map.ToBinary(bytes, &node);
    // Two doubles make 16 bytes per pair, so three pairs take 48 bytes with no count or header in
    // front.
    ASSERT_EQ(bytes.GetCount(), 48u);
    graphics_mapping binary;
    map.FromBinary(bytes.data, 0, bytes.GetCount(), &binary);
    ASSERT_EQ(binary.m_Map.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(binary.m_Map.data, node.m_Map.data, 48), 0);

    // The target still holds three pairs from the previous read. Reading replaces the list, so
    // input without one complete pair leaves it empty and not with its old contents.
    map.FromBinary(bytes.data, 0, 15, &binary); // shorter than one pair
    EXPECT_TRUE(binary.m_Map.IsEmpty());
}

// The output is 1 for equal and 0 otherwise. A difference of 0.0000005 counts as equal in either
// direction, 0.000002 does not, and NaN equals nothing.
TEST(graphics_equal, AgreesWithinAMillionth)
{
    const std::pair<double, double> cases[] = {{1.0000005, 1.0}, {1.000002, 0.0}, {0.9999995, 1.0}, {kValueNaN, 0.0}};
    for (const auto& [input1, output] : cases)
    {
        SCOPED_TRACE(input1);
        graphics_equal node;
        ValueConstant(node.m_Input0, 1.0);
        ValueConstant(node.m_Input1, input1);
        EXPECT_EQ(node.GetOutput(), output);
    }
    graphics_equal unbound;
    EXPECT_EQ(unbound.GetOutput(), 1.0); // both read 0
}

// An output of 0 has two meanings: the first entry matched, or none did. Duplicates resolve to the
// earliest position, so a second "ON" is never reported.
TEST(graphics_text_index, PositionOfTheFirstEqualEntry)
{
    // clang-format off
    const struct { std::vector<std::string> map; const char* input; double output; } cases[] = {
        {{"OFF", "ON"}, "ON", 1.0},
        {{"OFF", "ON"}, "on", 0.0},              // case-sensitive: no match reads as position 0
        {{"OFF", "ON", "ON"}, "ON", 1.0},
        {{"A", "", "B"}, nullptr, 1.0},           // unbound reads the empty text
        {{}, "ON", 0.0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input != nullptr ? c.input : "unbound");
        graphics_text_index node;
        for (const std::string& entry : c.map)
        {
            node.m_Map.PushBack(ValueText(entry));
        }
        // A null input in the table means that the node's input is left unbound, which differs
        // from binding it to a text.
        if (c.input != nullptr)
        {
            const qzstring input = ValueText(c.input);
            node.m_Input.function = [input] { return input; };
        }
        EXPECT_EQ(node.GetOutput(), c.output);
    }
}

// The expected steps follow from q = input / scale and n = q + 0.5 cut toward zero. The output is
// n plus (q − n) / range, limited to −1 through 0. For 2.95, n is 3 and −0.05 / 0.1 = −0.5, giving
// 2.5; for 2.3, n is 2 and the positive remainder adds nothing.
TEST(graphics_ramp, StepsRiseOverTheLastRange)
{
    const double kMax = 2147483647.0;

    // clang-format off
    const struct { double input; double scale; double range; double output; } cases[] = {
        {2.3, 1, 0.1, 2.0},
        {2.95, 1, 0.1, 2.5},
        {2.85, 1, 0.1, 2.0},    // n = 3, the rise clamped at −1
        {3.2, 1, 0.1, 3.0},
        {-0.4, 1, 0.1, -1.0},   // truncation toward zero: n = 0 from −1.5 up to 0.5
        {-1.2, 1, 0.1, -1.0},
        {59.9, 2, 0.1, 29.5},   // q = 29.95 rounds up to n = 30
        {1e30, 1, 0.1, kMax},   // clamped into the 32-bit range
        {-1e30, 1, 0.1, -kMax - 2.0}, // the lowest step, less the full rise
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        graphics_ramp node;
        ValueConstant(node.m_Input, c.input);
        node.m_Scale = c.scale;
        node.m_Range = c.range;
        EXPECT_NEAR(node.GetOutput(), c.output, 1e-9);
    }
}

// No substitute value is made up for a zero divisor. Dividing a nonzero input by a zero scale
// gives infinity with the input's sign, and 0 / 0 gives NaN. With a zero range an input exactly on
// a step also becomes 0 / 0.
TEST(graphics_ramp, ZeroScaleOrRangeAndNaNPassNonFiniteValuesOn)
{
    // clang-format off
    const struct { double input; double scale; double range; double output; } cases[] = {
        {1.0, 0, 0.1, std::numeric_limits<double>::infinity()},
        {-1.0, 0, 0.1, -std::numeric_limits<double>::infinity()},
        {0.0, 0, 0.1, kValueNaN},
        {2.0, 1, 0, kValueNaN},      // on a step: 0 / 0
        {kValueNaN, 1, 0.1, kValueNaN},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.scale << " " << c.range);
        graphics_ramp node;
        ValueConstant(node.m_Input, c.input);
        node.m_Scale = c.scale;
        node.m_Range = c.range;
        const double output = node.GetOutput();
        // Split because EXPECT_EQ can never succeed on NaN, while the infinities compare equal
        // normally.
        if (std::isnan(c.output))
        {
            EXPECT_TRUE(std::isnan(output)) << output;
        }
        else
        {
            EXPECT_EQ(output, c.output);
        }
    }
}

// The result alone, 3 × 2 + 1 = 7, would not reveal the order of evaluation, so each input records
// a letter when read. The final string also shows that each input is read exactly once per
// GetOutput.
TEST(graphics_mapping_linear, ReadsScalingThenInputThenOffset)
{
    graphics_mapping_linear node;
    std::string order;
    // The comma operator appends the letter first and then yields the number as the return value.
    node.m_Input.function = [&order] { return order += "I", 3.0; };
    node.m_Scaling.function = [&order] { return order += "S", 2.0; };
    node.m_Offset.function = [&order] { return order += "O", 1.0; };
    EXPECT_EQ(node.GetOutput(), 7.0);
    EXPECT_EQ(order, "SIO");

    graphics_mapping_linear unbound;
    EXPECT_EQ(unbound.GetOutput(), 0.0);
}

// An unbound factor reads 0, not 1, so a product with one input missing is 0 whatever the other
// input holds.
TEST(graphics_product, MultipliesAndUnboundReadsZero)
{
    graphics_product node;
    ValueConstant(node.m_Input0, 3.0);
    EXPECT_EQ(node.GetOutput(), 0.0);
    ValueConstant(node.m_Input1, -2.5);
    EXPECT_EQ(node.GetOutput(), -7.5);
}

// Untouched weights act as 1 and the offset as 0, hence 3 + 5 = 8. With the weights set, 3 × 0.5 +
// 5 × −2 + 1 = −7.5.
TEST(graphics_mix, WeighsBothInputsAndAddsTheOffset)
{
    graphics_mix node;
    EXPECT_EQ(node.GetOutput(), 0.0);
    ValueConstant(node.m_Input0, 3.0);
    ValueConstant(node.m_Input1, 5.0);
    EXPECT_EQ(node.GetOutput(), 8.0);
    node.m_Weight0 = 0.5;
    node.m_Weight1 = -2.0;
    node.m_Offset = 1.0;
    EXPECT_EQ(node.GetOutput(), -7.5);
}

// The rows fit adding 0.5 and cutting toward zero, which is not symmetric: −1.4 becomes −0.9 and
// selects element 0, while −1.5 becomes −1 and selects nothing. An index outside the list reads 0,
// as do an empty list and an unbound element.
TEST(graphics_multiplexer, SelectsByRoundedIndex)
{
    // clang-format off
    const std::pair<double, double> cases[] = {
        {1.4, 20.0}, {1.6, 0.0}, {-0.4, 10.0}, {-1.4, 10.0}, {-1.5, 0.0}, {0.5, 20.0},
        {kValueNaN, 10.0},            // NaN counts as 0
        {1e300, 0.0},            // clamped, not undefined: far past the list
        {4294967296.0, 10.0},    // only the low 32 bits index
    };
    // clang-format on
    for (const auto& [select, output] : cases)
    {
        SCOPED_TRACE(select);
        graphics_multiplexer node;
        ValueConstant(*node.m_Inputs.EmplaceBack(), 10.0);
        ValueConstant(*node.m_Inputs.EmplaceBack(), 20.0);
        ValueConstant(node.m_InputSelect, select);
        EXPECT_EQ(node.GetOutput(), output);
    }
    graphics_multiplexer empty;
    EXPECT_EQ(empty.GetOutput(), 0.0);
    graphics_multiplexer unboundElement;
    unboundElement.m_Inputs.EmplaceBack();
    EXPECT_EQ(unboundElement.GetOutput(), 0.0);
}

// Runs the whole of kChain, from a queued message through three linked nodes to the selected
// output, and checks how links that cannot be made are reported.
TEST(graphics_multiplexer, DefinitionChainFollowsItsMessages)
{
    // Must exist before the model, because the link warnings counted below are written while the
    // definition loads.
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model(kChain);
    qzmodel& m = model.Get();
    // The casts below rely on definition order: servo 0, table 1, mix 2, select 3, loop 4. A node
    // that failed to load would shift these indices, so the count is asserted first.
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 5u);
    auto& select = static_cast<graphics_multiplexer&>(model.Node(3));
    auto& loop = static_cast<graphics_multiplexer&>(model.Node(4));
    // One element per item, in order; what cannot be linked keeps its place and reads 0.
    ASSERT_EQ(select.m_Inputs.GetCount(), 4u);
    EXPECT_EQ(log.Count("WARNING:  LinkGraphicsProperty unknown Inputs -> nobody.Output not found"), 1);
    EXPECT_EQ(log.Count("WARNING:  LinkGraphicsProperty unknown Inputs -> table.Map not found"), 1);
    EXPECT_FALSE(select.m_Inputs[1].IsConnected());
    EXPECT_EQ(log.Count("(input 'Inputs' of 'loop' would read itself through 'loop'; left unconnected)"), 1);
    ASSERT_EQ(loop.m_Inputs.GetCount(), 2u);
    EXPECT_FALSE(loop.m_Inputs[0].IsConnected());
    // Refusing the link to itself affects just that one element; the constant at index 1 still
    // works.
    EXPECT_EQ(loop.GetOutput(), -1.0);

    const double elevator = 3.0;
    // The message is addressed by the same name that servo's InputID gives in kChain, which is
    // what makes servo its receiver. Queueing comes first; the outputs are read after
    // DeliverMessages has passed the value on.
    m.QueueMessage(m.GetMessageID("Elevator.Output"), sizeof(elevator), &elevator);
    m.DeliverMessages();
    // servo 3 × 2 + 1 = 7; table 70; mix 70 × 0.5 + 4 × 2 + 1 = 44.
    EXPECT_EQ(select.GetOutput(), 44.0);
    // Rebinding the selector overrides the constant 2 from the definition. Index 0 is the literal
    // 2.5, and index 1 is the name that was not found, which reads 0 without moving later elements
    // forward.
    ValueConstant(select.m_InputSelect, 0.0);
    EXPECT_EQ(select.GetOutput(), 2.5);
    ValueConstant(select.m_InputSelect, 1.0);
    EXPECT_EQ(select.GetOutput(), 0.0);
}

// The link from a to b is kept, and the one from b back to a, which would close the circle, is
// refused. Input0 of b therefore stays unconnected and reads 0.
TEST(graphics_mapping, LinksThatWouldReadThemselvesAreRefused)
{
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model("    <[graphics_mapping][][graphics_mapping]\n"
                                          "      <[string8][Name][a]>\n"
                                          "      <[qzgetinput<double>][Input][b.Output]>\n"
                                          "      <[list_vector2_float64][Map][(0 1) (1 2)]>\n"
                                          "    >\n"
                                          "    <[graphics_mix][][graphics_mix]\n"
                                          "      <[string8][Name][b]>\n"
                                          "      <[qzgetinput<double>][Input0][a.Output]>\n"
                                          "      <[qzgetinput<double>][Input1][0.5]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 2u);
    EXPECT_EQ(log.Count("(input 'Input0' of 'b' would read itself through 'a'; left unconnected)"), 1);
    auto& a = static_cast<graphics_mapping&>(model.Node(0));
    EXPECT_TRUE(a.m_Input.IsConnected());
    // With b giving 0.5, the map (0 1) (1 2) places a halfway between 1 and 2.
    EXPECT_EQ(a.GetOutput(), 1.5); // b reads 0 + 0.5, without reading a again
}

// Saves kChain to a file, cuts the graphics blocks out of it and loads those into a second model.
// Equal text alone would not prove that the links work, so the same message is sent again and must
// give 44 as before.
TEST(graphics_multiplexer, WrittenDefinitionReadsBackTheSameGraph)
{
    qztest_tempfolder folder("graphics_valuenodes_test");
    const std::string path = folder.File("written.qzd");
    std::string blocks;
    {
        // This model lives in its own scope and is gone before the second one loads, leaving the
        // extracted text as the sole connection between the two.
        qzgraphics_testing::LoadedModel model(kChain);
        ASSERT_TRUE(model.Get().SaveDefinition(qzstring_path::ConstructFromChars(path.size(), path.c_str())));
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(path);
        blocks = GraphicsBlocks(std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_NE(blocks.find("[Map][(0 0) (10 100) ]"), std::string::npos) << blocks;
    // Names that could not be linked are written as they were read and not dropped or turned into
    // 0. Otherwise mix.Output would move from index 2 and the selection would change meaning after
    // one save.
    EXPECT_NE(blocks.find("[Inputs][2.5 nobody.Output mix.Output table.Map]"), std::string::npos) << blocks;
    qzgraphics_testing::LoadedModel model(blocks);
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 5u);
    const double elevator = 3.0;
    m.QueueMessage(m.GetMessageID("Elevator.Output"), sizeof(elevator), &elevator);
    m.DeliverMessages();
    auto& select = static_cast<graphics_multiplexer&>(model.Node(3));
    ASSERT_EQ(select.m_Inputs.GetCount(), 4u);
    EXPECT_EQ(select.GetOutput(), 44.0);
}

// Compares the allocator's live counts before and after. Each node is given data that needs
// storage of its own, so a destructor that missed any of it would leave the counts higher.
TEST(graphics_multiplexer, DestroyingNodesWithConstantsFreesEverything)
{
    const char* const kTypes[] = {"graphics_text_index", "graphics_multiplexer", "graphics_mapping",
                                  "rigidbodygraphics"};
    const int64_t blocks = qzmemory_GetLiveBlocks();
    // Both totals are taken before the inner scope opens and compared after it closes, so the
    // temporaries and containers used inside are gone by then and do not disturb the balance.
    const int64_t bytes = qzmemory_GetLiveBytes();
    {
        // Filled in the order of kTypes; the indices and casts below depend on that order.
        std::vector<qzgraphics*> nodes;
        for (const char* name : kTypes)
        {
            nodes.push_back(
                static_cast<qzgraphics*>(qzgraphics::GetType().CreateByName(name, std::strlen(name)).object));
            ASSERT_NE(nodes.back(), nullptr) << name;
        }
        // A text constant longer than the inline buffer, and a matrix constant, both held outside the link.
        ValueMember(qztype::Get<graphics_text_index>(), "Input")
            .FromText(nodes[0], ValueText("1234567890.1234567890.1234567890.1234567890"));
        ValueMember(qztype::Get<graphics_text_index>(), "Map")
            .FromText(nodes[0], ValueText("OFF ON \"a long entry of text\""));
        auto& multiplexer = *static_cast<graphics_multiplexer*>(nodes[1]);
        for (int i = 0; i < 20; ++i)
        {
            // Element i returns i, so the output equals the selected index, and the selector text
            // "7" must read back as 7.
            ValueConstant(*multiplexer.m_Inputs.EmplaceBack(), i);
        }
        ValueMember(qztype::Get<graphics_multiplexer>(), "InputSelect").FromText(nodes[1], ValueText("7"));
        ValueMember(qztype::Get<graphics_mapping>(), "Map").FromText(nodes[2], ValueText("(0 0) (1 2) (3 4)"));
        // Sixteen numbers joined by plus signs form one matrix constant. The last four, 5 6 7 1,
        // land in m[12] to m[15], which the check below reads back.
        ValueMember(qztype::Get<rigidbodygraphics>(), "InputTransform")
            .FromText(nodes[3], ValueText("1+0+0+0+0+1+0+0+0+0+1+0+5+6+7+1"));

        // The constants are read before the nodes are destroyed, to show that they were really
        // stored. Without this, a FromText that did nothing would also leave the memory counts
        // balanced.
        EXPECT_EQ(Units(static_cast<graphics_text_index*>(nodes[0])->m_Input.Get()),
                  u"1234567890.1234567890.1234567890.1234567890");
        EXPECT_EQ(multiplexer.GetOutput(), 7.0);
        const qzmatrix4d constant = static_cast<rigidbodygraphics*>(nodes[3])->m_InputTransform.Get();
        EXPECT_EQ((std::vector{constant.m[12], constant.m[13], constant.m[14], constant.m[15]}),
                  (std::vector{5.0, 6.0, 7.0, 1.0}));
        for (qzgraphics* node : nodes)
        {
            qzmemory_Destroy(node);
        }
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
    EXPECT_EQ(qzmemory_GetLiveBytes(), bytes);
}
